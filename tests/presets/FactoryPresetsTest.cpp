/*
 * Checks the built-in preset table against the parameter table and against literal expectations.
 * The first two tests compare each preset's values with the defaults and limits in kParameterDefs,
 * using one index for both tables. The last test pins names, switches and a few settings by preset
 * position, so inserting or moving a preset means updating its lists and literal positions. The
 * tests only read constant tables and can run in any order.
 */
#include "FactoryPresets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace plonvar;

TEST(FactoryPresets, InitHoldsTheDefaults)
{
    EXPECT_STREQ(kFactoryPresets[0].name, "Init");
    // The comparison is exact, because both tables hold floats and no conversion lies between
    // them.
    for (uint32_t i = 0; i < kControlParamCount; ++i)
        EXPECT_EQ(kFactoryPresets[0].values[i], kParameterDefs[i].defaultValue) << kParameterDefs[i].symbol;
}

TEST(FactoryPresets, ValuesLieInRangeAndSwitchesAreWhole)
{
    for (const FactoryPreset& preset : kFactoryPresets)
    {
        SCOPED_TRACE(preset.name);
        for (uint32_t i = 0; i < kControlParamCount; ++i)
        {
            const ParameterDef& def = kParameterDefs[i];
            const float value = preset.values[i];
            EXPECT_GE(value, def.minimum) << def.symbol;
            EXPECT_LE(value, def.maximum) << def.symbol;
            // A switch or stepped value must equal its own rounding, so 1 passes while 0.5 rounds
            // to 1 and fails. Continuous kinds may hold fractions and skip this check.
            if (def.kind == ParameterKind::Integer || def.kind == ParameterKind::Toggle)
            {
                EXPECT_EQ(value, std::round(value)) << def.symbol;
            }
        }
    }
}

TEST(FactoryPresets, NamesAndCharacterInOrder)
{
    const char* const names[kFactoryPresetCount] = {"Init",
                                                    "Kick Up Front",
                                                    "Kick Travels Away",
                                                    "Fading Far Away",
                                                    "Three-Stage Kick",
                                                    "Vocal Close & Air",
                                                    "Guitar Left Room",
                                                    "Echo Walks Right",
                                                    "Distant Thunder",
                                                    "Back of the Hall"};
    // 1 is the mode displayed as "All" and 0 the one displayed as "Active". Positions 4, 5 and 9
    // use "All".
    const float modes[kFactoryPresetCount] = {0, 0, 0, 0, 1, 1, 0, 0, 0, 1};

    for (uint32_t p = 0; p < kFactoryPresetCount; ++p)
    {
        const FactoryPreset& preset = kFactoryPresets[p];
        // Wrapping one side in std::string makes this compare the characters instead of two
        // pointers.
        EXPECT_EQ(std::string(preset.name), names[p]);
        EXPECT_EQ(preset.values[kParamMode], modes[p]) << preset.name;
        EXPECT_EQ(preset.values[kParamCloseSolo], 0.0f) << preset.name;
        EXPECT_EQ(preset.values[kParamFarSolo], 0.0f) << preset.name;
        EXPECT_EQ(preset.values[kParamFarAwaySolo], 0.0f) << preset.name;

        // Only "Vocal Close & Air" bypasses Far and only "Back of the Hall" bypasses Close.
        EXPECT_EQ(preset.values[kParamFarBypass], p == 5 ? 1.0f : 0.0f) << preset.name;
        EXPECT_EQ(preset.values[kParamCloseBypass], p == 9 ? 1.0f : 0.0f) << preset.name;
        EXPECT_EQ(preset.values[kParamFarAwayBypass], 0.0f) << preset.name;
    }

    // A few cells away from the defaults.
    EXPECT_EQ(kFactoryPresets[6].values[kParamFarPan], -45.0f);
    // Sync choice 9 is the one displayed as "1/4".
    EXPECT_EQ(kFactoryPresets[7].values[kParamFarSync], 9.0f);
    EXPECT_EQ(kFactoryPresets[5].values[kParamFarAwayDecay], 2.2f);
    EXPECT_EQ(kFactoryPresets[8].values[kParamFarAwayDecay], 12.0f);
    EXPECT_EQ(kFactoryPresets[8].values[kParamFarAwayWidth], 180.0f);
}
