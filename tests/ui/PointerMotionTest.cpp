// What the pointer does between a press and its release, and without one: knob and source drags, hover
// with its cursors, the wheel, and the mapping from a knob position back to a value.

#include "InputTestSupport.hpp"

#include "KnobScale.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace plonvar;
using namespace plonvar::test;

namespace
{

// Indexes into the editor's fControls, not parameter indexes: a test that needs the parameter
// takes it from the knob found there or names it itself.
constexpr int32_t kMacroKnob = 0;
constexpr int32_t kOutputKnob = 1;
constexpr int32_t kMixKnob = 2;
constexpr int32_t kClosePanKnob = 3;
constexpr int32_t kFarTimeKnob = 15;
constexpr int32_t kFarSyncKnob = 16;

// The values sent for one parameter, in order.
std::vector<float> valuesOf(const RecordingEditor& editor, uint32_t index)
{
    // Begin and end calls and other parameters' values are passed over. Nothing sent gives an
    // empty list.
    std::vector<float> values;
    for (const Call& call : editor.fCalls)
    {
        if (call.kind == Call::Value && call.index == index)
            values.push_back(call.value);
    }
    return values;
}

// ------------------------------------------------------------------------------------------------------
// Position to value

TEST(DenormalizeParameter, MapsAPositionBackToAValue)
{
    struct Case
    {
        uint32_t index;
        float position;
        float value;
    };
    // Close Pan is linear from -100 to 100, so 0.75 gives -100 + 0.75 * 200 = 50. Far Time goes as
    // 20 * 100^position, so 0.5 gives 20 * 10 = 200. Far Sync has 12 steps: 6.4 / 12 comes to 6.4
    // and rounds down to 6, 6.5 / 12 rounds up to 7.
    const Case cases[] = {
        {kParamClosePan, 0.75f, 50.0f},
        {kParamOutput, 0.5f, -6.0f},
        {kParamFarTime, 0.5f, 200.0f}, // logarithmic: the middle is the geometric mean
        {kParamFarTime, 0.0f, 20.0f},
        {kParamFarTime, 1.0f, 2000.0f},
        {kParamFarAwayDecay, 0.0f, 0.3f},
        // clamped to the range
        {kParamMix, -0.3f, 0.0f},
        {kParamMix, 1.7f, 100.0f},
        {kParamFarTime, -1.0f, 20.0f},
        {kParamFarTime, 2.0f, 2000.0f},
        // a position that is not a number (a window of no width) gives the minimum
        {kParamMix, std::nanf(""), 0.0f},
        {kParamFarTime, std::nanf(""), 20.0f},
        {kParamFarSync, std::nanf(""), 0.0f},
        // integer and toggle kinds are rounded, halves away from zero
        {kParamFarSync, 0.5f, 6.0f},
        {kParamFarSync, 6.4f / 12.0f, 6.0f},
        {kParamFarSync, 6.5f / 12.0f, 7.0f},
        {kParamActiveCard, 0.25f, 1.0f},
        {kParamCloseSolo, 0.49f, 0.0f},
        {kParamCloseSolo, 0.5f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(denormalizeParameter(c.index, c.position), c.value)
            << kParameterDefs[c.index].name << " at " << c.position;
}

TEST(DenormalizeParameter, UndoesNormalizeWithinTheRange)
{
    // Stepped parameters cannot make this round trip, because rounding loses the position: 0.37 of
    // Far Sync is 4.44, becomes 4 and comes back as 0.333.
    const uint32_t continuous[]
        = {kParamPlonvar, kParamOutput, kParamCloseWidth, kParamFarTime, kParamFarAwayDecay};
    for (const uint32_t index : continuous)
    {
        for (const float position : {0.0f, 0.1f, 0.37f, 0.5f, 0.9f, 1.0f})
        {
            // Going from position to value and back compares on the scale of 0 to 1, so one
            // tolerance serves dB, milliseconds and percent alike.
            const float v = denormalizeParameter(index, position);
            EXPECT_NEAR(normalizeParameter(index, v), position, 1e-5f) << kParameterDefs[index].name;
        }
    }
}

// ------------------------------------------------------------------------------------------------------
// Knob drags

TEST(KnobDrag, TheWholeRangeTakes220Or300UnitsOr1000WithShift)
{
    struct Case
    {
        int32_t knob;
        uint32_t modifiers;
        // The pointer travel, in design units, that takes the knob through its whole range.
        float span;
    };
    const Case cases[] = {
        {kClosePanKnob, kNoModifiers, 220.0f}, {kOutputKnob, kNoModifiers, 220.0f},
        {kMacroKnob, kNoModifiers, 300.0f},    {kClosePanKnob, kShift, 1000.0f},
        {kMacroKnob, kShift, 1000.0f},
    };
    for (const Case& c : cases)
    {
        RecordingEditor editor;
        const KnobControl& knob = editor.fControls[c.knob];
        const uint32_t p = static_cast<uint32_t>(knob.parameter);
        // Read before the press, since both expected values below are worked out from the position
        // where the drag began.
        const float start = normalizeParameter(p, editor.fValues[p]);
        press(editor, knob.x, knob.y);

        // A quarter of the span upward raises the position by a quarter; downward lowers it.
        EXPECT_TRUE(editor.pointerMotion(knob.x + 30.0f, knob.y - 0.25f * c.span, c.modifiers));
        // The 30 units to the right add nothing, as height alone counts. For Close Pan, 0.25 * 220
        // = 55 units up go from position 0.5 to 0.75, which is Pan 50; with Shift the same quarter
        // takes 250 units.
        EXPECT_FLOAT_EQ(editor.fValues[p], denormalizeParameter(p, start + 0.25f)) << knob.label;
        // This move ends as far below the press as the last one ended above it. It must land on
        // start - 0.25 and not back on start, because the movement is measured from the press and
        // not from the previous move.
        editor.pointerMotion(knob.x, knob.y + 0.25f * c.span, c.modifiers);
        EXPECT_FLOAT_EQ(editor.fValues[p], denormalizeParameter(p, start - 0.25f)) << knob.label;

        release(editor);
        const std::vector<Call>& calls = editor.fCalls;
        // One begin, a value for each of the two moves and one end: neither the press nor the
        // release sends a value. The check stops the test here on a wrong count, since the lines
        // below index into the list.
        ASSERT_EQ(calls.size(), 4u) << knob.label;
        EXPECT_EQ(calls.front(), begin(p));
        EXPECT_EQ(calls[1].kind, Call::Value);
        EXPECT_EQ(calls[2].kind, Call::Value);
        EXPECT_EQ(calls.back(), end(p));
    }
}

TEST(KnobDrag, TheMovementCountsFromThePressAndOvershootIsNotKept)
{
    RecordingEditor editor;
    const KnobControl& knob = editor.fControls[kClosePanKnob];
    const float y0 = knob.y;
    press(editor, knob.x, y0);

    editor.pointerMotion(knob.x, y0 - 22.0f, kNoModifiers);
    const float tenth = editor.fValues[kParamClosePan];
    // 22 of 220 units are a tenth of the range, and a tenth of 200 up from Pan 0 is 20.
    EXPECT_FLOAT_EQ(tenth, 20.0f);

    editor.pointerMotion(knob.x, y0 - 500.0f, kNoModifiers); // far past the top
    EXPECT_EQ(editor.fValues[kParamClosePan], 100.0f);
    editor.pointerMotion(knob.x, y0 - 22.0f, kNoModifiers); // back to the same height
    // If the drag went on from the clamped 100, these 478 units down would run to the other end at
    // -100. Measured from the press the same height gives the same value, so the comparison can be
    // exact.
    EXPECT_EQ(editor.fValues[kParamClosePan], tenth);

    // Shift rescales the whole movement since the press: the value falls back toward the start.
    editor.pointerMotion(knob.x, y0 - 22.0f, kShift);
    // 22 of 1000 units are 0.022 of the range of 200, so Pan falls from 20 to 4.4 although the
    // pointer has not moved.
    EXPECT_NEAR(editor.fValues[kParamClosePan], 200.0f * 0.022f, 1e-4f);
    editor.pointerMotion(knob.x, y0 - 22.0f, kNoModifiers);
    // Letting go of Shift undoes the rescaling in full: the drag keeps no trace of the modifiers
    // of earlier moves.
    EXPECT_EQ(editor.fValues[kParamClosePan], tenth);
}

TEST(KnobDrag, SendsOnlyWhenTheValueChanges)
{
    RecordingEditor editor;
    const KnobControl& sync = editor.fControls[kFarSyncKnob];
    press(editor, sync.x, sync.y);
    // Drops what the press recorded, so that the empty list and the repaint count below speak for
    // the moves alone.
    editor.clearRecord();

    // One step of Far Sync is 220 / 12 units: moves inside half a step keep the rounded value.
    editor.pointerMotion(sync.x, sync.y - 5.0f, kNoModifiers);
    editor.pointerMotion(sync.x, sync.y - 9.0f, kNoModifiers);
    // 9 units are 9 * 12 / 220 = 0.49 of a step, which still rounds to 0, the value the knob
    // started from.
    EXPECT_TRUE(editor.fCalls.empty());
    EXPECT_EQ(editor.fRepaints, 0);

    editor.pointerMotion(sync.x, sync.y - 10.0f, kNoModifiers);
    editor.pointerMotion(sync.x, sync.y - 12.0f, kNoModifiers);
    editor.pointerMotion(sync.x, sync.y - 30.0f, kNoModifiers);
    // 10 units are 0.55 of a step and give 1, 12 units are 0.65 and give 1 again, 30 units are
    // 1.64 and give 2. Three moves therefore send two values, with one repaint for each.
    EXPECT_EQ(valuesOf(editor, kParamFarSync), (std::vector<float> {1.0f, 2.0f}));
    EXPECT_EQ(editor.fRepaints, 2);
}

TEST(KnobDrag, FarTimeHasItsGeometricMeanInTheMiddle)
{
    RecordingEditor editor;
    // Starts at the bottom of the range, so that 110 of 220 units up end exactly at position 0.5.
    // A linear knob would show 1010 there.
    editor.fValues[kParamFarTime] = 20.0f;
    const KnobControl& time = editor.fControls[kFarTimeKnob];
    press(editor, time.x, time.y);
    editor.pointerMotion(time.x, time.y - 110.0f, kNoModifiers);
    EXPECT_FLOAT_EQ(editor.fValues[kParamFarTime], 200.0f);
}

TEST(KnobDrag, KeepsGoingWhenAnOverlayOpensAndEndsAtTheRelease)
{
    RecordingEditor editor;
    const KnobControl& mix = editor.fControls[kMixKnob];
    press(editor, mix.x, mix.y);
    // Both overlays open while the button is held. Without a drag they swallow pointer moves, so
    // this needs the drag to be handled before the overlay is looked at.
    editor.fBrowserOpen = true;
    editor.fDialogOpen = true;
    EXPECT_TRUE(editor.pointerMotion(mix.x, mix.y + 55.0f, kNoModifiers));
    // 55 units down are a quarter of the range: Mix goes from 100 to 75.
    EXPECT_FLOAT_EQ(editor.fValues[kParamMix], 75.0f);
    // The release must get through the overlay as well, or the host would be left with a gesture
    // that has no end.
    EXPECT_TRUE(release(editor));
    EXPECT_EQ(editor.fCalls, (std::vector<Call> {begin(kParamMix), value(kParamMix, 75.0f), end(kParamMix)}));
}

// ------------------------------------------------------------------------------------------------------
// Source drags

// A source drag of `card` pressed on its dot, with the pointer then moved so that the dot would go to
// `target` (design units). Returns the pan and distance of the last motion.
struct SourceDrag
{
    // Both are in parameter units: pan from -100 to 100, distance from 0 to 100 within the card's
    // own part of the depth scale.
    float pan;
    float distance;
};

SourceDrag dragSourceTo(RecordingEditor& editor, int32_t card, ViewPoint target,
                        uint32_t modifiers = kNoModifiers)
{
    // Asked for before the press, while the card's values still place the dot there. Pressing
    // exactly on it makes the offset between pointer and dot zero, so the target is where the dot
    // itself should go.
    const ViewPoint dot = sourceDot(editor, card);
    press(editor, dot.x, dot.y, 0);
    // Takes out what the press sent, so that the record holds the calls of the one motion. The
    // drag is left open on return: a caller that wants the end calls has to release.
    editor.clearRecord();
    editor.pointerMotion(target.x, target.y, modifiers);
    const std::vector<float> pans = valuesOf(editor, cardParam(card, kCardPan));
    const std::vector<float> distances = valuesOf(editor, cardParam(card, kCardDistance));
    // One motion sends each of the two values once, even where the source is already at a limit.
    EXPECT_EQ(pans.size(), 1u);
    EXPECT_EQ(distances.size(), 1u);
    return SourceDrag {editor.fValues[cardParam(card, kCardPan)],
                       editor.fValues[cardParam(card, kCardDistance)]};
}

TEST(SourceDrag, ADirectionOfHalfARadianIsPan36Point7)
{
    RecordingEditor editor; // Far at Pan 0, Distance 50: fraction 0.56
    // 0.56 is Far's own fraction at Distance 50, 0.12 + 0.88 * (1.5 / 3), so the turn leaves the
    // distance alone. Half a radian to the right gives 36.7, about 73.4 of Pan for each radian.
    const SourceDrag drag = dragSourceTo(editor, 1, viewPoint(0.56f, 0.5f));
    EXPECT_FLOAT_EQ(drag.pan, 36.7f);
    EXPECT_NEAR(drag.distance, 50.0f, 0.01f);
    EXPECT_EQ(editor.fCalls,
              (std::vector<Call> {value(kParamFarPan, drag.pan), value(kParamFarDistance, drag.distance)}));
    // Pan and distance go out as two calls, in that order, but share one repaint.
    EXPECT_EQ(editor.fRepaints, 1);
}

TEST(SourceDrag, ThePointerKeepsItsOffsetFromTheDot)
{
    RecordingEditor editor;
    editor.fValues[kParamCloseDistance] = 40.0f;
    const ViewPoint dot = sourceDot(editor, 0);

    // Pressed 6 units right of the dot; moving the pointer by nothing leaves the source where it was,
    // and both values are still sent.
    press(editor, dot.x + 6.0f, dot.y + 4.0f, 0);
    editor.clearRecord();
    editor.pointerMotion(dot.x + 6.0f, dot.y + 4.0f, kNoModifiers);
    // If the press offset were dropped, the dot would jump 6 units right and 4 down to the
    // pointer, and Pan would leave 0.
    EXPECT_FLOAT_EQ(editor.fValues[kParamClosePan], 0.0f);
    EXPECT_NEAR(editor.fValues[kParamCloseDistance], 40.0f, 0.01f);
    EXPECT_EQ(editor.fCalls.size(), 2u);

    release(editor);
    // The gestures end in the order of the values, Pan before Distance. Counting from the back
    // skips the two values sent before.
    EXPECT_EQ(editor.fCalls.back(), end(kParamCloseDistance));
    EXPECT_EQ(editor.fCalls[editor.fCalls.size() - 2], end(kParamClosePan));
}

TEST(SourceDrag, BelowTheCentreLineTheSourceTurnsFullySideways)
{
    struct Case
    {
        float dx;
        float pan;
    };
    const Case cases[] = {{-40.0f, -100.0f}, {40.0f, 100.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        RecordingEditor editor;
        const ViewPoint dot = sourceDot(editor, 1);
        // Far's dot at Pan 0 lies on the vertical centre line, so dx is also the distance from the
        // listener to the side. 60 units below the centre the side alone decides: 40 units either
        // way give full Pan, and straight below gives 0 and not one of the two ends.
        const SourceDrag drag = dragSourceTo(editor, 1, ViewPoint {dot.x + c.dx, kViewCentreY + 60.0f});
        EXPECT_EQ(drag.pan, c.pan) << c.dx;
    }
}

TEST(SourceDrag, EveryCardStopsAtTheListenerAndAtTheOuterEdge)
{
    for (int32_t card = 0; card < kCardCount; ++card)
    {
        // A new editor for each drag, because the helper leaves the card moved and the button
        // down. The target is about 21 units from the listener, too near for even the closest
        // card, so the distance is clamped to 0.
        RecordingEditor listener;
        EXPECT_EQ(
            dragSourceTo(listener, card, ViewPoint {kViewCentreX + 20.0f, kViewCentreY - 5.0f}).distance,
            0.0f)
            << card;

        RecordingEditor outside;
        // Fraction 1.05 lies outside the depth scale. Close's third ends at 0.12 + 0.88 / 3 =
        // 0.413, so for that card the pointer is far past its limit, and the distance still stops
        // at 100.
        EXPECT_EQ(dragSourceTo(outside, card, viewPoint(1.05f, 0.3f)).distance, 100.0f) << card;
        RecordingEditor beyond;
        EXPECT_EQ(dragSourceTo(beyond, card, ViewPoint {kViewCentreX, 200.0f}).distance, 100.0f) << card;
    }

    // Within its own third of the depth scale a card follows the pointer: Far Away at fraction 0.12 +
    // 0.88 * (2.25 / 3) sits at Distance 25.
    RecordingEditor editor;
    const SourceDrag drag = dragSourceTo(editor, 2, viewPoint(0.12f + 0.88f * 0.75f, -0.2f));
    EXPECT_NEAR(drag.distance, 25.0f, 0.01f);
    // 0.2 radians to the left, at the same rate for each radian as a turn to the right.
    EXPECT_FLOAT_EQ(drag.pan, -14.7f);
}

TEST(SourceDrag, APointerThatIsNotANumberSendsBoundsOnly)
{
    const float nan = std::nanf("");
    for (int32_t card = 0; card < kCardCount; ++card)
    {
        RecordingEditor editor;
        // The press is on the real dot; the motion alone has no usable position. Both values fall
        // to their minimum, so no NaN gets into the parameters or to the host.
        const SourceDrag drag = dragSourceTo(editor, card, ViewPoint {nan, nan});
        EXPECT_EQ(drag.pan, -100.0f) << card;
        EXPECT_EQ(drag.distance, 0.0f) << card;
    }

    RecordingEditor editor;
    const KnobControl& knob = editor.fControls[kOutputKnob];
    press(editor, knob.x, knob.y);
    editor.pointerMotion(nan, nan, kNoModifiers);
    // A knob drag has the same rule: a movement that is NaN gives a NaN position, which becomes
    // the minimum.
    EXPECT_EQ(editor.fValues[kParamOutput], kParameterDefs[kParamOutput].minimum);
}

TEST(SourceDrag, WithShiftTheSourceMovesAFifthOfThePointer)
{
    RecordingEditor coarse;
    const ViewPoint dot = sourceDot(coarse, 2);
    // The dot was read before this drag moved it. The second editor starts from the same defaults,
    // so the same point is right for its press too.
    const SourceDrag expected = dragSourceTo(coarse, 2, ViewPoint {dot.x + 30.0f, dot.y + 12.0f});

    RecordingEditor fine;
    // 150 and 60 units with Shift count as 30 and 12, the movement of the drag without Shift.
    const SourceDrag drag = dragSourceTo(fine, 2, ViewPoint {dot.x + 150.0f, dot.y + 60.0f}, kShift);
    EXPECT_FLOAT_EQ(drag.pan, expected.pan);
    EXPECT_NEAR(drag.distance, expected.distance, 0.01f);
    // Makes sure that the drag turned the source at all; two sources that both stayed at Pan 0
    // would pass the comparison above.
    EXPECT_NE(expected.pan, 0.0f);
}

// ------------------------------------------------------------------------------------------------------
// Hover; cursors 0 the arrow, 3 the pointing hand, 6 the up-down arrows

TEST(Hover, TheCursorChangesOnlyWhenTheTargetDoes)
{
    RecordingEditor editor;
    const KnobControl& knob = editor.fControls[kOutputKnob];

    // A hover move is not consumed, even when it changes the target, the cursor and the drawing.
    EXPECT_FALSE(editor.pointerMotion(knob.x, knob.y, kNoModifiers));
    EXPECT_EQ(editor.fHoverId, ControlId::Knob);
    EXPECT_EQ(editor.fHoverControl, kOutputKnob);
    // -1 stands for no card, as it does for no control further down.
    EXPECT_EQ(editor.fHoverCard, -1);
    editor.pointerMotion(knob.x + 10.0f, knob.y - 5.0f, kNoModifiers); // still the same knob
    EXPECT_EQ(editor.fCursors, (std::vector<int32_t> {6}));
    EXPECT_EQ(editor.fRepaints, 1);

    editor.pointerMotion(10.0f, 790.0f, kNoModifiers);
    editor.pointerMotion(12.0f, 780.0f, kNoModifiers);
    EXPECT_EQ(editor.fHoverId, ControlId::None);
    EXPECT_EQ(editor.fHoverControl, -1);
    // Two moves over empty space set the arrow once: leaving the knob is the change, moving on
    // within nothing is not.
    EXPECT_EQ(editor.fCursors, (std::vector<int32_t> {6, 0}));
    EXPECT_EQ(editor.fRepaints, 2);

    // From one knob straight to another is a change too.
    editor.pointerMotion(knob.x, knob.y, kNoModifiers);
    editor.pointerMotion(editor.fControls[kMixKnob].x, editor.fControls[kMixKnob].y, kNoModifiers);
    // Both knobs show the same arrows, yet 6 is set twice. The change is judged by the control
    // under the pointer and not by the cursor's shape.
    EXPECT_EQ(editor.fCursors, (std::vector<int32_t> {6, 0, 6, 6}));
    EXPECT_EQ(editor.fHoverControl, kMixKnob);
}

TEST(Hover, SourcesAndButtonsShowTheHandAndCardHeadersOnlyInModeActive)
{
    RecordingEditor editor;
    const ViewPoint dot = sourceDot(editor, 1);
    editor.pointerMotion(dot.x, dot.y, kNoModifiers);
    EXPECT_EQ(editor.fHoverId, ControlId::Source);
    EXPECT_EQ(editor.fHoverCard, 1);

    // Rectangles are x, y, width and height: this one reaches from 880 to 940 and from 10 to 40,
    // so the point 900, 20 is inside.
    editor.fSizeRect = HitRect {880.0f, 10.0f, 60.0f, 30.0f};
    editor.pointerMotion(900.0f, 20.0f, kNoModifiers);
    editor.fCardHeaderRect[2] = HitRect {648.0f, 500.0f, 288.0f, 30.0f};
    editor.pointerMotion(700.0f, 510.0f, kNoModifiers);
    // The pointer has to leave the header before Mode changes. Back on an unchanged target it
    // would set no cursor, and the new mode would not show.
    editor.pointerMotion(10.0f, 790.0f, kNoModifiers);
    editor.fValues[kParamMode] = 1.0f;
    editor.pointerMotion(700.0f, 510.0f, kNoModifiers);
    EXPECT_EQ(editor.fHoverId, ControlId::CardHeader);
    EXPECT_EQ(editor.fHoverCard, 2);

    // One entry for each of the five moves: source, size button, header with Mode at 0, empty
    // space, header with Mode at 1. In the last case the header is still the hover target, but it
    // shows the arrow.
    EXPECT_EQ(editor.fCursors, (std::vector<int32_t> {3, 3, 3, 0, 0}));
}

TEST(Hover, NothingIsTrackedDuringADragOrUnderAnOverlay)
{
    RecordingEditor editor;
    const KnobControl& knob = editor.fControls[kOutputKnob];
    press(editor, knob.x, knob.y);
    editor.pointerMotion(10.0f, 790.0f, kNoModifiers);
    release(editor);
    EXPECT_EQ(editor.fHoverId, ControlId::None);
    // The press, the move off the knob and the release set no cursor between them.
    EXPECT_TRUE(editor.fCursors.empty());

    editor.fDialogOpen = true;
    // Under an overlay the move is consumed, unlike a plain hover, and the knob below it does not
    // become the target.
    EXPECT_TRUE(editor.pointerMotion(knob.x, knob.y, kNoModifiers));
    EXPECT_EQ(editor.fHoverId, ControlId::None);
    EXPECT_EQ(editor.fHoverControl, -1);
}

// ------------------------------------------------------------------------------------------------------
// Wheel

TEST(Wheel, AnIntegerKnobStepsByOneWhateverTheDelta)
{
    struct Case
    {
        float start;
        float dy;
        bool sends;
        float result;
    };
    // The sign of the delta alone counts: 0.2 goes up by one step and -5 goes down by one. At
    // either end of the range, and for a delta of 0, not even an empty gesture is sent; the result
    // column is then not compared.
    const Case cases[] = {
        {3.0f, 1.0f, true, 4.0f},    {3.0f, 0.2f, true, 4.0f},   {3.0f, -5.0f, true, 2.0f},
        {12.0f, 1.0f, false, 12.0f}, {0.0f, -1.0f, false, 0.0f}, {3.0f, 0.0f, false, 3.0f},
    };
    for (const Case& c : cases)
    {
        RecordingEditor editor;
        editor.fValues[kParamFarSync] = c.start;
        const KnobControl& sync = editor.fControls[kFarSyncKnob];
        // Consumed even when nothing is sent. Shift is held in all cases and does not make the
        // step finer.
        EXPECT_TRUE(editor.wheel(sync.x, sync.y, kShift, c.dy));
        EXPECT_EQ(editor.fCalls, c.sends ? gesture(kParamFarSync, c.result) : std::vector<Call> {})
            << c.start << " by " << c.dy;
    }
}

TEST(Wheel, AContinuousKnobMovesItsPositionBy25ThousandthsPerUnit)
{
    struct Case
    {
        int32_t knob;
        float start;
        uint32_t modifiers;
        float dy;
        float result;
    };
    // One unit is 0.025 of the range, which is 5 of Close Pan's 200; with Shift it is 0.004, which
    // is 0.8. Far Time moves by position as well, so its value is multiplied: 320 * 100^0.025 is
    // about 359. A delta of 0 sends a gesture here, unlike on an integer knob.
    const Case cases[] = {
        {kClosePanKnob, 0.0f, kNoModifiers, 1.0f, 5.0f},
        {kClosePanKnob, 0.0f, kShift, 1.0f, 0.8f},
        {kClosePanKnob, 0.0f, kNoModifiers, -2.0f, -10.0f},
        {kFarTimeKnob, 320.0f, kNoModifiers, 1.0f, 320.0f * std::pow(100.0f, 0.025f)},
        {kMixKnob, 100.0f, kNoModifiers, 1.0f, 100.0f}, // at the limit: still one gesture
        {kMixKnob, 50.0f, kNoModifiers, 0.0f, 50.0f},
    };
    for (const Case& c : cases)
    {
        RecordingEditor editor;
        const KnobControl& knob = editor.fControls[c.knob];
        const uint32_t p = static_cast<uint32_t>(knob.parameter);
        // Set before the wheel turns, since the step is added to the position of the current
        // value.
        editor.fValues[p] = c.start;
        EXPECT_TRUE(editor.wheel(knob.x, knob.y, c.modifiers, c.dy));
        ASSERT_EQ(editor.fCalls.size(), 3u) << knob.label;
        EXPECT_EQ(editor.fCalls[0], begin(p));
        // The tolerance grows with the value, because one fixed bound would be too tight for about
        // 359 or too loose for 0.8.
        EXPECT_NEAR(editor.fCalls[1].value, c.result, 1e-5f * std::fabs(c.result) + 1e-4f)
            << knob.label << " by " << c.dy;
        EXPECT_EQ(editor.fCalls[2], end(p));
        EXPECT_EQ(editor.fValues[p], editor.fCalls[1].value);
    }
}

TEST(Wheel, OverASourceItSetsThatCardsWidth)
{
    struct Case
    {
        float start;
        uint32_t modifiers;
        float dy;
        float result;
    };
    // Width has the knobs' rates over a range of 200: 5 for each unit and 0.8 with Shift.
    const Case cases[] = {
        {100.0f, kNoModifiers, 1.0f, 105.0f}, {100.0f, kNoModifiers, -1.0f, 95.0f},
        {100.0f, kShift, 1.0f, 100.8f},       {100.0f, kShift, -1.0f, 99.2f},
        {200.0f, kNoModifiers, 1.0f, 200.0f}, // at the limit: still one gesture
    };
    for (const Case& c : cases)
    {
        RecordingEditor editor;
        editor.fValues[kParamFarWidth] = c.start;
        const ViewPoint dot = sourceDot(editor, 1);
        EXPECT_TRUE(editor.wheel(dot.x, dot.y, c.modifiers, c.dy));
        ASSERT_EQ(editor.fCalls.size(), 3u);
        EXPECT_EQ(editor.fCalls[0], begin(kParamFarWidth));
        // The wheel must edit the width and not the pan or distance that a drag of the same dot
        // would send.
        EXPECT_EQ(editor.fCalls[1].index, static_cast<uint32_t>(kParamFarWidth));
        EXPECT_NEAR(editor.fCalls[1].value, c.result, 1e-4f) << c.start << " by " << c.dy;
        EXPECT_EQ(editor.fCalls[2], end(kParamFarWidth));
    }
}

TEST(Wheel, ElsewhereItIsNotConsumedAndUnderAnOverlayItIs)
{
    RecordingEditor editor;
    editor.fPowerRect = HitRect {10.0f, 10.0f, 30.0f, 30.0f};
    editor.fCardHeaderRect[0] = HitRect {24.0f, 500.0f, 288.0f, 30.0f};
    // The three points are empty space, the power button and a card header. The last two react to
    // a press but have nothing to turn, so the wheel is left to others there.
    EXPECT_FALSE(editor.wheel(10.0f, 790.0f, kNoModifiers, 1.0f));
    EXPECT_FALSE(editor.wheel(20.0f, 20.0f, kNoModifiers, 1.0f));
    EXPECT_FALSE(editor.wheel(100.0f, 510.0f, kNoModifiers, 1.0f));
    EXPECT_TRUE(editor.fCalls.empty());

    const KnobControl& knob = editor.fControls[kOutputKnob];
    editor.fDialogOpen = true;
    EXPECT_TRUE(editor.wheel(knob.x, knob.y, kNoModifiers, 1.0f));
    // The overlays are tried one at a time, so that each flag has to block the wheel by itself.
    editor.fDialogOpen = false;
    editor.fBrowserOpen = true;
    EXPECT_TRUE(editor.wheel(knob.x, knob.y, kNoModifiers, 1.0f));
    EXPECT_TRUE(editor.fCalls.empty());
}

} // namespace
