// What lies under a point of the editor, and what a press on it does: the hit test's order and reach,
// double-clicks and Control-clicks, the action of every target and the start and end of drags.

#include "InputTestSupport.hpp"

#include "KnobScale.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace plonvar;
using namespace plonvar::test;

namespace
{

// These are indices into fControls. A press on knob i puts i itself into fDragTarget, while a
// press on a card's source puts 100 plus the card there, so 1 is the OUTPUT knob and 101 is Far's
// source.
constexpr int32_t kMacroKnob = 0;
constexpr int32_t kOutputKnob = 1;
constexpr int32_t kClosePanKnob = 3;
constexpr int32_t kCloseWidthKnob = 4;
constexpr int32_t kFarTimeKnob = 15;

// Tests press one unit inside its corner, at (101, 21). That point must stay clear of knobs and
// sources, because the hit test asks those before it looks at rectangles.
constexpr HitRect kSomewhere = {100.0f, 20.0f, 40.0f, 20.0f};

// ------------------------------------------------------------------------------------------------------
// Hit test

TEST(HitTest, KnobsReachTheirRimPlusAMargin)
{
    struct Case
    {
        int32_t knob;
        float reach; // radius + margin
    };
    const Case cases[] = {
        {kMacroKnob, 76.0f}, // 52 + 24
        {kOutputKnob, 39.0f}, // 30 + 9
        {kClosePanKnob, 27.0f}, // 18 + 9
        {kFarTimeKnob, 25.0f}, // 16 + 9
    };

    // No frame has been drawn here: the knobs come from the layout and can be hit at once, unlike
    // the buttons, whose rectangles stay empty until they are set.
    RecordingEditor editor;
    for (const Case& c : cases)
    {
        const KnobControl& knob = editor.fControls[c.knob];
        // 7 is a value hitTest has no reason to give, so the -1 expected below must have been
        // written by the call and not left over from the start.
        int32_t card = 7;
        int32_t control = 7;
        // The rim of the reach belongs to the knob: for OUTPUT a point exactly 39 units above the
        // centre hits, and 39.01 units misses. Probing straight up and straight across keeps the
        // distance a single difference.
        EXPECT_EQ(editor.hitTest(knob.x, knob.y - c.reach, card, control), ControlId::Knob) << knob.label;
        EXPECT_EQ(control, c.knob);
        EXPECT_EQ(card, -1);
        EXPECT_EQ(editor.hitTest(knob.x + c.reach, knob.y, card, control), ControlId::Knob) << knob.label;
        EXPECT_EQ(editor.hitTest(knob.x, knob.y - c.reach - 0.01f, card, control), ControlId::None)
            << knob.label;
        EXPECT_EQ(control, -1);
    }
}

TEST(HitTest, KnobsComeBeforeRectanglesAndTheLowestKnobWins)
{
    RecordingEditor editor;
    const KnobControl& output = editor.fControls[kOutputKnob];
    // The rectangle spans 50 units to each side of the knob, whose own reach is 39. The centre
    // lies in both and goes to the knob; 45 units to the left lies only in the rectangle and goes
    // to Power.
    editor.fPowerRect = HitRect {output.x - 50.0f, output.y - 50.0f, 100.0f, 100.0f};

    int32_t card = -1;
    int32_t control = -1;
    EXPECT_EQ(editor.hitTest(output.x, output.y, card, control), ControlId::Knob);
    EXPECT_EQ(control, kOutputKnob);
    EXPECT_EQ(editor.hitTest(output.x - 45.0f, output.y, card, control), ControlId::Power);

    // Two knobs on one spot: the earlier one in the layout.
    editor.fControls[kCloseWidthKnob].x = editor.fControls[kClosePanKnob].x;
    // Only x was copied, so the two knobs coincide because the layout puts them at the same y.
    // Both are in reach with distance zero, and index 3 wins over index 4.
    EXPECT_EQ(
        editor.hitTest(editor.fControls[kClosePanKnob].x, editor.fControls[kClosePanKnob].y, card, control),
        ControlId::Knob);
    EXPECT_EQ(control, kClosePanKnob);
}

TEST(HitTest, ASourceHitsWithinFourteenUnitsOfItsDot)
{
    RecordingEditor editor;
    // The dot is worked out from the values the editor holds at this moment, so a test that
    // changes Pan or Distance has to ask for it again afterwards.
    const ViewPoint dot = sourceDot(editor, 0); // Close at Pan 0, Distance 50

    int32_t card = -1;
    int32_t control = -1;
    // A source reports its card and leaves control at -1; a knob does the reverse. Callers can
    // therefore tell the two apart by either output as well as by the returned id.
    EXPECT_EQ(editor.hitTest(dot.x + 14.0f, dot.y, card, control), ControlId::Source);
    EXPECT_EQ(card, 0);
    EXPECT_EQ(control, -1);
    EXPECT_EQ(editor.hitTest(dot.x, dot.y - 14.0f, card, control), ControlId::Source);
    EXPECT_EQ(editor.hitTest(dot.x + 14.01f, dot.y, card, control), ControlId::None);
    EXPECT_EQ(card, -1);

    // The macro carries the drawn width arc, not the dot that is hit.
    editor.fValues[kParamPlonvar] = 100.0f;
    // The dot was taken before the macro changed. Hitting the same point afterwards shows that the
    // macro does not carry the target away from it.
    EXPECT_EQ(editor.hitTest(dot.x, dot.y, card, control), ControlId::Source);
}

TEST(HitTest, SourcesAreHitOnlyInsideTheViewWhoseLowerEdgeIsOutside)
{
    // Far Away at the outer edge, turned past 78 degrees so that its dot sits just above y = 482.
    RecordingEditor editor;
    editor.fValues[kParamFarAwayDistance] = 100.0f;
    editor.fValues[kParamFarAwayPan] = 124.0f;
    const ViewPoint dot = sourceDot(editor, 2);
    // The dot must lie within 10 units of y = 482, so that both probes below are well inside the
    // 14 unit reach. A miss at 482 can then come only from the edge of the view and not from the
    // distance.
    ASSERT_GT(dot.y, 472.0f);
    ASSERT_LT(dot.y, 482.0f);

    int32_t card = -1;
    int32_t control = -1;
    EXPECT_EQ(editor.hitTest(dot.x, 481.99f, card, control), ControlId::Source);
    EXPECT_EQ(editor.hitTest(dot.x, 482.0f, card, control), ControlId::None);
}

TEST(HitTest, SourcesOnOneSpotYieldTheNearerCard)
{
    RecordingEditor editor;
    // Depth is (card + Distance / 100) / 3. Close at 100 gives (0 + 1) / 3 and Far at 0 gives (1 +
    // 0) / 3, the same third, so the two dots fall together and the lower card answers.
    editor.fValues[kParamCloseDistance] = 100.0f;
    editor.fValues[kParamFarDistance] = 0.0f;
    const ViewPoint shared = sourceDot(editor, 0);

    int32_t card = -1;
    int32_t control = -1;
    EXPECT_EQ(editor.hitTest(shared.x, shared.y, card, control), ControlId::Source);
    EXPECT_EQ(card, 0);

    // Close moves away to the front so that it cannot answer for the next spot. Far at 100 and Far
    // Away at 0 now share depth 2/3.
    editor.fValues[kParamCloseDistance] = 0.0f;
    editor.fValues[kParamFarDistance] = 100.0f;
    editor.fValues[kParamFarAwayDistance] = 0.0f;
    const ViewPoint outer = sourceDot(editor, 1);
    EXPECT_EQ(editor.hitTest(outer.x, outer.y, card, control), ControlId::Source);
    EXPECT_EQ(card, 1);
}

TEST(HitTest, OverlappingRectanglesAnswerInTheirOrder)
{
    RecordingEditor editor;
    const float x = kSomewhere.x + 1.0f;
    const float y = kSomewhere.y + 1.0f;

    int32_t card = -1;
    int32_t control = -1;
    // This also shows that no knob or source reaches the point, so every later answer in this test
    // comes from a rectangle.
    EXPECT_EQ(editor.hitTest(x, y, card, control), ControlId::None) << "nothing recorded before a frame";

    // The pointer leads into the editor's own fields, which lets one table first set all
    // rectangles and then clear them one by one.
    struct Step
    {
        HitRect* rect;
        ControlId id;
        int32_t card;
    };
    // The header's buttons come first, then the cards from 0 to 2. Within a card Solo and Bypass
    // precede the card header, so a button that overlaps its header still gets the press.
    const Step order[] = {
        {&editor.fPrevPresetRect, ControlId::PrevPreset, -1},
        {&editor.fNextPresetRect, ControlId::NextPreset, -1},
        {&editor.fPresetNameRect, ControlId::PresetName, -1},
        {&editor.fSaveRect, ControlId::Save, -1},
        {&editor.fModeActiveRect, ControlId::ModeActive, -1},
        {&editor.fModeAllRect, ControlId::ModeAll, -1},
        {&editor.fPowerRect, ControlId::Power, -1},
        {&editor.fSizeRect, ControlId::Size, -1},
        {&editor.fSoloRect[0], ControlId::Solo, 0},
        {&editor.fBypassRect[0], ControlId::Bypass, 0},
        {&editor.fCardHeaderRect[0], ControlId::CardHeader, 0},
        {&editor.fSoloRect[1], ControlId::Solo, 1},
        {&editor.fBypassRect[1], ControlId::Bypass, 1},
        {&editor.fCardHeaderRect[1], ControlId::CardHeader, 1},
        {&editor.fSoloRect[2], ControlId::Solo, 2},
        {&editor.fBypassRect[2], ControlId::Bypass, 2},
        {&editor.fCardHeaderRect[2], ControlId::CardHeader, 2},
    };

    // All on one spot; each in turn is taken away, and the next one answers.
    for (const Step& step : order)
        *step.rect = kSomewhere;
    // At each step all rectangles from this entry on still cover the point, so the answer must be
    // the first of them. Two entries swapped in the hit test would fail at the earlier of the two.
    for (const Step& step : order)
    {
        EXPECT_EQ(editor.hitTest(x, y, card, control), step.id) << static_cast<int32_t>(step.id);
        EXPECT_EQ(card, step.card);
        EXPECT_EQ(control, -1);
        *step.rect = HitRect {};
    }
    EXPECT_EQ(editor.hitTest(x, y, card, control), ControlId::None);
}

// ------------------------------------------------------------------------------------------------------
// Buttons

TEST(Clicks, OnlyTheLeftButtonCountsAndAReleaseWithoutADragDoesNothing)
{
    RecordingEditor editor;
    const KnobControl& knob = editor.fControls[kOutputKnob];

    EXPECT_FALSE(editor.mouseButton(3, true, knob.x, knob.y, kNoModifiers, 0));
    EXPECT_FALSE(editor.mouseButton(3, false, knob.x, knob.y, kNoModifiers, 0));
    EXPECT_FALSE(editor.mouseButton(2, true, knob.x, knob.y, kControl, 0));
    // A release is consumed even when no drag is open, but it sends nothing and asks for no
    // repaint.
    EXPECT_TRUE(release(editor, knob.x, knob.y));
    EXPECT_TRUE(editor.fCalls.empty());
    EXPECT_EQ(editor.fRepaints, 0);
    // -1 means that no press is remembered. It differs from ControlId::None, which is remembered
    // after a press on empty space, as the lines below show.
    EXPECT_EQ(static_cast<int32_t>(editor.fLastClickId), -1);

    // Empty space: not consumed, but the press is remembered for the double-click test.
    EXPECT_FALSE(press(editor, 10.0f, 790.0f, 500));
    EXPECT_EQ(editor.fLastClickId, ControlId::None);
    EXPECT_EQ(editor.fLastClickTime, 500u);
    EXPECT_TRUE(editor.fCalls.empty());
}

TEST(Clicks, AKnobPressOpensAGestureThatTheReleaseCloses)
{
    RecordingEditor editor;
    editor.fValues[kParamOutput] = -6.0f;
    const KnobControl& knob = editor.fControls[kOutputKnob];

    // The press lands about 3.6 units off the centre, so the start value checked below must be the
    // pointer's y and not the knob's. A drag measures from where the pointer went down, and the
    // knob does not jump.
    EXPECT_TRUE(press(editor, knob.x + 3.0f, knob.y + 2.0f, 1000));
    EXPECT_EQ(editor.fDragTarget, kOutputKnob);
    EXPECT_EQ(editor.fDragStartY, knob.y + 2.0f);
    EXPECT_FLOAT_EQ(editor.fDragStartPosition, normalizeParameter(kParamOutput, -6.0f));
    // The press opens the gesture without sending a value; -6 stays untouched through press and
    // release.
    EXPECT_EQ(editor.fCalls, std::vector<Call> {begin(kParamOutput)});
    EXPECT_EQ(editor.fRepaints, 1);

    EXPECT_TRUE(release(editor));
    EXPECT_EQ(editor.fCalls, (std::vector<Call> {begin(kParamOutput), end(kParamOutput)}));
    EXPECT_EQ(editor.fDragTarget, -1);
    EXPECT_EQ(editor.fRepaints, 2);
    EXPECT_EQ(editor.fValues[kParamOutput], -6.0f);
}

TEST(Clicks, TwoPressesOnOneKnobWithin349MillisecondsResetIt)
{
    struct Case
    {
        uint32_t first;
        uint32_t second;
        bool resets;
    };
    // The gap is taken in unsigned 32-bit arithmetic and must be below 350. Across the wrap,
    // 0xFFFFFF00 + 349 becomes 93, and 93 - 0xFFFFFF00 is again 349, so the pair counts. For 1349
    // then 1000 the gap is 4294966947, far too long.
    const Case cases[] = {
        {1000, 1349, true},
        {1000, 1350, false},
        {1000, 1000, true},
        {0xFFFFFF00u, 0xFFFFFF00u + 349u, true}, // the clock wraps between them
        {0xFFFFFF00u, 0xFFFFFF00u + 350u, false},
        {1349, 1000, false}, // an earlier time stamp is a long way back
    };

    for (const Case& c : cases)
    {
        RecordingEditor editor;
        editor.fValues[kParamOutput] = -6.0f;
        clickKnob(editor, kOutputKnob, c.first);
        // This empties the recorded calls but keeps the editor's memory of the last click, without
        // which the next press could not complete a double-click.
        editor.clearRecord();

        clickKnob(editor, kOutputKnob, c.second);
        // A reset is a whole gesture with the default value in it. A press that comes too late is
        // an ordinary one and leaves an empty begin and end pair.
        const std::vector<Call> expected = c.resets
            ? gesture(kParamOutput, 0.0f)
            : std::vector<Call> {begin(kParamOutput), end(kParamOutput)};
        EXPECT_EQ(editor.fCalls, expected) << c.first << " then " << c.second;
        EXPECT_EQ(editor.fValues[kParamOutput], c.resets ? 0.0f : -6.0f);
    }
}

TEST(Clicks, ADoubleClickNeedsTheSameKnobTwiceInARow)
{
    RecordingEditor editor;
    clickKnob(editor, kOutputKnob, 0);
    clickKnob(editor, kMacroKnob, 100);
    editor.clearRecord();
    // Only 200 ms have passed since the first press on this knob, so time alone would allow a
    // reset. The press on the macro knob has replaced the remembered target.
    clickKnob(editor, kOutputKnob, 200); // after a press elsewhere
    EXPECT_EQ(editor.fCalls, (std::vector<Call> {begin(kParamOutput), end(kParamOutput)}));

    // A press on empty space in between breaks the pair as well.
    press(editor, 10.0f, 790.0f, 250);
    editor.clearRecord();
    clickKnob(editor, kOutputKnob, 300);
    EXPECT_EQ(editor.fCalls, (std::vector<Call> {begin(kParamOutput), end(kParamOutput)}));

    // A reset clears the record: the third press in a row starts a drag again.
    clickKnob(editor, kOutputKnob, 400);
    EXPECT_EQ(static_cast<int32_t>(editor.fLastClickId), -1);
    editor.clearRecord();
    // This comes 100 ms after the press that reset the knob. If that press were still remembered,
    // this one would reset the knob again and a drag could not start.
    clickKnob(editor, kOutputKnob, 500);
    EXPECT_EQ(editor.fCalls, (std::vector<Call> {begin(kParamOutput), end(kParamOutput)}));
}

TEST(Clicks, ControlClickResetsAKnobAtOnce)
{
    RecordingEditor editor;
    editor.fValues[kParamFarTime] = 1234.0f;

    EXPECT_TRUE(clickKnob(editor, kFarTimeKnob, 0, kControl));
    EXPECT_EQ(editor.fCalls, gesture(kParamFarTime, 320.0f));
    // The reset opens and closes its own gesture, so no drag remains and the release that follows
    // adds no second end.
    EXPECT_EQ(editor.fDragTarget, -1);
    EXPECT_EQ(static_cast<int32_t>(editor.fLastClickId), -1);
}

TEST(Clicks, ResettingASourceSetsPanAndDistanceAndLeavesTheActiveCard)
{
    // By Control-click and by double-click; the active card is Close, the source Far's.
    for (const bool byDoubleClick : {false, true})
    {
        RecordingEditor editor;
        editor.fValues[kParamFarPan] = -40.0f;
        editor.fValues[kParamFarDistance] = 80.0f;
        const ViewPoint dot = sourceDot(editor, 1);
        if (byDoubleClick)
        {
            press(editor, dot.x, dot.y, 0);
            release(editor);
            editor.fValues[kParamActiveCard] = 0.0f; // as it was before the first press chose Far
            editor.clearRecord();
            // 200 ms after the first press, and on the same spot, since a click without motion
            // leaves the dot where it was.
            press(editor, dot.x, dot.y, 200);
        }
        else
        {
            press(editor, dot.x, dot.y, 0, kControl);
        }

        // Pan goes first, then Distance, each as a closed gesture. No Active Card call may stand
        // before them: the reset is decided before the press would choose the card.
        EXPECT_EQ(editor.fCalls, gesture(kParamFarPan, 0.0f) + gesture(kParamFarDistance, 50.0f));
        EXPECT_EQ(editor.fValues[kParamActiveCard], 0.0f);
        EXPECT_EQ(editor.fDragTarget, -1);
        EXPECT_EQ(static_cast<int32_t>(editor.fLastClickId), -1);
    }
}

TEST(Clicks, ASourcePressInModeActiveFirstMakesItsCardActive)
{
    RecordingEditor editor;
    editor.fValues[kParamFarPan] = 30.0f;
    editor.fValues[kParamFarDistance] = 20.0f;

    // Close is active: its own source only opens the drag.
    const ViewPoint close = sourceDot(editor, 0);
    EXPECT_TRUE(press(editor, close.x, close.y, 0));
    EXPECT_EQ(editor.fCalls, (std::vector<Call> {begin(kParamClosePan), begin(kParamCloseDistance)}));
    // Opening a source drag asks for no repaint by itself, unlike a knob press, which asks for
    // one.
    EXPECT_EQ(editor.fRepaints, 0);
    release(editor);
    EXPECT_EQ(editor.fCalls,
              (std::vector<Call> {begin(kParamClosePan), begin(kParamCloseDistance), end(kParamClosePan),
                                  end(kParamCloseDistance)}));
    editor.clearRecord();

    // Far's source sets Active Card first, then opens the two gestures.
    const ViewPoint far = sourceDot(editor, 1);
    // The press is about 5.8 units off the dot, inside its reach of 14. The drag start must hold
    // this pointer position and not the dot's.
    EXPECT_TRUE(press(editor, far.x + 5.0f, far.y - 3.0f, 1000));
    const std::vector<Call> opened = {begin(kParamFarPan), begin(kParamFarDistance)};
    EXPECT_EQ(editor.fCalls, gesture(kParamActiveCard, 1.0f) + opened);
    EXPECT_EQ(editor.fDragTarget, 101);
    EXPECT_EQ(editor.fDragStartX, far.x + 5.0f);
    EXPECT_EQ(editor.fDragStartY, far.y - 3.0f);
    // Far is card 1 with Distance 20, so the depth is (1 + 0.2) / 3 = 0.4. Pan 30 becomes 0.3, on
    // a scale where -100 is -1.
    EXPECT_FLOAT_EQ(editor.fDragStartDepth, 1.2f / 3.0f);
    EXPECT_FLOAT_EQ(editor.fDragStartPan, 0.3f);
    release(editor);

    // In mode All nothing is selected.
    editor.fValues[kParamMode] = 1.0f;
    editor.fValues[kParamActiveCard] = 0.0f;
    editor.clearRecord();
    // The time is 4000 ms after the last press on this same source; a press within 349 ms would
    // reset it instead of starting a drag.
    press(editor, far.x, far.y, 5000);
    EXPECT_EQ(editor.fCalls, (std::vector<Call> {begin(kParamFarPan), begin(kParamFarDistance)}));
}

TEST(Clicks, TheSourceDragStartsFromTheClampedDepth)
{
    RecordingEditor editor;
    editor.fValues[kParamFarAwayDistance] = 130.0f; // past the range, as a host may send it
    editor.fValues[kParamFarAwayPan] = -100.0f;
    editor.fValues[kParamMode] = 1.0f;
    const ViewPoint dot = sourceDot(editor, 2);

    press(editor, dot.x, dot.y, 0);
    EXPECT_EQ(editor.fDragTarget, 102);
    // Unclamped, card 2 at Distance 130 would give (2 + 1.3) / 3 = 1.1. The drag has to start from
    // 1, or its first part inwards would move nothing.
    EXPECT_FLOAT_EQ(editor.fDragStartDepth, 1.0f);
    EXPECT_FLOAT_EQ(editor.fDragStartPan, -1.0f);
}

// The header and card buttons, with their rectangles set as a frame would record them.
class ButtonClicks : public ::testing::Test
{
protected:
    // Places the given rectangle, clicks in it and returns whether the press was consumed. Calls
    // on one rectangle with stamps less than 350 ms apart look like double-clicks to the editor.
    bool pressOn(HitRect& rect, uint32_t timeMs = 0, uint32_t modifiers = kNoModifiers)
    {
        rect = kSomewhere;
        const bool consumed = press(fEditor, kSomewhere.x + 1.0f, kSomewhere.y + 1.0f, timeMs, modifiers);
        release(fEditor);
        // All buttons share the same spot, so a rectangle left behind could answer for the next
        // button tested, whenever it comes earlier in the hit order.
        rect = HitRect {};
        return consumed;
    }

