// Preparation and control targets: line sizes, distances, gains, cut-offs, audibility, echo and
// pre-delay times.

#include "EngineTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace plonvar;
using namespace plonvar::test;

namespace
{

// Converts an amplitude gain to decibels, so tests can state levels as the controls do: a gain of
// 1 gives 0 dB and 0.5 gives about -6.02 dB. A gain of 0 gives minus infinity, which fails any of
// the EXPECT_NEAR checks.
float db(float gain)
{
    return 20.0f * std::log10(gain);
}

// One row of buffer lengths, in samples, that preparation must choose at a given sample rate. The
// diffuser length is shared by the echo diffuser and the reverb diffusers.
struct LineLengths
{
    double rate;
    size_t itd, echo, diffuser, room, reverb, preDelay;
};

class LineLengthTest : public ::testing::TestWithParam<LineLengths>
{
};

} // namespace

// Exact sizes are compared because a line that is too short would wrap inside its longest delay.
// An echo of 4 s at 48 kHz needs 192000 samples, so the next power of two is 262144.
TEST_P(LineLengthTest, LinesArePowersOfTwoLongEnoughForTheirTimes)
{
    const LineLengths& expected = GetParam();
    const auto engine = makeEngine(expected.rate);
    for (const CardState& card : engine->cards)
    {
        EXPECT_EQ(card.itdL.buffer.size(), expected.itd);
        EXPECT_EQ(card.itdR.buffer.size(), expected.itd);
    }
    EXPECT_EQ(engine->echoL.buffer.size(), expected.echo);
    EXPECT_EQ(engine->echoR.buffer.size(), expected.echo);
    EXPECT_EQ(engine->echoDiffuserL.buffer.size(), expected.diffuser);
    EXPECT_EQ(engine->roomL.buffer.size(), expected.room);
    for (const DelayLine& line : engine->reverbLines)
        EXPECT_EQ(line.buffer.size(), expected.reverb);
    EXPECT_EQ(engine->preDelayL.buffer.size(), expected.preDelay);
    for (const AllpassLine& diffuser : engine->reverbDiffusers)
        EXPECT_EQ(diffuser.buffer.size(), expected.diffuser);
    // With a power-of-two size, the mask of size - 1 wraps an index by a bitwise AND: 262144 gives
    // 262143, which is all ones in binary. Any other size would make the mask skip positions.
    EXPECT_EQ(engine->echoL.mask, expected.echo - 1);
}

// 44.1 kHz and 48 kHz share every size because their times round up to the same powers of two: a 4
// s echo takes 176400 or 192000 samples, both held by 262144. Doubling 48 kHz to 96 kHz doubles
// every size.
INSTANTIATE_TEST_SUITE_P(Rates, LineLengthTest,
                         ::testing::Values(LineLengths {44100.0, 128, 262144, 1024, 4096, 8192, 4096},
                                           LineLengths {48000.0, 128, 262144, 1024, 4096, 8192, 4096},
                                           LineLengths {96000.0, 256, 524288, 2048, 8192, 16384, 8192}));

// Delays are pinned in whole samples, so a changed time constant or rounding rule shows up here
// even when the buffer size stays the same. The longest, 628, still fits the 1024-sample diffuser
// lines.
TEST(EnginePreparation, AllpassDelaysAt48k)
{
    const auto engine = makeEngine(48000.0);
    EXPECT_EQ(engine->echoDiffuserL.delay, 340);
    EXPECT_EQ(engine->echoDiffuserR.delay, 446);
    EXPECT_EQ(engine->reverbDiffusers[0].delay, 225);
    EXPECT_EQ(engine->reverbDiffusers[1].delay, 542);
    EXPECT_EQ(engine->reverbDiffusers[2].delay, 283);
    EXPECT_EQ(engine->reverbDiffusers[3].delay, 628);
}

