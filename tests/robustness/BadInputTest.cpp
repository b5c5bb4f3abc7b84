// Input no recording should hold: not-a-number and infinite samples, denormals, and full-scale square
// waves. The output stays finite and within ±8, the meters stay finite, and once the bad input is over
// the plug-in sounds as a new instance fed clean input does, without being activated again.

#include "RobustnessSupport.hpp"

#include <cfloat>
#include <limits>

using namespace plonvar;
using namespace plonvar::hosts;
using namespace plonvar::robustness;

namespace
{

constexpr double kRate = 48000.0;
constexpr size_t kBefore = 24000; // clean noise before the bad input
constexpr size_t kBad = 36000; // 0.75 s: no card falls asleep on the silence that replaces it
constexpr size_t kAfterSilence = 24000; // clean noise after input taken as silence
constexpr size_t kAfterLoud = 5 * 48000; // clean noise after a loud signal: time for every tail to die away
const std::vector<uint32_t> kBlocks = {256, 333, 17, 1024};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// A sample of bad input for frame `i` of the bad stretch, channel `c`.
using BadSample = float (*)(size_t i, int c);

struct BadInput
{
    const char* name;
    BadSample sample;
    // Taken as silence by the plug-in: the output equals that for zeros there, throughout. Otherwise the
    // input is a legitimate (if brutal) signal whose echoes and reverb must die away first.
    bool isSilence;
};

float squareWave(size_t i, size_t period)
{
    return (i % period) < period / 2 ? 1.0f : -1.0f;
}

const BadInput kBadInputs[] = {
    {"not a number", [](size_t, int) { return kNaN; }, true},
    {"infinities of both signs",
     [](size_t i, int c) { return (i + static_cast<size_t>(c)) % 2 ? kInf : -kInf; }, true},
    {"not-a-number and infinite samples among noise",
     [](size_t i, int c)
     {
         const float values[] = {kNaN, 0.3f, -kInf, -0.2f, kInf, 0.1f, -kNaN};
         return values[(i * 3 + static_cast<size_t>(c)) % 7];
     },
     true},
    {"the largest float magnitudes",
     [](size_t i, int c) { return (i + static_cast<size_t>(c)) % 2 ? FLT_MAX : -1e35f; }, true},
    {"denormals",
     [](size_t i, int c)
     {
         const float tiny = FLT_MIN * 0.5f / static_cast<float>(1 + (i % 1000));
         return (i + static_cast<size_t>(c)) % 3 ? tiny : -tiny;
     },
     true},
    {"1 kHz square at full scale", [](size_t i, int) { return squareWave(i, 48); }, false},
    {"50 Hz square at full scale, channels in opposite phase",
     [](size_t i, int c) { return c == 0 ? squareWave(i, 960) : -squareWave(i, 960); }, false},
    {"full scale at the Nyquist frequency",
     [](size_t i, int c) { return squareWave(i + static_cast<size_t>(c), 2); }, false},
    {"full-scale DC", [](size_t, int) { return 1.0f; }, false},
};

// What the plug-in takes as silence: anything but a number up to 1e30 in magnitude (far beyond any signal,
// far below where the engine's sums could overflow), and denormals.
bool isSilentSample(float x)
{
    return !(std::fabs(x) <= 1e30f) || std::fpclassify(x) == FP_SUBNORMAL;
}

class BadInputTest : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override { ASSERT_TRUE(moduleLoaded(GetParam())); }
};

} // namespace

