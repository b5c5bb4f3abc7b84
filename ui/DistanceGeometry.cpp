/*
 * Turns a card's Pan and Distance into a point in the view: distance becomes a depth, then a
 * radius fraction, and pan becomes an angle. The dot and the macro position share one path and
 * differ only in the shift.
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

// Each card owns a third of the depth scale. Card 1 at Distance 50 gives q = 1.5 / 3 = 0.5 and
// radius fraction 0.56.
ViewPoint sourceAt(const float* values, int32_t card, float macroShift)
{
    const float d = clamp01(values[cardParam(card, kCardDistance)] / 100.0f);
    const float q = clamp01((static_cast<float>(card) + d + macroShift) / 3.0f);
    return viewPoint(depthToFraction(q), panDirection(values[cardParam(card, kCardPan)]));
}

} // namespace

ViewPoint viewPoint(float g, float theta)
{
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

ViewPoint sourceDotPosition(const float* values, int32_t card)
{
    return sourceAt(values, card, 0.0f);
}

ViewPoint macroSourcePosition(const float* values, int32_t card)
{
    const float m = std::min(std::max(values[kParamPlonvar] / 100.0f, -1.0f), 1.0f);
    return sourceAt(values, card, m);
}

} // namespace plonvar
