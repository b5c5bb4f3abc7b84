/*
 * Drives a RecordingEditor through reports from a host, changes made in the editor and idle steps,
 * then reads its fields back. Host reports go into the value, meter, echo and bypass fields and
 * count a repaint; a change made in the editor does that too, and also goes out as calls gathered
 * in fCalls. The meter tests set levels directly and move time by hand with idleAt(), in seconds
 * from the end of construction. Each test builds its own editors, so none relies on fields another
 * test left behind.
 */
#include "RecordingEditor.hpp"

#include "FactoryPresets.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace plonvar;
using plonvar::test::kSecond;
using plonvar::test::RecordingEditor;

namespace
{

// ------------------------------------------------------------------------------------------------------
// Construction

TEST(EditorModel, StartsWithTheLayoutAndTheDefaults)
{
    RecordingEditor editor;

    EXPECT_EQ(editor.fControlCount, 29);
    EXPECT_EQ(editor.fControls[0].style, KnobStyle::MacroKnob);
    EXPECT_EQ(editor.fControls[1].parameter, static_cast<int32_t>(kParamOutput));
    EXPECT_EQ(editor.fControls[1].style, KnobStyle::MainKnob);
    EXPECT_STREQ(editor.fControls[2].label, "MIX");

    // Each card's knobs: its Pan, Width, Distance and Level first, then its own controls, in parameter
    // order, all of the small look.
    const int32_t expectedFirst[3] = {3, 11, 20};
    // The three runs join without a gap: 3 + 8 = 11, 11 + 9 = 20, and 20 + 9 = 29, the control
    // count checked above. Adding a knob to one card moves the first index of each later card.
    const int32_t expectedCount[3] = {8, 9, 9};
    for (int32_t card = 0; card < kCardCount; ++card)
    {
        EXPECT_EQ(editor.fCardFirstControl[card], expectedFirst[card]);
        EXPECT_EQ(editor.fCardControlCount[card], expectedCount[card]);
        const KnobControl* knobs = editor.fControls + editor.fCardFirstControl[card];
        for (uint32_t k = 0; k < 4; ++k)
            EXPECT_EQ(knobs[k].parameter, static_cast<int32_t>(cardParam(card, k)));
        for (int32_t k = 4; k < editor.fCardControlCount[card]; ++k)
        {
            // Own controls start at k = 4, so k - 4 is the offset from the card's first own
            // parameter: k = 4 gives offset 0, and k = 8, the last knob of a nine-knob card, gives
            // 4.
            EXPECT_EQ(knobs[k].parameter, static_cast<int32_t>(cardParam(card, kCardOwnControls)) + k - 4);
            EXPECT_EQ(knobs[k].style, KnobStyle::CardKnob);
        }
    }
    // Index 26 is the seventh knob of the third card (20 + 6), and 28 is its ninth and last (20 +
    // 8).
    EXPECT_STREQ(editor.fControls[26].label, "AIR LOSS");
    EXPECT_EQ(editor.fControls[28].parameter, static_cast<int32_t>(kParamFarAwayFade));

    for (uint32_t i = 0; i < kControlParamCount; ++i)
        EXPECT_EQ(editor.fValues[i], kParameterDefs[i].defaultValue) << kParameterDefs[i].name;

    EXPECT_EQ(editor.fTitleFont, -1); // until the window registers its fonts
    EXPECT_EQ(editor.fCurrentPreset, 0);
    EXPECT_EQ(editor.fCurrentPresetText, "Init");
    EXPECT_EQ(editor.fDragTarget, -1);
    EXPECT_EQ(static_cast<int32_t>(editor.fLastClickId), -1);
    EXPECT_FALSE(editor.fPowerRect.contains(0.0f, 0.0f)); // no rectangle holds anything before a frame
    EXPECT_EQ(editor.fStartTime, 7 * kSecond);
    EXPECT_EQ(editor.fRepaints, 0);
}

TEST(EditorModel, WithNoUserPresetsTheListHoldsTheTenFactoryPresets)
{
    // The preset folder is found through APPDATA, so it must point here before the list is built;
    // otherwise presets of the user running the test could add to the ten.
    const std::string folder = ::testing::TempDir() + "plonvar-ui-no-presets";
#ifdef _WIN32
    _putenv_s("APPDATA", folder.c_str());
#else
    // The last argument, 1, replaces a value that is already set. The variable keeps this value
    // for the rest of the process.
    setenv("APPDATA", folder.c_str(), 1);
#endif

    RecordingEditor editor;
    editor.rebuildPresetList();

    // An assertion that stops the test, because the lines below index entries 0 and 3.
    ASSERT_EQ(editor.fPresets.size(), 10u);
    EXPECT_EQ(editor.fFactoryCount, 10);
    EXPECT_EQ(editor.fPresets[0].name, "Init");
    EXPECT_FALSE(editor.fPresets[0].isUser);
    for (uint32_t i = 0; i < kControlParamCount; ++i)
        EXPECT_EQ(editor.fPresets[3].values[i], kFactoryPresets[3].values[i]);

    editor.storeReportedState("preset", "Init");
    EXPECT_EQ(editor.fCurrentPreset, 0);
    // A name that matches no entry is still kept as the text to show; only the index becomes -1.
    editor.storeReportedState("preset", "init"); // exact bytes: no entry
    EXPECT_EQ(editor.fCurrentPreset, -1);
    EXPECT_EQ(editor.fCurrentPresetText, "init");

    // Taken after the two reports above, so the comparison below covers the ignored key alone.
    const int repaints = editor.fRepaints;
    editor.storeReportedState("Preset", "Init"); // another key: nothing changes, nothing repaints
    EXPECT_EQ(editor.fCurrentPreset, -1);
    EXPECT_EQ(editor.fRepaints, repaints);
}

// ------------------------------------------------------------------------------------------------------
// Parameters in and out

TEST(EditorModel, ReportedParametersLandWhereTheirIndexSays)
{
    RecordingEditor editor;

    editor.storeReportedParameter(kParamFarTime, 1234.0f);
    editor.storeReportedParameter(kParamOutput, 99.0f); // stored as it comes, not clamped
    // Meters have arrays of their own outside fValues: the left input lands in slot 0 and the
    // right output in slot 3, while the Close and Far Away cards use slots 0 and 2 of the card
    // array.
    editor.storeReportedParameter(kParamInMeterL, 0.1f);
    editor.storeReportedParameter(kParamOutMeterR, 0.4f);
    editor.storeReportedParameter(kParamCloseMeter, 0.5f);
    editor.storeReportedParameter(kParamFarAwayMeter, 0.7f);
    editor.storeReportedParameter(kParamEchoTime, 437.2f);

    EXPECT_EQ(editor.fValues[kParamFarTime], 1234.0f);
    EXPECT_EQ(editor.fValues[kParamOutput], 99.0f);
    EXPECT_EQ(editor.fMeterLevel[0], 0.1f);
    EXPECT_EQ(editor.fMeterLevel[3], 0.4f);
    EXPECT_EQ(editor.fCardMeterLevel[0], 0.5f);
    EXPECT_EQ(editor.fCardMeterLevel[2], 0.7f);
    EXPECT_EQ(editor.fEchoMs, 437.2f);
    // One repaint for each of the seven reports.
    EXPECT_EQ(editor.fRepaints, 7);
    EXPECT_TRUE(editor.fCalls.empty()); // nothing goes back to the host
}

TEST(EditorModel, HostBypassIsOnAboveOneHalf)
{
    RecordingEditor editor;

    // The comparison is strict: exactly 0.5 is still off, and 0.5001 is on.
    editor.storeReportedParameter(kParamBypass, 0.5f);
    EXPECT_FALSE(editor.fBypassed);
    editor.storeReportedParameter(kParamBypass, 0.5001f);
    EXPECT_TRUE(editor.fBypassed);
    editor.storeReportedParameter(kParamBypass, 0.0f);
    EXPECT_FALSE(editor.fBypassed);
}

TEST(EditorModel, UnknownIndexChangesNothingButRepaints)
{
    RecordingEditor editor;
    // A second editor that receives no reports gives the values to compare with.
    const RecordingEditor untouched;

    // The largest value would turn into -1 if the index were ever handled as a signed number, and
    // so pass a check against the upper bound alone.
    for (uint32_t index : {46u, 1000u, 0xFFFFFFFFu})
        editor.storeReportedParameter(index, 1.0f);

    EXPECT_EQ(editor.fRepaints, 3);
    for (uint32_t i = 0; i < kControlParamCount; ++i)
        EXPECT_EQ(editor.fValues[i], untouched.fValues[i]);
    for (int32_t i = 0; i < kLevelMeterCount; ++i)
        EXPECT_EQ(editor.fMeterLevel[i], 0.0f);
    for (int32_t i = 0; i < kCardMeterCount; ++i)
        EXPECT_EQ(editor.fCardMeterLevel[i], 0.0f);
    EXPECT_EQ(editor.fEchoMs, 0.0f);
    EXPECT_FALSE(editor.fBypassed);
}

TEST(EditorModel, ChangeParameterIsOneCompleteGesture)
{
    RecordingEditor editor;

    editor.changeParameter(kParamFarFeedback, 72.5f);

    // The order matters to a host, which takes the value as part of the gesture only between its
    // begin and its end.
    ASSERT_EQ(editor.fCalls.size(), 3u);
    EXPECT_EQ(editor.fCalls[0].kind, RecordingEditor::Call::Begin);
    EXPECT_EQ(editor.fCalls[1].kind, RecordingEditor::Call::Value);
    EXPECT_EQ(editor.fCalls[1].value, 72.5f);
    EXPECT_EQ(editor.fCalls[2].kind, RecordingEditor::Call::End);
    for (const RecordingEditor::Call& call : editor.fCalls)
        EXPECT_EQ(call.index, static_cast<uint32_t>(kParamFarFeedback));
    EXPECT_EQ(editor.fValues[kParamFarFeedback], 72.5f); // its own copy, without waiting for an echo
    EXPECT_EQ(editor.fRepaints, 1);

    // The same value again is sent again; the host bypass keeps its copy in fBypassed.
    editor.fCalls.clear();
    // With the list cleared first, the three calls counted are those of this second gesture.
    editor.changeParameter(kParamFarFeedback, 72.5f);
    EXPECT_EQ(editor.fCalls.size(), 3u);
    editor.changeParameter(kParamBypass, 1.0f);
    EXPECT_TRUE(editor.fBypassed);
    EXPECT_EQ(editor.fCalls.back().index, static_cast<uint32_t>(kParamBypass));
}

// ------------------------------------------------------------------------------------------------------
// Meter ballistics on the editor's clock

TEST(EditorModel, FirstIdleMeasuresFromTheEndOfConstruction)
{
    RecordingEditor late;
    late.fMeterSmooth[0] = 1.0f;
    late.fCardMeterSmooth[1] = 1.0f;
    // No level was reported, so both meters fall towards 0. The cap matters here: at 8 per second,
    // an uncapped 0.25 s would give a fraction of 2 and overshoot the level.
    late.idleAt(0.25); // more than the longest step: counts as 0.1 s
    EXPECT_NEAR(late.fMeterSmooth[0], 0.2f, 1e-6f); // fell by 0.8 of its distance
    EXPECT_NEAR(late.fCardMeterSmooth[1], 0.4f, 1e-6f); // card meters by 0.6
    // Only the step is capped; the stored time is the true reading, so the next step starts at
    // 0.25 and not at 0.1.
    EXPECT_DOUBLE_EQ(late.fLastIdleTime, 0.25);
    EXPECT_EQ(late.fRepaints, 1);

    RecordingEditor soon;
    soon.fMeterSmooth[0] = 1.0f;
    // Below the cap the fraction follows the time: 0.05 s at 8 per second is 0.4 of the distance,
    // which leaves 0.6.
    soon.idleAt(0.05);
    EXPECT_NEAR(soon.fMeterSmooth[0], 0.6f, 1e-6f);
}

TEST(EditorModel, SameReadingTwiceOnlyRises)
{
    RecordingEditor editor;
    editor.fMeterLevel[1] = 0.5f;
    editor.fCardMeterLevel[2] = 0.5f;
    editor.idleAt(1.0);
    // Exact equality holds because a rise copies the level instead of moving towards it by a
    // fraction.
    EXPECT_EQ(editor.fMeterSmooth[1], 0.5f);
    EXPECT_EQ(editor.fCardMeterSmooth[2], 0.5f);
    EXPECT_EQ(editor.fMeterPeak[1], 0.5f);

    // Same clock reading: a lower level does not pull the display down...
    editor.fMeterLevel[1] = 0.1f;
    editor.fCardMeterLevel[2] = 0.1f;
    // The step is 1.0 - 1.0 = 0, so the fraction to fall is 0 as well.
    editor.idleAt(1.0);
    EXPECT_EQ(editor.fMeterSmooth[1], 0.5f);
    EXPECT_EQ(editor.fCardMeterSmooth[2], 0.5f);

    // ...but a higher one rises at once and restarts the peak's hold.
    editor.fMeterPeakTime[1] = 0.0;
    // The peak time was just put back to 0, so the 1.0 read below must come from this idle. Only
    // 1.0 s of the hold has passed, so it is the higher level that restarts it, not its expiry.
    editor.fMeterLevel[1] = 0.8f;
    editor.idleAt(1.0);
    EXPECT_EQ(editor.fMeterSmooth[1], 0.8f);
    EXPECT_EQ(editor.fMeterPeak[1], 0.8f);
    EXPECT_DOUBLE_EQ(editor.fMeterPeakTime[1], 1.0);
}

TEST(EditorModel, ClockGoingBackwardsStepsByNothing)
{
    RecordingEditor editor;
    editor.idleAt(1.0);
    editor.fMeterSmooth[0] = 1.0f;

    // A step of -0.5 s must count as 0, since a negative fraction would push the display away from
    // its level.
    editor.idleAt(0.5); // earlier than the previous reading
    EXPECT_EQ(editor.fMeterSmooth[0], 1.0f);
    EXPECT_DOUBLE_EQ(editor.fLastIdleTime, 0.5); // but the smaller reading is taken

    // The step is 0.55 - 0.5 = 0.05 s, giving 0.6 as before. Had the clock stayed at 1.0, this
    // step would also be nothing and the meter would still read 1.
    editor.idleAt(0.55); // the next step is measured from it
    EXPECT_NEAR(editor.fMeterSmooth[0], 0.6f, 1e-5f);
}

TEST(EditorModel, PeakHoldsForOneAndAHalfSecondsThenDropsToTheLevel)
{
    RecordingEditor editor;
    editor.fMeterLevel[2] = 0.9f;
    editor.idleAt(1.0);
    ASSERT_EQ(editor.fMeterPeak[2], 0.9f);

    editor.fMeterLevel[2] = 0.89f; // just below the held peak
    // The peak was set at 1.0, so 1.0 s of its hold has passed here. The lower level must not
    // touch the peak or its time.
    editor.idleAt(2.0);
    editor.idleAt(2.5); // exactly 1.5 s: still held
    EXPECT_EQ(editor.fMeterPeak[2], 0.9f);

    editor.idleAt(2.5001);
    // The peak drops to the reported level, not to the smoothed one, which is still slightly above
    // 0.89 at this point.
    EXPECT_EQ(editor.fMeterPeak[2], 0.89f);
    EXPECT_DOUBLE_EQ(editor.fMeterPeakTime[2], 2.5001);

    // The new hold runs from there.
    editor.fMeterLevel[2] = 0.3f;
    // Held since 2.5001, the peak is 1.3999 s old here and stays; at 4.1 it is 1.5999 s old and
    // drops.
    editor.idleAt(3.9);
    EXPECT_EQ(editor.fMeterPeak[2], 0.89f);
    editor.idleAt(4.1);
    EXPECT_EQ(editor.fMeterPeak[2], 0.3f);
}

} // namespace
