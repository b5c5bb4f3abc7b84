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

// The direction lines stand 39 degrees apart, from -78 to +78 degrees.
constexpr float kDirectionLineStep = 0.6806784f;

// A half ellipse is drawn through this many points, from the left end over the top to the right end.
constexpr int32_t kHalfEllipsePoints = 65;

// The card bands' outer edges (3 m, 30 m, 300 m) lie this far apart in radius fraction.
constexpr float kBandStep = 0.29333335f;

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

// Point k (0 .. kHalfEllipsePoints - 1) of the half ellipse at radius fraction g.
ViewPoint halfEllipsePoint(float g, int32_t k);

// Radius fraction of a distance in metres on the view's logarithmic scale (0.3 m at the listener's edge).
float metreRingFraction(float metres);

// Radius fraction of the outer edge of band j - 1 (j = 1, 2, 3 for Close, Far, Far Away).
float bandEdgeFraction(int32_t j);

// x of a card's name under the left half of the base line, centred in its band.
float cardNameX(int32_t card);

// x of a metre label under the right half of the base line.
float ringLabelX(float metres);

// The "L" and "R" labels: 10 units inward from the outer ends of the outermost direction lines, 2 above.
ViewPoint sideLabelPosition(bool right);

// The source dot of card c from its Pan and Distance in `values` (the 37 control values), without the
// macro: where the user drags it and what the hit test tests.
ViewPoint sourceDotPosition(const float* values, int32_t card);

// Where the macro carries card c's source.
ViewPoint macroSourcePosition(const float* values, int32_t card);

// A card's source in full: its direction, its own depth and the depth the macro carries it to, with
// their radius fractions and points.
struct SourcePlace
{
    float theta;
    float ownDepth; // q0
    float ownFraction; // g0
    float macroDepth; // q1
    float macroFraction; // g1
    ViewPoint dot; // P0, the dot the user drags
    ViewPoint carried; // P1, where the width arc, echo dots and haze are drawn
};

SourcePlace sourcePlace(const float* values, int32_t card);

// The macro's offset is drawn only when it moves the source by more than this much depth.
constexpr float kMacroOffsetMinimum = 0.002f;

// How busy a card sounds, 0..1 from its displayed card meter: -48 dB and below are 0, 0 dB is 1.
float sourceActivity(float cardMeter);

// A source pulses when its card is audible and its activity above this.
constexpr float kPulseMinimum = 0.01f;

// Echo dot i (1 .. kEchoDotCount) of the Far card's source: where it sits (a second dot on the other side
// once Travel spreads it far enough), how large and how bright.
constexpr int32_t kEchoDotCount = 6;

struct EchoDot
{
    ViewPoint first;
    ViewPoint second;
    bool hasSecond;
    float radius;
    float alpha;
};

EchoDot echoDot(const float* values, float macroDepth, int32_t i, bool audible, float activity);

// Radius of the Far Away card's reverb haze from its Size.
float hazeRadius(const float* values);

// The width arc of a source is drawn only above this Width (percent).
constexpr float kWidthArcMinimum = 2.0f;
constexpr int32_t kWidthArcPoints = 17;

// Half the span of a source's width arc, radians, from its macro depth and Width.
float widthArcHalfSpan(float macroDepth, float width);

// Centre of a source's tooltip box of width `boxWidth`: above the dot, or below it when the dot lies
// near the view's top, and kept inside x 30 .. 930.
ViewPoint tooltipCentre(const SourcePlace& place, float boxWidth);

} // namespace plonvar
