/*
 * Holds the fixed tables that describe the controls, meters, cards, modes and sync divisions, and
 * the rules that turn control values into decisions. The functions keep no state: each works on a
 * flat array of plain values in the order of kParameterDefs, which copyParameterDefaults() can
 * fill. Whether a card is heard and whether the dry signal passes both follow from the mode, the
 * active card and the bypass switches.
 */
#include "ParameterTable.hpp"

#include <algorithm>
#include <cmath>

namespace plonvar
{

namespace
{
constexpr ParameterKind kLin = ParameterKind::Linear;
constexpr ParameterKind kLog = ParameterKind::Logarithmic;
constexpr ParameterKind kInt = ParameterKind::Integer;
constexpr ParameterKind kTog = ParameterKind::Toggle;
} // namespace

// A row's position is its index in the value array, so moving a row moves the meaning of stored
// values. The cards' groups start at rows 5, 15 and 26 and open with the same six controls, but
// the groups differ in length. Both logarithmic rows have a minimum above zero, as a logarithm
// needs.
const ParameterDef kParameterDefs[kControlParamCount] = {
    // name                 symbol        unit  default  min     max     kind
    {"Plonvar", "plonvar", "%", 0.0f, -100.0f, 100.0f, kLin},
    {"Output", "output", "dB", 0.0f, -24.0f, 12.0f, kLin},
    {"Mix", "mix", "%", 100.0f, 0.0f, 100.0f, kLin},
    {"Mode", "mode", "", 0.0f, 0.0f, 1.0f, kInt},
    {"Active Card", "active", "", 0.0f, 0.0f, 2.0f, kInt},

    {"Close Pan", "c_pan", "%", 0.0f, -100.0f, 100.0f, kLin},
    {"Close Width", "c_width", "%", 100.0f, 0.0f, 200.0f, kLin},
    {"Close Distance", "c_dist", "%", 50.0f, 0.0f, 100.0f, kLin},
    {"Close Level", "c_level", "dB", 0.0f, -24.0f, 12.0f, kLin},
    {"Close Solo", "c_solo", "", 0.0f, 0.0f, 1.0f, kTog},
    {"Close Bypass", "c_bypass", "", 0.0f, 0.0f, 1.0f, kTog},
    {"Close Proximity", "c_prox", "%", 50.0f, 0.0f, 100.0f, kLin},
    {"Close Presence", "c_presence", "dB", 2.0f, -6.0f, 6.0f, kLin},
    {"Close Punch", "c_punch", "%", 30.0f, 0.0f, 100.0f, kLin},
    {"Close Drive", "c_drive", "%", 0.0f, 0.0f, 100.0f, kLin},

    {"Far Pan", "f_pan", "%", 0.0f, -100.0f, 100.0f, kLin},
    {"Far Width", "f_width", "%", 100.0f, 0.0f, 200.0f, kLin},
    {"Far Distance", "f_dist", "%", 50.0f, 0.0f, 100.0f, kLin},
    {"Far Level", "f_level", "dB", 0.0f, -24.0f, 12.0f, kLin},
    {"Far Solo", "f_solo", "", 0.0f, 0.0f, 1.0f, kTog},
    {"Far Bypass", "f_bypass", "", 0.0f, 0.0f, 1.0f, kTog},
    {"Far Time", "f_time", "ms", 320.0f, 20.0f, 2000.0f, kLog},
    {"Far Sync", "f_sync", "", 0.0f, 0.0f, 12.0f, kInt},
    {"Far Feedback", "f_feedback", "%", 40.0f, 0.0f, 95.0f, kLin},
    {"Far Travel", "f_travel", "%", 50.0f, 0.0f, 100.0f, kLin},
    {"Far Room", "f_room", "%", 40.0f, 0.0f, 100.0f, kLin},

    {"Far Away Pan", "a_pan", "%", 0.0f, -100.0f, 100.0f, kLin},
    {"Far Away Width", "a_width", "%", 100.0f, 0.0f, 200.0f, kLin},
    {"Far Away Distance", "a_dist", "%", 50.0f, 0.0f, 100.0f, kLin},
    {"Far Away Level", "a_level", "dB", 0.0f, -24.0f, 12.0f, kLin},
    {"Far Away Solo", "a_solo", "", 0.0f, 0.0f, 1.0f, kTog},
    {"Far Away Bypass", "a_bypass", "", 0.0f, 0.0f, 1.0f, kTog},
    {"Far Away Size", "a_size", "%", 60.0f, 0.0f, 100.0f, kLin},
    {"Far Away Decay", "a_decay", "s", 3.5f, 0.3f, 20.0f, kLog},
    {"Far Away Air Loss", "a_air", "%", 50.0f, 0.0f, 100.0f, kLin},
    {"Far Away Thin", "a_thin", "%", 30.0f, 0.0f, 100.0f, kLin},
    {"Far Away Fade", "a_fade", "%", 50.0f, 0.0f, 100.0f, kLin},
};

void copyParameterDefaults(float* values)
{
    for (uint32_t i = 0; i < kControlParamCount; ++i)
        values[i] = kParameterDefs[i].defaultValue;
}

const OutputParameterTable kOutputParameters = {
    {"In Meter L", "In Meter R", "Out Meter L", "Out Meter R", "Close Meter", "Far Meter", "Far Away Meter",
     "Echo Time"},
    {"in_l", "in_r", "out_l", "out_r", "meter_close", "meter_far", "meter_away", "echo_ms"},
};

const char* const kCardLabels[kCardCount] = {"Close", "Far", "Far Away"};

const char* const kModeLabels[kModeCount] = {"Active", "All"};

// The second row gives lengths in quarter notes, with 0 for Off: 1/8D is 0.75, or 375 ms at 120
// BPM. The lengths don't rise steadily (1/16D is 0.375, the next entry 0.333), so look them up by
// index.
const SyncDivisionTable kSyncDivisions = {
    {"Off", "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D", "1/4T", "1/4", "1/4D", "1/2", "1/1"},
    {0.0f, 0.125f, 1.0f / 6.0f, 0.25f, 0.375f, 1.0f / 3.0f, 0.5f, 0.75f, 2.0f / 3.0f, 1.0f, 1.5f, 2.0f, 4.0f},
};

int32_t activeCardIndex(const float* values)
{
    const int32_t card = roundHalfAway(values[kParamActiveCard]);
    // Out-of-range values land on the nearest card: 3 becomes 2, -1 becomes 0.
    return std::min(std::max(card, 0), kCardCount - 1);
}

bool isAllCardsMode(const float* values)
{
    // A value that rounds to neither mode, such as 3, counts as All.
    return roundHalfAway(values[kParamMode]) != static_cast<int32_t>(Mode::Active);
}

namespace
{
bool isBypassed(const float* values, int32_t card)
{
    return values[cardParam(card, kCardBypass)] > 0.5f;
}
} // namespace

bool isCardAudible(const float* values, int32_t card)
{
    if (!isAllCardsMode(values))
        return card == activeCardIndex(values) && !isBypassed(values, card);

    // A soloed card that is bypassed doesn't count as a solo; otherwise it would mute the others
    // while being silent itself. With Close soloed and bypassed, Far and Far Away are still heard.
    bool anySolo = false;
    for (int32_t k = 0; k < kCardCount; ++k)
    {
        if (values[cardParam(k, kCardSolo)] > 0.5f && values[cardParam(k, kCardBypass)] < 0.5f)
            anySolo = true;
    }

    return !isBypassed(values, card) && (!anySolo || values[cardParam(card, kCardSolo)] > 0.5f);
}

bool isDryThru(const float* values)
{
    return !isAllCardsMode(values) && isBypassed(values, activeCardIndex(values));
}

float distanceToMetres(int32_t card, float distance, float macro)
{
    const float x = std::min(std::max(0.01f * distance, 0.0f), 1.0f);
    const float m = std::min(std::max(0.01f * macro, -1.0f), 1.0f);
    // Each card covers one unit of p, and the macro shifts it by up to one whole card: Close at 50
    // % with the macro at 100 % gives 1.5, the same as Far at 50 % without it.
    const float p = (static_cast<float>(card) + x) + m;

    if (p * 0.33333334f <= 0.0f)
        return 0.3f;
    if (p >= 3.0f)
        return 300.0f;
    // 6.9077554 is ln 1000, so each unit of p multiplies the distance by ten, from 0.3 m to 300 m.
    // p = 1.5 gives about 9.5 m.
    return 0.3f * std::exp(p * 0.33333334f * 6.9077554f);
}

} // namespace plonvar