TEST(EnginePreparation, RatesOf1000HzOrLessOrNotANumberCountAs48k)
{
    // 1000 Hz is the boundary and itself counts as invalid. NaN needs its own case because every
    // ordered comparison with it is false, so a plain "rate <= 1000" check would let it through.
    for (double rate : {1000.0, 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN()})
    {
        const auto engine = makeEngine(rate);
        // The replacement rate has to be stored as well as used for sizing; otherwise later time
        // conversions would disagree with the buffers checked below.
        EXPECT_EQ(engine->sampleRate, 48000.0);
        EXPECT_EQ(engine->echoL.buffer.size(), 262144u);
        EXPECT_EQ(engine->echoDiffuserR.delay, 446);
    }
}

// makeEngine applies the settings before it prepares the engine, so preparation sees the final
// controls. A glide that started elsewhere would sweep audibly over the first blocks.
TEST(EnginePreparation, GlidesStartAtTheirTargetsAndMetersAtZero)
{
    const auto engine = makeEngine(48000.0,
                                   [](SpatialEngine& e)
                                   {
                                       e.params[kParamOutput] = -6.0f;
                                       e.params[kParamMix] = 40.0f;
                                       e.params[kParamClosePan] = 50.0f;
                                       // A non-zero meter is planted beforehand, so the zero
                                       // expected below proves that preparation clears it.
                                       e.params[kParamInMeterL] = 3.0f;
                                   });
    EXPECT_FLOAT_EQ(engine->outputGain.value, std::pow(10.0f, -6.0f / 20.0f));
    EXPECT_FLOAT_EQ(engine->mix.value, 0.4f);
    EXPECT_EQ(engine->cards[0].pan.value, 0.5f);
    EXPECT_EQ(engine->cards[0].itd.value, 0.0f);
    // The cut-off glides in the logarithmic domain, so its starting value is the logarithm of the
    // target and not the frequency in Hz.
    EXPECT_EQ(engine->cards[0].logCutoff.value, std::log(engine->cards[0].cutoffTarget));
    EXPECT_EQ(engine->params[kParamInMeterL], 0.0f);
    EXPECT_EQ(engine->params[kParamEchoTime], 320.0f);
}

// Each half pushes the macro and all three distance controls to the same end. Close then reaches
// only 30 m, ten times the 3 m it has at full position with the macro left alone, while the other
// two cards end at 300 m.
TEST(EngineTargets, DistancesAndAttenuationsAtTheEndsOfTheMacro)
{
    const auto nearest = makeEngine(48000.0,
                                    [](SpatialEngine& e)
                                    {
                                        e.params[kParamPlonvar] = -100.0f;
                                        e.params[kParamCloseDistance] = e.params[kParamFarDistance]
                                            = e.params[kParamFarAwayDistance] = 0.0f;
                                    });
    EXPECT_FLOAT_EQ(nearest->cards[0].distance, 0.3f);
    EXPECT_FLOAT_EQ(nearest->cards[1].distance, 0.3f);
    EXPECT_NEAR(nearest->cards[2].distance, 3.0f, 1e-5f);
    // The level drops 3 dB per doubling of distance from 1 m. At 0.3 m that slope would give 3 *
    // log2(1 / 0.3), about +5.2 dB, so the expected +3 dB shows the boost is capped.
    EXPECT_NEAR(db(nearest->cards[0].levelTarget), 3.0f, 1e-5f);
    EXPECT_NEAR(db(nearest->cards[1].levelTarget), 3.0f, 1e-5f);

    const auto farthest = makeEngine(48000.0,
                                     [](SpatialEngine& e)
                                     {
                                         e.params[kParamPlonvar] = 100.0f;
                                         e.params[kParamCloseDistance] = e.params[kParamFarDistance]
                                             = e.params[kParamFarAwayDistance] = 100.0f;
                                     });
    EXPECT_FLOAT_EQ(farthest->cards[1].distance, 300.0f);
    EXPECT_FLOAT_EQ(farthest->cards[2].distance, 300.0f);
    EXPECT_NEAR(farthest->cards[0].distance, 30.0f, 1e-4f);
    // At 300 m the slope gives -3 * log2(300) = -24.686 dB, with no limit reached.
    EXPECT_NEAR(db(farthest->cards[1].levelTarget), -24.686457f, 1e-4f);
    EXPECT_NEAR(db(farthest->cards[2].levelTarget), -24.686457f, 1e-4f);
}

