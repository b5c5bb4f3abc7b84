// The save dialog without its window: the proposed name, the test for an existing name, typing and the
// keys, presses and hover, the commit with its error line, and the field's text layout.

#include "OverlayFixture.hpp"
#include "PresetFormat.hpp"
#include "SaveDialogText.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace plonvar;
using plonvar::test::OverlayEditor;
using plonvar::test::OverlayTest;

namespace
{

constexpr uint32_t kBackspace = 8;
constexpr uint32_t kEnter = 13;
constexpr uint32_t kEscape = 27;
constexpr uint32_t kDelete = 127;

class SaveDialog : public OverlayTest
{
protected:
    // Opens the dialog as the SAVE button does, with the buttons where the drawing records them.
    void open()
    {
        fEditor.openSaveDialog();
        fEditor.fDialogSaveRect = kDialogSaveButtonRect;
        fEditor.fDialogCancelRect = kDialogCancelButtonRect;
        fEditor.clearRecord();
    }

    void type(const char* text) { EXPECT_TRUE(fEditor.characterInput(0, text)) << text; }

    // Makes the preset folder impossible to create: a file stands where its first level would go.
    void blockFolder() { std::ofstream(fAppData.path() / "tarkun") << "in the way"; }
    void unblockFolder() { std::filesystem::remove(fAppData.path() / "tarkun"); }
};

// ------------------------------------------------------------------------------------------------------
// Opening

TEST_F(SaveDialog, ProposesTheFirstFreeNumberedName)
{
    fEditor.rebuildPresetList();
    fEditor.fBrowserOpen = true;
    fEditor.fStatusText = "old error";
    fEditor.fDialogHover = DialogButton::Save;
    fEditor.fSelectAll = false;

    fEditor.openSaveDialog();
    EXPECT_EQ(fEditor.fTypedName, "My Preset 1");
    EXPECT_TRUE(fEditor.fSelectAll);
    EXPECT_TRUE(fEditor.fDialogOpen);
    EXPECT_FALSE(fEditor.fBrowserOpen);
    EXPECT_TRUE(fEditor.fStatusText.empty());
    EXPECT_EQ(fEditor.fDialogHover, DialogButton::None);
    EXPECT_EQ(fEditor.fRepaints, 1);

    // Taken names are skipped whatever the case of their letters.
    addUserPresets({"My Preset 1", "my preset 2", "My Preset 4"});
    fEditor.openSaveDialog();
    EXPECT_EQ(fEditor.fTypedName, "My Preset 3");
}

TEST_F(SaveDialog, ProposesTheCurrentUserPresetsName)
{
    addUserPresets({"Drums"});
    fEditor.fCurrentPreset = userEntry("Drums");

    open();
    EXPECT_EQ(fEditor.fTypedName, "Drums");
    EXPECT_TRUE(fEditor.saveNameExists(fEditor.fTypedName)); // it will be replaced

    // A factory entry current: a numbered name, never the factory name.
    fEditor.fCurrentPreset = 2;
    open();
    EXPECT_EQ(fEditor.fTypedName, "My Preset 1");
}

TEST_F(SaveDialog, ANameExistsWhenItsSanitisedFormMatchesAUserPresetInAsciiCase)
{
    addUserPresets({"Drums",
                    "\xC3\x89"
                    "cho"}); // Écho
    struct Case
    {
        const char* name;
        bool exists;
    };
    const Case cases[] = {
        {"Drums", true},
        {"dRUMS", true},
        {"  Drums..", true}, // the name that would be saved
        {"Dr/ums", true},
        {"Drum", false},
        {"\xC3\x89"
         "CHO",
         true}, // ÉCHO
        {"\xC3\xA9"
         "cho",
         false}, // écho: the É is not folded
        {"Init", false}, // factory names do not count
    };
    for (const Case& c : cases)
        EXPECT_EQ(fEditor.saveNameExists(c.name), c.exists) << c.name;
}

TEST_F(SaveDialog, ANameExistsWhenTheSaveWouldWriteAUserPresetsFile)
{
    // Kick.qvpreset whose name line says Snare: saving "Kick" writes that very file.
    std::filesystem::create_directories(std::filesystem::u8path(getUserPresetFolder()));
    std::ofstream(std::filesystem::u8path(getUserPresetFolder()) / "Kick.qvpreset")
        << "# PLONVAR RZ preset\nname=Snare\nmix=500000\n";
    fEditor.rebuildPresetList();
    ASSERT_EQ(fEditor.fPresets.size(), 11u);
    ASSERT_EQ(fEditor.fPresets[10].name, "Snare");

    for (const char* name : {"Kick", "kICK", "Kick.", "Snare"})
        EXPECT_TRUE(fEditor.saveNameExists(name)) << name;
    EXPECT_FALSE(fEditor.saveNameExists("Kic"));
    EXPECT_FALSE(fEditor.saveNameExists("Kick.qvpreset"));

    // The dialog warns, and saving replaces the file in place: one entry, under its new name.
    open();
    fEditor.fTypedName = "Kick";
    fEditor.fValues[kParamMix] = 25.0f;
    const StatusLine line = saveStatusLine(fEditor.fStatusText, sanitizePresetName(fEditor.fTypedName),
                                           fEditor.saveNameExists(fEditor.fTypedName));
    EXPECT_EQ(line.tone, StatusTone::Accent);
    fEditor.commitSavePreset();
    ASSERT_EQ(fEditor.fPresets.size(), 11u);
    EXPECT_EQ(fEditor.fPresets[10].name, "Kick");
    EXPECT_EQ(fEditor.fPresets[10].values[kParamMix], 25.0f);
    EXPECT_EQ(fEditor.fCurrentPreset, 10);
}

// ------------------------------------------------------------------------------------------------------
// Typing and keys

TEST_F(SaveDialog, TypingReplacesTheSelectedNameOrExtendsIt)
{
    fEditor.rebuildPresetList();
    open();
    type("a");
    EXPECT_EQ(fEditor.fTypedName, "a");
    EXPECT_FALSE(fEditor.fSelectAll);
    type("b");
    EXPECT_EQ(fEditor.fTypedName, "ab");

    // A press in the field keeps the name and ends the selection.
    open();
    EXPECT_TRUE(fEditor.dialogPress(310, 320));
    EXPECT_FALSE(fEditor.fSelectAll);
    EXPECT_EQ(fEditor.fRepaints, 1);
    type("a");
    EXPECT_EQ(fEditor.fTypedName, "My Preset 1a");

    // Without text the code point is taken; a code point of 0 changes nothing.
    EXPECT_TRUE(fEditor.characterInput(0xE9, ""));
    EXPECT_EQ(fEditor.fTypedName, "My Preset 1a\xC3\xA9");
    EXPECT_TRUE(fEditor.characterInput(0x1F600, nullptr));
    EXPECT_EQ(fEditor.fTypedName, "My Preset 1a\xC3\xA9\xF0\x9F\x98\x80");
    fEditor.clearRecord();
    EXPECT_TRUE(fEditor.characterInput(0, ""));
    EXPECT_EQ(fEditor.fTypedName, "My Preset 1a\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(fEditor.fRepaints, 0);
}

TEST_F(SaveDialog, RejectedCharactersChangeNothing)
{
    fEditor.rebuildPresetList();
    open();
    fEditor.fStatusText = "Couldn't write to somewhere";

    for (const char* text :
         {"/", ":", "\\", "*", "?", "\"", "<", ">", "|", "\t", "\r", "\x1B", "\x7F", "\x01x"})
    {
        EXPECT_TRUE(fEditor.characterInput(static_cast<unsigned char>(text[0]), text));
        EXPECT_EQ(fEditor.fTypedName, "My Preset 1");
        EXPECT_TRUE(fEditor.fSelectAll) << "the selection stays";
        EXPECT_EQ(fEditor.fStatusText, "Couldn't write to somewhere") << "the error stays";
    }
    EXPECT_EQ(fEditor.fRepaints, 0);

    // Two-byte characters pass, and so does a listed character that comes with others.
    type("\xC3\xA9");
    EXPECT_EQ(fEditor.fTypedName, "\xC3\xA9");
    EXPECT_TRUE(fEditor.fStatusText.empty());
    type("a/");
    EXPECT_EQ(fEditor.fTypedName,
              "\xC3\xA9"
              "a/");
}

TEST_F(SaveDialog, OnlyWholeWellFormedCharactersAreTaken)
{
    fEditor.rebuildPresetList();
    open();
    fEditor.dialogPress(310, 320); // append to the proposal
    fEditor.fStatusText = "error";
    fEditor.clearRecord();

    const char* const malformed[] = {
        "\x80", // a continuation byte alone
        "a\x80", // and after a character
        "\xC3", // a sequence cut short
        "\xE2\x82", //
        "\xC0\xAF", // an overlong slash
        "\xE0\x80\xAF", //
        "\xED\xA0\x80", // a surrogate, U+D800
        "\xF4\x90\x80\x80", // U+110000
        "\xF8\x88\x80\x80", //
        "\xFF", //
    };
    for (const char* text : malformed)
    {
        EXPECT_TRUE(fEditor.characterInput(0x41, text));
        EXPECT_EQ(fEditor.fTypedName, "My Preset 1") << "the name stays";
        EXPECT_EQ(fEditor.fStatusText, "error") << "and so does the error";
    }
    // A code point that UTF-8 cannot carry is refused the same way.
    for (const uint32_t codepoint : {0xD800u, 0xDFFFu, 0x110000u})
        EXPECT_TRUE(fEditor.characterInput(codepoint, ""));
    EXPECT_EQ(fEditor.fTypedName, "My Preset 1");
    EXPECT_EQ(fEditor.fRepaints, 0);

    // Two-, three- and four-byte characters pass, up to U+10FFFF.
    for (const char* text : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF"})
        type(text);
    EXPECT_EQ(fEditor.fTypedName, "My Preset 1\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF");
    EXPECT_TRUE(fEditor.fStatusText.empty());
}

TEST_F(SaveDialog, TypedTextIsReadNoFurtherThanItsEightByteField)
{
    fEditor.rebuildPresetList();
    open();

    // Eight bytes with no zero byte after them, in a block of exactly that size.
    const std::unique_ptr<char[]> field(new char[8]);
    std::memcpy(field.get(), "abcdefgh", 8);
    EXPECT_TRUE(fEditor.characterInput('a', field.get()));
    EXPECT_EQ(fEditor.fTypedName, "abcdefgh");
}

TEST_F(SaveDialog, NameStopsGrowingAtFortyCharacters)
{
    fEditor.rebuildPresetList();
    open();
    type("\xC3\xA9"); // one character of two bytes, replacing the proposal
    for (int i = 0; i < 39; ++i)
        type("x");
    ASSERT_EQ(countCharacters(fEditor.fTypedName), 40u);
    const std::string full = fEditor.fTypedName;

    fEditor.fStatusText = "Couldn't write to somewhere";
    fEditor.clearRecord();
    type("y");
    EXPECT_EQ(fEditor.fTypedName, full);
    EXPECT_TRUE(fEditor.fStatusText.empty()) << "the error is cleared all the same";
    EXPECT_EQ(fEditor.fRepaints, 1);

    EXPECT_TRUE(fEditor.keyboardKey(true, kBackspace));
    type("y");
    EXPECT_EQ(fEditor.fTypedName, full.substr(0, full.size() - 1) + "y");
}

TEST_F(SaveDialog, BackspaceAndDeleteRemoveTheLastCharacter)
{
    struct Case
    {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"ab", "a"},      {"a\xC3\xA9", "a"}, // é as a whole
        {"\xC3\xA9", ""}, {"a\xF0\x9F\x98\x80", "a"}, {"x", ""},
        {"", ""},         {"\x80\x80", ""}, // only continuation bytes after the first
    };
    fEditor.rebuildPresetList();
    for (const uint32_t key : {kBackspace, kDelete})
    {
        for (const Case& c : cases)
        {
            open();
            fEditor.fSelectAll = false;
            fEditor.fTypedName = c.before;
            fEditor.fStatusText = "error";
            EXPECT_TRUE(fEditor.keyboardKey(true, key));
            EXPECT_EQ(fEditor.fTypedName, c.after) << key << ": " << c.before;
            EXPECT_TRUE(fEditor.fStatusText.empty());
            EXPECT_EQ(fEditor.fRepaints, 1);
        }

        // On a selected name it empties the name.
        open();
        EXPECT_TRUE(fEditor.keyboardKey(true, key));
        EXPECT_EQ(fEditor.fTypedName, "");
        EXPECT_FALSE(fEditor.fSelectAll);
    }
}

TEST_F(SaveDialog, TheDialogTakesEveryKey)
{
    fEditor.rebuildPresetList();
    fEditor.fBrowserOpen = false;
    open();

    for (const uint32_t key : {uint32_t('a'), uint32_t(9), uint32_t(32), uint32_t(0xE000)})
        EXPECT_TRUE(fEditor.keyboardKey(true, key));
    for (const uint32_t key : {kEnter, kEscape, kBackspace, uint32_t('a')})
        EXPECT_TRUE(fEditor.keyboardKey(false, key)) << "releases are taken too";
    EXPECT_TRUE(fEditor.fDialogOpen);
    EXPECT_EQ(fEditor.fTypedName, "My Preset 1");
    EXPECT_TRUE(fEditor.fSelectAll);
    EXPECT_EQ(fEditor.fRepaints, 0);
    EXPECT_FALSE(presetFileExists("My Preset 1"));

    EXPECT_TRUE(fEditor.keyboardKey(true, kEscape));
    EXPECT_FALSE(fEditor.fDialogOpen);
    EXPECT_EQ(fEditor.fRepaints, 1);
    EXPECT_EQ(fEditor.fTypedName, "My Preset 1"); // kept until the next opening

    // Closed, with the browser closed too: nothing takes keys or text.
    EXPECT_FALSE(fEditor.keyboardKey(true, kEscape));
    EXPECT_FALSE(fEditor.keyboardKey(true, kEnter));
    EXPECT_FALSE(fEditor.characterInput('a', "a"));
}

// ------------------------------------------------------------------------------------------------------
// Presses and hover

TEST_F(SaveDialog, PressesOnTheButtonsAndElsewhere)
{
    fEditor.rebuildPresetList();

    open();
    EXPECT_TRUE(fEditor.dialogPress(100, 100)); // outside the panel
    EXPECT_TRUE(fEditor.dialogPress(400, 370)); // inside the panel, on nothing
    EXPECT_TRUE(fEditor.dialogPress(656, 320)); // the field's right edge lies outside
    EXPECT_TRUE(fEditor.fDialogOpen);
    EXPECT_TRUE(fEditor.fSelectAll);
    EXPECT_EQ(fEditor.fRepaints, 0);

    EXPECT_TRUE(fEditor.dialogPress(500, 400)); // CANCEL
    EXPECT_FALSE(fEditor.fDialogOpen);
    EXPECT_FALSE(presetFileExists("My Preset 1"));

    open();
    EXPECT_TRUE(fEditor.dialogPress(600, 400)); // SAVE
    EXPECT_FALSE(fEditor.fDialogOpen);
    EXPECT_TRUE(presetFileExists("My Preset 1"));
}

TEST_F(SaveDialog, ButtonsAreHitOnlyOnceDrawn)
{
    fEditor.rebuildPresetList();
    fEditor.openSaveDialog(); // no frame yet: the rectangles hold nothing
    EXPECT_TRUE(fEditor.dialogPress(600, 400));
    EXPECT_TRUE(fEditor.fDialogOpen);
    EXPECT_FALSE(presetFileExists("My Preset 1"));
}

TEST_F(SaveDialog, HoverMarksTheButtonUnderThePointer)
{
    fEditor.rebuildPresetList();
    open();
    struct Step
    {
        float x, y;
        DialogButton hover;
        int32_t cursor;
        bool repaints;
    };
    const Step steps[] = {
        {600, 400, DialogButton::Save, 3, true},   {650, 390, DialogButton::Save, 3, false},
        {466, 384, DialogButton::Cancel, 3, true}, {556, 400, DialogButton::None, 0, true},
        {320, 320, DialogButton::None, 0, false},
    };
    for (const Step& s : steps)
    {
        fEditor.clearRecord();
        EXPECT_TRUE(fEditor.dialogMotion(s.x, s.y));
        EXPECT_EQ(fEditor.fDialogHover, s.hover) << s.x << ", " << s.y;
        EXPECT_EQ(fEditor.fCursors, std::vector<int32_t> {s.cursor}) << s.x << ", " << s.y;
        EXPECT_EQ(fEditor.fRepaints, s.repaints ? 1 : 0) << s.x << ", " << s.y;
    }
}

// ------------------------------------------------------------------------------------------------------
// Commit

TEST_F(SaveDialog, ANameWithNothingToSaveIsNotCommitted)
{
    fEditor.rebuildPresetList();
    open();
    fEditor.fTypedName = "   ";
    fEditor.fSelectAll = false;

    EXPECT_TRUE(fEditor.keyboardKey(true, kEnter));
    EXPECT_TRUE(fEditor.dialogPress(600, 400));
    EXPECT_TRUE(fEditor.fDialogOpen);
    EXPECT_EQ(fEditor.fRepaints, 0);
    EXPECT_TRUE(fEditor.fStates.empty());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(getUserPresetFolder())));
}

