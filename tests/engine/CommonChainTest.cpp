// The frame loop measured on the output: mix and thru, pan law and inter-ear delay, the Close stage,
// sleeping cards, meters and the output limit.

#include "EngineTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace plonvar;
using namespace plonvar::test;

namespace
{
// Frame counts in the tests below are literals for this rate, such as 28.8 frames for 0.6 ms or
// 48001 for a second and one frame. They have to change with it.
constexpr double kRate = 48000.0;
}

TEST(FrameLoop, ZeroFramesChangeNothingButLeaveMetersAsTheyAre)
{
    const auto engine = makeEngine(kRate);
    run(*engine, noise(256, 0.5f));
    const float inMeter = engine->params[kParamInMeterL];
    const float closeMeter = engine->params[kParamCloseMeter];
    // Without a meter above zero, the comparison after the empty call would also hold for an
    // engine that clears its meters.
    ASSERT_GT(inMeter, 0.0f);

    engine->params[kParamFarTime] = 900.0f; // would change Echo Time if targets were updated
    float out = 123.0f;
    const float in = 0.5f;
    // Both channels may share one sample here because a call with zero frames must neither read
    // nor write it; 123 would reveal a write.
    const float* const inputs[2] = {&in, &in};
    float* const outputs[2] = {&out, &out};
    processEngine(*engine, inputs, outputs, 0);
    EXPECT_EQ(out, 123.0f);
    EXPECT_EQ(engine->params[kParamInMeterL], inMeter);
    EXPECT_EQ(engine->params[kParamCloseMeter], closeMeter);
    EXPECT_EQ(engine->params[kParamEchoTime], 320.0f);
}

TEST(FrameLoop, MixZeroReturnsTheInputExactly)
{
    const auto engine = makeEngine(kRate,
                                   [](SpatialEngine& e)
                                   {
                                       // Mode All keeps the three cards sounding, so the test
                                       // shows that their output is fully removed and not merely
                                       // absent. The comparison is exact: a dry gain a single
                                       // rounding step away from 1 would fail.
                                       e.params[kParamMode] = 1.0f;
                                       e.params[kParamMix] = 0.0f;
                                   });
    const Stereo in = noise(4800, 0.7f);
    const Stereo out = run(*engine, in);
    EXPECT_EQ(out.l, in.l);
    EXPECT_EQ(out.r, in.r);
}

TEST(FrameLoop, ActiveCardBypassedPassesTheDryInputAtTheOutputGain)
{
    const auto engine = makeEngine(kRate, [](SpatialEngine& e) { e.params[kParamOutput] = -6.0f; });
    run(*engine, noise(4800, 0.5f, 1));
    // Bypassing between two runs makes the thru gain glide open while the card fades. The
    // comparison therefore starts at frame 24000, half a second later and more than sixteen time
    // constants of 30 ms.
    engine->params[kParamCloseBypass] = 1.0f;
    const Stereo in = noise(48000, 0.5f, 2);
    const Stereo out = run(*engine, in);
    // A 30 ms glide in single precision comes to rest within 5e-5 of its target.
    const float gain = std::pow(10.0f, -6.0f / 20.0f);
    for (size_t i = 24000; i < in.size(); ++i)
    {
        // The error left in the gain scales with the sample, so the tolerance does too; the small
        // constant covers samples near zero.
        ASSERT_NEAR(out.l[i], in.l[i] * gain, 5e-5f * std::fabs(in.l[i]) + 1e-7f) << i;
        ASSERT_NEAR(out.r[i], in.r[i] * gain, 5e-5f * std::fabs(in.r[i]) + 1e-7f) << i;
    }
}

TEST(FrameLoop, EveryCardBypassedInModeAllIsSilent)
{
    const auto engine = makeEngine(kRate,
                                   [](SpatialEngine& e)
                                   {
                                       // The bypasses are in place before the engine is prepared.
                                       // Set later, they would fade the cards out, and the first
                                       // frames would not be exactly zero.
                                       e.params[kParamMode] = 1.0f;
                                       e.params[kParamCloseBypass] = e.params[kParamFarBypass]
                                           = e.params[kParamFarAwayBypass] = 1.0f;
                                   });
    const Stereo out = run(*engine, noise(4800, 0.5f));
    EXPECT_EQ(peakOf(out.l), 0.0f);
    EXPECT_EQ(peakOf(out.r), 0.0f);
}