    // GoogleTest builds a new fixture for each test, so nothing carries over between tests. Within
    // one test the editor is shared, and loops have to set or clear what they check.
    RecordingEditor fEditor;
};

TEST_F(ButtonClicks, PowerSendsTheOtherBypassStateAndFlipsItAtOnce)
{
    fEditor.fBypassed = true;
    EXPECT_TRUE(pressOn(fEditor.fPowerRect));
    EXPECT_EQ(fEditor.fCalls, gesture(kParamBypass, 0.0f));
    EXPECT_FALSE(fEditor.fBypassed);

    // A double-click is two presses.
    fEditor.clearRecord();
    // The first press above left fBypassed false, so these two send 1 and then 0. The second value
    // is right only because the state flips without waiting for the host.
    pressOn(fEditor.fPowerRect, 100);
    pressOn(fEditor.fPowerRect, 200);
    EXPECT_EQ(fEditor.fCalls, gesture(kParamBypass, 1.0f) + gesture(kParamBypass, 0.0f));
}

TEST_F(ButtonClicks, PresetArrowsStepAndWrapAroundTheList)
{
    fEditor.rebuildPresetList(); // the factory entries, and whatever user presets there are
    const int32_t n = static_cast<int32_t>(fEditor.fPresets.size());
    // The fixed indices used below, up to 7, must exist. The user's own presets may make the list
    // longer, which is why the ends are written with n.
    ASSERT_GE(n, 10);

    struct Case
    {
        int32_t current;
        bool next;
        int32_t selected;
    };
    // With no current preset (-1), next goes to the first entry and previous to the last, not to
    // -2 taken round the list.
    const Case cases[] = {
        {3, true, 4}, {3, false, 2}, {0, false, n - 1}, {n - 1, true, 0}, {-1, true, 0}, {-1, false, n - 1},
    };
    for (const Case& c : cases)
    {
        fEditor.fCurrentPreset = c.current;
        fEditor.clearRecord();
        EXPECT_TRUE(pressOn(c.next ? fEditor.fNextPresetRect : fEditor.fPrevPresetRect));
        EXPECT_EQ(fEditor.fCurrentPreset, c.selected) << c.current << (c.next ? " next" : " previous");
        // Each control parameter is sent as begin, value and end, which makes three calls apiece.
        // The preset's state text follows the same press exactly once.
        EXPECT_EQ(fEditor.fCalls.size(), 3 * kControlParamCount);
        ASSERT_EQ(fEditor.fStates.size(), 1u);
        EXPECT_EQ(fEditor.fStates[0].second,
                  presetStateText(fEditor.fPresets[static_cast<size_t>(c.selected)]));
    }

    // A double-click on an arrow steps twice.
    fEditor.fCurrentPreset = 5;
    pressOn(fEditor.fNextPresetRect, 1000);
    pressOn(fEditor.fNextPresetRect, 1100);
    EXPECT_EQ(fEditor.fCurrentPreset, 7);
}

TEST_F(ButtonClicks, PresetNameOpensTheBrowserAtTheCurrentEntry)
{
    fEditor.fCurrentPreset = 4;
    fEditor.fBrowserScroll = 50.0f;
    fEditor.fPendingDelete = 12;

    EXPECT_TRUE(pressOn(fEditor.fPresetNameRect));
    EXPECT_TRUE(fEditor.fBrowserOpen);
    EXPECT_EQ(fEditor.fBrowserScroll, 0.0f);
    // The hover index starts at the current preset, while the old scroll offset and a pending
    // deletion are dropped, so neither carries over into the newly opened browser.
    EXPECT_EQ(fEditor.fBrowserHoverIndex, 4);
    EXPECT_EQ(fEditor.fPendingDelete, -1);
    EXPECT_EQ(fEditor.fRepaints, 1);
    EXPECT_TRUE(fEditor.fCalls.empty());
}

TEST_F(ButtonClicks, SizeStepsThroughTheFourSizes)
{
    struct Case
    {
        uint32_t width;
        uint32_t newWidth;
        uint32_t newHeight;
    };
    // The next size is the first of 720, 960, 1200 and 1440 that is at least 10 wider than the
    // window, and 720 if there is none. So 710 goes to 720, but 711 counts as 720 already and goes
    // to 960. The height is 5/6 of the width.
    const Case cases[] = {
        {576, 720, 600},    {710, 720, 600},   {711, 960, 800},    {720, 960, 800},    {950, 960, 800},
        {951, 1200, 1000},  {960, 1200, 1000}, {1190, 1200, 1000}, {1191, 1440, 1200}, {1200, 1440, 1200},
        {1430, 1440, 1200}, {1431, 720, 600},  {1440, 720, 600},
    };
    for (const Case& c : cases)
    {
        fEditor.fWidth = c.width;
        fEditor.clearRecord();
        EXPECT_TRUE(pressOn(fEditor.fSizeRect));
        ASSERT_EQ(fEditor.fSizeRequests.size(), 1u) << c.width;
        EXPECT_EQ(fEditor.fSizeRequests[0], std::make_pair(c.newWidth, c.newHeight)) << c.width;
        // The press only asks for a size and draws nothing itself.
        EXPECT_EQ(fEditor.fRepaints, 0);
    }
}

TEST_F(ButtonClicks, ModeSegmentsSendTheirModeAlsoWhenItIsSet)
{
    EXPECT_TRUE(pressOn(fEditor.fModeActiveRect));
    EXPECT_EQ(fEditor.fCalls, gesture(kParamMode, 0.0f));

    fEditor.clearRecord();
    pressOn(fEditor.fModeAllRect, 1000);
    EXPECT_EQ(fEditor.fCalls, gesture(kParamMode, 1.0f));
    EXPECT_EQ(fEditor.fValues[kParamMode], 1.0f);
}

TEST_F(ButtonClicks, SoloAndBypassToggleTheirCardsParameter)
{
    // Far Away's Solo starts at 1 and so goes to 0; the other two start at 0 and go to 1.
    // Rectangle index and card number are the same.
    fEditor.fValues[kParamFarAwaySolo] = 1.0f;
    EXPECT_TRUE(pressOn(fEditor.fSoloRect[2]));
    EXPECT_TRUE(pressOn(fEditor.fBypassRect[1], 1000));
    EXPECT_TRUE(pressOn(fEditor.fSoloRect[0], 2000));
    EXPECT_EQ(fEditor.fCalls,
              gesture(kParamFarAwaySolo, 0.0f) + gesture(kParamFarBypass, 1.0f)
                  + gesture(kParamCloseSolo, 1.0f));
}

TEST_F(ButtonClicks, ACardHeaderChoosesTheActiveCardInModeActiveOnly)
{
    fEditor.fValues[kParamActiveCard] = 2.0f;
    EXPECT_TRUE(pressOn(fEditor.fCardHeaderRect[2])); // already active: sent all the same
    EXPECT_TRUE(pressOn(fEditor.fCardHeaderRect[1], 1000));
    EXPECT_EQ(fEditor.fCalls, gesture(kParamActiveCard, 2.0f) + gesture(kParamActiveCard, 1.0f));

    fEditor.clearRecord();
    fEditor.fValues[kParamMode] = 0.6f; // rounds to All
    // The press is consumed although nothing is sent, so a click on a header in mode All does not
    // pass on to anything else.
    EXPECT_TRUE(pressOn(fEditor.fCardHeaderRect[0], 2000));
    EXPECT_TRUE(fEditor.fCalls.empty());
}

TEST_F(ButtonClicks, OpenOverlaysTakeThePressBeforeTheHitTest)
{
    const KnobControl& knob = fEditor.fControls[kOutputKnob];
    for (const bool dialog : {true, false})
    {
        fEditor.fDialogOpen = dialog;
        fEditor.fBrowserOpen = !dialog;
        // 77 is a marker. Without an overlay this press would hit the knob, start a drag and store
        // 1000 here.
        fEditor.fLastClickTime = 77;
        EXPECT_TRUE(press(fEditor, knob.x, knob.y, 1000));
        EXPECT_EQ(fEditor.fDragTarget, -1);
        EXPECT_EQ(fEditor.fLastClickTime, 77u) << "the double-click record is left alone";
        EXPECT_EQ(static_cast<int32_t>(fEditor.fLastClickId), -1);
    }
}

} // namespace

