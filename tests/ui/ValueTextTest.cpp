#include "ValueText.hpp"

#include "ParameterTable.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace plonvar;

namespace
{

struct TextCase
{
    uint32_t index;
    float value;
    const char* expected;
};

class ValueText : public ::testing::Test
{
protected:
    ValueText() { copyParameterDefaults(fValues); }

    std::string text(uint32_t index, size_t size = 24) const
    {
        char buffer[24];
        formatParameterValue(fValues, fEchoMs, index, buffer, size);
        return buffer;
    }

    std::string textOf(uint32_t index, float value)
    {
        fValues[index] = value;
        return text(index);
    }

    float fValues[kControlParamCount];
    float fEchoMs = 0.0f;
};

TEST_F(ValueText, EveryRowOfTheTable)
{
    const TextCase cases[] = {
        // Pans: centre below half a percent, then side and magnitude
        {kParamClosePan, 0.4f, "C"},
        {kParamClosePan, -0.4f, "C"},
        {kParamFarPan, -35.4f, "L 35"},
        {kParamFarAwayPan, 100.0f, "R 100"},
        // Distances, without the macro: Close 0.3 m to 3 m, Far 3 m to 30 m, Far Away 30 m to 300 m
        {kParamCloseDistance, 0.0f, "0.3 m"},
        {kParamCloseDistance, 100.0f, "3.0 m"},
        {kParamFarDistance, 0.0f, "3.0 m"},
        {kParamFarDistance, 50.0f, "9.5 m"},
        {kParamFarDistance, 100.0f, "30 m"},
        {kParamFarAwayDistance, 0.0f, "30 m"},
        {kParamFarAwayDistance, 50.0f, "95 m"},
        {kParamFarAwayDistance, 100.0f, "300 m"},
        {kParamCloseDistance, -20.0f, "0.3 m"}, // clamped to the card's range
        {kParamFarAwayDistance, 150.0f, "300 m"},
        // Far Sync labels, rounded halves away from zero and limited to the table
        {kParamFarSync, 0.0f, "Off"},
        {kParamFarSync, 8.5f, "1/4"},
        {kParamFarSync, 2.0f, "1/16T"},
        {kParamFarSync, -3.0f, "Off"},
        {kParamFarSync, 20.0f, "1/1"},
        // Seconds: one decimal below 10 s
        {kParamFarAwayDecay, 3.5f, "3.5 s"},
        {kParamFarAwayDecay, 12.3f, "12 s"},
        // dB: the signed set carries its sign, also at 0
        {kParamClosePresence, 2.0f, "+2.0 dB"},
        {kParamOutput, 0.0f, "+0.0 dB"},
        {kParamOutput, -6.0f, "-6.0 dB"},
        {kParamFarLevel, 12.0f, "+12.0 dB"},
        // Percent
        {kParamMix, 100.0f, "100 %"},
        {kParamCloseWidth, 37.6f, "38 %"},
        {kParamFarFeedback, 0.0f, "0 %"},
        // No unit
        {kParamMode, 1.0f, "1.00"},
        {kParamActiveCard, 2.0f, "2.00"},
    };

    for (const TextCase& c : cases)
    {
        EXPECT_EQ(textOf(c.index, c.value), c.expected) << "parameter " << c.index << " value " << c.value;
    }
}

TEST_F(ValueText, DistanceLeavesTheMacroOut)
{
    fValues[kParamPlonvar] = 100.0f;
    EXPECT_EQ(textOf(kParamCloseDistance, 0.0f), "0.3 m");
    fValues[kParamPlonvar] = -100.0f;
    EXPECT_EQ(textOf(kParamFarAwayDistance, 100.0f), "300 m");
}

TEST_F(ValueText, FarTimeFreeShowsItsOwnValue)
{
    fValues[kParamFarSync] = 0.0f;
    fEchoMs = 437.2f; // the engine's report is not used while free
    EXPECT_EQ(textOf(kParamFarTime, 320.0f), "320 ms");
    EXPECT_EQ(textOf(kParamFarTime, 999.0f), "999 ms");
    EXPECT_EQ(textOf(kParamFarTime, 1500.0f), "1.50 s");
}

TEST_F(ValueText, FarTimeSyncedShowsTheDivisionUntilTheEngineReports)
{
    fValues[kParamFarTime] = 320.0f;

    fValues[kParamFarSync] = 9.0f; // 1/4: one beat at 120 BPM
    EXPECT_EQ(text(kParamFarTime), "500 ms");
    fValues[kParamFarSync] = 12.0f; // 1/1
    EXPECT_EQ(text(kParamFarTime), "2.00 s");
    fValues[kParamFarSync] = 7.0f; // 1/8D: three quarters of a beat
    EXPECT_EQ(text(kParamFarTime), "375 ms");
    fValues[kParamFarSync] = 15.0f; // beyond the table: 1/1
    EXPECT_EQ(text(kParamFarTime), "2.00 s");

    fEchoMs = 437.2f;
    for (int sync = 1; sync <= 12; ++sync)
    {
        fValues[kParamFarSync] = static_cast<float>(sync);
        EXPECT_EQ(text(kParamFarTime), "437 ms") << "sync " << sync;
    }

    fEchoMs = 1234.0f;
    EXPECT_EQ(text(kParamFarTime), "1.23 s");
}

TEST_F(ValueText, TruncatesToTheBufferAndTerminates)
{
    fValues[kParamFarSync] = 0.0f;
    fValues[kParamFarTime] = 1500.0f;
    EXPECT_EQ(text(kParamFarTime, 4), "1.5");
    EXPECT_EQ(text(kParamFarTime, 1), "");
}

} // namespace
