// The per-call constants of the Close stage, the Far card and the Far Away reverb.

#include "CloseStage.hpp"
#include "EngineTestSupport.hpp"
#include "FarAwayReverb.hpp"
#include "FarCard.hpp"

#include <gtest/gtest.h>

using namespace plonvar;
using namespace plonvar::test;

TEST(CloseConstants, DriveCurve)
{
    const auto engine = makeEngine(48000.0, [](SpatialEngine& e) { e.params[kParamCloseDrive] = 10.0f; });
    const CloseConstants k = closeConstants(*engine);
    EXPECT_FLOAT_EQ(k.wet, 0.3f);
    EXPECT_FLOAT_EQ(k.drive, 1.4f);
    // The curve maps 0.25 to 0.25 at any drive.
    EXPECT_NEAR(std::tanh(k.drive * 0.25f) * k.norm, 0.25f, 1e-7f);

    engine->params[kParamCloseDrive] = 40.0f;
    // Drive 10 gives a wet share of 0.3. The same slope would reach 1.2 at 40, so this value shows
    // the cap at 1.
    EXPECT_EQ(closeConstants(*engine).wet, 1.0f);
    engine->params[kParamCloseDrive] = 0.0f;
    EXPECT_EQ(closeConstants(*engine).wet, 0.0f);
}

TEST(FarConstants, RoomTapLengths)
{
    const auto at48k = makeEngine(48000.0);
    const FarConstants k48 = farConstants(*at48k);
    // The expected lengths fit times cut down to whole frames, not rounded: 31.7 ms is 1521.6
    // frames at 48 kHz and 1397.97 at 44.1 kHz, and the table has 1521 and 1397.
    const uint32_t left48[] = {340, 859, 1521, 2222};
    const uint32_t right48[] = {542, 1118, 1780, 2587};
    const auto at44k = makeEngine(44100.0);
    const FarConstants k44 = farConstants(*at44k);
    const uint32_t left44[] = {313, 789, 1397, 2041};
    const uint32_t right44[] = {498, 1027, 1636, 2376};
    for (int j = 0; j < kRoomTapCount; ++j)
    {
        EXPECT_EQ(k48.tapL[j], left48[j]);
        EXPECT_EQ(k48.tapR[j], right48[j]);
        EXPECT_EQ(k44.tapL[j], left44[j]);
        EXPECT_EQ(k44.tapR[j], right44[j]);
    }
}

TEST(FarConstants, TravelSetsToneDiffusionWideningAndRepeatGain)
{
    const auto engine = makeEngine(48000.0);
    // The constants are computed from the current parameters on each call, so one engine serves
    // all travel values without being prepared again.
    const auto travel = [&](float percent)
    {
        engine->params[kParamFarTravel] = percent;
        return farConstants(*engine);
    };

    EXPECT_FALSE(travel(1.6f).diffuse);
    const FarConstants on = travel(1.7f);
    EXPECT_TRUE(on.diffuse);
    // 0.0102 is 0.6 × 0.017. Travel 1.6 would give 0.0096, so the diffuser switches on between
    // these two gains.
    EXPECT_NEAR(on.diffusionGain, 0.0102f, 1e-7f);

    const FarConstants still = travel(0.0f);
    EXPECT_EQ(still.repeatGain, 1.0f);
    // Equal halves are the neutral mid/side split: 0.5 (L + R) + 0.5 (L - R) gives L back.
    EXPECT_EQ(still.midFactor, 0.5f);
    EXPECT_EQ(still.sideFactor, 0.5f);
    EXPECT_EQ(still.toneCoef, onePoleCoefficient(16000.0, 48000.0));

    EXPECT_EQ(travel(50.0f).toneCoef, onePoleCoefficient(16000.0 * std::pow(2.0, -1.25), 48000.0)); // 6727 Hz
    const FarConstants full = travel(100.0f);
    EXPECT_NEAR(20.0f * std::log10(full.repeatGain), -2.0f, 1e-5f);
    EXPECT_NEAR(full.midFactor, 0.425f, 1e-7f);
    EXPECT_NEAR(full.sideFactor, 0.675f, 1e-7f);
    // Full travel lowers the cutoff by 2.5 octaves, twice the 1.25 of half travel: 16000 / 5.657 =
    // 2828.4 Hz.
    EXPECT_EQ(full.toneCoef, onePoleCoefficient(2828.42712474619, 48000.0));

    engine->params[kParamFarRoom] = 100.0f;
    EXPECT_FLOAT_EQ(farConstants(*engine).roomLevel, 0.45f);
}

