// Audio through the real modules, the same checks in both formats: host block sizes and sample rates,
// in-place buffers, the host bypass crossfade, non-finite input, the processor's control register and
// the host tempo.

#include "HostTestSupport.hpp"
#include "ParameterTable.hpp"
#include "PluginDriver.hpp"
#include "SharedModules.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define PLONVAR_TEST_HAVE_MXCSR 1
#endif

using namespace plonvar;
using namespace plonvar::hosts;

namespace
{

enum class Format
{
    Clap,
    Vst3,
};

std::string formatName(const ::testing::TestParamInfo<Format>& info)
{
    return info.param == Format::Clap ? "Clap" : "Vst3";
}

// A few controls away from their defaults, so that every card has something to do.
const std::pair<uint32_t, double> kBusySettings[] = {
    {kParamMode, 1.0},         {kParamOutput, -3.0},        {kParamMix, 80.0},     {kParamCloseDrive, 40.0},
    {kParamClosePan, -30.0},   {kParamFarFeedback, 60.0},   {kParamFarRoom, 70.0}, {kParamFarAwayPan, 45.0},
    {kParamFarAwayDecay, 6.0}, {kParamFarAwayWidth, 150.0}, {kParamPlonvar, 20.0},
};

class ProcessingTest : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Format::Clap)
            ASSERT_TRUE(sharedClapModule().isLoaded()) << sharedClapModule().error();
        else
            ASSERT_TRUE(sharedVst3Module().isLoaded()) << sharedVst3Module().error();
    }

    std::unique_ptr<PluginDriver> makeDriver(double sampleRate, uint32_t maxFrames = 4096)
    {
        std::unique_ptr<PluginDriver> driver = GetParam() == Format::Clap
            ? makeClapDriver(sharedClapModule())
            : makeVst3Driver(sharedVst3Module());
        EXPECT_TRUE(driver->isReady());
        EXPECT_TRUE(driver->activate(sampleRate, maxFrames));
        return driver;
    }

    // Runs `input` through `driver` in host blocks of the given sizes (repeated), out of place or in place.
    static StereoBuffer run(PluginDriver& driver, const StereoBuffer& input,
                            const std::vector<uint32_t>& blocks, bool inPlace)
    {
        StereoBuffer output(input.frames());
        StereoBuffer scratch = input;
        size_t pos = 0;
        for (size_t b = 0; pos < input.frames(); ++b)
        {
            const uint32_t n
                = static_cast<uint32_t>(std::min<size_t>(blocks[b % blocks.size()], input.frames() - pos));
            if (inPlace)
            {
                float* const* io = scratch.channelsAt(pos);
                EXPECT_TRUE(driver.process(io, io, n));
            }
            else
            {
                const float* const in[2] = {input.left.data() + pos, input.right.data() + pos};
                EXPECT_TRUE(driver.process(in, output.channelsAt(pos), n));
            }
            pos += n;
        }
        return inPlace ? scratch : output;
    }

    static void expectIdentical(const StereoBuffer& a, const StereoBuffer& b)
    {
        ASSERT_EQ(a.frames(), b.frames());
        for (size_t i = 0; i < a.frames(); ++i)
        {
            ASSERT_EQ(std::memcmp(&a.left[i], &b.left[i], sizeof(float)), 0) << "left, frame " << i;
            ASSERT_EQ(std::memcmp(&a.right[i], &b.right[i], sizeof(float)), 0) << "right, frame " << i;
        }
    }

    static void expectFiniteAndLimited(const StereoBuffer& a)
    {
        for (size_t i = 0; i < a.frames(); ++i)
        {
            ASSERT_TRUE(std::isfinite(a.left[i]) && std::isfinite(a.right[i])) << "frame " << i;
            ASSERT_LE(std::fabs(a.left[i]), 8.0f) << "frame " << i;
            ASSERT_LE(std::fabs(a.right[i]), 8.0f) << "frame " << i;
        }
    }

    static void applyBusySettings(PluginDriver& driver)
    {
        for (const auto& setting : kBusySettings)
            driver.setParameter(setting.first, setting.second);
    }
};

} // namespace