TEST_P(BadInputTest, BadInputLeavesTheOutputFiniteAndThePlugInSoundingNormalAfterwards)
{
    const StereoBuffer clean = makeNoise(kBefore + kBad + kAfterLoud, 0.5f, 71u);
    const BlockCheck finite = [](PluginDriver& plugin, const float* l, const float* r, uint32_t n)
    {
        ASSERT_TRUE(finiteAndLimited(l, r, n));
        ASSERT_TRUE(outputsFinite(plugin));
    };

    for (const BadInput& bad : kBadInputs)
    {
        SCOPED_TRACE(bad.name);
        // What the plug-in gets, and what a new instance gets instead: the same with silence for the bad
        // stretch.
        const size_t total = kBefore + kBad + (bad.isSilence ? kAfterSilence : kAfterLoud);
        StereoBuffer input = slice(clean, 0, total);
        StereoBuffer reference = input;
        for (size_t i = 0; i < kBad; ++i)
        {
            input.left[kBefore + i] = bad.sample(i, 0);
            input.right[kBefore + i] = bad.sample(i, 1);
            reference.left[kBefore + i]
                = isSilentSample(input.left[kBefore + i]) ? 0.0f : input.left[kBefore + i];
            reference.right[kBefore + i]
                = isSilentSample(input.right[kBefore + i]) ? 0.0f : input.right[kBefore + i];
            if (!bad.isSilence)
                reference.left[kBefore + i] = reference.right[kBefore + i] = 0.0f;
        }

        std::unique_ptr<PluginDriver> driver = makeActiveDriver(GetParam(), kRate);
        std::unique_ptr<PluginDriver> fresh = makeActiveDriver(GetParam(), kRate);
        applySettings(*driver, busySettings());
        applySettings(*fresh, busySettings());
        const StereoBuffer output = runBlocks(*driver, input, kBlocks, finite);
        if (HasFatalFailure())
            return;
        const StereoBuffer expected = runBlocks(*fresh, reference, kBlocks);

        if (bad.isSilence)
        {
            EXPECT_TRUE(identical(output, expected));
            continue;
        }
        EXPECT_TRUE(identical(slice(output, 0, kBefore), slice(expected, 0, kBefore)));
        const Difference d = difference(output, expected, total - 48000, total);
        EXPECT_GT(d.peak, 0.1f);
        EXPECT_LE(d.largest, 1e-4f * d.peak);
    }
}

// The same full-scale input with every gain at its top, the longest echo feedback and reverb: the limit
// holds, nothing overflows into non-numbers, and the meters stay inside the range they are declared with
// (a card's own level may go past it).
TEST_P(BadInputTest, FullScaleInputWithEveryGainAtItsTopStaysWithinTheLimit)
{
    const Settings loudest = {
        {kParamMode, 1.0},          {kParamOutput, 12.0},        {kParamCloseLevel, 12.0},
        {kParamFarLevel, 12.0},     {kParamFarAwayLevel, 12.0},  {kParamCloseWidth, 200.0},
        {kParamFarWidth, 200.0},    {kParamFarAwayWidth, 200.0}, {kParamCloseDrive, 100.0},
        {kParamClosePunch, 100.0},  {kParamClosePresence, 6.0},  {kParamCloseProximity, 100.0},
        {kParamFarFeedback, 95.0},  {kParamFarRoom, 100.0},      {kParamFarTime, 20.0},
        {kParamFarAwayDecay, 20.0}, {kParamFarAwaySize, 0.0},    {kParamPlonvar, -100.0},
    };
    const BlockCheck finite = [](PluginDriver& plugin, const float* l, const float* r, uint32_t n)
    {
        ASSERT_TRUE(finiteAndLimited(l, r, n));
        ASSERT_TRUE(outputsFinite(plugin));
    };
    for (const BadInput& bad : kBadInputs)
    {
        if (bad.isSilence)
            continue;
        SCOPED_TRACE(bad.name);
        StereoBuffer input(3 * 48000);
        for (size_t i = 0; i < input.frames(); ++i)
        {
            input.left[i] = bad.sample(i, 0);
            input.right[i] = bad.sample(i, 1);
        }
        std::unique_ptr<PluginDriver> driver = makeActiveDriver(GetParam(), kRate);
        applySettings(*driver, loudest);
        const StereoBuffer output = runBlocks(*driver, input, kBlocks, finite);
        if (HasFatalFailure())
            return;
        double meter = 0.0;
        ASSERT_TRUE(driver->parameterValue(kParamOutMeterL, meter));
        EXPECT_GT(meter, 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, BadInputTest, ::testing::Values(Format::Clap, Format::Vst3),
                         formatName);
