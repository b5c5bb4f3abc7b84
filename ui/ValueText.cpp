/*
 * Builds the text under a knob by choosing a formatter from the parameter's index. Pan, distance,
 * Far Time and Far Sync have their own wording, and the rest are formatted by the unit in
 * kParameterDefs. Far Time is the one text that depends on more than its own value: it also reads
 * Far Sync and the reported echo time. Everything is written through snprintf into the caller's
 * buffer, and nothing is kept between calls.
 */
#include "ValueText.hpp"

#include "KnobScale.hpp"
#include "ParameterTable.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace plonvar
{

namespace
{

// A new distance parameter needs a case here as well as in formatParameterValue: with -1,
// formatDistance would print 0.3 m at every setting.
int32_t distanceCard(uint32_t index)
{
    switch (index)
    {
    case kParamCloseDistance:
        return static_cast<int32_t>(Card::Close);
    case kParamFarDistance:
        return static_cast<int32_t>(Card::Far);
    case kParamFarAwayDistance:
        return static_cast<int32_t>(Card::FarAway);
    default:
        return -1;
    }
}

// Milliseconds below 1 s, seconds with two decimals from there on.
void formatMilliseconds(float ms, char* buffer, size_t size)
{
    if (ms < 1000.0f)
        std::snprintf(buffer, size, "%.0f ms", static_cast<double>(ms));
    else
        std::snprintf(buffer, size, "%.2f s", static_cast<double>(ms * 0.001f));
}

void formatPan(float v, char* buffer, size_t size)
{
    // Tiny offsets count as centre, so -0.3 reads "C" rather than "L 0", while -30 reads "L 30".
    if (std::fabs(v) < 0.5f)
        std::snprintf(buffer, size, "C");
    else
        std::snprintf(buffer, size, "%s %.0f", v < 0.0f ? "L" : "R", static_cast<double>(std::fabs(v)));
}

// The card's place on the distance scale, in metres, without the macro's shift: Close runs from 0.3 m
// to 3 m, Far from 3 m to 30 m, Far Away from 30 m to 300 m.
void formatDistance(int32_t card, float v, char* buffer, size_t size)
{
    const float d = std::min(std::max(v / 100.0f, 0.0f), 1.0f);
    // Each card covers one third of the scale, a factor of ten in metres. Far at 50 gives q = 0.5,
    // e = 31.6 and the text "9.5 m".
    const float q = (static_cast<float>(card) + d) / 3.0f;

    if (q <= 0.0f)
    {
        std::snprintf(buffer, size, "%.1f m", static_cast<double>(0.3f));
        return;
    }
    if (q >= 1.0f)
    {
        std::snprintf(buffer, size, "%.0f m", static_cast<double>(300.0f));
        return;
    }

    const float e = std::exp(6.9077554f * q); // 1000^q
    const float metres = 0.3f * e;
    if (e < 33.333332f) // below 10 m
        std::snprintf(buffer, size, "%.1f m", static_cast<double>(metres));
    else
        std::snprintf(buffer, size, "%.0f m", static_cast<double>(metres));
}

// Free: the Far Time value. Synced: the echo time the engine reports, which follows the host tempo, or
// until it reports one, the division's length at 120 beats per minute.
void formatFarTime(const float* values, float echoMs, char* buffer, size_t size)
{
    const int32_t sync = roundHalfAway(values[kParamFarSync]);

    if (sync < 1)
    {
        formatMilliseconds(values[kParamFarTime], buffer, size);
        return;
    }

    float ms = echoMs;
    // Written as a negation so that a NaN also takes the fallback. A beat at 120 BPM lasts 500 ms,
    // so a division of half a beat shows "250 ms". Only the upper end is capped, as sync is at
    // least 1 here.
    if (!(ms > 0.0f))
        ms = kSyncDivisions.beats[std::min(sync, kSyncDivisionCount - 1)] * 500.0f;
    formatMilliseconds(ms, buffer, size);
}

void formatSync(float v, char* buffer, size_t size)
{
    // Clamped at both ends because the result indexes the label table; 0 is a valid entry here.
    const int32_t division = std::min(std::max(roundHalfAway(v), 0), kSyncDivisionCount - 1);
    std::snprintf(buffer, size, "%s", kSyncDivisions.labels[division]);
}

void formatByUnit(uint32_t index, float v, char* buffer, size_t size)
{
    // Compared by text, so a unit must match exactly, case included; any other unit falls through
    // to a bare number with two decimals.
    const char* const unit = kParameterDefs[index].unit;

    if (std::strcmp(unit, "ms") == 0)
    {
        formatMilliseconds(v, buffer, size);
    }
    else if (std::strcmp(unit, "s") == 0)
    {
        if (v < 10.0f)
            std::snprintf(buffer, size, "%.1f s", static_cast<double>(v));
        else
            std::snprintf(buffer, size, "%.0f s", static_cast<double>(v));
    }
    else if (std::strcmp(unit, "dB") == 0)
    {
        // The plus flag also marks zero, giving "+0.0 dB".
        if (isSignedParameter(index))
            std::snprintf(buffer, size, "%+.1f dB", static_cast<double>(v));
        else
            std::snprintf(buffer, size, "%.1f dB", static_cast<double>(v));
    }
    else if (std::strcmp(unit, "%") == 0)
    {
        std::snprintf(buffer, size, "%.0f %%", static_cast<double>(v));
    }
    else
    {
        std::snprintf(buffer, size, "%.2f", static_cast<double>(v));
    }
}

} // namespace

void formatParameterValue(const float* values, float echoMs, uint32_t index, char* buffer, size_t size)
{
    // The index is not checked before this read, so it must lie within both the values and
    // kParameterDefs.
    const float v = values[index];

    switch (index)
    {
    case kParamClosePan:
    case kParamFarPan:
    case kParamFarAwayPan:
        formatPan(v, buffer, size);
        return;
    case kParamCloseDistance:
    case kParamFarDistance:
    case kParamFarAwayDistance:
        formatDistance(distanceCard(index), v, buffer, size);
        return;
    case kParamFarTime:
        formatFarTime(values, echoMs, buffer, size);
        return;
    case kParamFarSync:
        formatSync(v, buffer, size);
        return;
    default:
        formatByUnit(index, v, buffer, size);
        return;
    }
}

} // namespace plonvar