// ------------------------------------------------------------------------------------------------------
// Gestures are never left open: a release lost to another window, the wheel during a drag, and an editor
// that closes during a drag all leave the host with every begin matched by its end.

TEST(GestureLedger, RejectsWhatAHostWouldNotAccept)
{
    EXPECT_TRUE(gesturesBalanced(gesture(kParamMix, 1.0f) + gesture(kParamMix, 2.0f)));
    EXPECT_FALSE(gesturesBalanced({begin(kParamMix)}));
    // With false as second argument a gesture may still be open at the end, which suits a record
    // taken in the middle of a drag. By default every begin needs its end.
    EXPECT_TRUE(gesturesBalanced({begin(kParamMix)}, false));
    EXPECT_FALSE(gesturesBalanced({begin(kParamMix), begin(kParamMix), end(kParamMix), end(kParamMix)}));
    EXPECT_FALSE(gesturesBalanced({end(kParamMix)}));
    EXPECT_FALSE(gesturesBalanced({value(kParamMix, 1.0f)}));
    // A value needs an open gesture of its own parameter; the open one for another parameter does
    // not cover it.
    EXPECT_FALSE(gesturesBalanced({begin(kParamMix), value(kParamOutput, 1.0f), end(kParamMix)}));
}

TEST(GestureLedger, EveryDragEndsWhateverHappensBeforeItsRelease)
{
    // Each drag starts with a press and a move; then an interruption comes before the release.
    const auto anotherKnob = [](RecordingEditor& editor, float, float)
    { press(editor, editor.fControls[kMacroKnob].x, editor.fControls[kMacroKnob].y, 5000); };
    const auto emptySpace = [](RecordingEditor& editor, float, float) { press(editor, 10.0f, 790.0f, 5000); };
    // The stamp is 100 ms after the press at 1000 that starts every drag, which makes this a
    // double-click. The other presses use 5000 to stay clear of that.
    const auto sameSpotSoon = [](RecordingEditor& editor, float x, float y) { press(editor, x, y, 1100); };
    const auto intoTheBrowser = [](RecordingEditor& editor, float, float)
    {
        editor.fBrowserOpen = true;
        press(editor, 100.0f, 400.0f, 5000); // outside the list: closes it
    };
    // The wheel event is consumed but sends nothing: a gesture for the same parameter would
    // otherwise open inside the one the drag holds.
    const auto wheelThere = [](RecordingEditor& editor, float x, float y)
    {
        EXPECT_TRUE(editor.wheel(x, y, kNoModifiers, 1.0f));
        EXPECT_TRUE(editor.wheel(x, y, kShift, -3.0f));
    };
    const auto closing = [](RecordingEditor& editor, float, float)
    {
        editor.endDrag();
        editor.endDrag(); // the second finds no drag
    };

    // What the interruption sends, during a drag of the OUTPUT knob and of Far's source.
    const std::vector<Call> knobEnd = {end(kParamOutput)};
    const std::vector<Call> sourceEnds = {end(kParamFarPan), end(kParamFarDistance)};
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because none of the lambdas captures anything; what
        // they need comes in as arguments.
        void (*interrupt)(RecordingEditor& editor, float x, float y);
        std::vector<Call> duringKnobDrag;
        std::vector<Call> duringSourceDrag;
    };
    // In each row the old drag's ends come before whatever the new press sends. For the
    // double-click this order is vital, since its reset would otherwise begin a parameter that is
    // already open.
    const Case cases[] = {
        {"press on another knob", anotherKnob, knobEnd + std::vector<Call> {begin(kParamPlonvar)},
         sourceEnds + std::vector<Call> {begin(kParamPlonvar)}},
        {"press on empty space", emptySpace, knobEnd, sourceEnds},
        {"double-click on the dragged spot", sameSpotSoon, knobEnd + gesture(kParamOutput, 0.0f),
         sourceEnds + gesture(kParamFarPan, 0.0f) + gesture(kParamFarDistance, 50.0f)},
        {"press into the browser", intoTheBrowser, knobEnd, sourceEnds},
        {"wheel during the drag", wheelThere, {}, {}},
        {"editor closed", closing, knobEnd, sourceEnds},
    };

    for (const Case& c : cases)
    {
        for (const bool source : {false, true})
        {
            RecordingEditor editor;
            editor.fValues[kParamMode] = 1.0f; // no Active Card change at a source press
            const ViewPoint spot = source
                ? sourceDot(editor, 1)
                : ViewPoint {editor.fControls[kOutputKnob].x, editor.fControls[kOutputKnob].y};
            press(editor, spot.x, spot.y, 1000);
            // The knob is dragged by 22 units upwards, the source by one unit sideways, so the
            // record holds more than the opening calls when the interruption comes.
            editor.pointerMotion(spot.x + 1.0f, spot.y - (source ? 0.0f : 22.0f), kNoModifiers);

            // A second press lands where the dragged thing now is.
            const ViewPoint now = source ? sourceDot(editor, 1) : spot;
            // The record only grows from here, so cutting it at this count leaves exactly what the
            // interruption sent.
            const size_t before = editor.fCalls.size();
            c.interrupt(editor, now.x, now.y);
            EXPECT_EQ(std::vector<Call>(editor.fCalls.begin() + static_cast<std::ptrdiff_t>(before),
                                        editor.fCalls.end()),
                      source ? c.duringSourceDrag : c.duringKnobDrag)
                << (source ? "source drag, " : "knob drag, ") << c.name;

            // For most cases the drag is already over and this adds nothing. After the wheel it
            // ends the original drag, and after a press on another knob it ends the new one.
            release(editor);
            EXPECT_TRUE(gesturesBalanced(editor.fCalls))
                << (source ? "source drag, " : "knob drag, ") << c.name;
            EXPECT_EQ(editor.fDragTarget, -1);
        }
    }
}