namespace
{

// Steady output of the flat Close card for a mono DC input at a pan position.
Stereo closeDcAtPan(float pan, float dc)
{
    const auto engine = makeEngine(kRate,
                                   [&](SpatialEngine& e)
                                   {
                                       flatClose(e);
                                       e.params[kParamClosePan] = pan;
                                   });
    // With a constant input the inter-ear delay no longer shows once it has passed, so the last of
    // the 200 ms carries the pan gains alone.
    Stereo in(9600);
    std::fill(in.l.begin(), in.l.end(), dc);
    std::fill(in.r.begin(), in.r.end(), dc);
    return run(*engine, in);
}

} // namespace

TEST(PanLaw, MonoSourceKeepsConstantPowerAndHardPanSilencesTheFarSide)
{
    const Stereo centre = closeDcAtPan(0.0f, 0.1f);
    const float l0 = centre.l.back();
    const float r0 = centre.r.back();
    EXPECT_EQ(l0, r0);
    // The centre position is the reference, so gains that every pan position shares cancel out of
    // the ratios below.
    const float power0 = l0 * l0 + r0 * r0;

    for (float pan : {-100.0f, -60.0f, 25.0f, 50.0f, 100.0f})
    {
        const Stereo out = closeDcAtPan(pan, 0.1f);
        const float l = out.l.back();
        const float r = out.r.back();
        EXPECT_NEAR((l * l + r * r) / power0, 1.0f, 1e-5f) << pan;
    }

    const Stereo right = closeDcAtPan(100.0f, 0.1f);
    EXPECT_LT(std::fabs(right.l.back()), 1e-6f * r0);
    // At the centre the two channels together carry 2 × r0² of power. Hard right puts all of it
    // into one channel, whose level is then √2 × r0.
    EXPECT_NEAR(right.r.back() / r0, std::sqrt(2.0f), 1e-5f);
}

TEST(PanLaw, FarSideIsDelayedUpToSixTenthsOfAMillisecond)
{
    const auto findPeak = [](const std::vector<float>& x)
    {
        // The strict comparison keeps the first of several equal peaks, and an all-zero signal
        // yields index 0.
        size_t at = 0;
        for (size_t i = 0; i < x.size(); ++i)
            if (std::fabs(x[i]) > std::fabs(x[at]))
                at = i;
        return at;
    };

    for (float pan : {0.0f, 50.0f, -100.0f})
    {
        const auto engine = makeEngine(kRate,
                                       [&](SpatialEngine& e)
                                       {
                                           flatClose(e);
                                           e.params[kParamClosePan] = pan;
                                       });
        run(*engine, silence(24000)); // the inter-ear delay glides up from 0
        const Stereo out = run(*engine, impulse(256));
        // The full delay is 28.8 frames, 0.6 ms. Pan 50 gives 14.4, rounded to 14, and pan -100
        // gives 28.8, rounded to 29. A fractional delay may put its peak on either neighbouring
        // frame, hence the tolerance of one below.
        const size_t delay = static_cast<size_t>(std::lround(std::fabs(pan) / 100.0f * 28.8f));
        // Panning right makes the left ear the far one, and the other way round. At pan 0 the
        // choice does not matter, because both channels must then be identical.
        const std::vector<float>& far = pan >= 0.0f ? out.l : out.r;
        const std::vector<float>& near = pan >= 0.0f ? out.r : out.l;
        EXPECT_LE(findPeak(near), 1u) << pan;
        if (pan == 0.0f)
            EXPECT_EQ(out.l, out.r);
        else
            EXPECT_NEAR(static_cast<double>(findPeak(far)), static_cast<double>(delay), 1.0) << pan;
    }
}

