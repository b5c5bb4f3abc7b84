// The preset browser and the save dialog of the real CLAP module, driven by a real pointer and keyboard on
// a private X server, over a user preset folder of the test's own: saving from the header, applying a
// factory preset, deleting a user preset in two clicks, a folder that cannot be written, and the frames
// they show.

#include "EditorSession.hpp"
#include "EditorWindowSuite.hpp"
#include "FactoryPresets.hpp"
#include "ModulePaths.hpp"
#include "ParameterTable.hpp"
#include "ParameterValues.hpp"
#include "PresetFormat.hpp"
#include "PresetStore.hpp"
#include "XvfbTools.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace plonvar;
using namespace plonvar::uitest;
using plonvar::test::ParameterValues;

namespace
{

const char* const kWindowClass = "tarkun-PLONVAR RZ";

// At host scale 1 the window is 960 x 800: one pixel is one design unit.
constexpr int kPresetNameX = 436; // the header's preset name box
constexpr int kHeaderSaveX = 582; // the header's SAVE button
constexpr int kHeaderY = 31;
constexpr int kDialogSaveX = 611;
constexpr int kDialogButtonY = 399;

struct Colour
{
    int red;
    int green;
    int blue;
};

constexpr Colour kWell = {11, 12, 13};
constexpr Colour kAccent = {240, 164, 58};
constexpr Colour kAlert = {228, 86, 64};
constexpr Colour kTextDim = {84, 87, 92};

bool isNear(const Rgb& actual, const Colour& expected, int tolerance)
{
    return std::abs(actual.red - expected.red) <= tolerance
        && std::abs(actual.green - expected.green) <= tolerance
        && std::abs(actual.blue - expected.blue) <= tolerance;
}

::testing::AssertionResult near(const Rgb& actual, const Colour& expected, int tolerance = 2)
{
    if (isNear(actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "pixel (" << actual.red << ", " << actual.green << ", " << actual.blue << "), expected ("
        << expected.red << ", " << expected.green << ", " << expected.blue << ")";
}

// How many pixels of the area (x0, y0) to (x1, y1), ends excluded, are near `colour`: text of that colour
// leaves some at its full colour where its strokes cover whole pixels.
int countNear(const Image& image, int x0, int y0, int x1, int y1, const Colour& colour, int tolerance)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
    {
        for (int x = x0; x < x1; ++x)
            count += isNear(image.pixel(x, y), colour, tolerance) ? 1 : 0;
    }
    return count;
}

// The status line under the name field.
int statusPixels(const Image& image, const Colour& colour)
{
    return countNear(image, 304, 347, 656, 362, colour, 24);
}

// The window's middle y of the browser row that shows entry `index`, unscrolled, ten factory entries.
int entryY(int index)
{
    return 56 + (index < 10 ? 24 + 26 * index : 314 + 26 * (index - 10)) + 13;
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

class OverlayWindow : public EditorWindowSuite<>
{
protected:
    static void SetUpTestSuite() { startSuite(1280, 1024, hosts::clapModulePath()); }

    void SetUp() override
    {
        ASSERT_TRUE(suiteIsReady());

        // A user preset folder of this test's own: the editor and the test read the same APPDATA.
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        fRoot = std::filesystem::path(::testing::TempDir())
            / ("plonvar-ui-overlays-" + std::string(info->name()));
        std::filesystem::remove_all(fRoot);
        std::filesystem::create_directories(fRoot);
        setenv("APPDATA", fRoot.c_str(), 1);
    }

    void TearDown() override
    {
        fEditor.reset();
        std::error_code error;
        std::filesystem::remove_all(fRoot, error);
    }

    // Opens the editor, which reads the preset folder as it is now.
    void openEditor() { openAtDesignSize(kWindowClass); }

    void click(int x, int y)
    {
        ASSERT_TRUE(clickAt(fEditor->window(), x, y));
        fEditor->pump(250);
    }

    void key(const std::string& keysym)
    {
        ASSERT_TRUE(pressKey(fEditor->window(), keysym));
        fEditor->pump(250);
    }

    Image capture(const std::string& name)
    {
        fEditor->pump(100);
        Image image;
        EXPECT_TRUE(fEditor->capture(screenshotPath(PLONVAR_UI_SCREENSHOT_DIR, name), image));
        return image;
    }

    std::string hostState() const
    {
        std::string blob;
        EXPECT_TRUE(fEditor->instance().saveState(blob));
        return blob;
    }

    std::filesystem::path presetFile(const std::string& name) const
    {
        return std::filesystem::path(getUserPresetFolder()) / (name + ".qvpreset");
    }

    std::filesystem::path fRoot;
};

TEST_F(OverlayWindow, SaveFromTheHeaderWritesThePresetAndSelectsIt)
{
    openEditor();
    click(kHeaderSaveX, kHeaderY);

    // Backspace on the selected proposal leaves nothing to save: SAVE without its accent.
    key("BackSpace");
    const Image empty = capture("dialog-empty-name");
    EXPECT_TRUE(near(empty.pixel(480, 251), kAccent)) << "the dialog's accent strip";
    EXPECT_TRUE(near(empty.pixel(575, 408), kWell)) << "SAVE unlit";
    EXPECT_GT(statusPixels(empty, kTextDim), 0) << "Type a name for this preset";
    EXPECT_EQ(statusPixels(empty, kAccent), 0);
    key("Return");
    EXPECT_FALSE(std::filesystem::exists(getUserPresetFolder())) << "Enter with no name saves nothing";

    ASSERT_TRUE(typeText(fEditor->window(), "Kick Drum"));
    fEditor->pump(250);
    const Image named = capture("dialog-new-name");
    EXPECT_TRUE(near(named.pixel(575, 408), kAccent)) << "SAVE lit";
    EXPECT_EQ(statusPixels(named, kAccent), 0) << "no replace warning for a new name";
    key("Return");

    const std::filesystem::path file = presetFile("Kick Drum");
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(readFile(file), serializePreset("Kick Drum", ParameterValues().v));
    EXPECT_NE(hostState().find("user:Kick Drum"), std::string::npos) << "the state names the saved preset";

    // The dialog closed; opened again it proposes the current user preset's name, which exists.
    const Image closed = capture("dialog-closed-after-save");
    EXPECT_FALSE(near(closed.pixel(480, 251), kAccent));
    click(kHeaderSaveX, kHeaderY);
    const Image replace = capture("dialog-replace");
    EXPECT_TRUE(near(replace.pixel(575, 408), kAccent));
    EXPECT_GT(statusPixels(replace, kAccent), 0) << "the replace warning";
    key("Escape");
}

TEST_F(OverlayWindow, AFolderThatCannotBeWrittenShowsTheErrorAndKeepsTheDialog)
{
    // A file stands where the folder's first level would go.
    std::ofstream(fRoot / "tarkun") << "in the way";
    openEditor();

    click(kHeaderSaveX, kHeaderY);
    click(kDialogSaveX, kDialogButtonY);
    const Image error = capture("dialog-error");
    EXPECT_TRUE(near(error.pixel(480, 251), kAccent)) << "the dialog stays open";
    EXPECT_GT(statusPixels(error, kAlert), 0) << "Couldn't write to the folder";
    EXPECT_EQ(hostState().find("user:"), std::string::npos) << "no state sent";

    // Once the folder can be written, Enter saves the name as it stayed.
    std::filesystem::remove(fRoot / "tarkun");
    key("Return");
    EXPECT_TRUE(std::filesystem::exists(presetFile("My Preset 1")));
    EXPECT_FALSE(near(capture("dialog-saved-after-error").pixel(480, 251), kAccent));
}

TEST_F(OverlayWindow, BrowserAppliesAFactoryPreset)
{
    openEditor();
    click(kPresetNameX, kHeaderY);
    const Image browser = capture("browser");
    EXPECT_TRUE(near(browser.pixel(338, entryY(0)), kAccent)) << "the current entry's dot";
    EXPECT_FALSE(near(browser.pixel(599, 200), kTextDim)) << "no scroll bar";

    // "Echo Walks Right"
    click(400, entryY(7));
    fEditor->pumpUntil(
        [&]
        {
            int ends = 0;
            for (const RecordedEvent& e : fEditor->events())
                ends += e.type == CLAP_EVENT_PARAM_GESTURE_END ? 1 : 0;
            return ends >= 37;
        },
        3000);
    fEditor->pump(200);

    std::vector<int> begins(kControlParamCount, 0);
    std::vector<int> ends(kControlParamCount, 0);
    std::vector<double> values(kControlParamCount, NAN);
    for (const RecordedEvent& e : fEditor->events())
    {
        ASSERT_LT(e.paramId, kControlParamCount);
        if (e.type == CLAP_EVENT_PARAM_GESTURE_BEGIN)
            ++begins[e.paramId];
        else if (e.type == CLAP_EVENT_PARAM_GESTURE_END)
            ++ends[e.paramId];
        else
            values[e.paramId] = e.value;
    }
    for (uint32_t i = 0; i < kControlParamCount; ++i)
    {
        EXPECT_EQ(begins[i], 1) << "parameter " << i;
        EXPECT_EQ(ends[i], 1) << "parameter " << i;
        EXPECT_FLOAT_EQ(static_cast<float>(values[i]), kFactoryPresets[7].values[i]) << "parameter " << i;
    }
    EXPECT_NE(hostState().find(kFactoryPresets[7].name), std::string::npos);

    const Image closed = capture("browser-closed-after-apply");
    EXPECT_FALSE(near(closed.pixel(338, entryY(0)), kAccent)) << "the browser closed";
}

TEST_F(OverlayWindow, BrowserDeletesAUserPresetInTwoClicks)
{
    std::string path;
    ASSERT_TRUE(saveUserPreset("Snare Room", ParameterValues().v, path));
    ASSERT_TRUE(std::filesystem::exists(path));
    openEditor();

    click(kPresetNameX, kHeaderY);
    ASSERT_TRUE(movePointer(fEditor->window(), 580, entryY(10)));
    fEditor->pump(150);
    click(580, entryY(10));
    const Image armed = capture("browser-pending-delete");
    EXPECT_TRUE(near(armed.pixel(530, entryY(10) - 6), kAlert)) << "the DELETE? badge";
    EXPECT_TRUE(std::filesystem::exists(path)) << "one click only arms";

    click(530, entryY(10));
    EXPECT_FALSE(std::filesystem::exists(path));
    const Image after = capture("browser-after-delete");
    EXPECT_FALSE(near(after.pixel(530, entryY(10) - 6), kAlert)) << "the hint is back in the row's place";
    EXPECT_TRUE(near(after.pixel(338, entryY(0)), kAccent)) << "the browser stays open, Init current";
    EXPECT_TRUE(fEditor->events().empty()) << "deleting sends nothing";
}

TEST_F(OverlayWindow, BrowserScrollsALongList)
{
    for (int i = 1; i <= 14; ++i)
    {
        std::string path;
        ASSERT_TRUE(saveUserPreset("User " + std::string(i < 10 ? "0" : "") + std::to_string(i),
                                   ParameterValues().v, path));
    }
    openEditor();
    click(kPresetNameX, kHeaderY);

    const Image top = capture("browser-scroll-bar");
    EXPECT_TRUE(near(top.pixel(599, 60), kTextDim)) << "the thumb at the top";
    ASSERT_TRUE(wheelAt(fEditor->window(), 450, 400, -3));
    fEditor->pump(250);
    const Image bottom = capture("browser-scrolled");
    EXPECT_TRUE(near(bottom.pixel(599, 680), kTextDim)) << "the thumb at the bottom";
    EXPECT_FALSE(near(bottom.pixel(599, 60), kTextDim));
}

} // namespace
