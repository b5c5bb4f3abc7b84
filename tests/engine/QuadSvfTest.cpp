// The fast form's state-variable filter, four frames at a time, against svfTick frame by frame: every set the
// engine makes, at the lowest and highest cut-offs it uses and at low and high rates, where a low cut-off
// leaves the filter's poles closest to 1 and its rounding most exposed.

#include "fast/QuadSvf.hpp"
#include "CloseStage.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace plonvar;

#ifdef PLONVAR_STEREO_CHAIN

namespace
{

struct QuadSvfCase
{
    const char* name;
    SvfCoeffs set;
};

std::vector<QuadSvfCase> setsAt(double rate)
{
    return {
        {"air low-pass 200 Hz", svfLowPass(200.0, rate)},
        {"air low-pass 20 kHz", svfLowPass(20000.0, rate)},
        {"thin high-pass 20 Hz", svfHighPass(20.0, rate)},
        {"thin high-pass 400 Hz", svfHighPass(400.0, rate)},
        {"proximity shelf +12 dB", proximityShelf(12.0f, rate)},
        {"proximity shelf -12 dB", proximityShelf(-12.0f, rate)},
        {"presence bell +6 dB", presenceBell(6.0f, rate)},
        {"presence bell -6 dB", presenceBell(-6.0f, rate)},
    };
}

// svfTick's recursion in double from the set's own float gains: the filter the float forms approach.
struct ExactSvf
{
    double ic1 = 0.0;
    double ic2 = 0.0;

    double tick(const SvfCoeffs& c, const SvfGains& g, double x)
    {
        const double u = x - ic2;
        const double band = static_cast<double>(g.a1) * ic1 + static_cast<double>(g.a2) * u;
        const double low = ic2 + static_cast<double>(g.a2) * ic1 + static_cast<double>(g.a3) * u;
        ic1 = 2.0 * band - ic1;
        ic2 = 2.0 * low - ic2;
        return static_cast<double>(c.m0) * x + static_cast<double>(c.m1) * band
            + static_cast<double>(c.m2) * low;
    }
};

} // namespace

// Ten seconds of noise after an impulse, under a constant offset on the left, so that the filter rings,
// settles and carries a steady state. The block form stays within 1e-6 of the peak of the exact filter
// (the frame-by-frame float recursion drifts by up to 4e-6 at a 200 Hz cut-off at 192 kHz) and so within
// 1e-5 of svfTick.
TEST(QuadSvf, FollowsTheExactFilterAndTheFrameByFrameOne)
{
    for (const double rate : {8000.0, 48000.0, 192000.0})
    {
        for (const QuadSvfCase& c : setsAt(rate))
        {
            const SvfGains gains = svfGains(c.set);
            QuadSvfGains blockGains;
            refreshQuadSvf(blockGains, c.set, gains);
            const QuadSvf filter(blockGains);

            std::mt19937 rng(7);
            std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
            SvfState framewise[2];
            ExactSvf exact[2];
            __m128 state = _mm_setzero_ps();
            double peak = 0.0;
            double fromExact = 0.0;
            double fromFramewise = 0.0;
            const uint32_t quads = static_cast<uint32_t>(10.0 * rate) / kQuadFrames;
            for (uint32_t q = 0; q < quads; ++q)
            {
                alignas(16) float in[2][kQuadFrames];
                alignas(16) float out[2][kQuadFrames];
                for (uint32_t k = 0; k < kQuadFrames; ++k)
                {
                    in[0][k] = q == 0 && k == 0 ? 1.0f : 0.3f + noise(rng);
                    in[1][k] = noise(rng);
                }
                __m128 l = _mm_load_ps(in[0]);
                __m128 r = _mm_load_ps(in[1]);
                quadSvfStep(filter, state, l, r);
                _mm_store_ps(out[0], l);
                _mm_store_ps(out[1], r);
                for (uint32_t side = 0; side < 2; ++side)
                {
                    for (uint32_t k = 0; k < kQuadFrames; ++k)
                    {
                        const double y = exact[side].tick(c.set, gains, in[side][k]);
                        const float yFramewise = svfTick(c.set, gains, framewise[side], in[side][k]);
                        peak = std::max(peak, std::fabs(y));
                        fromExact = std::max(fromExact, std::fabs(static_cast<double>(out[side][k]) - y));
                        fromFramewise = std::max(fromFramewise,
                                                 static_cast<double>(std::fabs(out[side][k] - yFramewise)));
                    }
                }
            }
            const std::string where = std::string(c.name) + " at " + std::to_string(rate) + " Hz";
            EXPECT_LE(fromExact, 1e-6 * peak) << where << ", peak " << peak;
            EXPECT_LE(fromFramewise, 1e-5 * peak) << where << ", peak " << peak;
        }
    }
}

#endif