TEST_F(SaveDialog, AFailedSaveShowsTheFolderAndALaterSaveCloses)
{
    fEditor.rebuildPresetList();
    fEditor.fValues[kParamMix] = 40.0f;
    open();
    fEditor.fTypedName = "  My/Mix.";
    blockFolder();

    EXPECT_TRUE(fEditor.keyboardKey(true, kEnter));
    EXPECT_TRUE(fEditor.fDialogOpen);
    EXPECT_EQ(fEditor.fStatusText, "Couldn't write to " + getUserPresetFolder());
    EXPECT_EQ(fEditor.fTypedName, "  My/Mix.");
    EXPECT_EQ(fEditor.fRepaints, 1);
    EXPECT_TRUE(fEditor.fStates.empty());
    EXPECT_EQ(fEditor.fCurrentPreset, 0);

    unblockFolder();
    EXPECT_TRUE(fEditor.keyboardKey(true, kEnter));
    EXPECT_FALSE(fEditor.fDialogOpen);
    EXPECT_EQ(fEditor.fCurrentPresetText, "user:MyMix");
    const std::vector<std::pair<std::string, std::string>> states = {{"preset", "user:MyMix"}};
    EXPECT_EQ(fEditor.fStates, states);
    ASSERT_EQ(fEditor.fCurrentPreset, 10);
    EXPECT_EQ(fEditor.fPresets[10].name, "MyMix");
    EXPECT_EQ(fEditor.fPresets[10].values[kParamMix], 40.0f);
    EXPECT_TRUE(presetFileExists("MyMix"));
    EXPECT_TRUE(fEditor.fCalls.empty()) << "saving sends no parameter";
}

