// The editor of the real CLAP module under a real pointer on a private X server: knob drags, double-clicks,
// the wheel and source drags come back to the host as parameter gestures.

#include "DistanceGeometry.hpp"
#include "EditorSession.hpp"
#include "EditorWindowSuite.hpp"
#include "ModulePaths.hpp"
#include "ParameterTable.hpp"
#include "ParameterValues.hpp"
#include "PointerCursor.hpp"
#include "XvfbTools.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace plonvar;
using namespace plonvar::uitest;

namespace
{

const char* const kWindowClass = "tarkun-PLONVAR RZ";

// At host scale 1 the window is 960 x 800: one pixel is one design unit.
constexpr int kOutputX = 735;
constexpr int kOutputY = 146;
// The centres of the header's SIZE and power buttons.
constexpr double kSizeX = 869.0;
constexpr double kSizeY = 31.0;
constexpr int kPowerX = 918;
constexpr int kPowerY = 31;

bool xdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    return runTool(command, 10) == 0;
}

// Two presses and releases, `gapMs` apart.
bool doubleClickAt(WindowId window, int x, int y, int gapMs)
{
    return runTool({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x),
                    std::to_string(y), "click", "--repeat", "2", "--delay", std::to_string(gapMs), "1"},
                   10)
        == 0;
}

class PointerWindow : public EditorWindowSuite<>
{
protected:
    static void SetUpTestSuite()
    {
        // The editor reads the user preset folder when it opens: give it an empty one of its own.
        const std::string appData = ::testing::TempDir() + "plonvar-ui-pointer-appdata";
        setenv("APPDATA", appData.c_str(), 1);

        // The editor takes its cursors from the cursor theme that the display names.
        setenv("XCURSOR_THEME", "Adwaita", 1);
        setenv("XCURSOR_SIZE", "24", 1);

        startSuite(1600, 1300, hosts::clapModulePath()); // room for the largest window
    }

    void SetUp() override
    {
        ASSERT_TRUE(suiteIsReady());
        openAtDesignSize(kWindowClass);
    }

    // Pumps until `count` events about `paramId` have come back or two seconds passed, then a little
    // more so that anything further arrives too.
    std::vector<RecordedEvent> await(clap_id paramId, size_t count)
    {
        fEditor->pumpUntil([&] { return eventsFor(fEditor->events(), paramId).size() >= count; }, 2000);
        fEditor->pump(200);
        return eventsFor(fEditor->events(), paramId);
    }
};

TEST_F(PointerWindow, DraggingAKnobUpIsOneGestureOnItsParameter)
{
    // 55 units up is a quarter of the range: Output from 0 dB (two thirds) to +9 dB.
    ASSERT_TRUE(dragFromTo(fEditor->window(), kOutputX, kOutputY, kOutputX + 10, kOutputY - 55, 8));

    const std::vector<RecordedEvent> events = await(kParamOutput, 10);
    ASSERT_TRUE(isOneGesture(events, 2));
    for (size_t i = 2; i + 1 < events.size(); ++i)
        EXPECT_GT(events[i].value, events[i - 1].value) << "moves go up";
    EXPECT_NEAR(events[events.size() - 2].value, 9.0, 1e-4);
    EXPECT_EQ(events.size(), fEditor->events().size()) << "nothing else was edited";

    Image image;
    EXPECT_TRUE(fEditor->capture(screenshotPath(PLONVAR_UI_SCREENSHOT_DIR, "pointer-output-dragged"), image));
}

