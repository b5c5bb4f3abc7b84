/*
 * Checks how a parameter's value becomes a knob position and a drawn arc. The first test pins the
 * mapping from value to position, the next three the arc built on it: where its fixed end lies,
 * which way it runs and when it is too short to draw. The last test walks the parameter table and
 * ties the signed and bipolar sets to each other and to the units. Angles are radians, written
 * here in degrees where that reads better.
 */
#include "KnobScale.hpp"

#include "ParameterTable.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace plonvar;

namespace
{

constexpr float kPi = 3.14159265f;
// Between 4 and 8 rad neighbouring floats lie about 4.8e-7 apart, so this allows roughly twenty
// rounding steps.
constexpr float kAngleTolerance = 1e-5f;

float degrees(float d)
{
    return d * kPi / 180.0f;
}

TEST(KnobScale, NormalisesLinearAndLogarithmicParameters)
{
    struct Case
    {
        uint32_t index;
        float value;
        float position;
    };
    // Linear rows are the distance from the minimum over the range: Output at 0 dB is 24 / 36.
    // Logarithmic rows use ratios: 2 on the range 20 to 2000 is ln(0.1) / ln(100) = -0.5.
    const Case cases[] = {
        {kParamOutput, -24.0f, 0.0f},
        {kParamOutput, 12.0f, 1.0f},
        {kParamOutput, 0.0f, 2.0f / 3.0f},
        {kParamMix, 25.0f, 0.25f},
        {kParamClosePan, 0.0f, 0.5f},
        // logarithmic: the geometric mean of the range sits in the middle
        {kParamFarTime, 20.0f, 0.0f},
        {kParamFarTime, 200.0f, 0.5f},
        {kParamFarTime, 2000.0f, 1.0f},
        {kParamFarAwayDecay, std::sqrt(0.3f * 20.0f), 0.5f},
        // not clamped
        {kParamMix, 150.0f, 1.5f},
        {kParamFarTime, 2.0f, -0.5f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(normalizeParameter(c.index, c.value), c.position, 1e-5f) << "parameter " << c.index;
}

TEST(KnobScale, BipolarArcsStartAtTheirZeroPoint)
{
    // Pans and Close Presence straight up (270 degrees), Output and the Levels at 315 degrees.
    const uint32_t straightUp[] = {kParamClosePan, kParamFarPan, kParamFarAwayPan, kParamClosePresence};
    // These sit at two thirds of the 270 degree sweep: 135 + 180 = 315.
    const uint32_t upRight[] = {kParamOutput, kParamCloseLevel, kParamFarLevel, kParamFarAwayLevel};

    // The values passed are off zero, so a fixed end that followed the value would fail here.
    for (uint32_t index : straightUp)
        EXPECT_NEAR(knobValueArc(index, 50.0f).fixedAngle, degrees(270.0f), kAngleTolerance) << index;
    for (uint32_t index : upRight)
        EXPECT_NEAR(knobValueArc(index, 6.0f).fixedAngle, degrees(315.0f), kAngleTolerance) << index;

    // Every other knob's arc starts at the scale start.
    EXPECT_FLOAT_EQ(knobValueArc(kParamMix, 50.0f).fixedAngle, kKnobStartAngle);
    EXPECT_FLOAT_EQ(knobValueArc(kParamFarTime, 500.0f).fixedAngle, kKnobStartAngle);
    EXPECT_FLOAT_EQ(knobValueArc(kParamPlonvar, 50.0f).fixedAngle, kKnobStartAngle);
}

TEST(KnobScale, OutputArcRunsFromItsZeroPointEitherWay)
{
    const KnobArc atZero = knobValueArc(kParamOutput, 0.0f);
    EXPECT_FALSE(atZero.visible);

    // The start is the smaller angle on either side of zero. Below zero the fixed end is therefore
    // the arc's end, above zero its start.
    const KnobArc atMinimum = knobValueArc(kParamOutput, -24.0f);
    EXPECT_TRUE(atMinimum.visible);
    EXPECT_NEAR(atMinimum.start, kKnobStartAngle, kAngleTolerance);
    EXPECT_NEAR(atMinimum.end, degrees(315.0f), kAngleTolerance);

    const KnobArc atMaximum = knobValueArc(kParamOutput, 12.0f);
    EXPECT_TRUE(atMaximum.visible);
    EXPECT_NEAR(atMaximum.start, degrees(315.0f), kAngleTolerance);
    EXPECT_NEAR(atMaximum.end, kKnobEndAngle, kAngleTolerance);
}

TEST(KnobScale, ArcWithinTheMinimumOfItsFixedEndIsNotDrawn)
{
    EXPECT_FALSE(knobValueArc(kParamMix, 0.0f).visible); // a unipolar knob at its minimum: only the track

    // Mix spans 100 % over 3/2 pi: 0.002 rad is about 0.042 %.
    const float perRadian = 100.0f / kKnobSweep;
    EXPECT_FALSE(knobValueArc(kParamMix, 0.0019f * perRadian).visible);
    EXPECT_TRUE(knobValueArc(kParamMix, 0.0021f * perRadian).visible);
    // Pan spans 200 units, so a radian is worth twice as much as for Mix. The second value is
    // negative because the minimum length has to hold on both sides of the centre.
    EXPECT_FALSE(knobValueArc(kParamClosePan, 0.0019f * 200.0f / kKnobSweep).visible);
    EXPECT_TRUE(knobValueArc(kParamClosePan, -0.0021f * 200.0f / kKnobSweep).visible);
}

TEST(KnobScale, SignedSetIsExactlyTheParametersInDecibels)
{
    int bipolar = 0;
    for (uint32_t i = 0; i < kControlParamCount; ++i)
    {
        const bool inDecibels = std::strcmp(kParameterDefs[i].unit, "dB") == 0;
        // Equality checks both directions: a dB parameter missing from the signed set fails, and
        // so does a signed one with another unit.
        EXPECT_EQ(isSignedParameter(i), inDecibels) << kParameterDefs[i].name;
        if (isSignedParameter(i))
        {
            EXPECT_TRUE(isBipolarParameter(i)) << kParameterDefs[i].name;
        }
        // no logarithmic knob is bipolar
        if (isBipolarParameter(i))
        {
            EXPECT_NE(kParameterDefs[i].kind, ParameterKind::Logarithmic) << kParameterDefs[i].name;
            ++bipolar;
        }
    }
    // The four straight-up and four up-right knobs of the arc test.
    EXPECT_EQ(bipolar, 8);
    EXPECT_FALSE(isBipolarParameter(kParamBypass));
}

} // namespace