TEST(EngineTargets, UnityGainAtOneMetrePlusTheCardLevel)
{
    // Close at position log10(1 / 0.3) sits at 1 m.
    const float oneMetre = 100.0f * std::log10(1.0f / 0.3f);
    // The position comes to about 52.29 %, and 0.3 * 10^0.5229 is 1 m. Distance then adds 0 dB, so
    // the -6 dB card level is all that remains in the target.
    const auto engine = makeEngine(48000.0,
                                   [&](SpatialEngine& e)
                                   {
                                       e.params[kParamCloseDistance] = oneMetre;
                                       e.params[kParamCloseLevel] = -6.0f;
                                   });
    EXPECT_NEAR(engine->cards[0].distance, 1.0f, 1e-5f);
    EXPECT_NEAR(db(engine->cards[0].levelTarget), -6.0f, 1e-4f);
}

TEST(EngineTargets, AirCutoffsFallWithDistance)
{
    const auto nearest = makeEngine(48000.0,
                                    [](SpatialEngine& e)
                                    {
                                        e.params[kParamPlonvar] = -100.0f;
                                        e.params[kParamCloseDistance] = 0.0f;
                                    });
    EXPECT_NEAR(nearest->cards[0].cutoffTarget, 19348.2f, 0.1f);

    const auto farthest = makeEngine(48000.0,
                                     [](SpatialEngine& e)
                                     {
                                         e.params[kParamPlonvar] = 100.0f;
                                         e.params[kParamFarDistance] = 100.0f;
                                     });
    EXPECT_NEAR(farthest->cards[1].cutoffTarget, 748.37f, 0.01f);

    const auto noAirLoss
        = makeEngine(44100.0, [](SpatialEngine& e) { e.params[kParamFarAwayAirLoss] = 0.0f; });
    // 19845 Hz is 0.45 * 44100, the ceiling set by the sample rate. At 48 kHz that ceiling would
    // be 21600 Hz, above the 20000 Hz implied by the 1.25 % floor of 250 Hz, so the lower rate is
    // what exposes it.
    EXPECT_EQ(noAirLoss->cards[2].cutoffTarget, 19845.0f);

    // Far Away at 300 m with full air loss falls below the 1.25 % floor: 250 Hz.
    const auto fullAirLoss = makeEngine(48000.0,
                                        [](SpatialEngine& e)
                                        {
                                            e.params[kParamPlonvar] = 100.0f;
                                            e.params[kParamFarAwayAirLoss] = 100.0f;
                                        });
    EXPECT_EQ(fullAirLoss->cards[2].cutoffTarget, 250.0f);
}

namespace
{

// One control setup with the gains it must lead to: 1 for sounding and 0 for silent, for each card
// and for the dry path.
struct AudibilityCase
{
    // Becomes the suffix of the generated test name, so it must be unique in the list and hold
    // only letters, digits or underscores.
    const char* name;
    Settings settings;
    float close, far, farAway, thru;
};

class AudibilityTest : public ::testing::TestWithParam<AudibilityCase>
{
};

} // namespace

TEST_P(AudibilityTest, EnableAndThruTargets)
{
    const AudibilityCase& c = GetParam();
    const auto engine = makeEngine(48000.0, c.settings);
    EXPECT_EQ(engine->cards[0].enableTarget, c.close);
    EXPECT_EQ(engine->cards[1].enableTarget, c.far);
    EXPECT_EQ(engine->cards[2].enableTarget, c.farAway);
    EXPECT_EQ(engine->thruTarget, c.thru);
}

