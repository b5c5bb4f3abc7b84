// Pieces of the fast form checked on their own: the block reads of a delay ring and the lengths of the
// modulated reverb lines, which must give the reference form's values to the last bit (the line reads are
// so sensitive to a length that an ulp of difference would show in the output), the lines' decay gains
// while the size glides and the pan law while a pan glides.

#include "FrameContext.hpp"
#include "fast/StereoChain.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace plonvar;

#ifdef PLONVAR_STEREO_CHAIN

namespace
{

struct BlockReadCase
{
    uint32_t firstWrite; // the ring's write counter at the sub-block's first frame
    float reach; // frame 0's reach
    float stepPerFrame; // how far the reach moves from frame to frame
};

// Every frame of a sub-block read as the frame loop reads it, one frame at a time.
FrameSeries framewiseReads(const std::vector<float>& ring, uint32_t mask, uint32_t w, const FrameSeries& d)
{
    FrameSeries out;
    for (uint32_t j = 0; j < kControlRateFrames; ++j)
        out[j] = readRingFractional(ring.data(), mask, w + j, d[j]);
    return out;
}

} // namespace

// Steady reaches, reaches whose whole parts spread by 1 to 3 and by more within the sub-block, reaches
// shrinking, and sub-blocks whose samples wrap around the end of the ring.
TEST(FastFormBlockReads, EqualTheFramewiseReadsToTheBit)
{
    constexpr uint32_t kLength = 256;
    constexpr uint32_t kMask = kLength - 1;
    std::vector<float> ring(kLength);
    for (uint32_t i = 0; i < kLength; ++i)
        ring[i] = std::sin(0.37f * static_cast<float>(i)) + 0.001f * static_cast<float>(i);

    const BlockReadCase cases[] = {
        {100, 40.25f, 0.0f}, // one reach throughout
        {100, 40.75f, 0.03f}, // whole parts spread by 1
        {100, 40.5f, 0.12f}, // by 2
        {100, 40.1f, 0.19f}, // by 3
        {100, 40.1f, 0.5f}, // by 7
        {100, 40.1f, 0.8f}, // by 12: four frames at a time from single samples
        {278, 40.1f, 0.3f}, // by 4, the samples in one piece but the last eight frames' registers not
        {100, 47.9f, -0.2f}, // shrinking
        {30, 40.6f, 0.1f}, // the oldest samples lie before the ring's start
        {kLength - 5, 3.5f, 0.1f}, // the newest samples lie past its end
        {7, 250.0f, 0.4f}, // reaching beyond the length less 3 in the last frames
        {100, 0.5f, 0.1f}, // reaching less than 1 in the first frames
    };
    for (const BlockReadCase& c : cases)
    {
        FrameSeries d;
        for (uint32_t j = 0; j < kControlRateFrames; ++j)
            d[j] = c.reach + c.stepPerFrame * static_cast<float>(j);
        const FrameSeries expected = framewiseReads(ring, kMask, c.firstWrite, d);
        FrameSeries got;
        readPlanned(planRead(kMask, c.firstWrite, d, c.stepPerFrame == 0.0f), ring.data(), kMask,
                    c.firstWrite, d, got);
        for (uint32_t j = 0; j < kControlRateFrames; ++j)
            EXPECT_EQ(got[j], expected[j])
                << "write " << c.firstWrite << ", reach " << d[j] << ", frame " << j;
    }
}

// Over a minute of frames, through many wraps of the modulation phase, with the size resting and gliding,
// at three rates: every modulated length the fast form works out is the one the reference form computes
// with std::sin.
TEST(FastFormModulation, LengthsOfTheModulatedLinesAreTheReferencesToTheBit)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        for (const bool gliding : {false, true})
        {
            auto engine = std::make_unique<SpatialEngine>();
            engine->params[kParamMode] = static_cast<float>(Mode::All);
            prepareEngine(*engine, rate);
            CallContext ctx;
            ctx.farAway = farAwayConstants(*engine);
            const FarAwayConstants& k = ctx.farAway;

            const uint32_t subBlocks = static_cast<uint32_t>(60.0 * rate) / kControlRateFrames;
            uint32_t differing = 0;
            for (uint32_t b = 0; b < subBlocks; ++b)
            {
                if (gliding && b % 64 == 0)
                    engine->sizeScaleTarget = (b / 64) % 2 == 0 ? 1.9f : 0.5f;
                float phase = engine->lfoPhase;
                Smoother size = engine->sizeScale;

                FarAwayReverbBlock block(*engine, ctx);
                block.prepare();
                for (uint32_t j = 0; j < kControlRateFrames; ++j)
                {
                    const float sz = size.step(engine->sizeScaleTarget);
                    advanceModulation(phase, k);
                    for (int32_t i = 0; i < kModulatedLineCount; ++i)
                    {
                        const float reference = reverbLineLength(i, k.rate, sz)
                            + roundedProduct(std::sin(modulationArgument(i, phase)), k.modDepth);
                        if (!(block.lengths[i][j] == reference))
                            ++differing;
                    }
                }
                block.save(*engine);
            }
            EXPECT_EQ(differing, 0u) << "at " << rate << " Hz" << (gliding ? ", size gliding" : "");
        }
    }
}

