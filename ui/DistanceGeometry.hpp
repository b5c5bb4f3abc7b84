// Where the distance view puts things: the listener at the centre of a half ellipse, each card's source
// at a direction from its Pan and a radius from its place on the depth scale. Drawing, the hit test and
// the source drag all use these.
#pragma once

#include <cstdint>

namespace plonvar
{

// The ellipse: centre (the listener) and half-axes, in design units.
constexpr float kViewCentreX = 480.0f;
constexpr float kViewCentreY = 456.0f;
constexpr float kViewHalfWidth = 424.0f;
constexpr float kViewHalfHeight = 170.0f;

// Radius fraction at the listener's edge; the outer edge is 1.
constexpr float kListenerFraction = 0.12f;

// Largest direction left or right of straight up (Pan ±100 %), radians.
constexpr float kMaxDirection = 1.3613569f;

struct ViewPoint
{
    float x;
    float y;
};

// The point at radius fraction g and direction theta (0 straight up, positive to the right).
ViewPoint viewPoint(float g, float theta);

// Direction of a Pan value in percent.
float panDirection(float pan);

// Radius fraction of a depth fraction q in 0..1.
float depthToFraction(float q);

// The source dot of card c from its Pan and Distance in `values` (the 37 control values), without the
// macro: where the user drags it and what the hit test tests.
ViewPoint sourceDotPosition(const float* values, int32_t card);

// Where the macro carries card c's source.
ViewPoint macroSourcePosition(const float* values, int32_t card);

} // namespace plonvar
