// The Far card measured on its output: room reflections, echo time, feedback, diffusion and the long
// sleep limit that lets echo tails finish.

#include "EngineTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace plonvar;
using namespace plonvar::test;

namespace
{

constexpr double kRate = 48000.0;

// The Far card alone, centred, with the given echo time and no room unless asked for.
std::unique_ptr<SpatialEngine> farCard(float timeMs, float feedback, float travel, float room = 0.0f)
{
    return makeEngine(kRate,
                      [&](SpatialEngine& e)
                      {
                          soloCard(e, Card::Far);
                          e.params[kParamFarTime] = timeMs;
                          e.params[kParamFarFeedback] = feedback;
                          e.params[kParamFarTravel] = travel;
                          e.params[kParamFarRoom] = room;
                      });
}

size_t firstAbove(const std::vector<float>& x, size_t from, float threshold)
{
    for (size_t i = from; i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold)
            return i;
    return x.size();
}

} // namespace

TEST(FarRoom, ReflectionsArriveAtTheTapsWithCrossFeed)
{
    const auto engine = farCard(2000.0f, 0.0f, 0.0f, 100.0f);
    const Stereo out = run(*engine, impulse(4800, 1.0f, 0.0f));
    // Left: its own line at 340 samples, heard 339 frames after the direct sound. Right: the cross-feed
    // from the left line at the first right tap, 542 samples.
    EXPECT_EQ(firstAbove(out.l, 100, 1e-6f), 339u);
    EXPECT_EQ(firstAbove(out.r, 100, 1e-6f), 541u);

    const auto dry = farCard(2000.0f, 0.0f, 0.0f, 0.0f);
    const Stereo noRoom = run(*dry, impulse(4800, 1.0f, 0.0f));
    EXPECT_LT(peakOf(noRoom.l, 100), 1e-9f); // only the direct sound's filter tail
}

TEST(FarEcho, QuarterNoteAt120BpmRepeatsAfter24000Frames)
{
    const auto engine = makeEngine(kRate,
                                   [](SpatialEngine& e)
                                   {
                                       soloCard(e, Card::Far);
                                       e.params[kParamFarSync] = 9.0f; // 1/4
                                       e.params[kParamFarFeedback] = 0.0f;
                                       e.params[kParamFarRoom] = 0.0f;
                                       e.params[kParamFarTravel] = 0.0f;
                                       e.tempo = 120.0;
                                   });
    const Stereo out = run(*engine, impulse(30000));
    EXPECT_EQ(engine->params[kParamEchoTime], 500.0f);
    EXPECT_EQ(firstAbove(out.l, 100, 1e-6f), 24000u);
    EXPECT_GT(std::fabs(out.l[24000]), 0.02f);
}

TEST(FarEcho, Feedback95AtTravel0RepeatsFallBy095PerPass)
{
    const uint32_t period = 4800; // 100 ms
    const auto engine = farCard(100.0f, 95.0f, 0.0f);
    const Stereo out = run(*engine, impulse(period * 9));

    // Each repeat's sum of samples is its level at low frequencies, which the tone low-pass keeps.
    std::vector<double> sums;
    for (uint32_t k = 1; k <= 8; ++k)
    {
        double sum = 0.0;
        for (size_t i = k * period - period / 2; i < k * period + period / 2; ++i)
            sum += static_cast<double>(out.l[i]);
        sums.push_back(sum);
    }
    for (size_t k = 1; k < sums.size(); ++k)
        EXPECT_NEAR(sums[k] / sums[k - 1], 0.95, 1e-4) << "repeat " << k + 1;
}

TEST(FarEcho, DiffusionStartsAbove1Point6PercentTravel)
{
    const uint32_t delay = 4800;
    const auto off = farCard(100.0f, 0.0f, 1.6f);
    const auto on = farCard(100.0f, 0.0f, 1.7f);
    const Stereo plain = run(*off, impulse(delay + 1000));
    const Stereo diffused = run(*on, impulse(delay + 1000));

    // Without diffusion the repeat arrives whole; with it, the allpass lets -0.0102 of it through at once
    // and the rest 340 samples (left) later.
    EXPECT_NEAR(diffused.l[delay] / plain.l[delay], -0.0102f, 1e-4f);
    EXPECT_EQ(firstAbove(plain.l, delay + 100, 1e-6f), plain.size());
    EXPECT_GT(std::fabs(diffused.l[delay + 340]), 0.5f * std::fabs(plain.l[delay]));
    EXPECT_GT(std::fabs(diffused.r[delay + 446]), 0.5f * std::fabs(plain.r[delay]));
}

TEST(FarEcho, CardStaysAwakeFor4Point5SecondsSoAFourSecondEchoIsHeard)
{
    const auto engine = makeEngine(kRate,
                                   [](SpatialEngine& e)
                                   {
                                       soloCard(e, Card::Far);
                                       e.params[kParamFarSync] = 12.0f; // 1/1 at 60 BPM: 4000 ms
                                       e.params[kParamFarFeedback] = 0.0f;
                                       e.params[kParamFarRoom] = 0.0f;
                                       e.tempo = 60.0;
                                   });
    const Stereo out = run(*engine, impulse(200000));
    EXPECT_GT(peakOf(out.l, 191000), 0.3f * peakOf(out.l, 0, 100));
    EXPECT_FALSE(engine->cards[1].asleep);

    run(*engine, silence(200000)); // 4.17 s after the repeat
    EXPECT_FALSE(engine->cards[1].asleep);
    run(*engine, silence(20000)); // 4.58 s
    EXPECT_TRUE(engine->cards[1].asleep);
}