TEST_F(SaveDialog, AfterTheDialogClosesTheNextMotionSetsTheCursorAgain)
{
    fEditor.rebuildPresetList();
    fEditor.fSaveRect = HitRect {520, 14, 84, 30};

    struct Case
    {
        const char* how;
        void (*close)(OverlayEditor&);
    };
    const Case cases[] = {
        {"Escape", [](OverlayEditor& e) { e.keyboardKey(true, kEscape); }},
        {"CANCEL", [](OverlayEditor& e) { e.dialogPress(500, 400); }},
        {"a save", [](OverlayEditor& e) { e.keyboardKey(true, kEnter); }},
    };
    for (const Case& c : cases)
    {
        fEditor.pointerMotion(560, 30, 0); // the hand over the header's SAVE
        open();
        fEditor.dialogMotion(400, 360); // the arrow
        c.close(fEditor);
        ASSERT_FALSE(fEditor.fDialogOpen) << c.how;

        fEditor.clearRecord();
        fEditor.pointerMotion(560, 30, 0);
        EXPECT_EQ(fEditor.fCursors, std::vector<int32_t> {3}) << c.how;
    }
}

TEST_F(SaveDialog, SavingUnderAnExistingNameInAnotherCaseReplacesIt)
{
    addUserPresets({"Alpha", "drums"});
    fEditor.fCurrentPreset = userEntry("Alpha");
    fEditor.fValues[kParamOutput] = -3.0f;
    open();
    type("Drums");
    EXPECT_TRUE(fEditor.saveNameExists(fEditor.fTypedName));
    EXPECT_TRUE(fEditor.keyboardKey(true, kEnter));

    // The file of that name, whatever its letters' case on disk, now holds the new settings; the list
    // names the entry as it was saved.
    EXPECT_FALSE(fEditor.fDialogOpen);
    EXPECT_EQ(fEditor.fCurrentPresetText, "user:Drums");
    ASSERT_GE(fEditor.fCurrentPreset, 10);
    EXPECT_EQ(fEditor.fPresets[static_cast<size_t>(fEditor.fCurrentPreset)].values[kParamOutput], -3.0f);
}