TEST(FarAwayConstants, LineLengthsBeforeModulation)
{
    const float rate = 48000.0f;
    EXPECT_NEAR(reverbLineLength(0, rate, 0.45f), 684.72f, 0.01f);
    EXPECT_NEAR(reverbLineLength(7, rate, 0.45f), 1596.24f, 0.01f);
    EXPECT_NEAR(reverbLineLength(0, rate, 1.98f), 3012.77f, 0.01f);
    EXPECT_NEAR(reverbLineLength(7, rate, 1.98f), 7023.46f, 0.01f);

    // Equals 0.45 × 4.4^0.6, six tenths of the way from 0.45 to 1.98 on a ratio scale.
    const float sz60 = 1.0946722f;
    const float expected[kReverbLineCount]
        = {1665.65f, 1959.9f, 2201.6f, 2485.34f, 2790.1f, 3147.4f, 3504.7f, 3883.02f};
    for (int32_t i = 0; i < kReverbLineCount; ++i)
        EXPECT_NEAR(reverbLineLength(i, rate, sz60), expected[i], 0.01f) << "line " << i;

    // The longest, fully modulated, stays inside the line.
    const auto engine = makeEngine(48000.0);
    // 19.2 frames is the modulation depth at this rate, so the longest read lies 7023.46 + 19.2 =
    // 7042.66 frames back.
    EXPECT_LT(reverbLineLength(7, rate, 1.98f) + 19.2f, static_cast<float>(engine->reverbLines[7].mask - 2));
}

TEST(FarAwayConstants, DecayGainsModulationAndDamping)
{
    const auto engine = makeEngine(48000.0,
                                   [](SpatialEngine& e)
                                   {
                                       e.params[kParamFarAwayDecay] = 3.5f;
                                       e.params[kParamFarAwayFade] = 0.0f;
                                   });
    const FarAwayConstants k = farAwayConstants(*engine);
    const float sz60 = 1.0946722f;
    EXPECT_NEAR(reverbDecayGain(k.decayRate, reverbLineLength(0, k.rate, sz60)), 0.9338f, 5e-5f);
    EXPECT_NEAR(reverbDecayGain(k.decayRate, reverbLineLength(7, k.rate, sz60)), 0.8524f, 5e-5f);
    EXPECT_FLOAT_EQ(k.modDepth, 19.2f);
    // 2π × 0.37 / 48000, which is 0.37 turns a second in radians per frame.
    EXPECT_FLOAT_EQ(k.phaseStep, 4.8432888e-05f);
    EXPECT_FLOAT_EQ(k.dampCoef, 0.9f);

    engine->params[kParamFarAwayFade] = 100.0f;
    EXPECT_NEAR(farAwayConstants(*engine).dampCoef, 0.2f, 1e-6f);
}

TEST(FarAwayConstants, ReverbPanIsConstantPowerOverHalfTheWidth)
{
    float l = 0.0f;
    float r = 0.0f;
    // The pan angle runs from 30 to 60 degrees instead of 0 to 90, so at full right the left side
    // still gets cos 60° = 0.5.
    reverbPanFactors(1.0f, l, r);
    EXPECT_FLOAT_EQ(l, 0.5f);
    EXPECT_FLOAT_EQ(r, 0.8660254f);
    reverbPanFactors(-1.0f, l, r);
    EXPECT_FLOAT_EQ(l, 0.8660254f);
    EXPECT_FLOAT_EQ(r, 0.5f);
    reverbPanFactors(0.0f, l, r);
    EXPECT_FLOAT_EQ(l, 0.70710677f);
    EXPECT_FLOAT_EQ(l * l + r * r, 1.0f);
}
