// What the header, the meters, the macro knob, the card panels and the distance view's tooltips show:
// their texts and the numbers they are drawn from, computed from the editor's copy of the values. Texts
// go into fixed buffers with the C library's bounded formatting (truncated, always terminated). Plain C++,
// no framework include.
#pragma once

#include "EditorModel.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plonvar
{

// --- the cards, as the editor shows them -------------------------------------------------------------------
// The Mode rule, the chosen active card and which cards sound are the engine's own (isAllCardsMode,
// activeCardIndex, isCardAudible), so that the panels show what is heard.

// Card titles, also the card names of the distance view and its tooltips, by Card.
extern const char* const kCardTitles[kCardCount];

// --- the header --------------------------------------------------------------------------------------------

// The text of the preset name box: the current entry's name, or without one the state text (a leading
// "user:" removed); "Custom" when that is empty; " *" appended when a current entry is `modified`.
std::string headerPresetName(const std::vector<PresetEntry>& presets, int32_t current,
                             const std::string& stateText, bool modified);

// The USER badge shows only for a current entry that is a user preset.
bool showsUserBadge(const std::vector<PresetEntry>& presets, int32_t current);

// The SIZE button's text: the window width in percent of 960 pixels, "100%" at 960.
void formatSizePercent(uint32_t widthPixels, char* buffer, size_t size);

// --- the level meters -------------------------------------------------------------------------------------

// Fraction of a meter's height for a level (linear amplitude): -54 dBFS at 0, +6 dBFS at 1.
float meterFraction(float level);

// The meter wells run from y 98 (+6 dBFS) down to y 224 (-54 dBFS), 2.1 units per dB.
constexpr float kMeterTop = 98.0f;
constexpr float kMeterBottom = 224.0f;
constexpr float kMeterHeight = 126.0f;

// The tick scale beside the meters, in dB, top to bottom.
constexpr int32_t kMeterTickCount = 7;
extern const int32_t kMeterTicksDb[kMeterTickCount];

// Where a level in dB sits on the meter scale.
float meterTickY(int32_t db);

// The peak readout of a meter group from its two held peaks: "%+.1f" in dBFS of the louder one, or
// "-inf" at 0.0001 and below. True when the louder one is at or above full scale (drawn as an alert).
bool formatPeakReadout(float peakA, float peakB, char* buffer, size_t size);

// --- the nearest-source readout ----------------------------------------------------------------------------

// The card the readout shows. Mode All: the first audible card in the order Close, Far, Far Away, or none
// (-1). Mode Active: the active card, audible or not.
struct NearestSource
{
    int32_t card;
    bool audible;
};

NearestSource nearestSource(const float* values);

// A card's distance in metres, macro included, by the engine's distance law.
float cardDistanceMetres(const float* values, int32_t card);

// A distance in metres as the panels print it: "%.1f m" below 10 m, "%.0f m" from there on.
void formatMetres(float metres, char* buffer, size_t size);

// The readout's value text: "dry" without an audible card, else the card's distance.
void formatNearestValue(const float* values, const NearestSource& source, char* buffer, size_t size);

// --- the macro knob ----------------------------------------------------------------------------------------

// The macro knob's scale runs like the other knobs' from 3/4 pi (-100) over the top (0) to 9/4 pi (+100).
constexpr float kMacroTopAngle = 4.712389f;
constexpr int32_t kMacroTickCount = 41;

float macroValueAngle(float value);
float macroTickAngle(int32_t tick);
bool isMacroMajorTick(int32_t tick);

// A tick is lit when its angle lies between the top and the value's angle, both ends included.
bool isMacroTickLit(int32_t tick, float value);

// "0" for values within half a unit of 0, otherwise the value signed and rounded ("+35", "-100").
void formatMacroValue(float value, char* buffer, size_t size);

// --- the card panels ---------------------------------------------------------------------------------------

// The summary beside a card's title: its distance (macro included) and its pan, "9.5 m  ·  C".
void formatCardSummary(const float* values, int32_t card, char* buffer, size_t size);

// A card's output level bar, on a scale from -60 dB (empty) to +6 dB (full), from its displayed level.
struct CardLevelBar
{
    float fraction; // of the track's width; the bar is drawn only when above 0
    bool alert; // its end turns to the alert colour from -0.5 dB up
};

CardLevelBar cardLevelBar(float level);

// The level's text: "%.1f dB" above -60 dB (true, drawn bright), else an em dash (false, drawn dim).
bool formatCardLevel(float level, char* buffer, size_t size);

// --- the distance view -------------------------------------------------------------------------------------

// The source's letter, by Card.
extern const char* const kSourceLetters[kCardCount];

// The tooltip of a hovered or dragged source: "FAR  9.5 m  ·  C  ·  width 100%".
void formatSourceTooltip(const float* values, int32_t card, char* buffer, size_t size);

} // namespace plonvar