TEST_F(PointerWindow, ADoubleClickResetsAKnobAndASlowOneDoesNot)
{
    fEditor->setParameterFromHost(kParamOutput, -6.0);
    fEditor->pump(300);

    // Half a second apart: two presses that each open and close a drag, sending no value.
    ASSERT_TRUE(doubleClickAt(fEditor->window(), kOutputX, kOutputY, 500));
    std::vector<RecordedEvent> events = await(kParamOutput, 4);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(events[1].type, CLAP_EVENT_PARAM_GESTURE_END);
    EXPECT_EQ(events[2].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(events[3].type, CLAP_EVENT_PARAM_GESTURE_END);

    // A tenth of a second apart: the first opens and closes a drag, the second resets to 0 dB.
    fEditor->pump(600); // out of reach of the last press
    fEditor->clearEvents();
    ASSERT_TRUE(doubleClickAt(fEditor->window(), kOutputX, kOutputY, 100));
    events = await(kParamOutput, 5);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(events[1].type, CLAP_EVENT_PARAM_GESTURE_END);
    const std::vector<RecordedEvent> reset(events.begin() + 2, events.end());
    ASSERT_TRUE(isOneGesture(reset));
    EXPECT_EQ(reset[1].value, 0.0);
}

TEST_F(PointerWindow, OneWheelNotchOverAKnobIsOneCompleteGesture)
{
    ASSERT_TRUE(wheelAt(fEditor->window(), kOutputX, kOutputY, 1));

    const std::vector<RecordedEvent> events = await(kParamOutput, 3);
    ASSERT_EQ(events.size(), 3u);
    ASSERT_TRUE(isOneGesture(events));
    EXPECT_NEAR(events[1].value, 0.9, 1e-4); // 0.025 of 36 dB
}

TEST_F(PointerWindow, DraggingASourceMovesItsPanAndDistanceWithThePointer)
{
    // Far's source at Pan 0 and Distance 50; Close is the active card.
    const test::ParameterValues defaults;
    const ViewPoint dot = sourceDotPosition(defaults.v, 1);
    const int x0 = static_cast<int>(std::lround(dot.x));
    const int y0 = static_cast<int>(std::lround(dot.y));
    const int x1 = x0 + 60; // right and a little nearer, within Far's third of the depth scale
    const int y1 = y0 + 10;
    ASSERT_TRUE(dragFromTo(fEditor->window(), x0, y0, x1, y1, 6));

    const std::vector<RecordedEvent> pan = await(kParamFarPan, 9);
    const std::vector<RecordedEvent> distance = eventsFor(fEditor->events(), kParamFarDistance);
    ASSERT_TRUE(isOneGesture(pan, 6));
    ASSERT_TRUE(isOneGesture(distance, 6));
    EXPECT_EQ(pan.size(), distance.size()) << "both are sent on every move";

    // The press first made Far the active card.
    const std::vector<RecordedEvent> active = eventsFor(fEditor->events(), kParamActiveCard);
    ASSERT_TRUE(isOneGesture(active));
    EXPECT_EQ(active[1].value, 1.0);

    // The dot ends where the pointer was released, less the offset of the press from the dot.
    const test::ParameterValues moved
        = test::ParameterValues()
              .set(kParamFarPan, static_cast<float>(pan[pan.size() - 2].value))
              .set(kParamFarDistance, static_cast<float>(distance[distance.size() - 2].value));
    const ViewPoint end = sourceDotPosition(moved.v, 1);
    EXPECT_NEAR(end.x, static_cast<float>(x1) - (static_cast<float>(x0) - dot.x), 1.0f);
    EXPECT_NEAR(end.y, static_cast<float>(y1) - (static_cast<float>(y0) - dot.y), 1.0f);
    EXPECT_GT(pan[pan.size() - 2].value, 0.0);

    Image image;
    EXPECT_TRUE(
        fEditor->capture(screenshotPath(PLONVAR_UI_SCREENSHOT_DIR, "pointer-far-source-dragged"), image));
}

} // namespace

