// From an X input event to the host's CLAP events: pointer, wheel and key events sent to a DPF editor's
// window on the test's X server reach the editor, and the gestures it makes come back to the host as
// gesture begin, value and gesture end. The editor here is the input probe, which answers every input
// with a gesture; the same calls drive the real editor.

#include "EditorSession.hpp"
#include "EditorWindowSuite.hpp"
#include "InputProbe.hpp"
#include "XvfbTools.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace plonvar;
using namespace plonvar::uitest;

namespace
{

const char* const kProbeClass = "plonvar-tests-Input Probe";
constexpr int kWidth = 600;
constexpr int kHeight = 400;

class InputRoundTrip : public EditorWindowSuite<>
{
protected:
    static void SetUpTestSuite() { startSuite(1280, 1024, PLONVAR_TEST_PROBE_MODULE); }

    void SetUp() override
    {
        ASSERT_TRUE(suiteIsReady());
        makeSession(kProbeClass);
        ASSERT_TRUE(fEditor->open(1.0)) << fEditor->error();
        WindowGeometry g;
        ASSERT_TRUE(fEditor->geometry(g));
        ASSERT_EQ(g.width, kWidth);
        ASSERT_EQ(g.height, kHeight);
        fEditor->pump(200);
        fEditor->clearEvents();
    }

    // Pumps until `count` events about `paramId` have come back, or two seconds passed.
    std::vector<RecordedEvent> await(clap_id paramId, size_t count)
    {
        fEditor->pumpUntil([&] { return eventsFor(fEditor->events(), paramId).size() >= count; }, 2000);
        fEditor->pump(100); // and nothing more arrives
        return eventsFor(fEditor->events(), paramId);
    }
};

TEST_F(InputRoundTrip, ClickIsOneGestureAtThePointer)
{
    ASSERT_TRUE(clickAt(fEditor->window(), 150, 200));

    const std::vector<RecordedEvent> events = await(kProbePointerX, 4);
    ASSERT_TRUE(isOneGesture(events));
    ASSERT_EQ(events.size(), 4u); // press and release each send a value
    EXPECT_NEAR(events[1].value, 0.25, 0.01);
    EXPECT_NEAR(events[2].value, 0.25, 0.01);
}

TEST_F(InputRoundTrip, DragKeepsOneGestureOpenFromPressToRelease)
{
    ASSERT_TRUE(dragFromTo(fEditor->window(), 60, 200, 540, 220, 8));

    const std::vector<RecordedEvent> events = await(kProbePointerX, 11);
    ASSERT_TRUE(isOneGesture(events));
    EXPECT_GE(events.size(), 6u); // press, moves, release
    EXPECT_NEAR(events[1].value, 0.1, 0.01);
    EXPECT_NEAR(events[events.size() - 2].value, 0.9, 0.01);
    for (size_t i = 2; i + 1 < events.size(); ++i)
        EXPECT_GE(events[i].value, events[i - 1].value) << "moves go one way";
}

TEST_F(InputRoundTrip, EachWheelStepIsOneGesture)
{
    ASSERT_TRUE(wheelAt(fEditor->window(), 300, 200, 2));
    ASSERT_TRUE(wheelAt(fEditor->window(), 300, 200, -1));

    const std::vector<RecordedEvent> events = await(kProbeWheel, 9);
    ASSERT_EQ(events.size(), 9u);
    const double sums[3] = {1.0, 2.0, 1.0};
    for (size_t step = 0; step < 3; ++step)
    {
        const std::vector<RecordedEvent> one(events.begin() + static_cast<long>(3 * step),
                                             events.begin() + static_cast<long>(3 * step + 3));
        EXPECT_TRUE(isOneGesture(one)) << "step " << step;
        EXPECT_DOUBLE_EQ(one[1].value, sums[step]) << "step " << step;
    }
}

TEST_F(InputRoundTrip, KeyPressReachesTheFocusedEditor)
{
    ASSERT_TRUE(pressKey(fEditor->window(), "a"));
    ASSERT_TRUE(pressKey(fEditor->window(), "Escape"));

    const std::vector<RecordedEvent> events = await(kProbeKey, 6);
    ASSERT_EQ(events.size(), 6u);
    EXPECT_DOUBLE_EQ(events[1].value, 'a');
    EXPECT_DOUBLE_EQ(events[4].value, 27.0); // DGL reports Escape as its ASCII code
}

} // namespace
