// The vocabulary of the whole plug-in: the 46 host parameters, their constant tables and the small
// rules that engine, presets and editor read them by. Plain C++, no framework include.
#pragma once

#include <cstdint>

namespace plonvar
{

enum class ParameterKind : int32_t
{
    Linear = 0,
    Logarithmic = 1,
    Integer = 2, // whole numbers, also every enumerated parameter
    Toggle = 3, // off (0) / on (1)
};

struct ParameterDef
{
    const char* name;
    const char* symbol;
    const char* unit;
    float defaultValue;
    float minimum;
    float maximum;
    ParameterKind kind;
};

enum ParameterIndex : uint32_t
{
    kParamPlonvar = 0,
    kParamOutput,
    kParamMix,
    kParamMode,
    kParamActiveCard,

    kParamClosePan, // 5
    kParamCloseWidth,
    kParamCloseDistance,
    kParamCloseLevel,
    kParamCloseSolo,
    kParamCloseBypass,
    kParamCloseProximity,
    kParamClosePresence,
    kParamClosePunch,
    kParamCloseDrive,

    kParamFarPan, // 15
    kParamFarWidth,
    kParamFarDistance,
    kParamFarLevel,
    kParamFarSolo,
    kParamFarBypass,
    kParamFarTime,
    kParamFarSync,
    kParamFarFeedback,
    kParamFarTravel,
    kParamFarRoom,

    kParamFarAwayPan, // 26
    kParamFarAwayWidth,
    kParamFarAwayDistance,
    kParamFarAwayLevel,
    kParamFarAwaySolo,
    kParamFarAwayBypass,
    kParamFarAwaySize,
    kParamFarAwayDecay,
    kParamFarAwayAirLoss,
    kParamFarAwayThin,
    kParamFarAwayFade,

    kParamInMeterL, // 37
    kParamInMeterR,
    kParamOutMeterL,
    kParamOutMeterR,
    kParamCloseMeter,
    kParamFarMeter,
    kParamFarAwayMeter,
    kParamEchoTime, // 44

    kParamBypass, // 45
    kParamCount,
};

constexpr uint32_t kControlParamCount = 37;
constexpr uint32_t kOutputParamCount = 8;
constexpr uint32_t kFirstOutputParam = kParamInMeterL;

static_assert(kParamInMeterL == kControlParamCount, "controls come first");
static_assert(kParamBypass == kControlParamCount + kOutputParamCount, "bypass comes last");
static_assert(kParamCount == 46, "46 host parameters");

extern const ParameterDef kParameterDefs[kControlParamCount];

// Writes the 37 control parameters' defaults into `values`, in index order.
void copyParameterDefaults(float* values);

struct OutputParameterTable
{
    const char* names[kOutputParamCount];
    const char* symbols[kOutputParamCount];
};

extern const OutputParameterTable kOutputParameters;

// Highest value of each output: the seven meters reach 16 (linear amplitude), the echo time 4000 ms.
constexpr float kMeterMaximum = 16.0f;
constexpr float kEchoTimeMaximum = 4000.0f;

enum class Card : int32_t
{
    Close = 0,
    Far = 1,
    FarAway = 2,
};

constexpr int32_t kCardCount = 3;
extern const char* const kCardLabels[kCardCount];

enum class Mode : int32_t
{
    Active = 0,
    All = 1,
};

constexpr int32_t kModeCount = 2;
extern const char* const kModeLabels[kModeCount];

// Offsets of a card's common controls from its first parameter; the card's own controls follow from 6.
enum CardParam : uint32_t
{
    kCardPan = 0,
    kCardWidth = 1,
    kCardDistance = 2,
    kCardLevel = 3,
    kCardSolo = 4,
    kCardBypass = 5,
    kCardOwnControls = 6,
};

constexpr int32_t kCardParamBase[kCardCount] = {5, 15, 26};

constexpr uint32_t cardParam(int32_t card, uint32_t offset)
{
    return static_cast<uint32_t>(kCardParamBase[card]) + offset;
}

constexpr int32_t kSyncDivisionCount = 13;

// Far Sync divisions: index = the rounded parameter value, 0 meaning the echo runs free on Far Time.
// A beat is one quarter note.
struct SyncDivisionTable
{
    const char* labels[kSyncDivisionCount];
    float beats[kSyncDivisionCount];
};

extern const SyncDivisionTable kSyncDivisions;

// Rounds to the nearest integer with halves away from zero. Works in single precision on purpose:
// 0.5f + 0.49999997f rounds up to 1.0f, where the same sum in double would stay below 1.
inline int32_t roundHalfAway(float x)
{
    const float bias = x < 0.0f ? -0.49999997f : 0.49999997f;
    return static_cast<int32_t>(x + bias);
}

// Toggles count as on above 0.5.
inline bool isToggleOn(float value)
{
    return value > 0.5f;
}

// Mode All is any Mode value that does not round (halves away from zero) to Active: only 0 plays the
// active card alone.
bool isAllCardsMode(const float* values);

// The card that Active Card chooses: its value rounded halves away from zero, limited to Close..Far Away.
int32_t activeCardIndex(const float* values);

// Which cards sound. Mode Active: only the chosen card, unless it is bypassed (then none, and the dry
// input passes instead). Mode All: every card that is not bypassed; if any such card is soloed, only the
// soloed ones. `values` holds the 37 control parameters in index order.
bool isCardAudible(const float* values, int32_t card);

// Mode Active with its chosen card bypassed: the dry input passes through the wet sum.
bool isDryThru(const float* values);

// Position of a card on the distance scale: card index + clamp(distance / 100, 0, 1)
// + clamp(macro / 100, -1, 1), turned into metres as 0.3 * 1000^(position / 3), from 0.3 m to 300 m.
float distanceToMetres(int32_t card, float distance, float macro);

} // namespace plonvar
