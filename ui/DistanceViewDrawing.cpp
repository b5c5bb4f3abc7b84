// The distance view: the three depth bands around the listener, the metre rings and direction lines,
// the card names and metre labels, the three sources with their width, echo, reverb and macro marks and
// the tooltip of a hovered or dragged one, the listener, and the help and mode lines.

#include "PlonvarUI.hpp"

#include "DistanceGeometry.hpp"
#include "EditorPalette.hpp"
#include "PanelReadouts.hpp"

#include <cmath>

START_NAMESPACE_DISTRHO

using DGL_NAMESPACE::Color;
using namespace EditorPalette;
using namespace plonvar;

namespace
{

const Color kDarkText(20, 18, 15);

constexpr float kRingMetres[3] = {1.0f, 10.0f, 100.0f};
constexpr float kLabelMetres[5] = {1.0f, 3.0f, 10.0f, 30.0f, 100.0f};
constexpr const char* kLabelTexts[5] = {"1 m", "3 m", "10 m", "30 m", "100 m"};
constexpr float kLabelBaseline = 474.0f;

constexpr float kDotRadius = 10.0f;

Color white(float alpha)
{
    return Color(255, 255, 255, alpha);
}

} // namespace

void PlonvarUI::drawDistanceView()
{
    // Panel
    beginPath();
    roundedRect(24.0f, 268.0f, 912.0f, 214.0f, 10.0f);
    fillColor(kWell);
    fill();
    strokeColor(kBorder);
    strokeWidth(1.0f);
    stroke();

    save();
    scissor(25.0f, 269.0f, 910.0f, 212.0f);

    const auto halfEllipse = [this](float g)
    {
        beginPath();
        for (int32_t k = 0; k < kHalfEllipsePoints; ++k)
        {
            const ViewPoint p = halfEllipsePoint(g, k);
            if (k == 0)
                moveTo(p.x, p.y);
            else
                lineTo(p.x, p.y);
        }
    };

    // Depth bands, outermost first, each closed along the base line
    for (int32_t c = kCardCount - 1; c >= 0; --c)
    {
        const float edge = bandEdgeFraction(c + 1);
        const bool audible = isCardAudible(fValues, c);
        halfEllipse(edge);
        closePath();
        fillPaint(radialGradient(kViewCentreX, kViewCentreY, 0.0f, kViewHalfWidth * edge,
                                 kCardColors[c].withAlpha(audible ? 0.07f : 0.03f),
                                 kCardColors[c].withAlpha(audible ? 0.035f : 0.015f)));
        fill();
    }

    // Metre rings, then the band edges
    for (const float metres : kRingMetres)
    {
        halfEllipse(metreRingFraction(metres));
        strokeColor(white(0.035f));
        strokeWidth(1.0f);
        stroke();
    }
    for (int32_t j = 1; j <= kCardCount; ++j)
    {
        halfEllipse(bandEdgeFraction(j));
        strokeColor(white(j < kCardCount ? 0.1f : 0.06f));
        strokeWidth(1.0f);
        stroke();
    }

    // Direction lines every 39 degrees, the one straight up a little brighter
    for (int32_t k = -2; k <= 2; ++k)
    {
        const float theta = kDirectionLineStep * static_cast<float>(k);
        const ViewPoint from = viewPoint(kListenerFraction, theta);
        const ViewPoint to = viewPoint(1.0f, theta);
        beginPath();
        moveTo(from.x, from.y);
        lineTo(to.x, to.y);
        strokeColor(white(k == 0 ? 0.05f : 0.03f));
        strokeWidth(1.0f);
        stroke();
    }

    // Base line
    beginPath();
    moveTo(40.0f, 456.5f);
    lineTo(920.0f, 456.5f);
    strokeColor(white(0.06f));
    strokeWidth(1.0f);
    stroke();

    // Card names under the left half of the base line, metre labels under the right half
    fontFaceId(fLabelFont);
    fontSize(10.0f);
    textAlign(ALIGN_CENTER | ALIGN_BASELINE);
    textLetterSpacing(2.2f);
    for (int32_t c = 0; c < kCardCount; ++c)
    {
        fillColor(kCardColors[c].withAlpha(isCardAudible(fValues, c) ? 0.8f : 0.4f));
        text(cardNameX(c), kLabelBaseline, kCardTitles[c], nullptr);
    }

    fontFaceId(fValueFont);
    fontSize(9.0f);
    textLetterSpacing(0.0f);
    fillColor(kTextDim);
    for (int32_t i = 0; i < 5; ++i)
        text(ringLabelX(kLabelMetres[i]), kLabelBaseline, kLabelTexts[i], nullptr);

    // Side labels
    fontFaceId(fLabelFont);
    fontSize(10.0f);
    textAlign(ALIGN_CENTER | ALIGN_MIDDLE);
    textLetterSpacing(2.0f);
    fillColor(kTextDim);
    const ViewPoint left = sideLabelPosition(false);
    const ViewPoint right = sideLabelPosition(true);
    text(left.x, left.y, "L", nullptr);
    text(right.x, right.y, "R", nullptr);

    // Sources, Close on top
    for (int32_t c = kCardCount - 1; c >= 0; --c)
        drawSource(c);

    // Listener: a soft glow, two ears, a nose and the head
    beginPath();
    circle(kViewCentreX, kViewCentreY, 22.0f);
    fillPaint(radialGradient(kViewCentreX, kViewCentreY, 4.0f, 22.0f, white(0.1f), white(0.0f)));
    fill();

    beginPath();
    ellipse(470.5f, kViewCentreY, 2.6f, 4.0f);
    ellipse(489.5f, kViewCentreY, 2.6f, 4.0f);
    fillColor(kTextMid);
    fill();

    beginPath();
    moveTo(477.0f, 448.0f);
    lineTo(480.0f, 443.5f);
    lineTo(483.0f, 448.0f);
    closePath();
    fillColor(kTextMid);
    fill();

    beginPath();
    circle(kViewCentreX, kViewCentreY, 9.0f);
    fillColor(Color(36, 37, 40));
    fill();
    strokeColor(kTextMid);
    strokeWidth(1.5f);
    stroke();

    restore();

    // Help and mode lines
    fontFaceId(fLabelFont);
    fontSize(10.0f);
    textLetterSpacing(2.0f);
    fillColor(kTextDim);
    textAlign(ALIGN_LEFT | ALIGN_TOP);
    text(38.0f, 278.0f, "DRAG = PAN + DISTANCE  \xC2\xB7  WHEEL = WIDTH", nullptr);
    textAlign(ALIGN_RIGHT | ALIGN_TOP);
    text(922.0f, 278.0f, isAllCardsMode(fValues) ? "ALL CARDS PLAY" : "CLICK A SOURCE TO MAKE IT ACTIVE",
         nullptr);
}