namespace
{

TEST_F(PointerWindow, TheSizeButtonStepsTheWindowThroughTheHost)
{
    // From 960 x 800 round the four sizes and back, pressing SIZE where the scaled window shows it.
    const uint32_t steps[][2] = {{1200, 1000}, {1440, 1200}, {720, 600}, {960, 800}};
    int width = 960;
    for (const auto& step : steps)
    {
        const double s = width / 960.0;
        const int requests = fEditor->instance().requests().guiRequestResize;
        ASSERT_TRUE(clickAt(fEditor->window(), static_cast<int>(kSizeX * s), static_cast<int>(kSizeY * s)));

        WindowGeometry g;
        const bool resized = fEditor->pumpUntil(
            [&] { return fEditor->geometry(g) && g.width == static_cast<int>(step[0]); }, 3000);
        EXPECT_TRUE(resized) << "from " << width << " the window is " << g.width << " x " << g.height;
        EXPECT_EQ(fEditor->instance().requests().guiRequestResize, requests + 1);
        EXPECT_EQ(fEditor->instance().requests().guiLastResizeWidth, step[0]);
        EXPECT_EQ(fEditor->instance().requests().guiLastResizeHeight, step[1]);
        EXPECT_EQ(g.height, static_cast<int>(step[1]));
        if (!resized)
            break;
        width = g.width;
        fEditor->pump(200);
    }
    EXPECT_TRUE(fEditor->events().empty()) << "no parameter was touched";
}

TEST_F(PointerWindow, ThePowerButtonSendsTheHostBypass)
{
    ASSERT_TRUE(clickAt(fEditor->window(), kPowerX, kPowerY));
    std::vector<RecordedEvent> events = await(kParamBypass, 3);
    ASSERT_TRUE(isOneGesture(events));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].value, 1.0);
    Image image;
    EXPECT_TRUE(fEditor->capture(screenshotPath(PLONVAR_UI_SCREENSHOT_DIR, "pointer-power-bypassed"), image));

    // Far from the first press: a second press, not a double-click, which turns it off again.
    fEditor->pump(500);
    fEditor->clearEvents();
    ASSERT_TRUE(clickAt(fEditor->window(), kPowerX, kPowerY));
    events = await(kParamBypass, 3);
    ASSERT_TRUE(isOneGesture(events));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].value, 0.0);
}

TEST_F(PointerWindow, TheCursorShowsWhatLiesUnderThePointer)
{
    CursorImage arrow;
    CursorImage hand;
    CursorImage upDown;
    ASSERT_TRUE(themeCursor("default", arrow) && themeCursor("pointer", hand)
                && themeCursor("sb_v_double_arrow", upDown))
        << "the cursor theme has the editor's three cursors";
    ASSERT_NE(arrow, upDown);
    ASSERT_NE(hand, upDown);

    const test::ParameterValues defaults;
    const ViewPoint far = sourceDotPosition(defaults.v, 1);
    struct Stop
    {
        const char* what;
        int x;
        int y;
        const CursorImage* cursor;
    };
    const Stop stops[] = {
        {"the OUTPUT knob", kOutputX, kOutputY, &upDown},
        {"empty space", 10, 790, &arrow},
        {"Far's source", static_cast<int>(std::lround(far.x)), static_cast<int>(std::lround(far.y)), &hand},
        {"the MIX knob", 864, 146, &upDown},
    };
    for (const Stop& stop : stops)
    {
        ASSERT_TRUE(movePointer(fEditor->window(), stop.x, stop.y));
        CursorImage shown;
        const bool matched
            = fEditor->pumpUntil([&] { return shownCursor(shown) && shown == *stop.cursor; }, 2000);
        EXPECT_TRUE(matched) << "over " << stop.what << " the cursor is " << shown.width << " x "
                             << shown.height;
    }
    EXPECT_TRUE(fEditor->events().empty()) << "hovering edits nothing";
}

TEST_F(PointerWindow, AnEditorClosedDuringADragEndsItsGesture)
{
    // The button goes down on OUTPUT and the pointer moves up; the editor closes before the release.
    ASSERT_TRUE(xdotool({"mousemove", "--window", std::to_string(fEditor->window()), std::to_string(kOutputX),
                         std::to_string(kOutputY), "mousedown", "1", "mousemove", "--window",
                         std::to_string(fEditor->window()), std::to_string(kOutputX),
                         std::to_string(kOutputY - 22)}));
    const bool moved
        = fEditor->pumpUntil([&] { return eventsFor(fEditor->events(), kParamOutput).size() >= 2; }, 2000);
    fEditor->close();
    xdotool({"mouseup", "1"});
    ASSERT_TRUE(moved) << "the drag began";

    fEditor->pump(200); // the wrapper reports the editor's last events with the next processing call
    const std::vector<RecordedEvent> events = eventsFor(fEditor->events(), kParamOutput);
    ASSERT_TRUE(isOneGesture(events));
    EXPECT_NEAR(events[events.size() - 2].value, 3.6, 1e-4); // a tenth of the range up from 0 dB
}

} // namespace