// ----------------------------------------------------------------------------------------------------------
// Block sizes, sample rates, in place

TEST_P(ProcessingTest, AnyHostBlockSizeInPlaceOrNotGivesTheSameOutput)
{
    const StereoBuffer input = makeNoise(6000, 0.7f);
    const std::vector<std::vector<uint32_t>> patterns = {{1}, {17}, {256}, {600}, {0, 17, 0, 1, 256, 0, 600}};

    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        for (const std::vector<uint32_t>& blocks : patterns)
        {
            SCOPED_TRACE(::testing::Message() << "rate " << rate << ", first block " << blocks.front()
                                              << ", blocks in pattern " << blocks.size());
            std::unique_ptr<PluginDriver> apart = makeDriver(rate);
            std::unique_ptr<PluginDriver> together = makeDriver(rate);
            applyBusySettings(*apart);
            applyBusySettings(*together);

            const StereoBuffer outOfPlace = run(*apart, input, blocks, false);
            const StereoBuffer inPlace = run(*together, input, blocks, true);
            expectFiniteAndLimited(outOfPlace);
            expectIdentical(outOfPlace, inPlace);
        }
    }
}

// Blocks of no frames change nothing; blocks that are whole multiples of the 16-frame control grid give
// exactly what 256-frame blocks give.
TEST_P(ProcessingTest, EmptyBlocksAndGridAlignedBlocksChangeNothing)
{
    const StereoBuffer input = makeNoise(4096, 0.5f, 777u);

    std::unique_ptr<PluginDriver> reference = makeDriver(48000.0);
    applyBusySettings(*reference);
    const StereoBuffer expected = run(*reference, input, {256}, false);

    for (const std::vector<uint32_t>& blocks :
         std::vector<std::vector<uint32_t>> {{0, 256}, {256, 0, 0}, {512}, {48}, {16, 240, 0, 1024}})
    {
        SCOPED_TRACE(::testing::Message() << "first block " << blocks.front() << " of " << blocks.size());
        std::unique_ptr<PluginDriver> driver = makeDriver(48000.0);
        applyBusySettings(*driver);
        expectIdentical(run(*driver, input, blocks, false), expected);
    }
}

// ----------------------------------------------------------------------------------------------------------
// Host bypass

namespace
{

// The crossfade as the plug-in applies it per 256-frame block: expected output from the processed output
// `wet` and the dry input, with the bypass target switching at the given frames (host blocks of 256).
struct BypassModel
{
    float step;
    float gain = 1.0f;
    float target = 1.0f;

    void block(const float* wet, const float* dry, float* out, size_t n)
    {
        if (gain >= 1.0f && target >= 1.0f)
        {
            std::copy(wet, wet + n, out);
            return;
        }
        for (size_t j = 0; j < n; ++j)
        {
            gain = target > gain ? std::min(gain + step, target) : std::max(gain - step, target);
            out[j] = (wet[j] - dry[j]) * gain + dry[j];
        }
    }
};

int rampFrames(float step)
{
    float g = 1.0f;
    int frames = 0;
    while (g > 0.0f)
    {
        g = std::max(g - step, 0.0f);
        ++frames;
    }
    return frames;
}

} // namespace

