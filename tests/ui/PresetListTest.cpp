// The editor's preset list: applying an entry, the modified mark, and finding the current entry again
// after the list was rebuilt from a user preset folder of the test's own.

#include "InputTestSupport.hpp"

#include "AppDataFolder.hpp"
#include "FactoryPresets.hpp"
#include "ParameterValues.hpp"
#include "PresetStore.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace plonvar;
using namespace plonvar::test;

namespace
{

// An entry as the list holds it, with the given name and values.
PresetEntry entry(const std::string& name, bool isUser, const float* values)
{
    PresetEntry e;
    e.name = name;
    e.isUser = isUser;
    std::copy(values, values + kControlParamCount, e.values);
    return e;
}

// ------------------------------------------------------------------------------------------------------
// The state "preset" and the entry it names (the list set by the test)

TEST(PresetState, ATextNamesAnEntryByExactBytes)
{
    RecordingEditor editor;
    const ParameterValues defaults;
    editor.fPresets = {entry("Init", false, defaults.v),  entry("Vocal", false, defaults.v),
                       entry("Init", true, defaults.v),   entry("", true, defaults.v),
                       entry("Mellow", true, defaults.v), entry("mellow", true, defaults.v)};
    const struct
    {
        const char* text;
        int32_t entry;
    } cases[] = {
        {"Init", 0},          {"user:Init", 2},   {"init", -1},       {"user:", 3},
        {"user:Mellow", 4},   {"user:mellow", 5}, {"Mellow", -1},     {"User:Mellow", -1},
        {"user:Mellow ", -1}, {"", -1},           {"user:Vocal", -1},
    };
    for (const auto& c : cases)
    {
        editor.clearRecord();
        editor.storeReportedState("preset", c.text);
        EXPECT_EQ(editor.fCurrentPreset, c.entry) << '"' << c.text << '"';
        EXPECT_EQ(editor.fCurrentPresetText, c.text);
        EXPECT_EQ(editor.fRepaints, 1);
        EXPECT_TRUE(editor.fCalls.empty());
    }

    // Without an entry of empty name, "user:" alone names nothing.
    editor.fPresets.erase(editor.fPresets.begin() + 3);
    editor.storeReportedState("preset", "user:");
    EXPECT_EQ(editor.fCurrentPreset, -1);

    // Another key changes nothing and does not repaint.
    editor.storeReportedState("preset", "Vocal");
    editor.clearRecord();
    editor.storeReportedState("Preset", "Init");
    editor.storeReportedState("presets", "Init");
    EXPECT_EQ(editor.fCurrentPreset, 1);
    EXPECT_EQ(editor.fCurrentPresetText, "Vocal");
    EXPECT_EQ(editor.fRepaints, 0);
}

TEST(PresetState, AnIndexPastTheEndNamesNoEntry)
{
    // An index left from a longer list: nothing is current, so nothing is modified and no key is kept.
    RecordingEditor editor;
    editor.fPresets = {entry("Init", false, ParameterValues().v)};
    editor.fValues[kParamMix] = 10.0f;
    for (const int32_t index : {1, 7})
    {
        editor.fCurrentPreset = index;
        EXPECT_EQ(editor.currentPresetEntry(), nullptr);
        EXPECT_FALSE(editor.isPresetModified());
        EXPECT_EQ(editor.currentPresetKey(), "");
    }
    editor.fCurrentPreset = 0;
    EXPECT_EQ(editor.currentPresetEntry(), &editor.fPresets[0]);
    EXPECT_TRUE(editor.isPresetModified());
}

// ------------------------------------------------------------------------------------------------------
// Applying and the modified mark (the list set by the test)

TEST(ApplyPreset, SendsThirtySevenGesturesThenTheStateOnce)
{
    RecordingEditor editor;
    const ParameterValues values = ParameterValues().set(kParamFarTime, 777.0f).set(kParamMode, 1.0f);
    editor.fPresets.push_back(entry("Init", false, ParameterValues().v));
    editor.fPresets.push_back(entry("Dusk", true, values.v));
    editor.fCurrentPreset = -1;

    editor.applyPreset(1);

    std::vector<Call> expected;
    for (uint32_t i = 0; i < kControlParamCount; ++i)
        expected = expected + gesture(i, values.v[i]);
    EXPECT_EQ(editor.fCalls, expected);
    EXPECT_EQ(editor.fRepaints, static_cast<int>(kControlParamCount));
    ASSERT_EQ(editor.fStates.size(), 1u);
    EXPECT_EQ(editor.fStates[0], std::make_pair(std::string("preset"), std::string("user:Dusk")));
    EXPECT_EQ(editor.fCurrentPreset, 1);
    EXPECT_EQ(editor.fCurrentPresetText, "user:Dusk");
    EXPECT_EQ(editor.fValues[kParamFarTime], 777.0f);

    // The same entry again sends everything again; a factory entry's text is its bare name.
    editor.clearRecord();
    editor.applyPreset(1);
    EXPECT_EQ(editor.fCalls.size(), 3 * kControlParamCount);
    editor.applyPreset(0);
    ASSERT_EQ(editor.fStates.size(), 2u);
    EXPECT_EQ(editor.fStates[1].second, "Init");
    EXPECT_EQ(editor.fCurrentPresetText, "Init");
}

TEST(PresetModified, CountsADifferenceBeyondOneThousandthOfTheValuePlusOne)
{
    struct Case
    {
        uint32_t index;
        float stored;
        float current;
        bool modified;
    };
    const Case cases[] = {
        {kParamMix, 0.0f, 0.0005f, false},        {kParamMix, 0.0f, 0.002f, true},
        {kParamFarTime, 2000.0f, 1998.0f, false}, // up to 2.001 away
        {kParamFarTime, 2000.0f, 1997.99f, true}, {kParamFarTime, 2000.0f, 2002.001f, false},
        {kParamFarTime, 2000.0f, 2002.01f, true}, {kParamOutput, -24.0f, -23.976f, false}, // (24 + 1) * 0.001
        {kParamOutput, -24.0f, -23.974f, true},   {kParamFarAwayFade, 50.0f, 50.0f, false},
    };
    for (const Case& c : cases)
    {
        RecordingEditor editor;
        editor.fPresets.push_back(entry("Init", false, ParameterValues().set(c.index, c.stored).v));
        editor.fCurrentPreset = 0;
        copyParameterDefaults(editor.fValues);
        editor.fValues[c.index] = c.stored;
        EXPECT_FALSE(editor.isPresetModified());

        editor.fValues[c.index] = c.current;
        EXPECT_EQ(editor.isPresetModified(), c.modified) << kParameterDefs[c.index].name << " " << c.current;

        editor.fCurrentPreset = -1; // no current entry: never modified
        EXPECT_FALSE(editor.isPresetModified());
    }
}

TEST(PresetModified, TurnsOnWithAKnobEditAndOffWhenItGoesBack)
{
    RecordingEditor editor;
    editor.fPresets.push_back(entry("Init", false, ParameterValues().v));
    editor.applyPreset(0);
    EXPECT_FALSE(editor.isPresetModified());

    editor.wheel(editor.fControls[1].x, editor.fControls[1].y, kNoModifiers, 1.0f);
    EXPECT_TRUE(editor.isPresetModified());
    EXPECT_EQ(editor.fCurrentPreset, 0);
    EXPECT_EQ(editor.fCurrentPresetText, "Init");

    editor.wheel(editor.fControls[1].x, editor.fControls[1].y, kNoModifiers, -1.0f);
    EXPECT_FALSE(editor.isPresetModified());
}

// ------------------------------------------------------------------------------------------------------
// Finding the current entry again after a rebuild, over a preset folder of the test's own

class PresetRefind : public ::testing::Test
{
protected:
    void SetUp() override { fAppData.create("plonvar-preset-list"); }
    void TearDown() override { fAppData.remove(); }

