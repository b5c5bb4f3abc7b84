// The texts and numbers of the header, the meters, the macro knob, the card panels and the source
// tooltips, from the editor's copy of the values, without a window.

#include "PanelReadouts.hpp"

#include "ParameterValues.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace plonvar;
using plonvar::test::ParameterValues;

namespace
{

// --- the header --------------------------------------------------------------------------------------------

PresetEntry entry(const char* name, bool isUser)
{
    PresetEntry e;
    e.name = name;
    e.isUser = isUser;
    return e;
}

TEST(HeaderText, PresetNameFromTheEntryOrTheStateText)
{
    const std::vector<PresetEntry> presets
        = {entry("Init", false), entry("Vocal Booth", false), entry("Mine", true)};
    struct Case
    {
        int32_t current;
        const char* state;
        bool modified;
        const char* name;
        bool badge;
    };
    const Case cases[] = {
        {0, "Init", false, "Init", false},
        {0, "Init", true, "Init *", false},
        {2, "user:Mine", false, "Mine", true},
        {2, "user:Mine", true, "Mine *", true},
        // the entry's own name wins over a state text that differs
        {1, "something else", false, "Vocal Booth", false},
        // no entry: the state text, "user:" removed, never a badge or a mark
        {-1, "user:Gone Away", true, "Gone Away", false},
        {-1, "Renamed By Host", true, "Renamed By Host", false},
        {-1, "", false, "Custom", false},
        {-1, "user:", true, "Custom", false},
        // "user:" is removed only at the start, and only in lower case
        {-1, "User:Thing", false, "User:Thing", false},
        {-1, "my user:thing", false, "my user:thing", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("state \"") + c.state + "\", current " + std::to_string(c.current));
        EXPECT_EQ(headerPresetName(presets, c.current, c.state, c.modified), c.name);
        EXPECT_EQ(showsUserBadge(presets, c.current), c.badge);
    }
}

TEST(HeaderText, PresetNameOfAnEntryWithAnEmptyName)
{
    const std::vector<PresetEntry> presets = {entry("Init", false), entry("", true)};
    EXPECT_EQ(headerPresetName(presets, 1, "user:", false), "Custom");
    EXPECT_EQ(headerPresetName(presets, 1, "user:", true), "Custom *");
    EXPECT_TRUE(showsUserBadge(presets, 1));
}

TEST(HeaderText, SizeInPercentOfTheDesignWidth)
{
    const struct
    {
        uint32_t width;
        const char* text;
    } cases[] = {{576, "60%"},   {720, "75%"},   {960, "100%"}, {1200, "125%"},
                 {1440, "150%"}, {1000, "104%"}, {965, "101%"}, {1, "0%"}};
    for (const auto& c : cases)
    {
        char buffer[16];
        formatSizePercent(c.width, buffer, sizeof(buffer));
        EXPECT_STREQ(buffer, c.text) << c.width << " pixels";
    }
}

// --- the level meters -------------------------------------------------------------------------------------

TEST(MeterScale, FractionOfTheBarFromMinus54ToPlus6)
{
    EXPECT_EQ(meterFraction(0.0f), 0.0f);
    EXPECT_EQ(meterFraction(-1.0f), 0.0f);
    EXPECT_EQ(meterFraction(0.000001f), 0.0f);
    EXPECT_LT(kMeterHeight * meterFraction(0.002f), 0.5f); // about -54 dBFS: too low to draw a bar
    EXPECT_EQ(meterFraction(2.0f), 1.0f); // above +6 dBFS
    EXPECT_EQ(meterFraction(16.0f), 1.0f);
    EXPECT_NEAR(meterFraction(1.0f), 0.9f, 1e-6f);
    EXPECT_NEAR(meterFraction(0.5f), (20.0f * std::log10(0.5f) + 54.0f) / 60.0f, 1e-6f);

    // A level of 1.0 draws a bar 113.4 high, its top at y 110.6.
    EXPECT_NEAR(kMeterHeight * meterFraction(1.0f), 113.4f, 1e-4f);
    // The bar shows from a little above -53.76 dBFS (a height above 0.5).
    EXPECT_LE(kMeterHeight * meterFraction(std::pow(10.0f, -53.77f / 20.0f)), 0.5f);
    EXPECT_GT(kMeterHeight * meterFraction(std::pow(10.0f, -53.75f / 20.0f)), 0.5f);
}

TEST(MeterScale, TickPositions)
{
    const float expected[kMeterTickCount] = {98.0f, 110.6f, 123.2f, 135.8f, 161.0f, 186.2f, 211.4f};
    const int32_t dbs[kMeterTickCount] = {6, 0, -6, -12, -24, -36, -48};
    for (int32_t i = 0; i < kMeterTickCount; ++i)
    {
        EXPECT_EQ(kMeterTicksDb[i], dbs[i]);
        EXPECT_NEAR(meterTickY(kMeterTicksDb[i]), expected[i], 1e-3f) << kMeterTicksDb[i] << " dB";
    }
}

TEST(MeterScale, PeakReadouts)
{
    const struct
    {
        float a;
        float b;
        const char* text;
        bool alert;
    } cases[] = {
        {1.0f, 0.0f, "+0.0", true},     {0.0f, 2.0f, "+6.0", true},
        {0.5f, 0.25f, "-6.0", false}, // the louder of the two
        {0.25f, 0.5f, "-6.0", false},   {0.0f, 0.0f, "-inf", false},
        {0.0001f, 0.0f, "-inf", false}, {0.00010001f, 0.0f, "-80.0", false},
        {0.999f, 0.0f, "-0.0", false},
    };
    for (const auto& c : cases)
    {
        char buffer[16];
        EXPECT_EQ(formatPeakReadout(c.a, c.b, buffer, sizeof(buffer)), c.alert) << c.a << ", " << c.b;
        EXPECT_STREQ(buffer, c.text) << c.a << ", " << c.b;
    }
}

// --- the nearest-source readout ----------------------------------------------------------------------------

std::string nearestText(const float* values, NearestSource& source)
{
    source = nearestSource(values);
    char buffer[24];
    formatNearestValue(values, source, buffer, sizeof(buffer));
    return buffer;
}

TEST(NearestSource, ModeAllTakesTheFirstAudibleCard)
{
    NearestSource s {};

    ParameterValues all;
    all.set(kParamMode, 1);
    EXPECT_EQ(nearestText(all.v, s), "0.9 m");
    EXPECT_EQ(s.card, 0);
    EXPECT_TRUE(s.audible);

    ParameterValues soloFar = all;
    soloFar.set(kParamCloseBypass, 1).set(kParamFarSolo, 1);
    EXPECT_EQ(nearestText(soloFar.v, s), "9.5 m");
    EXPECT_EQ(s.card, 1);

    // Far soloed alone makes Close silent even when Close is not bypassed.
    ParameterValues onlyFar = all;
    onlyFar.set(kParamFarSolo, 1);
    nearestText(onlyFar.v, s);
    EXPECT_EQ(s.card, 1);

    ParameterValues silent = all;
    silent.set(kParamCloseBypass, 1).set(kParamFarBypass, 1).set(kParamFarAwayBypass, 1);
    EXPECT_EQ(nearestText(silent.v, s), "dry");
    EXPECT_EQ(s.card, -1);
    EXPECT_FALSE(s.audible);
}

TEST(NearestSource, ModeActiveTakesTheActiveCard)
{
    NearestSource s {};

    ParameterValues bypassed;
    bypassed.set(kParamActiveCard, 1).set(kParamFarBypass, 1);
    EXPECT_EQ(nearestText(bypassed.v, s), "dry");
    EXPECT_EQ(s.card, 1); // shown in Far's colour
    EXPECT_FALSE(s.audible);

    // The Solo of another card does not matter in mode Active.
    ParameterValues soloed;
    soloed.set(kParamActiveCard, 1).set(kParamCloseSolo, 1);
    EXPECT_EQ(nearestText(soloed.v, s), "9.5 m");
    EXPECT_EQ(s.card, 1);
    EXPECT_TRUE(s.audible);

    // Active Card rounds halves away from zero and is limited to the three cards.
    EXPECT_EQ(nearestSource(ParameterValues().set(kParamActiveCard, 1.5f).v).card, 2);
    EXPECT_EQ(nearestSource(ParameterValues().set(kParamActiveCard, 1.49f).v).card, 1);
    EXPECT_EQ(nearestSource(ParameterValues().set(kParamActiveCard, 7.0f).v).card, 2);
    EXPECT_EQ(nearestSource(ParameterValues().set(kParamActiveCard, -3.0f).v).card, 0);
}

TEST(NearestSource, ModeIsAllWheneverItDoesNotRoundToActive)
{
    // As the engine plays it: only a Mode that rounds to 0 plays the active card alone. With Active
    // Card on Far Away, mode Active shows Far Away and mode All the first audible card, Close.
    const struct
    {
        float mode;
        int32_t card;
    } cases[] = {{0.0f, 2}, {0.49f, 2}, {-0.49f, 2}, {0.5f, 0}, {1.0f, 0}, {2.0f, 0}, {-1.0f, 0}};
    for (const auto& c : cases)
    {
        ParameterValues values;
        values.set(kParamMode, c.mode).set(kParamActiveCard, 2);
        EXPECT_EQ(nearestSource(values.v).card, c.card) << "mode " << c.mode;
    }
}

TEST(CardAudibility, AsTheEngineHearsIt)
{
    // Each row: Mode, Active Card, then Solo and Bypass of Close, Far and Far Away; which cards sound.
    const struct
    {
        float mode;
        float active;
        float close[2];
        float far[2];
        float away[2];
        bool audible[3];
    } cases[] = {
        {1, 0, {0, 0}, {0, 0}, {0, 0}, {true, true, true}}, // all, nothing soloed
        {1, 0, {0, 0}, {1, 0}, {0, 0}, {false, true, false}}, // Far soloed
        {1, 0, {1, 0}, {1, 0}, {0, 1}, {true, true, false}}, // two soloed, Far Away bypassed
        {1, 0, {0, 0}, {1, 1}, {0, 0}, {true, false, true}}, // a soloed card that is bypassed counts as no
                                                             // solo
        {1, 0, {0, 1}, {0, 1}, {0, 1}, {false, false, false}}, // everything bypassed
        {0, 1, {0, 0}, {0, 0}, {0, 0}, {false, true, false}}, // Active on Far
        {0, 1, {1, 0}, {0, 0}, {0, 0}, {false, true, false}}, // Solo means nothing in mode Active
        {0, 1, {0, 0}, {0, 1}, {0, 0}, {false, false, false}}, // the active card bypassed: dry
        {0, 1, {0, 0}, {0, 0.5f}, {0, 0}, {false, true, false}}, // a Bypass of 0.5 is still off
    };
    for (const auto& c : cases)
    {
        ParameterValues values;
        values.set(kParamMode, c.mode).set(kParamActiveCard, c.active);
        const float* const rows[3] = {c.close, c.far, c.away};
        for (int32_t card = 0; card < kCardCount; ++card)
            values.set(cardParam(card, kCardSolo), rows[card][0])
                .set(cardParam(card, kCardBypass), rows[card][1]);
        for (int32_t card = 0; card < kCardCount; ++card)
            EXPECT_EQ(isCardAudible(values.v, card), c.audible[card])
                << "mode " << c.mode << ", active " << c.active << ", card " << card;
    }
}

TEST(NearestSource, MetresTextTurnsWholeAtTenMetres)
{
    const struct
    {
        float metres;
        const char* text;
    } cases[] = {{0.3f, "0.3 m"}, {9.94f, "9.9 m"}, {9.96f, "10.0 m"},
                 {10.0f, "10 m"}, {94.9f, "95 m"},  {300.0f, "300 m"}};
    for (const auto& c : cases)
    {
        char buffer[16];
        formatMetres(c.metres, buffer, sizeof(buffer));
        EXPECT_STREQ(buffer, c.text) << c.metres;
    }
}

TEST(NearestSource, CardMetresIncludeTheMacro)
{
    const struct
    {
        int32_t card;
        float distance;
        float macro;
        const char* text;
    } cases[] = {
        {1, 50.0f, 0.0f, "9.5 m"},    {1, 50.0f, 100.0f, "95 m"},
        {0, 100.0f, 0.0f, "3.0 m"},   {2, 0.0f, 0.0f, "30 m"},
        {0, 0.0f, 0.0f, "0.3 m"},     {0, 100.0f, -100.0f, "0.3 m"},
        {2, 100.0f, 50.0f, "300 m"},  {0, 0.0f, -100.0f, "0.3 m"},
        {2, 100.0f, 0.0f, "300 m"},   {1, 0.0f, -100.0f, "0.3 m"},
        {1, 100.0f, -50.0f, "9.5 m"}, {0, 50.0f, 200.0f, "9.5 m"}, // macro limited
        {0, 150.0f, 0.0f, "3.0 m"},   {2, -10.0f, 0.0f, "30 m"}, // distance limited
        {1, 33.0f, 0.0f, "6.4 m"},    {1, 66.6f, 0.0f, "14 m"},
    };
    for (const auto& c : cases)
    {
        ParameterValues values;
        values.set(cardParam(c.card, kCardDistance), c.distance).set(kParamPlonvar, c.macro);
        char buffer[16];
        formatMetres(cardDistanceMetres(values.v, c.card), buffer, sizeof(buffer));
        EXPECT_STREQ(buffer, c.text) << "card " << c.card << ", distance " << c.distance << ", macro "
                                     << c.macro;
    }
}

// --- the macro knob ----------------------------------------------------------------------------------------

std::vector<int32_t> litTicks(float value)
{
    std::vector<int32_t> lit;
    for (int32_t k = 0; k < kMacroTickCount; ++k)
    {
        if (isMacroTickLit(k, value))
            lit.push_back(k);
    }
    return lit;
}

std::vector<int32_t> range(int32_t from, int32_t to)
{
    std::vector<int32_t> r;
    for (int32_t k = from; k <= to; ++k)
        r.push_back(k);
    return r;
}

TEST(MacroKnob, TicksLitFromTheTopToTheValue)
{
    EXPECT_EQ(litTicks(0.0f), range(20, 20)); // the top tick is always lit
    EXPECT_EQ(litTicks(0.4f), range(20, 20));
    EXPECT_EQ(litTicks(-100.0f), range(0, 20));
    EXPECT_EQ(litTicks(100.0f), range(20, 40));
    EXPECT_EQ(litTicks(50.0f), range(20, 30)); // tick 30 sits exactly on the value
    EXPECT_EQ(litTicks(47.0f), range(20, 29));
    EXPECT_EQ(litTicks(-6.0f), range(19, 20));

    EXPECT_NEAR(macroTickAngle(20), kMacroTopAngle, 1e-5f);
    EXPECT_NEAR(macroValueAngle(0.0f), kMacroTopAngle, 1e-6f);
    EXPECT_NEAR(macroValueAngle(-100.0f), 2.3561945f, 1e-6f);
    EXPECT_NEAR(macroValueAngle(100.0f), 7.0685835f, 1e-6f);
    EXPECT_TRUE(isMacroMajorTick(0));
    EXPECT_TRUE(isMacroMajorTick(30));
    EXPECT_FALSE(isMacroMajorTick(25));
}

TEST(MacroKnob, ValueText)
{
    const struct
    {
        float value;
        const char* text;
    } cases[] = {{0.0f, "0"},
                 {0.4f, "0"},
                 {-0.4f, "0"},
                 {-100.0f, "-100"},
                 {100.0f, "+100"},
                 {35.2f, "+35"},
                 {-12.7f, "-13"},
                 // the C runtime's rounding of halves
                 {0.5f, "+0"},
                 {-0.5f, "-0"},
                 {1.5f, "+2"},
                 {2.5f, "+2"}};
    for (const auto& c : cases)
    {
        char buffer[16];
        formatMacroValue(c.value, buffer, sizeof(buffer));
        EXPECT_STREQ(buffer, c.text) << c.value;
    }
}

// --- the card panels ---------------------------------------------------------------------------------------

TEST(CardPanel, SummaryOfDistanceAndPan)
{
    const struct
    {
        int32_t card;
        float distance;
        float pan;
        float macro;
        const char* text;
    } cases[] = {
        {1, 50.0f, 0.0f, 0.0f, "9.5 m  \xC2\xB7  C"},
        {1, 50.0f, 0.0f, 100.0f, "95 m  \xC2\xB7  C"},
        {2, 100.0f, -35.4f, 50.0f, "300 m  \xC2\xB7  L 35"},
        {0, 0.0f, 100.0f, -100.0f, "0.3 m  \xC2\xB7  R 100"},
        {0, 50.0f, 0.4f, 0.0f, "0.9 m  \xC2\xB7  C"},
        {0, 0.0f, 0.5f, 0.0f, "0.3 m  \xC2\xB7  R 0"}, // the C runtime's rounding of halves
    };
    for (const auto& c : cases)
    {
        ParameterValues values;
        values.set(cardParam(c.card, kCardDistance), c.distance)
            .set(cardParam(c.card, kCardPan), c.pan)
            .set(kParamPlonvar, c.macro);
        char buffer[48];
        formatCardSummary(values.v, c.card, buffer, sizeof(buffer));
        EXPECT_STREQ(buffer, c.text);
    }
}

TEST(CardPanel, LevelBarAndText)
{
    const struct
    {
        float level;
        float fraction;
        bool alert;
        const char* text;
        bool bright;
    } cases[] = {
        {1.0f, 60.0f / 66.0f, true, "0.0 dB", true},
        {2.0f, 1.0f, true, "6.0 dB", true}, // from +6 dB up the bar is full
        {0.5f, (20.0f * std::log10(0.5f) + 60.0f) / 66.0f, false, "-6.0 dB", true},
        {0.9f, (20.0f * std::log10(0.9f) + 60.0f) / 66.0f, false, "-0.9 dB", true},
        {0.0015f, (20.0f * std::log10(0.0015f) + 60.0f) / 66.0f, false, "-56.5 dB", true},
        {0.0005f, 0.0f, false, "\xE2\x80\x94", false}, // about -66 dB: no bar, a dash
        {0.00001f, 0.0f, false, "\xE2\x80\x94", false},
        {0.0f, 0.0f, false, "\xE2\x80\x94", false},
    };
    for (const auto& c : cases)
    {
        const CardLevelBar bar = cardLevelBar(c.level);
        EXPECT_NEAR(bar.fraction, c.fraction, 1e-6f) << c.level;
        if (bar.fraction > 0.0f)
        {
            EXPECT_EQ(bar.alert, c.alert) << c.level;
        }

        char buffer[16];
        EXPECT_EQ(formatCardLevel(c.level, buffer, sizeof(buffer)), c.bright) << c.level;
        EXPECT_STREQ(buffer, c.text) << c.level;
    }

    // The bar's end turns to the alert colour above -0.5 dB.
    EXPECT_FALSE(cardLevelBar(std::pow(10.0f, -0.51f / 20.0f)).alert);
    EXPECT_TRUE(cardLevelBar(std::pow(10.0f, -0.49f / 20.0f)).alert);
}

TEST(CardPanel, Titles)
{
    EXPECT_STREQ(kCardTitles[0], "CLOSE");
    EXPECT_STREQ(kCardTitles[1], "FAR");
    EXPECT_STREQ(kCardTitles[2], "FAR AWAY");
}

// --- the distance view -------------------------------------------------------------------------------------

TEST(SourceTooltip, NameDistancePanAndWidth)
{
    char buffer[64];
    formatSourceTooltip(ParameterValues().v, 1, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "FAR  9.5 m  \xC2\xB7  C  \xC2\xB7  width 100%");

    ParameterValues moved;
    moved.set(kParamFarAwayPan, -62.0f).set(kParamFarAwayWidth, 200.0f).set(kParamPlonvar, -100.0f);
    formatSourceTooltip(moved.v, 2, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "FAR AWAY  9.5 m  \xC2\xB7  L 62  \xC2\xB7  width 200%");

    ParameterValues narrow;
    narrow.set(kParamCloseWidth, 0.4f).set(kParamCloseDistance, 0.0f);
    formatSourceTooltip(narrow.v, 0, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "CLOSE  0.3 m  \xC2\xB7  C  \xC2\xB7  width 0%");

    // A short buffer cuts the text and keeps it terminated.
    char small[12];
    formatSourceTooltip(ParameterValues().v, 2, small, sizeof(small));
    EXPECT_STREQ(small, "FAR AWAY  9");
}

} // namespace
