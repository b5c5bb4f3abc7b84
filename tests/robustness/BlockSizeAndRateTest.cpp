// Host block sizes and sample rates a host may choose, through both real modules: random block sizes from 0
// to 4096 frames, every rate from 8000 to 384000 Hz, and rate changes while the plug-in is in use.

#include "RobustnessSupport.hpp"

#include <limits>
#include <random>

using namespace plonvar;
using namespace plonvar::robustness;

namespace
{

class BlockSizeAndRateTest : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override { ASSERT_TRUE(moduleLoaded(GetParam())); }
};

// `count` block sizes from 0 to 4096 frames; with `step` 16 only multiples of 16, otherwise any size, with
// the small and odd ones well represented.
std::vector<uint32_t> randomBlocks(size_t count, uint32_t step, uint32_t seed)
{
    std::mt19937 random(seed);
    auto next = [&random] { return static_cast<uint32_t>(random()); };
    std::vector<uint32_t> blocks;
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t limit = (next() % 4 == 0) ? 40 : 4096; // a quarter of them short
        blocks.push_back((next() % (limit / step + 1)) * step);
    }
    blocks.insert(blocks.begin(), {0, 4096, 0}); // both ends of the range
    return blocks;
}

size_t totalFrames(const std::vector<uint32_t>& blocks)
{
    size_t total = 0;
    for (const uint32_t n : blocks)
        total += n;
    return total;
}

} // namespace

TEST_P(BlockSizeAndRateTest, RandomBlockSizesStayFiniteAndWriteOnlyTheirOwnFrames)
{
    const std::vector<uint32_t> blocks = randomBlocks(120, 1, 2024u);
    const StereoBuffer input = hosts::makeNoise(totalFrames(blocks), 0.7f, 31u);

    std::unique_ptr<PluginDriver> driver = makeActiveDriver(GetParam(), 48000.0, 4096);
    applySettings(*driver, busySettings());
    const StereoBuffer output = runBlocks(*driver, input, blocks,
                                          [](PluginDriver& plugin, const float* l, const float* r, uint32_t n)
                                          {
                                              ASSERT_TRUE(finiteAndLimited(l, r, n));
                                              ASSERT_TRUE(outputsFinite(plugin));
                                          });

    // Sizes off the 16-frame control grid only move where the controls are read: the output stays close to
    // that of fixed 256-frame blocks while the glides from the settings run, and all but equal once they
    // have settled.
    std::unique_ptr<PluginDriver> reference = makeActiveDriver(GetParam(), 48000.0, 4096);
    applySettings(*reference, busySettings());
    const StereoBuffer expected = runBlocks(*reference, input, {256});
    const Difference gliding = difference(output, expected, 0, 48000);
    const Difference settled = difference(output, expected, 48000, input.frames());
    EXPECT_GT(settled.peak, 0.1f);
    EXPECT_LE(gliding.largest, 1e-3f * gliding.peak);
    EXPECT_LE(settled.largest, 1e-4f * settled.peak);
}

TEST_P(BlockSizeAndRateTest, RandomBlockSizesOnTheControlGridEqualFixedBlocks)
{
    const std::vector<uint32_t> blocks = randomBlocks(100, 16, 77u);
    const StereoBuffer input = hosts::makeNoise(totalFrames(blocks), 0.6f, 32u);

    std::unique_ptr<PluginDriver> reference = makeActiveDriver(GetParam(), 48000.0, 4096);
    applySettings(*reference, busySettings());
    const StereoBuffer expected = runBlocks(*reference, input, {256});

    std::unique_ptr<PluginDriver> driver = makeActiveDriver(GetParam(), 48000.0, 4096);
    applySettings(*driver, busySettings());
    EXPECT_TRUE(identical(runBlocks(*driver, input, blocks), expected));
}

