// A rotary control: track, value arc, shadow, body, cap, pointer, label and value text. Every knob but
// the large macro knob is drawn here, OUTPUT and MIX in the large look, the card knobs in the small one.

#include "PlonvarUI.hpp"

#include "EditorPalette.hpp"
#include "KnobScale.hpp"

#include <cmath>

START_NAMESPACE_DISTRHO

using DGL_NAMESPACE::Color;
using namespace EditorPalette;
using namespace plonvar;

namespace
{

struct KnobLook
{
    float labelGap; // label baseline at y + r + labelGap; the value 15 below it
    float labelSize;
    float labelSpacing;
    float valueSize;
};

constexpr KnobLook kLargeLook = {22.0f, 11.5f, 2.0f, 12.5f};
constexpr KnobLook kSmallLook = {18.0f, 10.5f, 1.6f, 11.5f};

constexpr float kTrackGap = 7.0f; // the track and value arc run this far outside the rim
constexpr float kArcWidth = 4.0f;
constexpr size_t kValueTextSize = 24;

} // namespace

void PlonvarUI::drawKnob(const KnobControl& control, int32_t card, bool dimmed)
{
    const uint32_t parameter = static_cast<uint32_t>(control.parameter);
    const float x = control.x;
    const float y = control.y;
    const float r = control.radius;
    const KnobLook& look = control.style == KnobStyle::CardKnob ? kSmallLook : kLargeLook;

    const KnobArc valueArc = knobValueArc(parameter, fValues[parameter]);
    const float a = valueArc.valueAngle;

    const std::ptrdiff_t self = &control - fControls;
    const bool active = self >= 0 && self < fControlCount && (fDragTarget == self || fHoverControl == self);

    const Color arcColor = dimmed ? kTextDim : card < 0 ? kAccent : kCardColors[card];

    // Track
    beginPath();
    arc(x, y, r + kTrackGap, kKnobStartAngle, kKnobEndAngle, CW);
    strokeColor(kWell);
    strokeWidth(kArcWidth);
    lineCap(ROUND);
    stroke();

    // Value arc, from the scale start or (bipolar) from the zero point
    if (valueArc.visible)
    {
        beginPath();
        arc(x, y, r + kTrackGap, valueArc.start, valueArc.end, CW);
        strokeColor(arcColor);
        strokeWidth(kArcWidth);
        lineCap(ROUND);
        stroke();
    }

    // Shadow
    beginPath();
    circle(x, y + 3.0f, r);
    fillColor(Color(0, 0, 0, 0.45f));
    fill();

    // Body
    beginPath();
    circle(x, y, r);
    fillPaint(linearGradient(x, y - r, x, y + r, active ? Color(74, 76, 82) : Color(64, 66, 71),
                             Color(26, 27, 29)));
    fill();
    strokeColor(Color(0, 0, 0, 0.6f));
    strokeWidth(1.0f);
    stroke();

    // Cap
    beginPath();
    circle(x, y, 0.74f * r);
    fillPaint(radialGradient(x - 0.2f * r, y - 0.3f * r, 2.0f, r, Color(54, 56, 60), Color(32, 33, 36)));
    fill();

    // Pointer
    const float cosA = std::cos(a);
    const float sinA = std::sin(a);
    beginPath();
    moveTo(x + 0.2f * r * cosA, y + 0.2f * r * sinA);
    lineTo(x + 0.82f * r * cosA, y + 0.82f * r * sinA);
    strokeColor(dimmed ? kTextMid : kTextBright);
    strokeWidth(r > 28.0f ? 3.0f : 2.5f);
    lineCap(ROUND);
    stroke();

    // Label
    const float labelY = y + r + look.labelGap;
    fontFaceId(fLabelFont);
    fontSize(look.labelSize);
    textLetterSpacing(look.labelSpacing);
    textAlign(ALIGN_CENTER | ALIGN_BASELINE);
    fillColor(kTextMid);
    text(x, labelY, control.label, nullptr);

    // Value
    char value[kValueTextSize];
    formatParameterValue(parameter, value, sizeof(value));
    fontFaceId(fValueFont);
    fontSize(look.valueSize);
    textLetterSpacing(0.0f);
    fillColor(dimmed ? kTextDim : active ? arcColor : kTextBright);
    text(x, labelY + 15.0f, value, nullptr);
}

END_NAMESPACE_DISTRHO