namespace
{

// Ratio of a Close card's output with some settings to the flat card's, for the same input, at a frame.
Stereo closeOutput(const Settings& settings, const Stereo& in)
{
    const auto engine = makeEngine(kRate,
                                   [&](SpatialEngine& e)
                                   {
                                       // The flat setup comes first so that the caller's settings
                                       // win where both write the same parameter.
                                       flatClose(e);
                                       settings(e);
                                   });
    return run(*engine, in);
}

Stereo dcStep(size_t silentFrames, size_t frames, float level)
{
    // The first silentFrames frames keep the zeros they are created with; a count at or above the
    // length gives pure silence.
    Stereo s(frames);
    for (size_t i = silentFrames; i < frames; ++i)
        s.l[i] = s.r[i] = level;
    return s;
}

double sineGainDb(const Settings& settings, double hz)
{
    // Only the last half second of 1.5 s is measured, after glides and filters have settled. At
    // the frequencies used here that window holds whole cycles, for example 10 at 20 Hz, so no
    // partial cycle skews the level.
    const Stereo in = sine(72000, hz, kRate, 0.1f);
    // Dividing by the flat card's level on the same input cancels the gain that both runs share
    // and leaves the effect of the settings alone.
    const Stereo flat = closeOutput([](SpatialEngine&) {}, in);
    const Stereo shaped = closeOutput(settings, in);
    return toDb(rmsOf(shaped.l, 48000, 72000) / rmsOf(flat.l, 48000, 72000));
}

void nearest(SpatialEngine& e)
{
    // Both controls feed the distance, so both go to their low end to bring the card as near as it
    // gets.
    e.params[kParamPlonvar] = -100.0f;
    e.params[kParamCloseDistance] = 0.0f;
}

} // namespace

TEST(CloseStage, PunchLiftsTransientsByUpToNineDecibels)
{
    // The 100 ms of silence let both envelopes rest at zero, so the step is a real onset. Punch 50
    // gives half the lift of 100 in decibels, not half the gain.
    const Stereo in = dcStep(4800, 4800 + 48000, 0.25f);
    const Stereo flat = closeOutput([](SpatialEngine&) {}, in);
    const struct
    {
        float punch;
        double db;
    } cases[] = {{100.0f, 9.0}, {50.0f, 4.5}};
    for (const auto& c : cases)
    {
        const Stereo punched
            = closeOutput([&](SpatialEngine& e) { e.params[kParamClosePunch] = c.punch; }, in);
        // 5 ms after the onset the fast envelope leads the slow one by far more than the limit.
        const size_t onset5ms = 4800 + 240;
        EXPECT_NEAR(toDb(punched.l[onset5ms] / flat.l[onset5ms]), c.db, 0.01) << c.punch;
        // A second later the envelopes agree and nothing is added.
        EXPECT_NEAR(punched.l.back() / flat.l.back(), 1.0f, 1e-4f) << c.punch;
    }
}

TEST(CloseStage, ProximityShelfLiftsTheBassWhenNear)
{
    const auto prox = [](float percent)
    {
        // The inner lambda copies percent, because it is called after prox has returned.
        return [percent](SpatialEngine& e)
        {
            nearest(e);
            e.params[kParamCloseProximity] = percent;
        };
    };
    // Compared with the same card at the same distance without proximity.
    const auto flatNear = [](double hz, const Settings& s, const Settings& distance = nearest)
    {
        const Stereo in = sine(72000, hz, kRate, 0.1f);
        const Stereo flat = closeOutput(distance, in);
        const Stereo shaped = closeOutput(s, in);
        return toDb(rmsOf(shaped.l, 48000, 72000) / rmsOf(flat.l, 48000, 72000));
    };
    EXPECT_NEAR(flatNear(20.0, prox(100.0f)), 6.0, 0.3);
    EXPECT_NEAR(flatNear(20.0, prox(50.0f)), 3.0, 0.2);
    EXPECT_NEAR(flatNear(2000.0, prox(100.0f)), 0.0, 0.1);
    // From 3 m on there is no shelf.
    const auto threeMetres = [](SpatialEngine& e) { e.params[kParamCloseDistance] = 100.0f; };
    EXPECT_NEAR(flatNear(
                    20.0,
                    [&](SpatialEngine& e)
                    {
                        threeMetres(e);
                        e.params[kParamCloseProximity] = 100.0f;
                    },
                    threeMetres),
                0.0, 0.01);
}

