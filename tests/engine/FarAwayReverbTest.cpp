// The Far Away reverb measured on its output: pre-delay, decay time, fade, thin and the tail of a card
// that the mode rule has switched off.

#include "EngineTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace plonvar;
using namespace plonvar::test;

namespace
{

constexpr double kRate = 48000.0;

std::unique_ptr<SpatialEngine> farAwayCard(const Settings& settings = {})
{
    return makeEngine(kRate,
                      [&](SpatialEngine& e)
                      {
                          soloCard(e, Card::FarAway);
                          if (settings)
                              settings(e);
                      });
}

// Time for the energy decay curve (Schroeder's backward integral) to fall from -5 dB to -35 dB,
// doubled: the reverberation time T30.
double reverberationTime(const Stereo& response, size_t from)
{
    std::vector<double> energy(response.size() - from);
    double total = 0.0;
    for (size_t i = response.size(); i-- > from;)
    {
        const double l = response.l[i];
        const double r = response.r[i];
        total += l * l + r * r;
        energy[i - from] = total;
    }
    const double start = energy[0];
    size_t at5 = 0;
    size_t at35 = 0;
    for (size_t i = 0; i < energy.size(); ++i)
    {
        const double db = 10.0 * std::log10(energy[i] / start);
        if (at5 == 0 && db <= -5.0)
            at5 = i;
        if (db <= -35.0)
        {
            at35 = i;
            break;
        }
    }
    return 2.0 * static_cast<double>(at35 - at5) / kRate;
}

// Share of a signal's energy above roughly 5 kHz, from its first difference.
double brightness(const std::vector<float>& x, size_t from, size_t to)
{
    double energy = 0.0;
    double diff = 0.0;
    for (size_t i = from + 1; i < to; ++i)
    {
        const double v = x[i];
        energy += v * v;
        const double d = v - static_cast<double>(x[i - 1]);
        diff += d * d;
    }
    return diff / energy;
}

// Magnitude of a signal segment at one frequency (a single DFT bin).
double magnitudeAt(const std::vector<float>& x, size_t from, size_t to, double hz)
{
    double re = 0.0;
    double im = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double phase = 2.0 * 3.141592653589793 * hz * static_cast<double>(i - from) / kRate;
        const double v = x[i];
        re += v * std::cos(phase);
        im -= v * std::sin(phase);
    }
    return std::hypot(re, im);
}

} // namespace

TEST(FarAwayReverb, PreDelayAtThreeMetresIsHeardAs2879Frames)
{
    const auto engine = farAwayCard(
        [](SpatialEngine& e)
        {
            e.params[kParamPlonvar] = -100.0f;
            e.params[kParamFarAwayDistance] = 0.0f;
        });
    ASSERT_NEAR(engine->cards[2].distance, 3.0f, 1e-5f);
    const Stereo out = run(*engine, impulse(4000));
    // Before the reverb arrives only the direct sound's filter tails remain.
    EXPECT_LT(peakOf(out.l, 2000, 2879), 1e-4f);
    EXPECT_GT(std::fabs(out.l[2879]), 0.05f);
}

TEST(FarAwayReverb, TailFallsBy60DecibelsInTheDecayTime)
{
    for (double decay : {1.0, 2.5, 6.0})
    {
        const auto engine = farAwayCard(
            [&](SpatialEngine& e)
            {
                e.params[kParamFarAwayDecay] = static_cast<float>(decay);
                e.params[kParamFarAwayFade] = 0.0f;
                e.params[kParamFarAwayThin] = 0.0f;
            });
        const Stereo response = run(*engine, impulse(static_cast<size_t>(kRate * decay * 1.2)));
        const double t30 = reverberationTime(response, 4800);
        EXPECT_NEAR(t30 / decay, 1.0, 0.12) << decay << " s measured " << t30 << " s";
    }
}

TEST(FarAwayReverb, FadeDarkensTheTail)
{
    const auto tail = [](float fade)
    {
        const auto engine = farAwayCard([&](SpatialEngine& e) { e.params[kParamFarAwayFade] = fade; });
        const Stereo response = run(*engine, impulse(48000));
        return brightness(response.l, 9600, 48000);
    };
    const double bright = tail(0.0f);
    const double middle = tail(50.0f);
    const double dark = tail(100.0f);
    EXPECT_LT(middle, 0.7 * bright);
    EXPECT_LT(dark, 0.5 * middle);
}

TEST(FarAwayReverb, ThinRemovesLowEndFromDirectAndReverbAlike)
{
    // At 9.5 m the reverb arrives 60 ms (2880 frames) after the direct sound.
    const auto response = [](float thin)
    {
        const auto engine = farAwayCard(
            [&](SpatialEngine& e)
            {
                e.params[kParamPlonvar] = -100.0f;
                e.params[kParamFarAwayThin] = thin;
            });
        return run(*engine, impulse(2880 + 24000));
    };
    const Stereo thin0 = response(0.0f);
    const Stereo thin100 = response(100.0f);
    const double directDrop = magnitudeAt(thin100.l, 0, 2879, 60.0) / magnitudeAt(thin0.l, 0, 2879, 60.0);
    const double reverbDrop
        = magnitudeAt(thin100.l, 2879, thin0.size(), 60.0) / magnitudeAt(thin0.l, 2879, thin0.size(), 60.0);
    EXPECT_LT(toDb(directDrop), -20.0);
    EXPECT_LT(toDb(reverbDrop), -20.0);
    // The highs pass both.
    const double highs = magnitudeAt(thin100.l, 2879, thin0.size(), 5000.0)
        / magnitudeAt(thin0.l, 2879, thin0.size(), 5000.0);
    EXPECT_NEAR(toDb(highs), 0.0, 1.0);
}

TEST(FarAwayReverb, CardSwitchedOffByTheModeRuleRingsOutThenSleeps)
{
    const auto engine = makeEngine(kRate,
                                   [](SpatialEngine& e)
                                   {
                                       e.params[kParamMode] = 1.0f;
                                       e.params[kParamCloseBypass] = 1.0f;
                                       e.params[kParamFarBypass] = 1.0f;
                                       e.params[kParamFarAwayDecay] = 2.0f;
                                   });
    run(*engine, noise(24000, 0.5f, 3));
    engine->params[kParamFarAwayBypass] = 1.0f; // every card off: only the tail is left

    const Stereo in = noise(static_cast<size_t>(kRate * 6), 0.5f, 4);
    const Stereo out = run(*engine, in);
    // The input fades out of the reverb within the 30 ms glide, the tail keeps sounding and falling.
    EXPECT_GT(peakOf(out.l, 24000, 28800), 1e-2f);
    EXPECT_LT(peakOf(out.l, 96000, 100800), 0.1f * peakOf(out.l, 24000, 28800));
    EXPECT_TRUE(engine->cards[2].asleep);
    EXPECT_EQ(peakOf(out.l, out.size() - 4800), 0.0f);
    EXPECT_EQ(peakOf(out.r, out.size() - 4800), 0.0f);
}
