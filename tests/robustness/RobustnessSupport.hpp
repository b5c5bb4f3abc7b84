// Shared pieces of the robustness tests: the two formats as a test parameter, a driver for each, runs of
// host blocks of any size, and the checks every hostile case ends with.
#pragma once

#include "HostTestSupport.hpp"
#include "ParameterTable.hpp"
#include "PluginDriver.hpp"
#include "SharedModules.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace plonvar::robustness
{

using hosts::PluginDriver;
using hosts::StereoBuffer;

enum class Format
{
    Clap,
    Vst3,
};

inline std::string formatName(const ::testing::TestParamInfo<Format>& info)
{
    return info.param == Format::Clap ? "Clap" : "Vst3";
}

// The module of `format`, loaded once per program; false (with the loader's message) when it is missing.
inline ::testing::AssertionResult moduleLoaded(Format format)
{
    if (format == Format::Clap)
    {
        if (hosts::sharedClapModule().isLoaded())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << hosts::sharedClapModule().error();
    }
    if (hosts::sharedVst3Module().isLoaded())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << hosts::sharedVst3Module().error();
}

// A new instance of the plug-in in `format`, not yet activated.
inline std::unique_ptr<PluginDriver> makeDriver(Format format)
{
    std::unique_ptr<PluginDriver> driver = format == Format::Clap
        ? hosts::makeClapDriver(hosts::sharedClapModule())
        : hosts::makeVst3Driver(hosts::sharedVst3Module());
    EXPECT_TRUE(driver->isReady()) << driver->formatName();
    return driver;
}

// A new instance, activated at `sampleRate` for blocks of up to `maxFrames`.
inline std::unique_ptr<PluginDriver> makeActiveDriver(Format format, double sampleRate,
                                                      uint32_t maxFrames = 4096)
{
    std::unique_ptr<PluginDriver> driver = makeDriver(format);
    EXPECT_TRUE(driver->activate(sampleRate, maxFrames)) << driver->formatName() << " at " << sampleRate;
    return driver;
}

using Settings = std::vector<std::pair<uint32_t, double>>;

inline void applySettings(PluginDriver& driver, const Settings& settings)
{
    for (const auto& setting : settings)
        driver.setParameter(setting.first, setting.second);
}

// Every card sounding, panned, with echo, room, drive and reverb, and tails that end within a few seconds.
inline const Settings& busySettings()
{
    static const Settings settings = {
        {kParamMode, 1.0},         {kParamOutput, -3.0},      {kParamMix, 85.0},
        {kParamClosePan, -40.0},   {kParamClosePunch, 80.0},  {kParamCloseDrive, 45.0},
        {kParamFarPan, 60.0},      {kParamFarFeedback, 50.0}, {kParamFarTravel, 60.0},
        {kParamFarRoom, 70.0},     {kParamFarTime, 180.0},    {kParamFarAwayPan, -70.0},
        {kParamFarAwaySize, 80.0}, {kParamFarAwayDecay, 1.2}, {kParamFarAwayWidth, 160.0},
        {kParamPlonvar, 15.0},
    };
    return settings;
}

// Frames a plug-in may write only inside the block it was given: each block is processed in a buffer of its
// own with guard samples on both sides, and the guards must come back untouched.
constexpr size_t kGuardFrames = 64;
constexpr float kGuardValue = 12345.0f;

// What one block did, for checks that look at every block.
using BlockCheck
    = std::function<void(PluginDriver& driver, const float* left, const float* right, uint32_t frames)>;

// Runs `input` through `driver` in host blocks of the given sizes (the list repeats until the input is used
// up; sizes of 0 are process calls without frames). Out of place, each block in guarded buffers.
inline StereoBuffer runBlocks(PluginDriver& driver, const StereoBuffer& input,
                              const std::vector<uint32_t>& blocks, const BlockCheck& check = nullptr)
{
    StereoBuffer output(input.frames());
    std::vector<float> in[2], out[2];
    size_t pos = 0;
    for (size_t b = 0; pos < input.frames() || b < blocks.size(); ++b)
    {
        const uint32_t n
            = static_cast<uint32_t>(std::min<size_t>(blocks[b % blocks.size()], input.frames() - pos));
        const std::vector<float>* source[2] = {&input.left, &input.right};
        for (int c = 0; c < 2; ++c)
        {
            in[c].assign(n + 2 * kGuardFrames, kGuardValue);
            out[c].assign(n + 2 * kGuardFrames, kGuardValue);
            std::copy_n(source[c]->begin() + static_cast<std::ptrdiff_t>(pos), n,
                        in[c].begin() + kGuardFrames);
        }
        const float* const inputs[2] = {in[0].data() + kGuardFrames, in[1].data() + kGuardFrames};
        float* const outputs[2] = {out[0].data() + kGuardFrames, out[1].data() + kGuardFrames};
        EXPECT_TRUE(driver.process(inputs, outputs, n)) << "block " << b << " of " << n << " frames";

        for (int c = 0; c < 2; ++c)
        {
            for (size_t g = 0; g < kGuardFrames; ++g)
            {
                EXPECT_EQ(out[c][g], kGuardValue) << "written before the block, block " << b;
                EXPECT_EQ(out[c][kGuardFrames + n + g], kGuardValue)
                    << "written after the block, block " << b;
                EXPECT_EQ(in[c][g], kGuardValue) << "input written, block " << b;
                EXPECT_EQ(in[c][kGuardFrames + n + g], kGuardValue) << "input written, block " << b;
            }
        }
        std::copy_n(outputs[0], n, output.left.begin() + static_cast<std::ptrdiff_t>(pos));
        std::copy_n(outputs[1], n, output.right.begin() + static_cast<std::ptrdiff_t>(pos));
        if (check)
            check(driver, outputs[0], outputs[1], n);
        pos += n;
        if (::testing::Test::HasFatalFailure())
            break;
    }
    return output;
}

// Output samples are numbers within the plug-in's ±8 output limit.
inline ::testing::AssertionResult finiteAndLimited(const float* left, const float* right, size_t frames)
{
    for (size_t i = 0; i < frames; ++i)
    {
        for (const float x : {left[i], right[i]})
        {
            if (!(std::fabs(x) <= 8.0f))
                return ::testing::AssertionFailure() << "sample " << x << " at frame " << i;
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult finiteAndLimited(const StereoBuffer& buffer)
{
    return finiteAndLimited(buffer.left.data(), buffer.right.data(), buffer.frames());
}

// The eight output parameters (meters and echo time) as the host reads them are numbers within their ranges.
inline ::testing::AssertionResult outputsFinite(PluginDriver& driver)
{
    for (uint32_t index = kFirstOutputParam; index < kParamBypass; ++index)
    {
        double value = 0.0;
        if (!driver.parameterValue(index, value))
            return ::testing::AssertionFailure() << "output " << index << " unreadable";
        const double maximum
            = static_cast<double>(index == kParamEchoTime ? kEchoTimeMaximum : kMeterMaximum);
        if (!(value >= 0.0 && value <= maximum))
            return ::testing::AssertionFailure() << "output " << index << " = " << value;
    }
    return ::testing::AssertionSuccess();
}

// The largest difference between two runs over frames [from, to), and the larger peak of the two there.
struct Difference
{
    float largest = 0.0f;
    float peak = 0.0f;
};

inline Difference difference(const StereoBuffer& a, const StereoBuffer& b, size_t from, size_t to)
{
    Difference d;
    for (size_t i = from; i < to && i < a.frames() && i < b.frames(); ++i)
    {
        d.largest
            = std::max({d.largest, std::fabs(a.left[i] - b.left[i]), std::fabs(a.right[i] - b.right[i])});
        d.peak = std::max({d.peak, std::fabs(a.left[i]), std::fabs(a.right[i]), std::fabs(b.left[i]),
                           std::fabs(b.right[i])});
    }
    return d;
}

// How far apart the levels of two runs are over frames [from, to): the largest difference, in dB, of the
// RMS levels of either channel in any window of `window` frames.
inline double levelDifferenceDb(const StereoBuffer& a, const StereoBuffer& b, size_t from, size_t to,
                                size_t window = 4800)
{
    double largest = 0.0;
    for (size_t start = from; start + window <= to; start += window)
    {
        const std::vector<float>* channels[2][2] = {{&a.left, &b.left}, {&a.right, &b.right}};
        for (const auto& pair : channels)
        {
            double power[2] = {1e-30, 1e-30};
            for (int k = 0; k < 2; ++k)
            {
                for (size_t i = start; i < start + window; ++i)
                    power[k] += static_cast<double>((*pair[k])[i]) * static_cast<double>((*pair[k])[i]);
            }
            largest = std::max(largest, std::fabs(10.0 * std::log10(power[0] / power[1])));
        }
    }
    return largest;
}

// Bit-identical runs (0 and -0 apart).
inline ::testing::AssertionResult identical(const StereoBuffer& a, const StereoBuffer& b)
{
    if (a.frames() != b.frames())
        return ::testing::AssertionFailure() << a.frames() << " frames against " << b.frames();
    for (size_t i = 0; i < a.frames(); ++i)
    {
        if (a.left[i] != b.left[i] || a.right[i] != b.right[i])
            return ::testing::AssertionFailure()
                << "first difference at frame " << i << ": " << a.left[i] << ", " << a.right[i] << " against "
                << b.left[i] << ", " << b.right[i];
    }
    return ::testing::AssertionSuccess();
}

// Every byte written to file descriptor 2 (the modules' stderr, which they share with this program) from
// construction to finish(), gathered in a temporary file so that nothing a call prints can block it.
class StderrCapture
{
public:
    StderrCapture()
    {
        std::fflush(stderr);
        fPath = ::testing::TempDir() + "plonvar-stderr-"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fFile = std::fopen(fPath.c_str(), "w+b");
        if (fFile == nullptr)
            return;
        fSaved = dup(2);
        dup2(fileno(fFile), 2);
    }

    ~StderrCapture() { finish(); }

    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    bool isCapturing() const noexcept { return fSaved >= 0; }

    // Gives descriptor 2 back and returns what was written to it.
    std::string finish()
    {
        if (fFile == nullptr)
            return fText;
        std::fflush(stderr);
        if (fSaved >= 0)
        {
            dup2(fSaved, 2);
            close(fSaved);
            fSaved = -1;
        }
        std::rewind(fFile);
        char buffer[256];
        for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), fFile)) > 0;)
            fText.append(buffer, n);
        std::fclose(fFile);
        fFile = nullptr;
        std::remove(fPath.c_str());
        return fText;
    }

private:
    std::string fPath;
    std::string fText;
    std::FILE* fFile = nullptr;
    int fSaved = -1;
};

// Part of a buffer, frames [from, from + frames).
inline StereoBuffer slice(const StereoBuffer& buffer, size_t from, size_t frames)
{
    StereoBuffer part(frames);
    std::copy_n(buffer.left.begin() + static_cast<std::ptrdiff_t>(from), frames, part.left.begin());
    std::copy_n(buffer.right.begin() + static_cast<std::ptrdiff_t>(from), frames, part.right.begin());
    return part;
}

} // namespace plonvar::robustness
