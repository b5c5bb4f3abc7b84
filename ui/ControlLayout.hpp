// The editor's fixed layout: the rotary controls with their places on the 960 x 800 design plane, and
// the rectangle record that drawing and hit testing share. Plain C++, no framework include.
#pragma once

#include <cstdint>

namespace plonvar
{

// The editor draws on a fixed plane of 960 x 800 design units, scaled by window width / 960.
constexpr float kDesignWidth = 960.0f;
constexpr float kDesignHeight = 800.0f;

enum class KnobStyle : int32_t
{
    CardKnob = 0, // a knob of a card panel
    MacroKnob = 1, // the large knob of parameter 0
    MainKnob = 2, // OUTPUT and MIX
};

struct KnobControl
{
    int32_t parameter; // the ParameterIndex it edits
    float x; // centre
    float y;
    float radius;
    const char* label; // drawn under the knob
    KnobStyle style;
};

// x, y, width and height in design units. A point is inside when x <= px < x + width and
// y <= py < y + height: the right and bottom edges lie outside, so an all-zero rectangle holds nothing.
struct HitRect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    bool contains(float px, float py) const noexcept
    {
        return x <= px && px < x + width && y <= py && py < y + height;
    }
};

constexpr int32_t kMaxControls = 30;
constexpr int32_t kLayoutControlCount = 29;

// The macro knob, OUTPUT and MIX, then each card's knobs: its Pan, Width, Distance and Level on the
// first row and its own controls on the second.
extern const KnobControl kControlLayout[kLayoutControlCount];

// Index into the layout of each card's first knob, and the number of knobs of each card, by Card.
constexpr int32_t kLayoutCardFirstControl[3] = {3, 11, 20};
constexpr int32_t kLayoutCardControlCount[3] = {8, 9, 9};

} // namespace plonvar