// In Active mode, bypassing the chosen card opens the dry path, but in All mode bypassing every
// card gives silence. An active card number of 7 is limited to the last card. A solo counts only
// when its card is not bypassed.
INSTANTIATE_TEST_SUITE_P(
    Rules, AudibilityTest,
    ::testing::Values(
        AudibilityCase {"ActiveDefaultIsClose", [](SpatialEngine&) {}, 1, 0, 0, 0},
        AudibilityCase {"ActiveFarBypassedPassesDry",
                        [](SpatialEngine& e)
                        {
                            e.params[kParamActiveCard] = 1.0f;
                            e.params[kParamFarBypass] = 1.0f;
                        },
                        0, 0, 0, 1},
        AudibilityCase {"ActiveCardAboveRangeIsFarAway",
                        [](SpatialEngine& e) { e.params[kParamActiveCard] = 7.0f; }, 0, 0, 1, 0},
        AudibilityCase {"AllEveryCard", [](SpatialEngine& e) { e.params[kParamMode] = 1.0f; }, 1, 1, 1, 0},
        AudibilityCase {"AllEveryCardBypassedIsSilent",
                        [](SpatialEngine& e)
                        {
                            e.params[kParamMode] = 1.0f;
                            e.params[kParamCloseBypass] = e.params[kParamFarBypass]
                                = e.params[kParamFarAwayBypass] = 1.0f;
                        },
                        0, 0, 0, 0},
        AudibilityCase {"AllSoloedAndBypassedDoesNotCount",
                        [](SpatialEngine& e)
                        {
                            e.params[kParamMode] = 1.0f;
                            e.params[kParamFarSolo] = 1.0f;
                            // The bypass cancels the solo, so Close and Far Away sound as if no
                            // card were soloed.
                            e.params[kParamFarBypass] = 1.0f;
                        },
                        1, 0, 1, 0},
        AudibilityCase {"AllSoloLeavesOnlySoloed",
                        [](SpatialEngine& e)
                        {
                            e.params[kParamMode] = 1.0f;
                            e.params[kParamFarAwaySolo] = 1.0f;
                        },
                        0, 0, 1, 0}),
    [](const ::testing::TestParamInfo<AudibilityCase>& param) { return std::string(param.param.name); });

namespace
{

// farTime is in milliseconds and matters only when sync rounds to 0. The expected delay in samples
// is expectedMs * rate / 1000, so 500 ms at 48 kHz gives 24000.
struct EchoCase
{
    double rate;
    double tempo;
    float sync;
    float farTime;
    float expectedMs;
    float expectedSamples;
};

class EchoTimeTest : public ::testing::TestWithParam<EchoCase>
{
};

} // namespace

TEST_P(EchoTimeTest, EchoTimeAndDelay)
{
    const EchoCase& c = GetParam();
    const auto engine = makeEngine(c.rate,
                                   [&](SpatialEngine& e)
                                   {
                                       e.tempo = c.tempo;
                                       e.params[kParamFarSync] = c.sync;
                                       e.params[kParamFarTime] = c.farTime;
                                   });
    EXPECT_FLOAT_EQ(engine->params[kParamEchoTime], c.expectedMs);
    EXPECT_FLOAT_EQ(engine->echoDelayTarget, c.expectedSamples);
    EXPECT_EQ(engine->echoDelay.value, engine->echoDelayTarget);
    // The delay must stay inside the line, or the read position would wrap round to newer samples.
    // At 48 kHz the longest case is 192000 against a limit of 262141.
    EXPECT_LT(engine->echoDelayTarget, static_cast<float>(engine->echoL.mask - 2));
}

// A quarter note lasts 60000 / tempo ms, so 120 BPM gives 500 ms. At 90 BPM a sixteenth triplet is
// 666.67 / 4 * 2 / 3 = 111.11 ms. A whole note at 20 BPM would last 12000 ms and is capped at 4000
// ms.
INSTANTIATE_TEST_SUITE_P(
    SyncAndTempo, EchoTimeTest,
    ::testing::Values(EchoCase {48000.0, 120.0, 9.0f, 320.0f, 500.0f, 24000.0f}, // 1/4
                      EchoCase {48000.0, 20.0, 12.0f, 320.0f, 4000.0f, 192000.0f}, // 1/1
                      EchoCase {48000.0, 5.0, 12.0f, 320.0f, 4000.0f, 192000.0f}, // slow host
                      EchoCase {48000.0, 120.0, 0.0f, 320.0f, 320.0f, 15360.0f}, // Off
                      EchoCase {48000.0, 120.0, 0.4f, 250.0f, 250.0f, 12000.0f}, // rounds to Off
                      EchoCase {48000.0, 120.0, 8.5f, 320.0f, 500.0f, 24000.0f}, // half rounds up
                      EchoCase {48000.0, 90.0, 2.0f, 320.0f, 111.111115f, 5333.3335f}, // 1/16T
                      EchoCase {192000.0, 120.0, 0.0f, 2000.0f, 2000.0f, 384000.0f}));

