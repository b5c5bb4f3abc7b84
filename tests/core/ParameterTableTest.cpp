/*
 * Checks the parameter table and the pure functions that interpret its values: rounding, card
 * audibility, the dry path and the distance scale. No engine is built; a test reads the table by
 * index or hands a plain value array to the function it checks. The audibility cases start from
 * default values and chain changes onto them, so a row shows just what departs from the defaults.
 */
#include "ParameterTable.hpp"
#include "ParameterValues.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

using namespace plonvar;
using Values = plonvar::test::ParameterValues;

TEST(ParameterTable, RowsAreConsistent)
{
    std::set<std::string> symbols;
    for (uint32_t i = 0; i < kControlParamCount; ++i)
    {
        const ParameterDef& def = kParameterDefs[i];
        SCOPED_TRACE(def.symbol);
        EXPECT_LE(def.minimum, def.defaultValue);
        EXPECT_LE(def.defaultValue, def.maximum);
        // The second half of the insert result is false when the symbol was already in the set, so
        // a duplicate is reported at its later row, which the trace names.
        EXPECT_TRUE(symbols.insert(def.symbol).second) << "duplicate symbol";
    }

    const char* const prefixes[kCardCount] = {"c_", "f_", "a_"};
    for (int32_t card = 0; card < kCardCount; ++card)
    {
        const uint32_t first = cardParam(card, kCardPan);
        // A card's rows run from its pan to the next card's pan. Card 2 has no successor, so its
        // range ends with the table. This relies on pan being a card's first row and on nothing
        // following the last card.
        const uint32_t end = card + 1 < kCardCount ? cardParam(card + 1, kCardPan) : kControlParamCount;
        for (uint32_t i = first; i < end; ++i)
            EXPECT_EQ(0, std::strncmp(kParameterDefs[i].symbol, prefixes[card], 2))
                << kParameterDefs[i].symbol;
    }
    EXPECT_STREQ("plonvar", kParameterDefs[kParamPlonvar].symbol);
    EXPECT_EQ(0.3f, kParameterDefs[kParamFarAwayDecay].minimum);
    EXPECT_EQ(95.0f, kParameterDefs[kParamFarFeedback].maximum);
}

TEST(ParameterTable, OnlyTimeAndDecayAreLogarithmic)
{
    for (uint32_t i = 0; i < kControlParamCount; ++i)
    {
        const bool log = kParameterDefs[i].kind == ParameterKind::Logarithmic;
        // Comparing the two truth values catches a missing logarithmic row as well as an
        // unexpected one.
        EXPECT_EQ(i == kParamFarTime || i == kParamFarAwayDecay, log) << kParameterDefs[i].symbol;
    }
}

TEST(ParameterTable, SyncDivisionsKeepTheirOrder)
{
    EXPECT_STREQ("Off", kSyncDivisions.labels[0]);
    EXPECT_STREQ("1/16D", kSyncDivisions.labels[4]);
    EXPECT_STREQ("1/8T", kSyncDivisions.labels[5]);
    EXPECT_STREQ("1/1", kSyncDivisions.labels[12]);
    // Labels and beats share their index, with a quarter note as one beat: a dotted sixteenth is
    // 0.25 × 1.5 = 0.375, an eighth triplet 0.5 × 2/3 = 1/3.
    EXPECT_EQ(0.375f, kSyncDivisions.beats[4]);
    EXPECT_EQ(1.0f / 3.0f, kSyncDivisions.beats[5]);
    EXPECT_EQ(4.0f, kSyncDivisions.beats[12]);
}

TEST(RoundHalfAway, RoundsHalvesAwayFromZero)
{
    // The case -0.5 to -1 rules out adding a half and flooring, which gives 0; 0.5 to 1 rules out
    // rounding halves to even.
    const struct
    {
        float in;
        int32_t out;
    } cases[]
        = {{0.0f, 0}, {0.49f, 0}, {0.5f, 1}, {1.5f, 2}, {2.4999f, 2}, {-0.5f, -1}, {-1.49f, -1}, {11.5f, 12}};
    for (const auto& c : cases)
        EXPECT_EQ(c.out, roundHalfAway(c.in)) << c.in;
}

TEST(CardAudibility, FollowsModeSoloAndBypass)
{
    const struct
    {
        const char* what;
        Values values;
        bool audible[3];
        bool thru;
    } cases[] = {
        {"defaults: Active, Close", Values(), {true, false, false}, false},
        {"Active Far", Values().set(kParamActiveCard, 1), {false, true, false}, false},
        {"Active 7 selects Far Away", Values().set(kParamActiveCard, 7), {false, false, true}, false},
        {"Active -3 selects Close", Values().set(kParamActiveCard, -3), {true, false, false}, false},
        {"Active Far bypassed: dry thru",
         Values().set(kParamActiveCard, 1).set(kParamFarBypass, 1),
         {false, false, false},
         true},
        {"Active ignores solo", Values().set(kParamFarSolo, 1), {true, false, false}, false},
        {"All", Values().set(kParamMode, 1), {true, true, true}, false},
        {"All, Far soloed", Values().set(kParamMode, 1).set(kParamFarSolo, 1), {false, true, false}, false},
        {"All, Far soloed and bypassed: solo does not count",
         Values().set(kParamMode, 1).set(kParamFarSolo, 1).set(kParamFarBypass, 1),
         {true, false, true},
         false},
        {"All, everything bypassed: silence, no thru",
         Values()
             .set(kParamMode, 1)
             .set(kParamCloseBypass, 1)
             .set(kParamFarBypass, 1)
             .set(kParamFarAwayBypass, 1),
         {false, false, false},
         false},
        {"Mode 0.5 rounds to All", Values().set(kParamMode, 0.5f), {true, true, true}, false},
        {"Bypass 0.5 is not bypassed", Values().set(kParamCloseBypass, 0.5f), {true, false, false}, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int32_t card = 0; card < kCardCount; ++card)
            EXPECT_EQ(c.audible[card], isCardAudible(c.values.v, card)) << "card " << card;
        EXPECT_EQ(c.thru, isDryThru(c.values.v));
    }
}

TEST(DistanceToMetres, CoversTheScale)
{
    // Card 0 spans 0.3 m to 3 m while the third argument is 0; raising that argument to 100
    // multiplies by ten, so 3 m becomes 30 m. The ends 0.3 and 300 must be met exactly, values
    // between them within a tolerance.
    EXPECT_EQ(0.3f, distanceToMetres(0, 0.0f, 0.0f));
    EXPECT_EQ(0.3f, distanceToMetres(1, 0.0f, -100.0f));
    EXPECT_NEAR(3.0f, distanceToMetres(2, 0.0f, -100.0f), 1e-5f);
    EXPECT_EQ(300.0f, distanceToMetres(2, 100.0f, 0.0f));
    EXPECT_EQ(300.0f, distanceToMetres(1, 100.0f, 100.0f));
    EXPECT_NEAR(30.0f, distanceToMetres(0, 100.0f, 100.0f), 1e-4f);
    EXPECT_NEAR(3.0f, distanceToMetres(0, 100.0f, 0.0f), 1e-5f);
    // out-of-range controls are clamped
    EXPECT_EQ(distanceToMetres(1, 100.0f, 0.0f), distanceToMetres(1, 250.0f, 0.0f));
    EXPECT_EQ(distanceToMetres(1, 0.0f, -100.0f), distanceToMetres(1, 0.0f, -400.0f));
}