TEST_P(ProcessingTest, BypassCrossfadesInTwentyMillisecondsAndEndsExactlyDry)
{
    struct Case
    {
        double rate;
        int rampFrames;
    };

    for (const Case c : {Case {44100.0, 882}, Case {48000.0, 961}})
    {
        SCOPED_TRACE(c.rate);
        const float step = static_cast<float>(50.0 / std::max(c.rate, 1000.0));
        ASSERT_EQ(rampFrames(step), c.rampFrames);

        constexpr size_t kBlock = 256;
        constexpr size_t kOnBlock = 2; // bypass on at frame 512
        constexpr size_t kOffBlock = 9; // and off again at frame 2304
        const StereoBuffer input = makeNoise(kBlock * 16, 0.6f, 4242u);

        std::unique_ptr<PluginDriver> processed = makeDriver(c.rate);
        std::unique_ptr<PluginDriver> bypassed = makeDriver(c.rate);
        processed->setParameter(kParamOutput, -9.0);
        bypassed->setParameter(kParamOutput, -9.0);

        StereoBuffer wet(input.frames());
        StereoBuffer actual(input.frames());
        StereoBuffer expected(input.frames());
        BypassModel model {step};

        for (size_t b = 0; b * kBlock < input.frames(); ++b)
        {
            const size_t pos = b * kBlock;
            const float* const in[2] = {input.left.data() + pos, input.right.data() + pos};
            if (b == kOnBlock || b == kOffBlock)
            {
                const double value = b == kOnBlock ? 1.0 : 0.0;
                bypassed->setParameter(kParamBypass, value);
                model.target = b == kOnBlock ? 0.0f : 1.0f;
            }
            ASSERT_TRUE(processed->process(in, wet.channelsAt(pos), kBlock));
            ASSERT_TRUE(bypassed->process(in, actual.channelsAt(pos), kBlock));

            BypassModel right = model;
            model.block(&wet.left[pos], &input.left[pos], &expected.left[pos], kBlock);
            right.block(&wet.right[pos], &input.right[pos], &expected.right[pos], kBlock);
        }

        expectIdentical(actual, expected);

        // From the last ramp frame on, until the bypass is lifted, the output is the input itself.
        for (size_t i = kOnBlock * kBlock + static_cast<size_t>(c.rampFrames) - 1; i < kOffBlock * kBlock;
             ++i)
        {
            ASSERT_EQ(actual.left[i], input.left[i]) << i;
            ASSERT_EQ(actual.right[i], input.right[i]) << i;
        }
        // From the first block that starts with the gain back at 1, the output is the processed one.
        const size_t back = ((kOffBlock * kBlock + static_cast<size_t>(c.rampFrames)) / kBlock + 1) * kBlock;
        for (size_t i = back; i < input.frames(); ++i)
        {
            ASSERT_EQ(actual.left[i], wet.left[i]) << i;
            ASSERT_EQ(actual.right[i], wet.right[i]) << i;
        }

        double bypassValue = -1.0;
        ASSERT_TRUE(bypassed->parameterValue(kParamBypass, bypassValue));
        EXPECT_EQ(bypassValue, 0.0);
    }
}

// ----------------------------------------------------------------------------------------------------------
// Non-finite input

// A non-finite sample from the host is taken as silence: it reaches neither the processed path nor the
// dry path, and later output is what it would have been with a 0 there.
TEST_P(ProcessingTest, NonFiniteInputIsTakenAsSilence)
{
    struct Case
    {
        const char* name;
        bool bypass;
        size_t badFrame;
    };
    const Case cases[] = {
        {"processing", false, 300},
        {"mid bypass ramp", true, 300},
        {"fully bypassed", true, 2000},
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StereoBuffer clean = makeNoise(4096, 0.5f, 99u);
        clean.left[c.badFrame] = 0.0f;
        clean.right[c.badFrame + 1] = 0.0f;
        clean.left[c.badFrame + 2] = 0.0f;
        clean.right[c.badFrame + 2] = 0.0f;
        StereoBuffer bad = clean;
        bad.left[c.badFrame] = nan;
        bad.right[c.badFrame + 1] = inf;
        bad.left[c.badFrame + 2] = -inf;
        bad.right[c.badFrame + 2] = -nan;

        std::unique_ptr<PluginDriver> reference = makeDriver(48000.0);
        std::unique_ptr<PluginDriver> driver = makeDriver(48000.0);
        applyBusySettings(*reference);
        applyBusySettings(*driver);
        if (c.bypass)
        {
            reference->setParameter(kParamBypass, 1.0);
            driver->setParameter(kParamBypass, 1.0);
        }

        const StereoBuffer expected = run(*reference, clean, {128}, false);
        const StereoBuffer actual = run(*driver, bad, {128}, false);
        expectFiniteAndLimited(actual);
        expectIdentical(actual, expected);
    }
}