TEST(EngineTargets, PreDelayFollowsTheFarAwayDistance)
{
    const auto nearest = makeEngine(48000.0,
                                    [](SpatialEngine& e)
                                    {
                                        e.params[kParamPlonvar] = -100.0f;
                                        e.params[kParamFarAwayDistance] = 0.0f; // 3 m
                                    });
    // 1200 / 3 would be 400 ms, but the pre-delay is capped at 60 ms, which is 2880 samples at 48
    // kHz.
    EXPECT_NEAR(nearest->preDelayTarget, 2880.0f, 0.001f);

    const auto farthest
        = makeEngine(48000.0, [](SpatialEngine& e) { e.params[kParamFarAwayDistance] = 100.0f; });
    EXPECT_NEAR(farthest->preDelayTarget, 192.0f, 0.001f); // 4 ms at 300 m

    const auto middle = makeEngine(48000.0); // 94.9 m: 1200 / r ms
    // The expectation uses the engine's own distance, so it checks the law and not the default
    // position. At 94.9 m it is about 12.6 ms, or 607 samples.
    EXPECT_NEAR(middle->preDelayTarget, 48.0f * 1200.0f / middle->cards[2].distance, 0.01f);
}

// Full proximity gives +6 dB at 0.3 m and fades to a flat shelf at 3 m. Only these two ends are
// fixed here, not the curve between them.
TEST(EngineTargets, ProximityShelfGainFromCloseDistance)
{
    const auto nearest = makeEngine(48000.0,
                                    [](SpatialEngine& e)
                                    {
                                        e.params[kParamPlonvar] = -100.0f;
                                        e.params[kParamCloseDistance] = 0.0f;
                                        e.params[kParamCloseProximity] = 100.0f;
                                    });
    EXPECT_NEAR(nearest->proximityDbTarget, 6.0f, 1e-5f);

    const auto threeMetres = makeEngine(48000.0,
                                        [](SpatialEngine& e)
                                        {
                                            e.params[kParamCloseDistance] = 100.0f; // 3 m
                                            e.params[kParamCloseProximity] = 100.0f;
                                        });
    EXPECT_NEAR(threeMetres->proximityDbTarget, 0.0f, 1e-5f);
}

TEST(EngineTargets, ReverbSizeLevelAndThin)
{
    const struct
    {
        // Size interpolates geometrically from 0.45 to 1.98: at 60 % the scale is 0.45 * 4.4^0.6 =
        // 1.0947, where a straight line would give 1.368. The middle row tells the two laws apart.
        float size, scale;
    } sizes[] = {{0.0f, 0.45f}, {60.0f, 1.0946722f}, {100.0f, 1.98f}};
    for (const auto& s : sizes)
    {
        const auto engine
            = makeEngine(48000.0, [&](SpatialEngine& e) { e.params[kParamFarAwaySize] = s.size; });
        EXPECT_NEAR(engine->sizeScaleTarget, s.scale, 1e-6f);
    }

    const auto engine = makeEngine(48000.0,
                                   [](SpatialEngine& e)
                                   {
                                       e.params[kParamFarAwayLevel] = -6.0f;
                                       e.params[kParamFarAwayThin] = 100.0f;
                                   });
    // The reverb follows the card level alone, about 0.501 for -6 dB. Distance does not lower it
    // as it lowers the card's direct level.
    EXPECT_NEAR(engine->reverbLevelTarget, std::pow(10.0f, -6.0f / 20.0f), 1e-6f);
    // Full thin puts the corner at 400 Hz, and g is the prewarped tan(pi * 400 / 48000), about
    // 0.0262. The output weights m0 = 1 and m2 = -1 subtract the low-pass part from the input, as
    // a high-pass needs.
    EXPECT_NEAR(engine->cards[2].highPass.g, std::tan(3.14159265f * 400.0f / 48000.0f), 1e-6f);
    EXPECT_EQ(engine->cards[2].highPass.m0, 1.0f);
    EXPECT_EQ(engine->cards[2].highPass.m2, -1.0f);
}