    // Saves a user preset whose Mix is `mix`; the path it was saved at.
    std::string save(const std::string& name, float mix = 100.0f)
    {
        std::string path;
        EXPECT_TRUE(saveUserPreset(name, ParameterValues().set(kParamMix, mix).v, path)) << name;
        return path;
    }

    // The editor with the list built and the user preset `name` current.
    void select(const std::string& name)
    {
        fEditor.rebuildPresetList();
        fEditor.fCurrentPresetText = "user:" + name;
        fEditor.fCurrentPreset = fEditor.findPresetEntry(fEditor.fCurrentPresetText.c_str());
        ASSERT_GE(fEditor.fCurrentPreset, kFactoryPresetCount) << name;
        fEditor.clearRecord();
    }

    AppDataFolder fAppData;
    RecordingEditor fEditor;
};

TEST_F(PresetRefind, ASaveSelectsTheSavedEntryAndSendsItsState)
{
    save("Mellow");
    select("Mellow");

    save("Alpha", 40.0f); // sorts first
    fEditor.selectSavedPreset("Alpha");
    EXPECT_EQ(fEditor.fCurrentPreset, 10);
    EXPECT_EQ(fEditor.fCurrentPresetText, "user:Alpha");
    EXPECT_EQ(fEditor.fStates, (std::vector<std::pair<std::string, std::string>> {{"preset", "user:Alpha"}}));
    EXPECT_TRUE(fEditor.fCalls.empty());

    // Saving over an existing preset selects it with the values just saved.
    save("Mellow", 25.0f);
    fEditor.selectSavedPreset("Mellow");
    ASSERT_EQ(fEditor.fCurrentPreset, 11);
    EXPECT_EQ(fEditor.fPresets[11].values[kParamMix], 25.0f);
    EXPECT_EQ(fEditor.fPresets.size(), 12u);
}

TEST_F(PresetRefind, TheCurrentEntryIsFoundByNameAtItsNewIndex)
{
    save("Mellow");
    select("Mellow");
    ASSERT_EQ(fEditor.fCurrentPreset, 10);

    const std::string key = fEditor.currentPresetKey();
    EXPECT_EQ(key, "user:Mellow");
    save("Alpha");
    fEditor.rebuildPresetListKeeping(key);
    EXPECT_EQ(fEditor.fCurrentPreset, 11);
    EXPECT_EQ(fEditor.fPresets[11].name, "Mellow");
    EXPECT_TRUE(fEditor.fStates.empty());
}

TEST_F(PresetRefind, DeletingTheCurrentPresetLeavesNoEntryButKeepsTheText)
{
    save("Alpha");
    const std::string mellow = save("Mellow");
    save("Zed");
    select("Mellow");

    const std::string key = fEditor.currentPresetKey();
    ASSERT_TRUE(deletePresetFile(mellow));
    fEditor.rebuildPresetListKeeping(key);
    EXPECT_EQ(fEditor.fCurrentPreset, -1);
    EXPECT_EQ(fEditor.fCurrentPresetText, "user:Mellow");
    EXPECT_EQ(fEditor.fPresets.size(), 12u);
    EXPECT_TRUE(fEditor.fStates.empty());
}

TEST_F(PresetRefind, DeletingAnotherPresetKeepsTheCurrentOne)
{
    const std::string alpha = save("Alpha");
    save("Mellow");
    select("Mellow");
    ASSERT_EQ(fEditor.fCurrentPreset, 11);

    const std::string key = fEditor.currentPresetKey();
    ASSERT_TRUE(deletePresetFile(alpha));
    fEditor.rebuildPresetListKeeping(key);
    EXPECT_EQ(fEditor.fCurrentPreset, 10);

    // A factory entry stays where it is.
    fEditor.fCurrentPreset = 3;
    const std::string factoryKey = fEditor.currentPresetKey();
    EXPECT_EQ(factoryKey, kFactoryPresets[3].name);
    fEditor.rebuildPresetListKeeping(factoryKey);
    EXPECT_EQ(fEditor.fCurrentPreset, 3);

    // A key that is a name inside the list itself is copied before the list goes.
    fEditor.rebuildPresetListKeeping(fEditor.fPresets[5].name);
    EXPECT_EQ(fEditor.fCurrentPreset, 5);
}

TEST_F(PresetRefind, WithNoCurrentEntryNoneIsFoundAfterwards)
{
    // The state names a preset that is not there; one of that name appears while nothing is current.
    fEditor.rebuildPresetList();
    fEditor.fCurrentPresetText = "user:Ghost";
    fEditor.fCurrentPreset = fEditor.findPresetEntry("user:Ghost");
    ASSERT_EQ(fEditor.fCurrentPreset, -1);
    EXPECT_EQ(fEditor.currentPresetKey(), "");

    save("Ghost");
    fEditor.rebuildPresetListKeeping(fEditor.currentPresetKey());
    EXPECT_EQ(fEditor.fCurrentPreset, -1);
    EXPECT_EQ(fEditor.fCurrentPresetText, "user:Ghost");
}

} // namespace
