/*
 * Converts between a parameter's plain value and its knob position, then turns that position into
 * the angles of the value arc. The range and the kind of scale come from kParameterDefs, which is
 * read without a bounds check, so an index must lie inside that table. The functions keep no
 * state; knobValueArc goes through normalizeParameter and knobAngle.
 */
#include "KnobScale.hpp"

#include "ParameterTable.hpp"

#include <algorithm>
#include <cmath>

namespace plonvar
{

float normalizeParameter(uint32_t index, float value)
{
    const ParameterDef& def = kParameterDefs[index];

    // Equal ratios take equal travel: in a range of 1 to 100, the value 10 sits at 0.5. The value
    // and the minimum must both be above zero for the logarithm to be finite.
    if (def.kind == ParameterKind::Logarithmic)
        return std::log(value / def.minimum) / std::log(def.maximum / def.minimum);

    return (value - def.minimum) / (def.maximum - def.minimum);
}

float denormalizeParameter(uint32_t index, float position)
{
    const ParameterDef& def = kParameterDefs[index];
    // Tested for the inside of the range, so that a position that is not a number gives the minimum.
    const float p = position >= 1.0f ? 1.0f : (position > 0.0f ? position : 0.0f);

    if (def.kind == ParameterKind::Logarithmic)
        return def.minimum * std::pow(def.maximum / def.minimum, p);

    const float value = def.minimum + (def.maximum - def.minimum) * p;
    if (def.kind == ParameterKind::Integer || def.kind == ParameterKind::Toggle)
        return static_cast<float>(roundHalfAway(value));
    return value;
}

bool isBipolarParameter(uint32_t index)
{
    switch (index)
    {
    case kParamOutput:
    case kParamClosePan:
    case kParamCloseLevel:
    case kParamClosePresence:
    case kParamFarPan:
    case kParamFarLevel:
    case kParamFarAwayPan:
    case kParamFarAwayLevel:
        return true;
    default:
        return false;
    }
}

// The same list as isBipolarParameter without the three pans.
bool isSignedParameter(uint32_t index)
{
    switch (index)
    {
    case kParamOutput:
    case kParamCloseLevel:
    case kParamClosePresence:
    case kParamFarLevel:
    case kParamFarAwayLevel:
        return true;
    default:
        return false;
    }
}

KnobArc knobValueArc(uint32_t index, float value)
{
    KnobArc arc;
    arc.valueAngle = knobAngle(normalizeParameter(index, value));

    if (isBipolarParameter(index))
    {
        // None of the bipolar parameters is logarithmic: the zero point sits linearly in the range.
        const ParameterDef& def = kParameterDefs[index];
        arc.fixedAngle = kKnobStartAngle + kKnobSweep * (0.0f - def.minimum) / (def.maximum - def.minimum);
    }
    else
    {
        arc.fixedAngle = kKnobStartAngle;
    }

    // A value below the zero point has the smaller angle, so the ends are sorted; otherwise the
    // clockwise arc would run the long way round.
    arc.start = std::min(arc.valueAngle, arc.fixedAngle);
    arc.end = std::max(arc.valueAngle, arc.fixedAngle);
    arc.visible = std::fabs(arc.valueAngle - arc.fixedAngle) > kKnobArcMinimum;
    return arc;
}

} // namespace plonvar
