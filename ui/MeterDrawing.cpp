// The left of the main panel: the input and output level meters with their peak-hold lines, tick scale
// and peak readouts, the nearest-source readout, and the divider to their right. Its strokes keep the
// line caps and joins that the header leaves set.

#include "PlonvarUI.hpp"

#include "EditorPalette.hpp"
#include "PanelReadouts.hpp"

#include <cstdio>

START_NAMESPACE_DISTRHO

using namespace EditorPalette;
using namespace plonvar;

namespace
{

// Bar x of In L, In R, Out L and Out R; each bar is 12 wide.
constexpr float kMeterX[kLevelMeterCount] = {52.0f, 68.0f, 150.0f, 166.0f};
constexpr float kMeterWidth = 12.0f;

// The meter groups: caption and readout centred on x, readout from the group's two meters.
constexpr float kGroupX[2] = {66.0f, 164.0f};
constexpr const char* kGroupLabels[2] = {"IN", "OUT"};

// The -6 dBFS line: the part of a bar above it shows the alert gradient.
constexpr float kMinus6Y = 123.2f;

constexpr float kTickLabelX = 116.0f;
constexpr float kReadoutX = 240.0f;

} // namespace

void PlonvarUI::drawMeters()
{
    fontFaceId(fLabelFont);
    fontSize(11.0f);
    textAlign(ALIGN_CENTER | ALIGN_BASELINE);
    textLetterSpacing(2.2f);
    fillColor(kTextMid);
    for (int32_t g = 0; g < 2; ++g)
        text(kGroupX[g], 90.0f, kGroupLabels[g], nullptr);

    for (int32_t i = 0; i < kLevelMeterCount; ++i)
    {
        const float x = kMeterX[i];

        // Well
        beginPath();
        roundedRect(x, kMeterTop, kMeterWidth, kMeterHeight, 2.0f);
        fillColor(kWell);
        fill();

        // Level bar: the alert gradient over its whole height, then the part below -6 dBFS in accent.
        const float f = meterFraction(fMeterSmooth[i]);
        const float h = kMeterHeight * f;
        if (h > 0.5f)
        {
            beginPath();
            roundedRect(x + 1.5f, kMeterBottom - h, 9.0f, h - 1.5f, 1.5f);
            fillPaint(linearGradient(x, kMeterTop, x, kMeterBottom, kAlert, kAccent.withAlpha(0.85f)));
            fill();

            beginPath();
            if (f > 0.8f)
                rect(x + 1.5f, kMinus6Y, 9.0f, 99.3f);
            else
                rect(x + 1.5f, kMeterBottom - h, 9.0f, h - 1.5f);
            fillPaint(linearGradient(x, kMinus6Y, x, kMeterBottom, kAccent, kAccent.withAlpha(0.55f)));
            fill();
        }

        // Peak-hold line
        const float hp = kMeterHeight * meterFraction(fMeterPeak[i]);
        if (hp > 1.0f)
        {
            beginPath();
            rect(x + 1.5f, 223.0f - hp, 9.0f, 2.0f);
            fillColor(fMeterPeak[i] >= 1.0f ? kAlert : kTextBright);
            fill();
        }
    }

    // Tick scale between the two groups, with a short mark beside each group
    fontFaceId(fValueFont);
    fontSize(9.0f);
    textAlign(ALIGN_CENTER | ALIGN_MIDDLE);
    textLetterSpacing(0.0f);
    for (int32_t t = 0; t < kMeterTickCount; ++t)
    {
        const float y = meterTickY(kMeterTicksDb[t]);
        char label[8];
        std::snprintf(label, sizeof(label), "%d", kMeterTicksDb[t]);
        fillColor(kTextDim);
        text(kTickLabelX, y, label, nullptr);

        beginPath();
        moveTo(84.0f, y);
        lineTo(88.0f, y);
        moveTo(142.0f, y);
        lineTo(146.0f, y);
        strokeColor(kTextDim);
        strokeWidth(1.0f);
        stroke();
    }

    // Peak readouts, the louder channel of each group
    fontSize(11.0f);
    textAlign(ALIGN_CENTER | ALIGN_BASELINE);
    for (int32_t g = 0; g < 2; ++g)
    {
        char readout[16];
        const bool alert
            = formatPeakReadout(fMeterPeak[2 * g], fMeterPeak[2 * g + 1], readout, sizeof(readout));
        fillColor(alert ? kAlert : kTextBright);
        text(kGroupX[g], 242.0f, readout, nullptr);
    }

    // Nearest-source readout: the card heard nearest (mode All) or the active card (mode Active)
    const NearestSource source = nearestSource(fValues);

    fontFaceId(fLabelFont);
    fontSize(10.0f);
    textLetterSpacing(2.0f);
    fillColor(kTextDim);
    text(kReadoutX, 140.0f, isAllCardsMode(fValues) ? "NEAREST" : "DISTANCE", nullptr);

    char value[24];
    formatNearestValue(fValues, source, value, sizeof(value));
    fontFaceId(fValueFont);
    fontSize(16.0f);
    textLetterSpacing(0.0f);
    fillColor(source.card < 0 ? kTextBright : kCardColors[source.card]);
    text(kReadoutX, 162.0f, value, nullptr);

    if (source.card >= 0 && source.audible)
    {
        fontFaceId(fLabelFont);
        fontSize(10.5f);
        textLetterSpacing(2.0f);
        fillColor(kTextMid);
        text(kReadoutX, 180.0f, kCardTitles[source.card], nullptr);
    }

    // Divider
    beginPath();
    moveTo(296.5f, 86.0f);
    lineTo(296.5f, 240.0f);
    strokeColor(kBorder);
    strokeWidth(1.0f);
    stroke();
}

END_NAMESPACE_DISTRHO