// ------------------------------------------------------------------------------------------------------
// Event positions

TEST(DesignUnits, DivideByTheWindowScaleAndNeedAWidth)
{
    struct Case
    {
        uint32_t width;
        double px;
        double py;
        float x;
        float y;
    };
    // The scale is width / 960. At 720 it is 0.75, so pixel (360, 450) becomes (480, 600); at 1440
    // it is 1.5, and 219 becomes 146.
    const Case cases[] = {
        {960, 735.0, 146.0, 735.0f, 146.0f},
        {720, 360.0, 450.0, 480.0f, 600.0f},
        {1440, 1103.0, 219.0, 735.333333f, 146.0f},
    };
    for (const Case& c : cases)
    {
        RecordingEditor editor;
        editor.fWidth = c.width;
        float x = 0.0f;
        float y = 0.0f;
        ASSERT_TRUE(editor.toDesignUnits(c.px, c.py, x, y)) << c.width;
        EXPECT_FLOAT_EQ(x, c.x) << c.width;
        EXPECT_FLOAT_EQ(y, c.y) << c.width;
    }

    // A window of no width has no scale: nothing is written, and the event is dropped.
    RecordingEditor editor;
    editor.fWidth = 0;
    // Starting from 7 shows that a refused conversion leaves both outputs as they were.
    float x = 7.0f;
    float y = 7.0f;
    EXPECT_FALSE(editor.toDesignUnits(100.0, 100.0, x, y));
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(y, 7.0f);
}
