// Where the distance view draws its rings, labels, sources and their marks.

#include "DistanceGeometry.hpp"

#include "ParameterTable.hpp"
#include "ParameterValues.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace plonvar;
using plonvar::test::ParameterValues;

namespace
{

::testing::AssertionResult at(const ViewPoint& p, float x, float y, float tolerance = 0.01f)
{
    if (std::fabs(p.x - x) <= tolerance && std::fabs(p.y - y) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "(" << p.x << ", " << p.y << "), expected (" << x << ", " << y << ")";
}

TEST(DistanceView, RingsBandsAndLabels)
{
    EXPECT_NEAR(metreRingFraction(0.3f), 0.12f, 1e-6f);
    EXPECT_NEAR(metreRingFraction(1.0f), 0.27338f, 1e-5f);
    EXPECT_NEAR(metreRingFraction(10.0f), 0.56671f, 1e-5f);
    EXPECT_NEAR(metreRingFraction(100.0f), 0.86004f, 1e-5f);
    EXPECT_NEAR(metreRingFraction(300.0f), 1.0f, 1e-5f);

    EXPECT_NEAR(bandEdgeFraction(1), 0.41333f, 1e-5f);
    EXPECT_NEAR(bandEdgeFraction(2), 0.70667f, 1e-5f);
    EXPECT_NEAR(bandEdgeFraction(3), 1.0f, 1e-6f);
    // The band edges are the 3 m, 30 m and 300 m rings.
    EXPECT_NEAR(bandEdgeFraction(1), metreRingFraction(3.0f), 1e-5f);
    EXPECT_NEAR(bandEdgeFraction(2), metreRingFraction(30.0f), 1e-5f);

    EXPECT_NEAR(cardNameX(0), 366.9f, 0.05f);
    EXPECT_NEAR(cardNameX(1), 242.6f, 0.05f);
    EXPECT_NEAR(cardNameX(2), 118.2f, 0.05f);

    const float labelMetres[5] = {1, 3, 10, 30, 100};
    const float labelX[5] = {595.9f, 655.3f, 720.3f, 779.6f, 844.7f};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_NEAR(ringLabelX(labelMetres[i]), labelX[i], 0.05f) << labelMetres[i] << " m";

    EXPECT_TRUE(at(sideLabelPosition(false), 75.265f, 418.655f, 0.005f));
    EXPECT_TRUE(at(sideLabelPosition(true), 884.735f, 418.655f, 0.005f));
}

TEST(DistanceView, HalfEllipseRunsFromTheLeftEndOverTheTopToTheRightEnd)
{
    EXPECT_TRUE(at(halfEllipsePoint(1.0f, 0), 56.0f, 456.0f));
    EXPECT_TRUE(at(halfEllipsePoint(1.0f, 32), 480.0f, 286.0f));
    EXPECT_TRUE(at(halfEllipsePoint(1.0f, kHalfEllipsePoints - 1), 904.0f, 456.0f));
    EXPECT_TRUE(at(halfEllipsePoint(0.5f, 32), 480.0f, 371.0f));

    // The outermost direction lines end at ±78°, inside the outer edge.
    EXPECT_NEAR(2.0f * kDirectionLineStep, kMaxDirection, 1e-6f);
    EXPECT_TRUE(at(viewPoint(kListenerFraction, 0.0f), 480.0f, 435.6f));
}

TEST(DistanceView, SourceDotsFromPanAndDistance)
{
    ParameterValues v;
    v.set(kParamCloseDistance, 0).set(kParamClosePan, 0);
    v.set(kParamFarAwayDistance, 100).set(kParamFarAwayPan, 100);
    v.set(kParamFarDistance, 100).set(kParamFarPan, -100);
    EXPECT_TRUE(at(sourceDotPosition(v.v, 0), 480.0f, 435.6f));
    EXPECT_TRUE(at(sourceDotPosition(v.v, 2), 894.73f, 420.66f));
    // Far at its far end sits on the 30 m band edge; Pan -100 mirrors to the left.
    EXPECT_TRUE(at(sourceDotPosition(v.v, 1), 480.0f - 414.735f * bandEdgeFraction(2),
                   456.0f - 35.345f * bandEdgeFraction(2)));

    v.set(kParamFarAwayPan, -100);
    EXPECT_TRUE(at(sourceDotPosition(v.v, 2), 65.27f, 420.66f));

    // Distance beyond the card's range stays in the card's band.
    v.set(kParamCloseDistance, -50);
    EXPECT_TRUE(at(sourceDotPosition(v.v, 0), 480.0f, 435.6f));
}

TEST(DistanceView, TheMacroCarriesTheSourceButNotItsDot)
{
    ParameterValues v;
    v.set(kParamCloseDistance, 0).set(kParamPlonvar, 0);
    SourcePlace p = sourcePlace(v.v, 0);
    EXPECT_EQ(p.ownDepth, p.macroDepth);
    EXPECT_TRUE(at(p.dot, p.carried.x, p.carried.y, 0.0f));

    // +100: the dot stays at the listener's edge, the carried place sits on the 3 m band edge.
    v.set(kParamPlonvar, 100);
    p = sourcePlace(v.v, 0);
    EXPECT_NEAR(p.ownFraction, 0.12f, 1e-6f);
    EXPECT_NEAR(p.macroFraction, bandEdgeFraction(1), 1e-5f);
    EXPECT_GT(std::fabs(p.macroDepth - p.ownDepth), kMacroOffsetMinimum);
    EXPECT_TRUE(at(p.dot, sourceDotPosition(v.v, 0).x, sourceDotPosition(v.v, 0).y, 0.0f));
    EXPECT_TRUE(at(p.carried, macroSourcePosition(v.v, 0).x, macroSourcePosition(v.v, 0).y, 0.0f));

    // -100: every card one band inward, Close held at the listener's edge.
    v.set(kParamPlonvar, -100).set(kParamFarDistance, 50).set(kParamFarAwayDistance, 50);
    EXPECT_NEAR(sourcePlace(v.v, 0).macroFraction, 0.12f, 1e-6f);
    EXPECT_NEAR(sourcePlace(v.v, 1).macroDepth, sourcePlace(v.v, 0).ownDepth + 0.5f / 3.0f, 1e-6f);
    EXPECT_NEAR(sourcePlace(v.v, 2).macroDepth, sourcePlace(v.v, 1).ownDepth, 1e-6f);

    // Beyond ±100 the macro counts as ±100.
    v.set(kParamPlonvar, 400);
    EXPECT_NEAR(sourcePlace(v.v, 2).macroFraction, 1.0f, 1e-6f);
}

TEST(DistanceView, ActivityFromTheCardMeter)
{
    EXPECT_EQ(sourceActivity(0.0f), 0.0f);
    EXPECT_EQ(sourceActivity(0.00001f), 0.0f);
    EXPECT_EQ(sourceActivity(std::pow(10.0f, -50.0f / 20.0f)), 0.0f);
    EXPECT_NEAR(sourceActivity(std::pow(10.0f, -24.0f / 20.0f)), 0.5f, 1e-5f);
    EXPECT_NEAR(sourceActivity(1.0f), 1.0f, 1e-6f);
    EXPECT_EQ(sourceActivity(4.0f), 1.0f);
}

TEST(DistanceView, EchoDots)
{
    // Travel 0: one dot per echo, all on the Pan direction, each 0.3 times as bright as the one before.
    ParameterValues v;
    v.set(kParamFarTravel, 0).set(kParamFarFeedback, 15).set(kParamFarPan, 20);
    const float q1 = sourcePlace(v.v, 1).macroDepth;
    for (int32_t i = 1; i <= kEchoDotCount; ++i)
    {
        const EchoDot dot = echoDot(v.v, q1, i, true, 1.0f);
        EXPECT_FALSE(dot.hasSecond) << i;
        const float g = 0.12f + 0.88f * std::min(q1 + 0.02f * static_cast<float>(i), 1.0f);
        EXPECT_TRUE(at(dot.first, viewPoint(g, panDirection(20)).x, viewPoint(g, panDirection(20)).y, 1e-3f));
        EXPECT_NEAR(dot.radius, 4.5f - 0.5f * static_cast<float>(i), 1e-6f);
        EXPECT_NEAR(dot.alpha, 0.55f * std::pow(0.3f, static_cast<float>(i)), 1e-6f);
    }

    // Travel 5: the second dot from the second echo on, spread to both sides.
    v.set(kParamFarTravel, 5);
    EXPECT_FALSE(echoDot(v.v, q1, 1, true, 1.0f).hasSecond);
    const EchoDot second = echoDot(v.v, q1, 2, true, 1.0f);
    EXPECT_TRUE(second.hasSecond);
    EXPECT_LT(second.first.x, second.second.x);

    // Feedback above 15 sets the ratio; not audible and quiet make the dots fainter.
    v.set(kParamFarFeedback, 60);
    EXPECT_NEAR(echoDot(v.v, q1, 2, true, 1.0f).alpha, 0.55f * 0.75f * 0.75f, 1e-6f);
    EXPECT_NEAR(echoDot(v.v, q1, 2, false, 0.0f).alpha, 0.55f * 0.75f * 0.75f * 0.4f * 0.6f, 1e-6f);
    v.set(kParamFarFeedback, 15.000002f);
    EXPECT_NEAR(echoDot(v.v, q1, 1, true, 1.0f).alpha, 0.55f * (0.15f + 0.15000002f), 1e-6f);

    // Never past the outer edge, never past ±78°.
    v.set(kParamFarTravel, 100).set(kParamFarPan, 95).set(kParamFarDistance, 100).set(kParamPlonvar, 100);
    const float farQ = sourcePlace(v.v, 1).macroDepth;
    for (int32_t i = 1; i <= kEchoDotCount; ++i)
    {
        const EchoDot dot = echoDot(v.v, farQ, i, true, 1.0f);
        const ViewPoint edge = viewPoint(1.0f, kMaxDirection);
        EXPECT_LE(dot.second.x, edge.x + 1e-3f) << i;
        EXPECT_GE(dot.second.y, 456.0f - 170.0f) << i;
    }
    const EchoDot last = echoDot(v.v, farQ, kEchoDotCount, true, 1.0f);
    EXPECT_TRUE(at(last.second, viewPoint(1.0f, kMaxDirection).x, viewPoint(1.0f, kMaxDirection).y, 1e-3f));
}

TEST(DistanceView, WidthArcAndHaze)
{
    EXPECT_NEAR(widthArcHalfSpan(0.0f, 100.0f), 0.22f * 1.15f, 1e-6f);
    EXPECT_NEAR(widthArcHalfSpan(1.0f, 200.0f), 0.22f * 0.55f * 2.0f, 1e-6f);
    EXPECT_EQ(widthArcHalfSpan(0.5f, 500.0f), widthArcHalfSpan(0.5f, 200.0f)); // at most twice the width
    EXPECT_NEAR(hazeRadius(ParameterValues().set(kParamFarAwaySize, 100).v), 72.0f, 1e-5f);
    EXPECT_NEAR(hazeRadius(ParameterValues().set(kParamFarAwaySize, 0).v), 26.0f, 1e-6f);
}

TEST(DistanceView, TooltipStaysInsideTheViewAndClearOfItsTop)
{
    ParameterValues v;

    // At the right end the box ends at x 930; above the dot while the dot is low.
    v.set(kParamFarAwayDistance, 100).set(kParamFarAwayPan, 100);
    SourcePlace p = sourcePlace(v.v, 2);
    ViewPoint c = tooltipCentre(p, 200.0f);
    EXPECT_FLOAT_EQ(c.x + 100.0f, 930.0f);
    EXPECT_FLOAT_EQ(c.y, p.dot.y - 26.0f);

    v.set(kParamFarAwayPan, -100);
    c = tooltipCentre(sourcePlace(v.v, 2), 200.0f);
    EXPECT_FLOAT_EQ(c.x - 100.0f, 30.0f);

    // Straight up at the outer edge (y 286, above y 312): below the dot.
    v.set(kParamFarAwayPan, 0);
    p = sourcePlace(v.v, 2);
    c = tooltipCentre(p, 200.0f);
    EXPECT_FLOAT_EQ(c.x, 480.0f);
    EXPECT_FLOAT_EQ(c.y, p.dot.y + 26.0f);

    // Close at the listener: above.
    p = sourcePlace(v.v, 0);
    EXPECT_FLOAT_EQ(tooltipCentre(p, 200.0f).y, p.dot.y - 26.0f);
}

} // namespace