// While the size glides, at 48 kHz with the default decay and at a low rate with the shortest
// decay, where a sub-block's gains no longer lie on a straight line: every gain lies within 7e-7 of the
// decay gain of its own length, relative (the reference's exponential is within an ulp, 6e-8).
TEST(FastFormLineGains, GainsOfGlidingLinesStayWithin7e7OfTheirOwn)
{
    struct GainCase
    {
        double rate;
        float decay; // s
    };
    for (const GainCase c : {GainCase {48000.0, 3.5f}, GainCase {8000.0, 0.3f}})
    {
        auto engine = std::make_unique<SpatialEngine>();
        engine->params[kParamMode] = static_cast<float>(Mode::All);
        engine->params[kParamFarAwayDecay] = c.decay;
        prepareEngine(*engine, c.rate);
        CallContext ctx;
        ctx.farAway = farAwayConstants(*engine);

        float worst = 0.0f;
        const uint32_t subBlocks = static_cast<uint32_t>(4.0 * c.rate) / kControlRateFrames;
        for (uint32_t b = 0; b < subBlocks; ++b)
        {
            if (b % 256 == 0)
                engine->sizeScaleTarget = (b / 256) % 2 == 0 ? 1.9f : 0.5f;
            FarAwayReverbBlock block(*engine, ctx);
            block.prepare();
            for (int32_t i = 0; i < kReverbLineCount; ++i)
            {
                for (uint32_t j = 0; j < kControlRateFrames; ++j)
                {
                    const float own = reverbDecayGain(ctx.farAway.decayRate, block.lengths[i][j]);
                    worst = std::max(worst, std::fabs(block.gains[i][j] - own) / own);
                }
            }
            block.save(*engine);
        }
        EXPECT_LE(worst, 7e-7f) << "at " << c.rate << " Hz, decay " << c.decay << " s";
    }
}

// The pan law while a pan glides, within a sub-block by little and by much, on either side: every frame's
// gains lie within 2e-7 of the reference law's for the frame's pan.
TEST(FastFormPanLaw, GlidingPansTakeTheReferenceLaw)
{
    struct PanCase
    {
        float first; // the pan at frame 0
        float step; // from frame to frame
    };
    const PanCase cases[] = {
        {0.3f, 0.0007f}, // a glide of 30 ms at 48 kHz
        {0.9f, -0.0011f}, // toward the centre
        {-0.45f, -0.0009f}, // on the right side
        {0.05f, 0.004f}, // a glide at 8 kHz
        {-0.2f, 0.01f}, // a glide at 2 kHz
    };
    for (const PanCase& c : cases)
    {
        const bool leftFar = c.first > 0.0f;
        CardGlides g;
        g.panAtRest = false;
        StereoBlock x;
        for (uint32_t j = 0; j < kControlRateFrames; ++j)
        {
            g.p[j] = c.first + c.step * static_cast<float>(j);
            g.a[j] = std::fabs(g.p[j]);
            g.l[j] = 1.0f;
            x.l[j] = leftFar ? 1.0f : 0.5f; // the far side 1, the near side 0.5
            x.r[j] = leftFar ? 0.5f : 1.0f;
        }
        const FarSide side = farSide(g);
        ASSERT_EQ(side, leftFar ? FarSide::Left : FarSide::Right);
        levelAndPan(side, g, x);
        for (uint32_t j = 0; j < kControlRateFrames; ++j)
        {
            const PanLaw law = panLaw(g.a[j]);
            const float far = law.c * law.n;
            const float near = (0.5f + law.s) * law.n; // the near side's 0.5 plus s times the far side's 1
            const float gotFar = leftFar ? x.l[j] : x.r[j];
            const float gotNear = leftFar ? x.r[j] : x.l[j];
            EXPECT_NEAR(gotFar, far, 2e-7f) << "pan " << g.p[j];
            EXPECT_NEAR(gotNear, near, 2e-7f) << "pan " << g.p[j];
        }
    }
}

#endif
