// The large macro knob in the middle of the main panel: tick ring, track, value arc from the top, body
// with its grip, cap, pointer, label, signed value and the CLOSER and FARTHER side labels.

#include "PlonvarUI.hpp"

#include "EditorPalette.hpp"
#include "KnobScale.hpp"
#include "PanelReadouts.hpp"

#include <cmath>

START_NAMESPACE_DISTRHO

using DGL_NAMESPACE::Color;
using namespace EditorPalette;
using namespace plonvar;

namespace
{
constexpr int32_t kGripLines = 60;
constexpr float kGripStep = 0.10471976f; // 6 degrees
} // namespace

void PlonvarUI::drawMacroKnob()
{
    const KnobControl& knob = fControls[0];
    const float x = knob.x;
    const float y = knob.y;
    const float r = knob.radius;

    const float v = fValues[kParamPlonvar];
    const float a = macroValueAngle(v);
    const bool hot = fDragTarget == 0 || fHoverControl == 0;

    // Tick ring: lit from the top to the value
    for (int32_t k = 0; k < kMacroTickCount; ++k)
    {
        const float t = macroTickAngle(k);
        const bool major = isMacroMajorTick(k);
        const float outer = r + (major ? 29.0f : 25.0f);
        beginPath();
        moveTo(x + (r + 20.0f) * std::cos(t), y + (r + 20.0f) * std::sin(t));
        lineTo(x + outer * std::cos(t), y + outer * std::sin(t));
        strokeColor(isMacroTickLit(k, v) ? kAccent : major ? kTextMid : kTextDim);
        strokeWidth(major ? 2.0f : 1.4f);
        lineCap(ROUND);
        stroke();
    }

    // Track, and the value arc from the top with a soft glow under it
    beginPath();
    arc(x, y, r + 11.0f, kKnobStartAngle, kKnobEndAngle, CW);
    strokeColor(kWell);
    strokeWidth(6.0f);
    stroke();

    if (std::fabs(a - kMacroTopAngle) > kKnobArcMinimum)
    {
        const float from = v > 0.0f ? kMacroTopAngle : a;
        const float to = v > 0.0f ? a : kMacroTopAngle;

        beginPath();
        arc(x, y, r + 11.0f, from, to, CW);
        strokeColor(kAccent.withAlpha(0.18f));
        strokeWidth(16.0f);
        stroke();

        beginPath();
        arc(x, y, r + 11.0f, from, to, CW);
        strokeColor(kAccent);
        strokeWidth(6.0f);
        stroke();
    }

    // Shadow, 5 units below the body
    beginPath();
    circle(x, y + 5.0f, r + 2.0f);
    fillPaint(radialGradient(x, y + 6.0f, 0.8f * r, r + 12.0f, Color(0, 0, 0, 0.6f), Color(0, 0, 0, 0.0f)));
    fill();

    // Body, lighter at the top while hovered or dragged
    beginPath();
    circle(x, y, r);
    fillPaint(
        linearGradient(x, y - r, x, y + r, hot ? Color(78, 80, 86) : Color(68, 70, 75), Color(26, 27, 29)));
    fill();

    // Grip, turning with the value
    beginPath();
    for (int32_t i = 0; i < kGripLines; ++i)
    {
        const float g = a + kGripStep * static_cast<float>(i);
        moveTo(x + (r - 1.0f) * std::cos(g), y + (r - 1.0f) * std::sin(g));
        lineTo(x + (r - 7.0f) * std::cos(g), y + (r - 7.0f) * std::sin(g));
    }
    strokeColor(Color(0, 0, 0, 0.35f));
    strokeWidth(1.2f);
    stroke();

    // Cap
    beginPath();
    circle(x, y, r - 9.0f);
    fillPaint(radialGradient(x - 0.25f * r, y - 0.35f * r, 4.0f, r, Color(58, 60, 64), Color(30, 31, 34)));
    fill();
    strokeColor(Color(0, 0, 0, 0.5f));
    strokeWidth(1.0f);
    stroke();

    // Pointer, with an accent dot at its outer end
    const float cosA = std::cos(a);
    const float sinA = std::sin(a);
    beginPath();
    moveTo(x + 0.22f * r * cosA, y + 0.22f * r * sinA);
    lineTo(x + (r - 14.0f) * cosA, y + (r - 14.0f) * sinA);
    strokeColor(kTextBright);
    strokeWidth(3.5f);
    lineCap(ROUND);
    stroke();

    beginPath();
    circle(x + (r - 14.0f) * cosA, y + (r - 14.0f) * sinA, 3.4f);
    fillColor(kAccent);
    fill();

    // Label and value
    fontFaceId(fTitleFont);
    fontSize(15.0f);
    textAlign(ALIGN_CENTER | ALIGN_BASELINE);
    textLetterSpacing(5.0f);
    fillColor(kTextBright);
    text(x, 235.0f, "PLONVAR", nullptr);

    char value[16];
    formatMacroValue(v, value, sizeof(value));
    fontFaceId(fValueFont);
    fontSize(13.0f);
    textLetterSpacing(0.0f);
    fillColor(hot ? kAccent : kTextMid);
    text(x, 252.0f, value, nullptr);

    // Which way the knob moves the cards
    fontFaceId(fLabelFont);
    fontSize(10.5f);
    textLetterSpacing(2.4f);
    fillColor(kTextDim);
    textAlign(ALIGN_RIGHT | ALIGN_BASELINE);
    text(x - 64.0f, 230.0f, "CLOSER", nullptr);
    textAlign(ALIGN_LEFT | ALIGN_BASELINE);
    text(x + 66.0f, 230.0f, "FARTHER", nullptr);
}

END_NAMESPACE_DISTRHO
