// Delay rings over a whole sub-block. Frame j of a sub-block writes at the ring's write counter plus j,
// and each of its reads returns what the frame loop reads at that frame, as long as the reads fit:
// - a read before the frame's push reaches at least 16 frames back, so that it sees only what was
//   written before the sub-block;
// - a read after the frame's push reaches at most the ring's length less 17, so that the frames that the
//   sub-block writes ahead of it are none that it reads.
// The card chains check this and run the sub-block frame by frame when it does not hold.
#pragma once

#include "StereoPairs.hpp"

#ifdef PLONVAR_STEREO_CHAIN

namespace plonvar
{

constexpr float kBlockReach = static_cast<float>(kControlRateFrames);

inline bool fitsReadBeforePush(float shortest)
{
    return shortest >= kBlockReach;
}

inline bool fitsReadAfterPush(float longest, uint32_t mask)
{
    return longest <= static_cast<float>(mask) - kBlockReach;
}

// Whether `count` samples from ring index `start` on lie in one piece of the ring.
inline bool inOnePiece(uint32_t start, uint32_t count, uint32_t mask)
{
    return start + count <= mask + 1;
}

// Writes the sub-block's frames from write position w on.
inline void storeBlock(float* data, uint32_t mask, uint32_t w, const FrameSeries& x)
{
    const uint32_t at = w & mask;
    if (inOnePiece(at, kControlRateFrames, mask))
    {
        forEachQuad([&](uint32_t q) { _mm_storeu_ps(data + at + q, quad(x, q)); });
        return;
    }
    for (uint32_t j = 0; j < kControlRateFrames; ++j)
        data[(w + j) & mask] = x[j];
}

inline void pushBlock(DelayLine& line, const FrameSeries& x)
{
    storeBlock(line.buffer.data(), line.mask, line.writeIndex, x);
    line.writeIndex += kControlRateFrames;
}

// Frame j's sample n back from write position w + j.
inline void tapBlock(const float* data, uint32_t mask, uint32_t w, uint32_t n, FrameSeries& out)
{
    const uint32_t start = (w - n) & mask;
    if (inOnePiece(start, kControlRateFrames, mask))
    {
        forEachQuad([&](uint32_t q) { setQuad(out, q, _mm_loadu_ps(data + start + q)); });
        return;
    }
    for (uint32_t j = 0; j < kControlRateFrames; ++j)
        out[j] = data[(start + j) & mask];
}

// Where the fractional reads of a sub-block fall: frame j reads d[j] back from write position w + j, as
// readRingFractional does. When every frame has the same whole part and its seventeen samples lie in one
// piece of the ring, four frames are read at a time.
struct BlockRead
{
    FrameSeries limited; // d limited to the length less 3
    FrameSeries fraction;
    uint32_t older = 0; // ring index of frame 0's older sample; the newer one follows it
    bool whole = false;
};

inline BlockRead planRead(uint32_t mask, uint32_t w, const FrameSeries& d)
{
    BlockRead plan;
    const __m128 limit = splat(static_cast<float>(mask - 2));
    const float first = std::min(d[0], static_cast<float>(mask - 2));
    const int32_t wholePart = first > 1.0f ? static_cast<int32_t>(first) : 1;
    const __m128i expected = _mm_set1_epi32(wholePart);
    const __m128 wholeAsFloat = splat(static_cast<float>(wholePart));
    int same = 0xF;
    forEachQuad(
        [&](uint32_t q)
        {
            const __m128 limited = minOf(quad(d, q), limit);
            setQuad(plan.limited, q, limited);
            const __m128 above = _mm_cmpgt_ps(limited, splat(1.0f));
            const __m128i equal = _mm_cmpeq_epi32(_mm_cvttps_epi32(limited), expected);
            same &= _mm_movemask_ps(_mm_and_ps(above, _mm_castsi128_ps(equal)));
            setQuad(plan.fraction, q, _mm_sub_ps(limited, wholeAsFloat));
        });
    plan.older = (w - static_cast<uint32_t>(wholePart) - 1) & mask;
    plan.whole = same == 0xF && inOnePiece(plan.older, kControlRateFrames + 1, mask);
    return plan;
}

inline void readPlanned(const BlockRead& plan, const float* data, uint32_t mask, uint32_t w, FrameSeries& out)
{
    if (plan.whole)
    {
        const float* older = data + plan.older;
        forEachQuad(
            [&](uint32_t q)
            {
                const __m128 a = _mm_loadu_ps(older + 1 + q);
                const __m128 b = _mm_loadu_ps(older + q);
                setQuad(out, q, _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), quad(plan.fraction, q))));
            });
        return;
    }
    for (uint32_t j = 0; j < kControlRateFrames; ++j)
        out[j] = readRingFractional(data, mask, w + j, plan.limited[j]);
}

// Reads of the sub-block's frames before their pushes, the write counter being that of frame 0.
inline void readBeforePush(const DelayLine& line, const BlockRead& plan, FrameSeries& out)
{
    readPlanned(plan, line.buffer.data(), line.mask, line.writeIndex, out);
}

// Reads after the pushes of the sub-block, which has been pushed already.
inline uint32_t firstReadAfterPush(const DelayLine& line)
{
    return line.writeIndex - kControlRateFrames + 1;
}

inline void readAfterPush(const DelayLine& line, const BlockRead& plan, FrameSeries& out)
{
    readPlanned(plan, line.buffer.data(), line.mask, firstReadAfterPush(line), out);
}

// AllpassLine::process for every frame of the sub-block, in place; the delay reaches at least 16 frames
// back.
inline void allpassBlock(AllpassLine& line, float g, FrameSeries& x)
{
    const uint32_t w = line.writeIndex;
    FrameSeries d;
    tapBlock(line.buffer.data(), line.mask, w, static_cast<uint32_t>(line.delay), d);
    FrameSeries v;
    const __m128 gain = splat(g);
    forEachQuad(
        [&](uint32_t q)
        {
            const __m128 pushed = _mm_add_ps(quad(x, q), _mm_mul_ps(gain, quad(d, q)));
            setQuad(v, q, pushed);
            setQuad(x, q, _mm_sub_ps(quad(d, q), _mm_mul_ps(gain, pushed)));
        });
    storeBlock(line.buffer.data(), line.mask, w, v);
    line.writeIndex += kControlRateFrames;
}

inline bool fitsAllpassBlock(const AllpassLine& line)
{
    return line.delay >= static_cast<int32_t>(kControlRateFrames);
}

} // namespace plonvar

#endif
