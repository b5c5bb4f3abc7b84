/*
 * Maps control values to points in two independent steps: Distance and the macro become a depth,
 * then a radius fraction, while Pan becomes an angle; viewPoint() joins the two. Bands, rings and
 * labels use the same radius scale, so a source lines up with the band it lies in. The functions
 * keep no state and read `values` unchecked, so the caller supplies the full array and a valid
 * card.
 */
#include "DistanceGeometry.hpp"

#include "ParameterTable.hpp"

#include <algorithm>
#include <cmath>

namespace plonvar
{

namespace
{

float clamp01(float x)
{
    return std::min(std::max(x, 0.0f), 1.0f);
}

float clampUnit(float x)
{
    return std::min(std::max(x, -1.0f), 1.0f);
}

// Depth fraction of card c, moved by `macroShift` bands (the macro / 100, limited to -1..1).
float sourceDepth(const float* values, int32_t card, float macroShift)
{
    // Each card owns a third of the depth. Card 1 at Distance 50 lies at (1 + 0.5) / 3 = 0.5, and
    // a macro of 100 moves it one band to 0.833; card 2 would reach 1.167 and stops at 1.
    const float d = clamp01(values[cardParam(card, kCardDistance)] / 100.0f);
    return clamp01((static_cast<float>(card) + d + macroShift) / 3.0f);
}

float macroShiftOf(const float* values)
{
    return clampUnit(values[kParamPlonvar] / 100.0f);
}

} // namespace

ViewPoint viewPoint(float g, float theta)
{
    // Screen y grows downwards, so the cosine term is subtracted: g = 1 at theta 0 is the top,
    // (480, 286).
    return {kViewCentreX + kViewHalfWidth * g * std::sin(theta),
            kViewCentreY - kViewHalfHeight * g * std::cos(theta)};
}

float panDirection(float pan)
{
    return kMaxDirection * pan / 100.0f;
}

float depthToFraction(float q)
{
    return kListenerFraction + (1.0f - kListenerFraction) * q;
}

// 64 steps of 2.8125 degrees make up the 180, so the step and kHalfEllipsePoints must change
// together.
ViewPoint halfEllipsePoint(float g, int32_t k)
{
    // 2.8125 degrees apart, from -90 (the left end) to +90 (the right end).
    const float phi = (2.8125f * static_cast<float>(k) - 90.0f) * 0.017453294f;
    return viewPoint(g, phi);
}

// Each factor of ten in metres spans one card band: 3 m gives 0.12 + 0.293 = 0.413, the same as
// bandEdgeFraction(1), and 300 m gives 1. `metres` must be above zero for the logarithm.
float metreRingFraction(float metres)
{
    // 0.88 / ln 1000 per natural log unit, from 0.3 m at the listener's edge.
    return kListenerFraction + 0.127393052f * std::log(3.33333325f * metres);
}

float bandEdgeFraction(int32_t j)
{
    return kListenerFraction + kBandStep * static_cast<float>(j);
}

float cardNameX(int32_t card)
{
    return kViewCentreX
        - kViewHalfWidth * (kListenerFraction + kBandStep * (static_cast<float>(card) + 0.5f));
}

float ringLabelX(float metres)
{
    return kViewCentreX + kViewHalfWidth * metreRingFraction(metres);
}

ViewPoint sideLabelPosition(bool right)
{
    const ViewPoint end = viewPoint(1.0f, right ? kMaxDirection : -kMaxDirection);
    return {right ? end.x - 10.0f : end.x + 10.0f, end.y - 2.0f};
}

ViewPoint sourceDotPosition(const float* values, int32_t card)
{
    return viewPoint(depthToFraction(sourceDepth(values, card, 0.0f)),
                     panDirection(values[cardParam(card, kCardPan)]));
}

ViewPoint macroSourcePosition(const float* values, int32_t card)
{
    return viewPoint(depthToFraction(sourceDepth(values, card, macroShiftOf(values))),
                     panDirection(values[cardParam(card, kCardPan)]));
}

// `dot` must match sourceDotPosition(), or the drawn dot and its hit area drift apart.
SourcePlace sourcePlace(const float* values, int32_t card)
{
    SourcePlace place;
    place.theta = panDirection(values[cardParam(card, kCardPan)]);
    place.ownDepth = sourceDepth(values, card, 0.0f);
    place.ownFraction = depthToFraction(place.ownDepth);
    place.macroDepth = sourceDepth(values, card, macroShiftOf(values));
    place.macroFraction = depthToFraction(place.macroDepth);
    place.dot = viewPoint(place.ownFraction, place.theta);
    place.carried = viewPoint(place.macroFraction, place.theta);
    return place;
}

float sourceActivity(float cardMeter)
{
    // Keeps zero out of the logarithm; this cut lies at -100 dB, well below the -48 dB where
    // activity reaches 0 anyway.
    if (cardMeter <= 0.00001f)
        return 0.0f;
    const float l = 20.0f * std::log10(cardMeter);
    return clamp01((l + 48.0f) / 48.0f);
}

EchoDot echoDot(const float* values, float macroDepth, int32_t i, bool audible, float activity)
{
    const float feedback = values[kParamFarFeedback];
    // The two branches meet at 15 %, where both give 0.3; a feedback of 50 gives 0.65, raised to
    // the dot's number for its alpha.
    const float ratio = feedback <= 15.000001f ? 0.3f : 0.15f + feedback / 100.0f;
    const float travel = values[kParamFarTravel] / 100.0f;
    const float n = static_cast<float>(i);

    const float g = depthToFraction(std::min(macroDepth + n * (0.02f + 0.035f * travel), 1.0f));
    const float spread = 0.045f * travel * n;
    const float pan = values[kParamFarPan] / 100.0f;

    EchoDot dot;
    dot.radius = 4.5f - 0.5f * n;
    dot.alpha = 0.55f * std::pow(ratio, n) * (audible ? 1.0f : 0.4f) * (0.6f + 0.4f * activity);
    dot.first = viewPoint(g, kMaxDirection * clampUnit(pan - spread));
    dot.second = viewPoint(g, kMaxDirection * clampUnit(pan + spread));
    // This threshold equals a spread of 0.004 of full pan. At Travel 5 %, dot 1 (0.05) stays
    // single and dot 2 (0.1) is doubled.
    dot.hasSecond = travel * n >= 0.088888891f;
    return dot;
}

float hazeRadius(const float* values)
{
    return 26.0f + 0.46f * values[kParamFarAwaySize];
}

float widthArcHalfSpan(float macroDepth, float width)
{
    const float w = std::min(width / 100.0f, 2.0f);
    // The angle narrows with depth: at Width 100 the half span is 0.253 at depth 0 and 0.121 at
    // depth 1. Width counts up to 200 %.
    return 0.22f * (1.15f - 0.6f * macroDepth) * w;
}

ViewPoint tooltipCentre(const SourcePlace& place, float boxWidth)
{
    // Limits the centre, not the edges: a box 200 wide keeps its centre within 130 to 830.
    const float x = std::min(std::max(place.dot.x, 30.0f + boxWidth / 2.0f), 930.0f - boxWidth / 2.0f);
    // A dot less than 144 units above the listener (below y 312) has its tooltip above it.
    const bool belowTop = kViewHalfHeight * place.ownFraction * std::cos(place.theta) < 144.0f;
    return {x, belowTop ? place.dot.y - 26.0f : place.dot.y + 26.0f};
}

} // namespace plonvar
