// One card panel: shadow, body and coloured top edge, the header with the audibility mark, title and
// summary, the card's knobs, its output level, the veil of a bypassed card, and the solo and bypass
// buttons. It records the card's header band and its two buttons as hit rectangles.

#include "PlonvarUI.hpp"

#include "EditorPalette.hpp"
#include "PanelLayout.hpp"
#include "PanelReadouts.hpp"

START_NAMESPACE_DISTRHO

using DGL_NAMESPACE::Color;
using namespace EditorPalette;
using namespace plonvar;

namespace
{

// Text and symbols drawn on a lit accent fill.
const Color kDarkText(20, 18, 15);

constexpr float kPanelTopY = 494.0f;
constexpr float kPanelWidth = 288.0f;
constexpr float kPanelHeight = 290.0f;
constexpr float kMarkY = 518.0f;
constexpr float kLevelTrackX = 58.0f;
constexpr float kLevelTrackWidth = 168.0f;

} // namespace

void PlonvarUI::drawCard(int32_t card)
{
    const float x = kCardOriginX[card];
    const Color& colour = kCardColors[card];
    const bool audible = isCardAudible(fValues, card);
    const bool modeAll = isAllCardsMode(fValues);

    // Shadow around the panel, 5 units lower than it
    beginPath();
    rect(x - 12.0f, 482.0f, 312.0f, 320.0f);
    roundedRect(x, kPanelTopY, kPanelWidth, kPanelHeight, 10.0f);
    pathWinding(CW);
    fillPaint(boxGradient(x, 499.0f, kPanelWidth, kPanelHeight, 10.0f, 16.0f, Color(0, 0, 0, 0.5f),
                          Color(0, 0, 0, 0.0f)));
    fill();

    // Body, border and top light
    beginPath();
    roundedRect(x, kPanelTopY, kPanelWidth, kPanelHeight, 10.0f);
    fillPaint(linearGradient(x, kPanelTopY, x, kPanelTopY + kPanelHeight, kPanelTop, kPanelBottom));
    fill();

    beginPath();
    roundedRect(x + 0.5f, 494.5f, 287.0f, 289.0f, 10.0f);
    strokeColor(kBorder);
    strokeWidth(1.0f);
    stroke();

    beginPath();
    moveTo(x + 10.0f, 495.5f);
    lineTo(x + 278.0f, 495.5f);
    strokeColor(Color(255, 255, 255, 0.04f));
    strokeWidth(1.0f);
    stroke();

    // Coloured top edge: 4 units of a rounded box, so it follows the panel's corners
    save();
    scissor(x, kPanelTopY, kPanelWidth, 4.0f);
    beginPath();
    roundedRect(x, kPanelTopY, kPanelWidth, 12.0f, 10.0f);
    fillColor(colour.withAlpha(0.9f));
    fill();
    restore();

    // The header band and the two buttons as hit rectangles; the buttons are drawn from them.
    recordCardRects(card);
    const bool headerHovered = fHoverId == ControlId::CardHeader && fHoverCard == card;

    // Audibility mark: a dot in mode All; in mode Active a ring, with a dot inside on the active card
    if (modeAll)
    {
        beginPath();
        circle(x + 21.0f, kMarkY, 4.0f);
        fillColor(audible ? colour : kTextDim);
        fill();
    }
    else
    {
        const bool active = activeCardIndex(fValues) == card;
        beginPath();
        circle(x + 21.0f, kMarkY, 6.5f);
        strokeColor(active ? colour : headerHovered ? kTextMid : kTextDim);
        strokeWidth(1.5f);
        stroke();
        if (active)
        {
            beginPath();
            circle(x + 21.0f, kMarkY, 3.4f);
            fillColor(colour);
            fill();
        }
    }

    // Title and summary
    fontFaceId(fTitleFont);
    fontSize(16.0f);
    textAlign(ALIGN_LEFT | ALIGN_MIDDLE);
    textLetterSpacing(3.5f);
    fillColor(audible || (!modeAll && headerHovered) ? kTextBright : kTextMid);
    const float titleEnd = text(x + 34.0f, 518.5f, kCardTitles[card], nullptr);

    char summary[48];
    formatCardSummary(fValues, card, summary, sizeof(summary));
    fontFaceId(fValueFont);
    fontSize(10.5f);
    textLetterSpacing(0.0f);
    fillColor(kTextDim);
    text(titleEnd + 8.0f, 519.0f, summary, nullptr);

    // Knobs, dimmed while the card is not heard
    for (int32_t i = 0; i < fCardControlCount[card]; ++i)
        drawKnob(fControls[fCardFirstControl[card] + i], card, !audible);

    // Divider between the two rows of knobs
    beginPath();
    moveTo(x + 16.0f, 644.5f);
    lineTo(x + 272.0f, 644.5f);
    strokeColor(kBorder);
    strokeWidth(1.0f);
    stroke();

    // Output level, -60 dB to +6 dB
    fontFaceId(fLabelFont);
    fontSize(9.5f);
    textAlign(ALIGN_LEFT | ALIGN_MIDDLE);
    textLetterSpacing(1.8f);
    fillColor(kTextDim);
    text(x + 16.0f, 770.0f, "OUTPUT", nullptr);

    beginPath();
    roundedRect(x + kLevelTrackX, 768.0f, kLevelTrackWidth, 4.0f, 2.0f);
    fillColor(kWell);
    fill();

    const float level = fCardMeterSmooth[card];
    const CardLevelBar bar = cardLevelBar(level);
    if (bar.fraction > 0.0f)
    {
        beginPath();
        roundedRect(x + kLevelTrackX, 768.0f, kLevelTrackWidth * bar.fraction, 4.0f, 2.0f);
        fillPaint(linearGradient(x + kLevelTrackX, 0.0f, x + kLevelTrackX + kLevelTrackWidth, 0.0f,
                                 colour.withAlpha(0.5f), bar.alert ? kAlert : colour));
        fill();
    }

    char levelText[16];
    const bool bright = formatCardLevel(level, levelText, sizeof(levelText));
    fontFaceId(fValueFont);
    fontSize(10.5f);
    textAlign(ALIGN_RIGHT | ALIGN_MIDDLE);
    textLetterSpacing(0.0f);
    fillColor(bright ? kTextBright : kTextDim);
    text(x + 274.0f, 770.5f, levelText, nullptr);

    // A bypassed card is veiled below its header
    const bool bypassed = fValues[cardParam(card, kCardBypass)] > 0.5f;
    if (bypassed)
    {
        beginPath();
        roundedRect(x + 1.0f, 534.0f, 286.0f, 249.0f, 9.0f);
        fillColor(Color(20, 21, 22, 0.62f));
        fill();
    }

    // Solo: full accent in mode All, where it decides; faint in mode Active, where it does nothing
    const HitRect& solo = fSoloRect[card];
    const bool soloOn = fValues[cardParam(card, kCardSolo)] > 0.5f;
    const bool soloHovered = fHoverId == ControlId::Solo && fHoverCard == card;

    beginPath();
    roundedRect(solo.x, solo.y, solo.width, solo.height, 4.0f);
    if (soloOn)
    {
        fillColor(modeAll ? kAccent : kAccent.withAlpha(0.35f));
        fill();
        strokeColor(kAccent);
    }
    else
    {
        fillColor(kWell);
        fill();
        strokeColor(soloHovered ? kTextMid : kBorder);
    }
    strokeWidth(1.0f);
    stroke();

    fontFaceId(fTitleFont);
    fontSize(12.5f);
    textAlign(ALIGN_CENTER | ALIGN_MIDDLE);
    textLetterSpacing(0.0f);
    fillColor(soloOn ? kDarkText : !modeAll ? kTextDim : soloHovered ? kTextBright : kTextMid);
    text(solo.x + solo.width / 2.0f, 518.5f, "S", nullptr);

    // Bypass, with a power symbol
    const HitRect& bypass = fBypassRect[card];
    const bool bypassHovered = fHoverId == ControlId::Bypass && fHoverCard == card;

    beginPath();
    roundedRect(bypass.x, bypass.y, bypass.width, bypass.height, 4.0f);
    Color symbol;
    if (bypassed)
    {
        fillColor(kTextMid);
        fill();
        strokeColor(kTextMid);
        symbol = kDarkText;
    }
    else
    {
        fillColor(kWell);
        fill();
        strokeColor(bypassHovered ? kTextMid : kBorder);
        symbol = bypassHovered ? kTextBright : colour;
    }
    strokeWidth(1.0f);
    stroke();

    const float sx = bypass.x + bypass.width / 2.0f;
    beginPath();
    arc(sx, 518.5f, 5.5f, -0.9708f, 4.1124f, CW);
    strokeColor(symbol);
    strokeWidth(1.6f);
    lineCap(ROUND);
    stroke();

    beginPath();
    moveTo(sx, 511.5f);
    lineTo(sx, 517.0f);
    stroke();
}

END_NAMESPACE_DISTRHO
