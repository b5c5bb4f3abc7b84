// From a parameter's plain value to the position and angles of its knob. Plain C++, no framework include.
#pragma once

#include <cstdint>

namespace plonvar
{

// Angles in radians, 0 along +x and growing clockwise on screen (y grows downward). The scale starts
// down and to the left (3/4 pi), sweeps 3/2 pi over the top and ends down and to the right (9/4 pi).
constexpr float kKnobStartAngle = 2.3561945f;
constexpr float kKnobSweep = 4.712389f;
constexpr float kKnobEndAngle = 7.0685835f;

// A value arc whose ends lie closer than this is not drawn.
constexpr float kKnobArcMinimum = 0.002f;

// Plain value to knob position: ln(value / min) / ln(max / min) for a logarithmic parameter, else
// (value - min) / (max - min). Not clamped. `index` is a control parameter (0 to 36).
float normalizeParameter(uint32_t index, float value);

// Knob position to plain value, the inverse of normalizeParameter: the position is clamped to 0..1 first
// (a position that is not a number counts as 0), and integer and toggle parameters are rounded to the
// nearest whole number (halves away from zero).
float denormalizeParameter(uint32_t index, float position);

// Parameters whose value arc starts at their zero point: Output, every Pan and Level, Close Presence.
bool isBipolarParameter(uint32_t index);

// Parameters in dB whose text carries a sign: Output, every Level, Close Presence.
bool isSignedParameter(uint32_t index);

// The angle of a knob position.
inline float knobAngle(float position)
{
    return kKnobStartAngle + kKnobSweep * position;
}

// The value arc of a knob: from `start` to `end` clockwise (start <= end). `visible` is false when the
// value angle lies within kKnobArcMinimum of the arc's fixed end (the scale start, or for a bipolar
// parameter the angle of the value 0).
struct KnobArc
{
    float valueAngle;
    float fixedAngle;
    float start;
    float end;
    bool visible;
};

KnobArc knobValueArc(uint32_t index, float value);

} // namespace plonvar