TEST(CloseStage, PresenceBellAt3500Hz)
{
    const auto presence
        = [](float db) { return [db](SpatialEngine& e) { e.params[kParamClosePresence] = db; }; };
    EXPECT_NEAR(sineGainDb(presence(6.0f), 3500.0), 6.0, 0.05);
    EXPECT_NEAR(sineGainDb(presence(-6.0f), 3500.0), -6.0, 0.05);
    // 200 Hz lies about four octaves below the centre, where a bell of 6 dB must leave the level
    // within 0.2 dB.
    EXPECT_NEAR(sineGainDb(presence(6.0f), 200.0), 0.0, 0.2);
}

TEST(CloseStage, DriveKeepsAQuarterAndSoftensLouderLevels)
{
    const auto driven = [](float dc, float drive)
    {
        const Stereo in = dcStep(0, 4800, dc);
        const Stereo flat = closeOutput([](SpatialEngine&) {}, in);
        const Stereo out = closeOutput([&](SpatialEngine& e) { e.params[kParamCloseDrive] = drive; }, in);
        // The ratio to the flat card is the curve's own gain at this level: 1 at 0.25, where the
        // curve crosses the straight line, and below 1 above it.
        return out.l.back() / flat.l.back();
    };
    EXPECT_NEAR(driven(0.25f, 100.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(driven(0.25f, 10.0f), 1.0f, 1e-5f);
    // Full drive is 5, and 5 × 0.25 = 1.25, so the factor is 0.25 / 0.8483 = 0.2947. An input of
    // 0.8 gives tanh(4) × 0.2947 = 0.2945, a ratio of about 0.368.
    const float norm = 0.25f / std::tanh(1.25f);
    EXPECT_NEAR(driven(0.8f, 100.0f), std::tanh(5.0f * 0.8f) * norm / 0.8f, 1e-5f);
    // Drive 10 %: drv 1.4, wet 0.3.
    const float norm10 = 0.25f / std::tanh(0.35f);
    // The fully wet ratio would be 0.8076 × 0.7432 / 0.8 = 0.750. A wet share of 0.3 takes three
    // tenths of the way there from 1, which is about 0.925.
    EXPECT_NEAR(driven(0.8f, 10.0f), 1.0f + (std::tanh(1.4f * 0.8f) * norm10 / 0.8f - 1.0f) * 0.3f, 1e-5f);
}

namespace
{

struct SleepCase
{
    Card card;
    uint32_t silentFrames; // the frame on which the card falls asleep
};

class SleepTest : public ::testing::TestWithParam<SleepCase>
{
};

} // namespace

TEST_P(SleepTest, CardFallsAsleepOnTheFrameAfterItsLimitAndWakesWithItsInput)
{
    const SleepCase& c = GetParam();
    const auto engine = makeEngine(kRate, [](SpatialEngine& e) { e.params[kParamMode] = 1.0f; });
    // A reference, not a copy: the flag is read again after each run.
    const CardState& card = engine->cards[static_cast<int32_t>(c.card)];

    // Stopping one frame short and then adding a single frame pins the exact frame, and shows that
    // the count of silent frames carries over from call to call.
    run(*engine, silence(c.silentFrames - 1));
    EXPECT_FALSE(card.asleep);
    run(*engine, silence(1));
    EXPECT_TRUE(card.asleep);

    Stereo faint(1);
    // The left channel alone is fed, so one channel has to be enough to wake a card. The threshold
    // itself, 1e-6, still counts as silence.
    faint.l[0] = 1e-6f; // not above the threshold
    run(*engine, faint);
    EXPECT_TRUE(card.asleep);
    faint.l[0] = 2e-6f;
    run(*engine, faint);
    EXPECT_FALSE(card.asleep);
}

// The limits are one second for Close and Far Away and 4.5 s for Far, 216000 frames, each plus the
// frame on which sleep sets in.
INSTANTIATE_TEST_SUITE_P(Cards, SleepTest,
                         ::testing::Values(SleepCase {Card::Close, 48001}, SleepCase {Card::Far, 216001},
                                           SleepCase {Card::FarAway, 48001}));

TEST(Sleep, DisabledCardSleepsThroughItsInput)
{
    const auto engine = makeEngine(kRate); // Mode Active, Close
    // Long enough for the longest limit, the one of Far. The input is loud throughout, so the
    // other two cards can fall asleep only because they are disabled.
    run(*engine, noise(216001, 0.5f));
    EXPECT_TRUE(engine->cards[1].asleep);
    EXPECT_TRUE(engine->cards[2].asleep);
    EXPECT_FALSE(engine->cards[0].asleep);
}

TEST(Meters, PeaksJumpUpAndFallWithA300msTimeConstant)
{
    const auto engine = makeEngine(kRate);
    Stereo first(240);
    // The peaks sit on the first frame and the meters must still read exactly 1 and 0.5, so the
    // fall does not start within the block that holds the peak. The right peak is negative: meters
    // show magnitudes.
    first.l[0] = 1.0f;
    first.r[0] = -0.5f;
    run(*engine, first);
    EXPECT_EQ(engine->params[kParamInMeterL], 1.0f);
    EXPECT_EQ(engine->params[kParamInMeterR], 0.5f);
    EXPECT_GT(engine->params[kParamCloseMeter], 0.5f);

    run(*engine, silence(240), 240);
    EXPECT_FLOAT_EQ(engine->params[kParamInMeterL], std::pow(engine->meterDecay, 240.0f));
    // Together with the previous run this makes 240 × 60 = 14400 frames, 300 ms, after which the
    // meter stands at 1/e, about 0.368.
    run(*engine, silence(240 * 59), 240);
    EXPECT_NEAR(engine->params[kParamInMeterL], std::exp(-1.0f), 1e-4f); // 300 ms
    EXPECT_EQ(engine->params[kParamFarMeter], 0.0f);
}

TEST(OutputStage, LimitsToEightAndTheMeterSeesEight)
{
    const auto engine = makeEngine(kRate,
                                   [](SpatialEngine& e)
                                   {
                                       flatClose(e);
                                       // Each 12 dB is a factor of about 3.98, so 1.5 would grow
                                       // to about 23.8 before the pan law, far beyond the limit.
                                       e.params[kParamOutput] = 12.0f;
                                       e.params[kParamCloseLevel] = 12.0f;
                                   });
    const Stereo out = run(*engine, dcStep(0, 4800, 1.5f));
    EXPECT_EQ(out.l.back(), 8.0f);
    EXPECT_EQ(engine->params[kParamOutMeterL], 8.0f);

    // The same engine gets the opposite sign. The last frame is checked, once the filters have
    // followed the jump.
    const Stereo negative = run(*engine, dcStep(0, 4800, -1.5f));
    EXPECT_EQ(negative.r.back(), -8.0f);
}

TEST(OutputStage, ANonNumberBecomesSilenceNotFullScale)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto engine = makeEngine(kRate);
    // A NaN compares false with everything, so a limiter made of plain comparisons could pass it
    // on or turn it into a limit value. Set here, it reaches the output gain from the first frame,
    // which is why the whole run has to be silent.
    engine->params[kParamOutput] = nan;
    const Stereo out = run(*engine, noise(512, 0.5f));
    for (size_t i = 0; i < out.size(); ++i)
    {
        ASSERT_EQ(out.l[i], 0.0f) << i;
        ASSERT_EQ(out.r[i], 0.0f) << i;
    }
    EXPECT_EQ(engine->params[kParamOutMeterL], 0.0f);
    EXPECT_FALSE(std::isnan(engine->params[kParamInMeterL]));

    // A new engine, because the gain of the first one is already NaN. A single bad sample on the
    // left must silence both channels on its frame.
    const auto fresh = makeEngine(kRate);
    Stereo in = noise(64, 0.5f);
    in.l[10] = nan;
    const Stereo poisoned = run(*fresh, in);
    EXPECT_EQ(poisoned.l[10], 0.0f);
    EXPECT_EQ(poisoned.r[10], 0.0f);
}
