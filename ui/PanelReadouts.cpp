/*
 * Turns levels, distances and the macro value into the short texts, fractions and angles that the
 * panels draw. The functions hold no state: each works from its arguments, and those taking
 * `values` index it by parameter number. The distance texts share one path, from
 * cardDistanceMetres to formatMetres, so the readout, the card summary and the tooltip agree on a
 * card's distance. Meter ticks likewise go through meterFraction, and macro ticks are compared
 * with macroValueAngle.
 */
#include "PanelReadouts.hpp"

#include "KnobScale.hpp"
#include "ValueText.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plonvar
{

namespace
{

void formatPan(const float* values, int32_t card, char* buffer, size_t size)
{
    // The same text as under the card's Pan knob.
    formatParameterValue(values, 0.0f, cardParam(card, kCardPan), buffer, size);
}

} // namespace

const char* const kCardTitles[kCardCount] = {"CLOSE", "FAR", "FAR AWAY"};

const char* const kSourceLetters[kCardCount] = {"C", "F", "A"};

// --- the header --------------------------------------------------------------------------------------------

std::string headerPresetName(const std::vector<PresetEntry>& presets, int32_t current,
                             const std::string& stateText, bool modified)
{
    const bool hasEntry = current >= 0 && static_cast<size_t>(current) < presets.size();

    std::string name;
    // A state text shorter than the prefix simply compares unequal and is used as it stands.
    if (hasEntry)
        name = presets[static_cast<size_t>(current)].name;
    else if (stateText.compare(0, kUserPresetPrefixLength, kUserPresetPrefix) == 0)
        name = stateText.substr(kUserPresetPrefixLength);
    else
        name = stateText;

    // Also reached when the state text is nothing but the prefix, or when the entry itself has an
    // empty name.
    if (name.empty())
        name = "Custom";
    if (hasEntry && modified)
        name += " *";
    return name;
}

// The range tests must stay ahead of the element access; they also cover an empty list.
bool showsUserBadge(const std::vector<PresetEntry>& presets, int32_t current)
{
    return current >= 0 && static_cast<size_t>(current) < presets.size()
        && presets[static_cast<size_t>(current)].isUser;
}

void formatSizePercent(uint32_t widthPixels, char* buffer, size_t size)
{
    // For example, 1200 pixels give 125.
    const int32_t percent = roundHalfAway(static_cast<float>(widthPixels) * 0.10416667f); // 100 / 960
    std::snprintf(buffer, size, "%d%%", percent);
}

// --- the level meters -------------------------------------------------------------------------------------

const int32_t kMeterTicksDb[kMeterTickCount] = {6, 0, -6, -12, -24, -36, -48};

float meterFraction(float level)
{
    // Keeps zero and negative levels away from the logarithm. The cut is at -120 dB, far below the
    // bottom of the scale.
    if (level <= 0.000001f)
        return 0.0f;

    const float l = std::log10(level);
    // Set a hair under 0.3 so that rounding in the logarithm cannot leave +6 dBFS just short of
    // full height.
    if (l >= 0.2999998f) // +6 dBFS
        return 1.0f;

    // -6 dBFS gives 48 / 60 = 0.8; anything below -54 dBFS comes out negative and is held at 0.
    const float f = (20.0f * l + 54.0f) * 0.016666668f; // (dB + 54) / 60
    return f <= 0.0f ? 0.0f : f;
}

float meterTickY(int32_t db)
{
    // Goes back to a linear amplitude so that the marks use the bars' own scale: 0 dB is amplitude
    // 1, fraction 0.9, y 110.6.
    const float level = std::pow(10.0f, static_cast<float>(db) / 20.0f);
    return kMeterBottom - kMeterHeight * meterFraction(level);
}

bool formatPeakReadout(float peakA, float peakB, char* buffer, size_t size)
{
    const float v = std::max(peakA, peakB);
    if (v > 0.0001f)
    {
        std::snprintf(buffer, size, "%+.1f", static_cast<double>(20.0f * std::log10(v)));
        // Tests the unrounded peak, so 0.999 prints as "-0.0" without raising the alert.
        return v >= 1.0f;
    }
    std::snprintf(buffer, size, "-inf");
    return false;
}

// --- the nearest-source readout ----------------------------------------------------------------------------

NearestSource nearestSource(const float* values)
{
    if (isAllCardsMode(values))
    {
        // Index order decides; the distances themselves are not compared.
        for (int32_t card = 0; card < kCardCount; ++card)
        {
            if (isCardAudible(values, card))
                return NearestSource {card, true};
        }
        return NearestSource {-1, false};
    }

    const int32_t card = activeCardIndex(values);
    return NearestSource {card, isCardAudible(values, card)};
}

float cardDistanceMetres(const float* values, int32_t card)
{
    return distanceToMetres(card, values[cardParam(card, kCardDistance)], values[kParamPlonvar]);
}

// The format is chosen before rounding, so 9.96 prints as "10.0 m" but 10 as "10 m".
void formatMetres(float metres, char* buffer, size_t size)
{
    // 0.3 m and 300 m, the ends of the scale, fall on either side of 10 m like every other distance.
    std::snprintf(buffer, size, metres < 10.0f ? "%.1f m" : "%.0f m", static_cast<double>(metres));
}

void formatNearestValue(const float* values, const NearestSource& source, char* buffer, size_t size)
{
    // Both tests are needed: card -1 must not reach the distance lookup, and mode Active can hand
    // over a card that is not audible.
    if (source.card < 0 || !source.audible)
        std::snprintf(buffer, size, "dry");
    else
        formatMetres(cardDistanceMetres(values, source.card), buffer, size);
}

// --- the macro knob ----------------------------------------------------------------------------------------

float macroValueAngle(float value)
{
    // The factor is 3/4 pi: -100 gives one of them, 0 gives two (the top) and +100 gives three.
    // The value is not clamped.
    return (2.0f + value * 0.01f) * 2.3561945f;
}

float macroTickAngle(int32_t tick)
{
    // The step is the 3/2 pi sweep divided by 40, which puts tick 20 at the top and tick 40 at the
    // end.
    return kKnobStartAngle + 0.11780973f * static_cast<float>(tick);
}

bool isMacroMajorTick(int32_t tick)
{
    // Ticks 0, 10, 20, 30 and 40, at the values -100, -50, 0, 50 and 100.
    return tick % 10 == 0;
}

bool isMacroTickLit(int32_t tick, float value)
{
    // Tick and value angles come from different formulas, so the 0.001 margin keeps a tick lit
    // when the two should coincide. A value of 50 lights ticks 20 to 30, -50 lights 10 to 20, and
    // 0 lights tick 20 alone.
    const float t = macroTickAngle(tick);
    const float a = macroValueAngle(value);
    if (value >= 0.0f)
        return kMacroTopAngle - 0.001f <= t && t <= a + 0.001f;
    return a - 0.001f <= t && t <= kMacroTopAngle + 0.001f;
}

void formatMacroValue(float value, char* buffer, size_t size)
{
    // Without this case, -0.4 would print as "-0" and 0.4 as "+0".
    if (std::fabs(value) < 0.5f)
        std::snprintf(buffer, size, "0");
    else
        std::snprintf(buffer, size, "%+.0f", static_cast<double>(value));
}

// --- the card panels ---------------------------------------------------------------------------------------

void formatCardSummary(const float* values, int32_t card, char* buffer, size_t size)
{
    char distance[16];
    char pan[16];
    formatMetres(cardDistanceMetres(values, card), distance, sizeof(distance));
    formatPan(values, card, pan, sizeof(pan));
    std::snprintf(buffer, size, "%s  \xC2\xB7  %s", distance, pan);
}

CardLevelBar cardLevelBar(float level)
{
    // Written as a negated test so that a level that is not a number also gives an empty bar.
    if (!(level > 0.00001f))
        return CardLevelBar {0.0f, false};

    const float l = std::log10(level);
    // `l` is a twentieth of the dB value: 0.3 is +6 dB, and 0 dB fills 60 / 66 of the track.
    // Levels under -60 dB turn negative here and are raised to 0 below.
    const float f = l >= 0.3f ? 1.0f : (20.0f * l + 60.0f) / 66.0f;
    return CardLevelBar {std::max(f, 0.0f), l > -0.025f};
}

bool formatCardLevel(float level, char* buffer, size_t size)
{
    // The outer test keeps zero away from the logarithm; the inner one sets the -60 dB limit. A
    // level of 0.5 prints "-6.0 dB".
    if (level > 0.00001f)
    {
        const float l = std::log10(level);
        if (l > -3.0f)
        {
            std::snprintf(buffer, size, "%.1f dB", static_cast<double>(20.0f * l));
            return true;
        }
    }
    std::snprintf(buffer, size, "\xE2\x80\x94"); // an em dash
    return false;
}

// --- the distance view -------------------------------------------------------------------------------------

void formatSourceTooltip(const float* values, int32_t card, char* buffer, size_t size)
{
    // Each part is cut to its own buffer before joining. If `buffer` is too small, the end of the
    // line, the width, is lost first.
    char distance[16];
    char pan[16];
    formatMetres(cardDistanceMetres(values, card), distance, sizeof(distance));
    formatPan(values, card, pan, sizeof(pan));
    std::snprintf(buffer, size, "%s  %s  \xC2\xB7  %s  \xC2\xB7  width %.0f%%", kCardTitles[card], distance,
                  pan, static_cast<double>(values[cardParam(card, kCardWidth)]));
}

} // namespace plonvar