TEST_P(BlockSizeAndRateTest, EveryRateFrom8000To384000HzGivesFiniteOutput)
{
    const double rates[] = {8000.0,  11025.0, 16000.0,  22050.0,  32000.0,  44100.0, 48000.0,
                            88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0};
    // The settings that reach furthest into the lines and filters at every rate.
    const Settings extremes = {
        {kParamMode, 1.0},          {kParamFarTime, 2000.0},       {kParamFarFeedback, 95.0},
        {kParamFarTravel, 100.0},   {kParamFarAwaySize, 100.0},    {kParamFarAwayDecay, 20.0},
        {kParamFarAwayThin, 100.0}, {kParamFarAwayAirLoss, 100.0}, {kParamPlonvar, 100.0},
        {kParamClosePan, 100.0},    {kParamFarPan, -100.0},        {kParamCloseDrive, 100.0},
    };

    for (const double rate : rates)
    {
        SCOPED_TRACE(::testing::Message() << rate << " Hz");
        const uint32_t frames = static_cast<uint32_t>(rate / 4);
        const StereoBuffer input = hosts::makeNoise(frames, 0.9f, 33u);
        for (const Settings* settings : {&busySettings(), &extremes})
        {
            std::unique_ptr<PluginDriver> driver = makeActiveDriver(GetParam(), rate, 1024);
            applySettings(*driver, *settings);
            const StereoBuffer output = runBlocks(*driver, input, {1024, 333});
            EXPECT_TRUE(finiteAndLimited(output));
            EXPECT_TRUE(outputsFinite(*driver));
            EXPECT_GT(difference(output, StereoBuffer(frames), 0, frames).largest, 0.01f);
        }
    }
}

// Deactivate, new rate, activate: from there on the instance sounds exactly like a new one at that rate
// with the same settings, whatever rate it ran at before.
TEST_P(BlockSizeAndRateTest, RateChangesWhileInUseStartAfreshAtTheNewRate)
{
    const double rates[] = {44100.0, 8000.0, 384000.0, 96000.0, 96000.0, 22050.0, 48000.0};

    std::unique_ptr<PluginDriver> driver = makeActiveDriver(GetParam(), 48000.0, 512);
    applySettings(*driver, busySettings());
    runBlocks(*driver, hosts::makeNoise(24000, 0.5f, 34u), {512});

    for (const double rate : rates)
    {
        SCOPED_TRACE(::testing::Message() << rate << " Hz");
        driver->deactivate();
        ASSERT_TRUE(driver->activate(rate, 512));
        const StereoBuffer input = hosts::makeNoise(static_cast<size_t>(rate / 5), 0.5f, 35u);
        const StereoBuffer output = runBlocks(*driver, input, {512});

        // A new instance with the settings in place when it is activated, as the one above has them.
        std::unique_ptr<PluginDriver> fresh = makeActiveDriver(GetParam(), rate, 512);
        applySettings(*fresh, busySettings());
        runBlocks(*fresh, StereoBuffer(), {0});
        fresh->deactivate();
        ASSERT_TRUE(fresh->activate(rate, 512));
        EXPECT_TRUE(identical(output, runBlocks(*fresh, input, {512})));
    }
}

// A host that gives no usable rate: the engine runs at 48000 Hz and the bypass fades over 20 ms of it;
// neither turns into non-numbers.
TEST_P(BlockSizeAndRateTest, UnusableSampleRatesStillGiveFiniteOutput)
{
    const double rates[] = {std::numeric_limits<double>::quiet_NaN(), 0.0, -48000.0, 999.0};
    const StereoBuffer input = hosts::makeNoise(4096, 0.5f, 36u);
    for (const double rate : rates)
    {
        SCOPED_TRACE(::testing::Message() << rate << " Hz");
        std::unique_ptr<PluginDriver> driver = makeActiveDriver(GetParam(), rate, 512);
        applySettings(*driver, busySettings());
        EXPECT_TRUE(finiteAndLimited(runBlocks(*driver, input, {512})));
        driver->setParameter(kParamBypass, 1.0);
        const StereoBuffer bypassed = runBlocks(*driver, input, {512});
        EXPECT_TRUE(finiteAndLimited(bypassed));
        EXPECT_TRUE(identical(slice(bypassed, 2048, 2048), slice(input, 2048, 2048)));
    }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, BlockSizeAndRateTest, ::testing::Values(Format::Clap, Format::Vst3),
                         formatName);