void PlonvarUI::drawSource(int32_t card)
{
    const Color& colour = kCardColors[card];
    const SourcePlace place = sourcePlace(fValues, card);
    const bool audible = isCardAudible(fValues, card);
    const bool hot = fDragTarget == 100 + card || (fHoverId == ControlId::Source && fHoverCard == card);
    const float activity = sourceActivity(fCardMeterSmooth[card]);
    const Color dotColour = audible ? colour : colour.withAlpha(0.35f);
    const ViewPoint p0 = place.dot;
    const ViewPoint p1 = place.carried;

    // The card's own mark: echoes for Far, a reverb haze for Far Away
    if (card == static_cast<int32_t>(Card::Far))
    {
        for (int32_t i = 1; i <= kEchoDotCount; ++i)
        {
            const EchoDot echo = echoDot(fValues, place.macroDepth, i, audible, activity);
            fillColor(colour.withAlpha(echo.alpha));
            beginPath();
            circle(echo.first.x, echo.first.y, echo.radius);
            fill();
            if (echo.hasSecond)
            {
                beginPath();
                circle(echo.second.x, echo.second.y, echo.radius);
                fill();
            }
        }
    }
    else if (card == static_cast<int32_t>(Card::FarAway))
    {
        const float radius = hazeRadius(fValues);
        const float alpha = 0.18f * activity + (audible ? 0.2f : 0.08f);
        beginPath();
        circle(p1.x, p1.y, radius);
        fillPaint(radialGradient(p1.x, p1.y, 2.0f, radius, colour.withAlpha(alpha), colour.withAlpha(0.0f)));
        fill();
    }

    // Width arc, where the macro carries the source
    const float width = fValues[cardParam(card, kCardWidth)];
    if (width > kWidthArcMinimum)
    {
        const float h = widthArcHalfSpan(place.macroDepth, width);
        beginPath();
        for (int32_t k = 0; k < kWidthArcPoints; ++k)
        {
            const ViewPoint p
                = viewPoint(place.macroFraction, place.theta - h + static_cast<float>(k) * h / 8.0f);
            if (k == 0)
                moveTo(p.x, p.y);
            else
                lineTo(p.x, p.y);
        }
        strokeColor(colour.withAlpha(audible ? 0.55f : 0.2f));
        strokeWidth(3.0f);
        lineCap(ROUND);
        stroke();
    }

    // How far the macro carries the source: a line to a ring
    if (std::fabs(place.macroDepth - place.ownDepth) > kMacroOffsetMinimum)
    {
        beginPath();
        moveTo(p0.x, p0.y);
        lineTo(p1.x, p1.y);
        strokeColor(colour.withAlpha(0.35f));
        strokeWidth(1.2f);
        stroke();

        beginPath();
        circle(p1.x, p1.y, 6.0f);
        strokeColor(colour.withAlpha(audible ? 0.8f : 0.35f));
        strokeWidth(1.5f);
        stroke();
    }

    // Pulse with the card's level
    if (audible && activity > kPulseMinimum)
    {
        const float radius = 13.0f + 10.0f * activity;
        beginPath();
        circle(p0.x, p0.y, radius);
        fillPaint(radialGradient(p0.x, p0.y, 6.0f, radius, colour.withAlpha(0.45f * activity),
                                 colour.withAlpha(0.0f)));
        fill();
    }

    // The dot: filled in its colour when hot or the active card heard; otherwise dark with a coloured ring
    Color letterColour;
    if (hot)
    {
        beginPath();
        circle(p0.x, p0.y, 17.0f);
        fillPaint(radialGradient(p0.x, p0.y, 7.0f, 17.0f, colour.withAlpha(0.4f), colour.withAlpha(0.0f)));
        fill();
    }
    beginPath();
    circle(p0.x, p0.y, kDotRadius);
    if (hot || (audible && !isAllCardsMode(fValues)))
    {
        fillColor(dotColour);
        letterColour = kDarkText;
    }
    else
    {
        fillColor(Color(24, 25, 27));
        letterColour = dotColour;
    }
    fill();
    strokeColor(dotColour);
    strokeWidth(1.8f);
    stroke();

    fontFaceId(fTitleFont);
    fontSize(11.5f);
    textAlign(ALIGN_CENTER | ALIGN_MIDDLE);
    textLetterSpacing(0.0f);
    fillColor(letterColour);
    text(p0.x, p0.y + 0.5f, kSourceLetters[card], nullptr);

    if (!hot)
        return;

    // Tooltip: name, distance with the macro, pan and width, kept inside the view
    char tip[64];
    formatSourceTooltip(fValues, card, tip, sizeof(tip));
    fontFaceId(fValueFont);
    fontSize(10.5f);
    textAlign(ALIGN_CENTER | ALIGN_MIDDLE);
    textLetterSpacing(0.0f);
    DGL_NAMESPACE::Rectangle<float> bounds;
    const float boxWidth = textBounds(0.0f, 0.0f, tip, nullptr, bounds) + 16.0f;
    const ViewPoint centre = tooltipCentre(place, boxWidth);

    beginPath();
    roundedRect(centre.x - boxWidth / 2.0f, centre.y - 9.0f, boxWidth, 18.0f, 9.0f);
    fillColor(Color(30, 31, 34, 0.95f));
    fill();
    strokeColor(colour.withAlpha(0.8f));
    strokeWidth(1.0f);
    stroke();

    fillColor(kTextBright);
    text(centre.x, centre.y + 0.5f, tip, nullptr);
}

END_NAMESPACE_DISTRHO