// ------------------------------------------------------------------------------------------------------
// What the drawing shows

TEST(SaveDialogText, StatusLineRule)
{
    const std::string error = "Couldn't write to /x";
    struct Case
    {
        std::string error, clean;
        bool exists;
        const char* text;
        StatusTone tone;
    };
    const Case cases[] = {
        {error, "Drums", true, "Couldn't write to /x", StatusTone::Alert},
        {error, "", false, "Couldn't write to /x", StatusTone::Alert},
        {"", "Drums", true, "A user preset with this name exists \xE2\x80\x94 it will be replaced",
         StatusTone::Accent},
        {"", "Drums", false, "Saved to your user preset folder", StatusTone::Dim},
        {"", "", true, "Type a name for this preset", StatusTone::Dim},
        {"", "", false, "Type a name for this preset", StatusTone::Dim},
    };
    for (const Case& c : cases)
    {
        const StatusLine line = saveStatusLine(c.error, c.clean, c.exists);
        EXPECT_STREQ(line.text, c.text);
        EXPECT_EQ(line.tone, c.tone) << c.text;
    }
}

TEST(SaveDialogText, FieldTextScrollsOnceItsAdvancePasses324)
{
    struct Case
    {
        float advance, textX, selectionX, selectionWidth, caretX;
    };
    const Case cases[] = {
        {0.0f, 316.0f, 313.0f, 6.0f, 317.5f},
        {100.0f, 316.0f, 313.0f, 106.0f, 417.5f},
        {324.0f, 316.0f, 313.0f, 330.0f, 641.5f},
        {400.0f, 240.0f, 237.0f, 406.0f, 641.5f}, // ends at 640, its start clipped at 306
    };
    for (const Case& c : cases)
    {
        const FieldTextLayout layout = fieldTextLayout(c.advance);
        EXPECT_EQ(layout.textX, c.textX) << c.advance;
        EXPECT_EQ(layout.selectionX, c.selectionX) << c.advance;
        EXPECT_EQ(layout.selectionWidth, c.selectionWidth) << c.advance;
        EXPECT_EQ(layout.caretX, c.caretX) << c.advance;
    }

    EXPECT_TRUE(caretVisible(0.0));
    EXPECT_TRUE(caretVisible(12.55));
    EXPECT_FALSE(caretVisible(12.65));
    EXPECT_FALSE(caretVisible(0.99));
}

} // namespace
