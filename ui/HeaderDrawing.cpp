// The header bar: logo, title, preset selector, SAVE, the CARDS toggle, SIZE and the power button. It
// lies on the window background, from y 0 to 56, and records the header's eight hit rectangles.

#include "PlonvarUI.hpp"

#include "EditorPalette.hpp"
#include "PanelReadouts.hpp"

#include <string>

START_NAMESPACE_DISTRHO

using DGL_NAMESPACE::Color;
using namespace EditorPalette;
using namespace plonvar;

namespace
{

// Text drawn on a lit or selected accent fill.
const Color kDarkText(20, 18, 15);

constexpr float kLogoX = 34.0f;
constexpr float kLogoY = 30.0f;
constexpr float kLabelBaseline = 13.0f; // the small captions above the toggle, SIZE and the power button
constexpr float kButtonTextY = 31.5f;

} // namespace

void PlonvarUI::drawHeader()
{
    // Logo: a dot with three waves to its right.
    beginPath();
    circle(kLogoX, kLogoY, 3.2f);
    fillColor(kAccent);
    fill();
    for (int32_t k = 0; k < 3; ++k)
    {
        beginPath();
        arc(kLogoX, kLogoY, 7.0f + 5.0f * static_cast<float>(k), -0.9f, 0.9f, CW);
        strokeColor(kAccent.withAlpha(1.0f - 0.28f * static_cast<float>(k)));
        strokeWidth(2.0f);
        lineCap(ROUND);
        stroke();
    }

    // Title and subtitle
    fontFaceId(fTitleFont);
    fontSize(27.0f);
    textAlign(ALIGN_LEFT | ALIGN_BASELINE);
    textLetterSpacing(5.0f);
    fillColor(kTextBright);
    const float titleEnd = text(62.0f, 35.0f, "PLONVAR ", nullptr);
    fillColor(kAccent);
    text(titleEnd, 35.0f, "RZ", nullptr);

    fontFaceId(fLabelFont);
    fontSize(11.0f);
    textLetterSpacing(2.6f);
    fillColor(kTextDim);
    text(63.0f, 51.0f, "DEPTH  \xC2\xB7  TARKUN", nullptr);

    // The header's hit rectangles; every button below is drawn from the rectangle recorded for it.
    recordHeaderRects();

    // Preset selector: one box holding the previous arrow, the name and the next arrow.

    const float boxX = fPrevPresetRect.x;
    const float boxWidth = fNextPresetRect.x + fNextPresetRect.width - boxX;
    beginPath();
    roundedRect(boxX, fPresetNameRect.y, boxWidth, fPresetNameRect.height, 6.0f);
    fillColor(kWell);
    fill();
    strokeColor(fHoverId == ControlId::PresetName || fBrowserOpen ? kAccent.withAlpha(0.6f) : kBorder);
    strokeWidth(1.0f);
    stroke();

    const auto drawArrow = [this](float x, float tipX, float backX, bool hovered)
    {
        beginPath();
        moveTo(x + backX, 26.0f);
        lineTo(x + tipX, 31.0f);
        lineTo(x + backX, 36.0f);
        strokeColor(hovered ? kAccent : kTextMid);
        strokeWidth(1.8f);
        lineCap(ROUND);
        lineJoin(ROUND);
        stroke();
    };
    drawArrow(fPrevPresetRect.x, 12.0f, 18.0f, fHoverId == ControlId::PrevPreset);
    drawArrow(fNextPresetRect.x, 18.0f, 12.0f, fHoverId == ControlId::NextPreset);

    // The name, clipped to the name box less 4 units each side; a long name is cut, never shortened.
    const std::string name
        = headerPresetName(fPresets, fCurrentPreset, fCurrentPresetText, isPresetModified());
    save();
    scissor(fPresetNameRect.x + 4.0f, 16.0f, fPresetNameRect.width - 8.0f, 30.0f);
    fontFaceId(fValueFont);
    fontSize(13.5f);
    textAlign(ALIGN_CENTER | ALIGN_MIDDLE);
    textLetterSpacing(0.0f);
    fillColor(kTextBright);
    text(fPresetNameRect.x + fPresetNameRect.width / 2.0f, kButtonTextY, name.c_str(), nullptr);

    if (showsUserBadge(fPresets, fCurrentPreset))
    {
        fontFaceId(fLabelFont);
        fontSize(9.0f);
        textAlign(ALIGN_LEFT | ALIGN_MIDDLE);
        textLetterSpacing(1.5f);
        fillColor(kTextDim);
        text(fPresetNameRect.x + 6.0f, kButtonTextY, "USER", nullptr);
    }
    restore();

    // SAVE, lit under the pointer and while the save dialog is open
    const bool saveLit = fHoverId == ControlId::Save || fDialogOpen;
    beginPath();
    roundedRect(fSaveRect.x, fSaveRect.y, fSaveRect.width, fSaveRect.height, 6.0f);
    fillColor(saveLit ? kAccent.withAlpha(0.14f) : kWell);
    fill();
    strokeColor(saveLit ? kAccent.withAlpha(0.7f) : kBorder);
    strokeWidth(1.0f);
    stroke();

    fontFaceId(fLabelFont);
    fontSize(11.5f);
    textAlign(ALIGN_CENTER | ALIGN_MIDDLE);
    textLetterSpacing(1.6f);
    fillColor(saveLit ? kTextBright : kTextMid);
    text(fSaveRect.x + 1.0f + fSaveRect.width / 2.0f, kButtonTextY, "SAVE", nullptr);

    // The CARDS toggle: ACTIVE and ALL in one frame
    fontSize(9.5f);
    textAlign(ALIGN_LEFT | ALIGN_BASELINE);
    textLetterSpacing(1.8f);
    fillColor(kTextDim);
    text(624.0f, kLabelBaseline, "CARDS", nullptr);

    beginPath();
    roundedRect(fModeActiveRect.x, fModeActiveRect.y, fModeAllRect.x + fModeAllRect.width - fModeActiveRect.x,
                fModeActiveRect.height, 5.0f);
    fillColor(kWell);
    fill();
    strokeColor(kBorder);
    strokeWidth(1.0f);
    stroke();

    const bool modeAll = isAllCardsMode(fValues);
    const auto drawSegment = [this](const HitRect& r, ControlId id, bool selected, const char* label)
    {
        const bool hovered = fHoverId == id && fHoverCard == -1;
        if (selected || hovered)
        {
            beginPath();
            roundedRect(r.x + 2.0f, r.y + 2.0f, r.width - 4.0f, r.height - 4.0f, 4.0f);
            fillColor(selected ? kAccent : Color(255, 255, 255, 0.05f));
            fill();
        }
        fontFaceId(fLabelFont);
        fontSize(12.5f);
        textAlign(ALIGN_CENTER | ALIGN_MIDDLE);
        textLetterSpacing(1.6f);
        fillColor(selected ? kDarkText : hovered ? kTextBright : kTextMid);
        text(r.x + r.width / 2.0f, r.y + 0.5f + r.height / 2.0f, label, nullptr);
    };
    drawSegment(fModeActiveRect, ControlId::ModeActive, !modeAll, "ACTIVE");
    drawSegment(fModeAllRect, ControlId::ModeAll, modeAll, "ALL");

    // SIZE: the window's width in percent of the design size
    char percent[16];
    formatSizePercent(getWidth(), percent, sizeof(percent));

    fontFaceId(fLabelFont);
    fontSize(9.5f);
    textAlign(ALIGN_LEFT | ALIGN_BASELINE);
    textLetterSpacing(1.8f);
    fillColor(kTextDim);
    text(848.0f, kLabelBaseline, "SIZE", nullptr);

    const bool sizeHovered = fHoverId == ControlId::Size;
    beginPath();
    roundedRect(fSizeRect.x, fSizeRect.y, fSizeRect.width, fSizeRect.height, 5.0f);
    fillColor(kWell);
    fill();
    strokeColor(sizeHovered ? kTextMid : kBorder);
    strokeWidth(1.0f);
    stroke();

    fontSize(12.5f);
    textAlign(ALIGN_CENTER | ALIGN_MIDDLE);
    textLetterSpacing(1.6f);
    fillColor(sizeHovered ? kTextBright : kTextMid);
    text(fSizeRect.x + fSizeRect.width / 2.0f, fSizeRect.y + 0.5f + fSizeRect.height / 2.0f, percent,
         nullptr);

    // The power button: lit and glowing while the plug-in runs, dark while the host bypasses it
    fontSize(9.5f);
    textAlign(ALIGN_RIGHT | ALIGN_BASELINE);
    textLetterSpacing(1.8f);
    fillColor(fBypassed ? kAlert : kTextDim);
    text(936.0f, kLabelBaseline, fBypassed ? "BYPASSED" : "POWER", nullptr);

    const float cx = fPowerRect.x + fPowerRect.width / 2.0f;
    const float cy = fPowerRect.y + fPowerRect.height / 2.0f;
    const bool powerHovered = fHoverId == ControlId::Power;

    beginPath();
    roundedRect(fPowerRect.x, fPowerRect.y, fPowerRect.width, fPowerRect.height, 5.0f);
    Color symbol;
    if (!fBypassed)
    {
        fillColor(kAccent.withAlpha(0.14f));
        fill();
        strokeColor(kAccent.withAlpha(0.7f));
        strokeWidth(1.0f);
        stroke();

        beginPath();
        circle(cx, cy + 1.0f, 11.0f);
        fillPaint(
            radialGradient(cx, cy + 1.0f, 3.0f, 12.0f, kAccent.withAlpha(0.3f), kAccent.withAlpha(0.0f)));
        fill();
        symbol = kAccent;
    }
    else
    {
        fillColor(kWell);
        fill();
        strokeColor(powerHovered ? kTextMid : kBorder);
        strokeWidth(1.0f);
        stroke();
        symbol = powerHovered ? kTextBright : kTextMid;
    }

    // The power symbol: a ring open at the top, and a stem through the opening
    beginPath();
    arc(cx, cy + 1.0f, 6.5f, -0.8708f, -2.2708f, CW);
    strokeColor(symbol);
    strokeWidth(1.8f);
    lineCap(ROUND);
    stroke();

    beginPath();
    moveTo(cx, cy - 7.5f);
    lineTo(cx, cy - 1.0f);
    stroke();
}

END_NAMESPACE_DISTRHO