// ----------------------------------------------------------------------------------------------------------
// Control register

#ifdef PLONVAR_TEST_HAVE_MXCSR
TEST_P(ProcessingTest, ControlRegisterIsUnchangedAfterProcessing)
{
    const unsigned int saved = _mm_getcsr();
    const StereoBuffer input = makeNoise(600, 0.5f);

    // Default, round down, round toward zero, flush-to-zero and denormals-are-zero already on.
    for (const unsigned int csr : {0x1F80u, 0x3F80u, 0x7F80u, 0x9FC0u})
    {
        SCOPED_TRACE(::testing::Message() << std::hex << csr);
        std::unique_ptr<PluginDriver> driver = makeDriver(48000.0);
        applyBusySettings(*driver);
        StereoBuffer output(600);
        const float* const in[2] = {input.left.data(), input.right.data()};

        // The control bits (rounding, masks, flush-to-zero, denormals-are-zero); the exception flags below
        // them are sticky status that any arithmetic may raise.
        constexpr unsigned int kControlBits = 0xFFC0u;

        _mm_setcsr(csr);
        const unsigned int before = _mm_getcsr();
        const bool ok = driver->process(in, output.channels(), 600);
        const unsigned int after = _mm_getcsr();
        _mm_setcsr(saved);

        EXPECT_TRUE(ok);
        // Where the processor (or an emulator such as valgrind) does not hold a setting, compare with what
        // it does hold.
        if ((before & kControlBits) != (csr & kControlBits))
            std::printf("MXCSR %#x reads back as %#x here\n", csr, before);
        EXPECT_EQ(after & kControlBits, before & kControlBits);
    }
}
#endif

// ----------------------------------------------------------------------------------------------------------
// Host tempo and the echo time

TEST_P(ProcessingTest, EchoTimeFollowsTheHostTempoWhenSynced)
{
    std::unique_ptr<PluginDriver> driver = makeDriver(48000.0);
    const StereoBuffer input = makeNoise(256, 0.25f);
    StereoBuffer output(256);
    const float* const in[2] = {input.left.data(), input.right.data()};

    auto echoMs = [&]
    {
        EXPECT_TRUE(driver->process(in, output.channels(), 256));
        double ms = -1.0;
        EXPECT_TRUE(driver->parameterValue(kParamEchoTime, ms));
        return static_cast<float>(ms);
    };

    // Free: the echo time is Far Time.
    driver->setParameter(kParamFarTime, 437.0);
    EXPECT_NEAR(echoMs(), 437.0f, 0.01f);

    // Synced: beats * 60000 / tempo, at most 4000 ms, and 120 BPM until a host tempo arrives.
    struct Step
    {
        double sync;
        double tempo;
        float expected;
    };
    const Step steps[] = {
        {9, 0, 500.0f}, // "1/4" at the starting 120 BPM
        {9, 90, 666.6667f}, // "1/4" at 90
        {6, 150, 200.0f}, // "1/8" at 150
        {12, 20, 4000.0f}, // "1/1" at 20: 12 s, limited
        {12, 10, 4000.0f}, // below 20 BPM counts as 20
        {2, 120, 83.33334f}, // "1/16T"
        {0, 120, 437.0f}, // "Off": back to Far Time
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(::testing::Message() << "sync " << step.sync << " at " << step.tempo);
        driver->setParameter(kParamFarSync, step.sync);
        if (step.tempo > 0.0)
            driver->setTempo(step.tempo);
        EXPECT_NEAR(echoMs(), step.expected, 0.01f);
    }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, ProcessingTest, ::testing::Values(Format::Clap, Format::Vst3),
                         formatName);
