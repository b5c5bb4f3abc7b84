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
        forEachRun([&](uint32_t j) { storeRun(data + at + j, runOf(x, j)); });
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
        forEachRun([&](uint32_t j) { setRun(out, j, runAt(data + start + j)); });
        return;
    }
    for (uint32_t j = 0; j < kControlRateFrames; ++j)
        out[j] = data[(start + j) & mask];
}

// Where the fractional reads of a sub-block fall: frame j reads d[j] back from write position w + j, as
// readRingFractional does. When every reach lies between 1 and the length less 3 and the samples they take
// lie in one piece of the ring, the frames are read from it four at a time: from one run of it when every
// reach has the same whole part, from a few neighbouring runs when the whole parts spread by up to
// kMaxBlendedSpread, and sample by sample beyond that. The wide build reads eight frames at a time, by lane
// from two registers of the ring where the whole parts spread by up to kMaxWindowedSpread.
constexpr uint32_t kMaxBlendedSpread = 2;

struct BlockRead
{
    uint32_t wholePart = 1; // of the shortest reach
    uint32_t spread = 0; // the largest whole part less the smallest
    uint32_t oldest = 0; // ring index of the oldest sample frame 0 may take
    bool whole = false;
};

// The plan for reaches from `shortest` to `longest`.
inline BlockRead planReadBetween(uint32_t mask, uint32_t w, float shortest, float longest)
{
    BlockRead plan;
    if (!(shortest > 1.0f) || !(longest <= static_cast<float>(mask - 2)))
        return plan;
    plan.wholePart = static_cast<uint32_t>(shortest);
    plan.spread = static_cast<uint32_t>(longest) - plan.wholePart;
    plan.oldest = (w - plan.wholePart - plan.spread - 1) & mask;
    plan.whole = inOnePiece(plan.oldest, kControlRateFrames + plan.spread + 1, mask);
    return plan;
}

// The plan for the reaches d; `steady` when every frame has the same reach.
inline BlockRead planRead(uint32_t mask, uint32_t w, const FrameSeries& d, bool steady = false)
{
    if (steady)
        return planReadBetween(mask, w, d[0], d[0]);
    Run shortest = runOf(d, 0);
    Run longest = shortest;
    Run sum = shortest; // not a number where any reach is not
    for (uint32_t j = kRunFrames; j < kControlRateFrames; j += kRunFrames)
    {
        shortest = minOf(runOf(d, j), shortest);
        longest = maxOf(runOf(d, j), longest);
        sum = sum + runOf(d, j);
    }
    if (notNumbers(sum))
        return BlockRead();
    return planReadBetween(mask, w, smallestLane(shortest), largestLane(longest));
}

// readRingFractional for four frames whose reaches need not share a whole part: frame k reads d[k] back
// from write position w + k.
PLONVAR_INLINE __m128 readRingFractional4(const float* data, uint32_t mask, uint32_t w, __m128 d)
{
    const __m128 limited = minOf(d, splat(static_cast<float>(mask - 2)));
    const __m128 above = _mm_cmpgt_ps(limited, splat(1.0f));
    const __m128i truncated = _mm_cvttps_epi32(limited);
    const __m128i aboveBits = _mm_castps_si128(above);
    const __m128i whole
        = _mm_or_si128(_mm_and_si128(aboveBits, truncated), _mm_andnot_si128(aboveBits, _mm_set1_epi32(1)));
    const __m128 f = _mm_and_ps(above, _mm_sub_ps(limited, _mm_cvtepi32_ps(truncated)));

    const __m128i positions
        = _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(w)), _mm_setr_epi32(0, 1, 2, 3));
    const __m128i maskBits = _mm_set1_epi32(static_cast<int32_t>(mask));
    alignas(16) uint32_t newer[kQuadFrames];
    alignas(16) uint32_t older[kQuadFrames];
    _mm_store_si128(reinterpret_cast<__m128i*>(newer),
                    _mm_and_si128(_mm_sub_epi32(positions, whole), maskBits));
    _mm_store_si128(
        reinterpret_cast<__m128i*>(older),
        _mm_and_si128(_mm_sub_epi32(_mm_sub_epi32(positions, whole), _mm_set1_epi32(1)), maskBits));
    const __m128 a = _mm_setr_ps(data[newer[0]], data[newer[1]], data[newer[2]], data[newer[3]]);
    const __m128 b = _mm_setr_ps(data[older[0]], data[older[1]], data[older[2]], data[older[3]]);
    return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), f));
}

// Frame j's whole part is that of the shortest reach plus k (0 to the spread); it takes the samples at
// offsets spread - k + j and spread + 1 - k + j from the oldest one. Every reach lies above 1, where a
// whole part reaches n exactly where the reach does.
template<uint32_t kSpread>
PLONVAR_INLINE void readSpread(const BlockRead& plan, const float* data, const FrameSeries& d,
                               FrameSeries& out)
{
    const float* oldest = data + plan.oldest;
    __m128 further[kSpread];
    for (uint32_t k = 1; k <= kSpread; ++k)
        further[k - 1] = splat(static_cast<float>(plan.wholePart + k));
    forEachQuad(
        [&](uint32_t q)
        {
            __m128 runs[kSpread + 2];
            for (uint32_t m = 0; m < kSpread + 2; ++m)
                runs[m] = _mm_loadu_ps(oldest + m + q);
            __m128 a = runs[kSpread + 1];
            __m128 b = runs[kSpread];
            const __m128 reach = quad(d, q);
            for (uint32_t k = 1; k <= kSpread; ++k)
            {
                const __m128 beyond = _mm_cmpge_ps(reach, further[k - 1]);
                a = select(beyond, runs[kSpread + 1 - k], a);
                b = select(beyond, runs[kSpread - k], b);
            }
            const __m128 f = _mm_sub_ps(reach, _mm_cvtepi32_ps(_mm_cvttps_epi32(reach)));
            setQuad(out, q, _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), f)));
        });
}

// Frame j takes the samples at offsets spread + j - k and spread + 1 + j - k from the oldest one, k being
// its whole part less that of the shortest reach: four frames at a time from single samples.
inline void readGathered(const BlockRead& plan, const float* data, const FrameSeries& d, FrameSeries& out)
{
    const float* oldest = data + plan.oldest;
    const __m128i firstOffsets = _mm_add_epi32(
        _mm_set1_epi32(static_cast<int32_t>(plan.spread + 1 + plan.wholePart)), _mm_setr_epi32(0, 1, 2, 3));
    forEachQuad(
        [&](uint32_t q)
        {
            const __m128 reach = quad(d, q);
            const __m128i truncated = _mm_cvttps_epi32(reach);
            alignas(16) int32_t at[kQuadFrames];
            _mm_store_si128(
                reinterpret_cast<__m128i*>(at),
                _mm_sub_epi32(_mm_add_epi32(firstOffsets, _mm_set1_epi32(static_cast<int32_t>(q))),
                              truncated));
            const __m128 a = _mm_setr_ps(oldest[at[0]], oldest[at[1]], oldest[at[2]], oldest[at[3]]);
            const __m128 b
                = _mm_setr_ps(oldest[at[0] - 1], oldest[at[1] - 1], oldest[at[2] - 1], oldest[at[3] - 1]);
            const __m128 f = _mm_sub_ps(reach, _mm_cvtepi32_ps(truncated));
            setQuad(out, q, _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), f)));
        });
}

#ifdef __AVX2__
// The wide build reads eight frames at a time from two registers of the ring, the oldest eight samples
// that the eight frames may take and the next eight, each frame's two samples picked from them by lane:
// for whole parts that spread by up to kMaxWindowedSpread, where the registers of the last eight frames
// still lie in the piece of the ring.
constexpr uint32_t kWindowFrames = 8;
constexpr uint32_t kMaxWindowedSpread = kWindowFrames - 1;

inline bool fitsWindows(const BlockRead& plan, uint32_t mask)
{
    return plan.spread <= kMaxWindowedSpread
        && inOnePiece(plan.oldest, kControlRateFrames + kWindowFrames, mask);
}

// As readGathered: frame j takes the samples at offsets spread + 1 + j - k and spread + j - k from the
// oldest one.
inline void readWindowed(const BlockRead& plan, const float* data, const FrameSeries& d, FrameSeries& out)
{
    const float* oldest = data + plan.oldest;
    const __m256i firstOffsets
        = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(plan.spread + 1 + plan.wholePart)),
                           _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    for (uint32_t g = 0; g < kControlRateFrames; g += kWindowFrames)
    {
        const __m256 earlier = _mm256_loadu_ps(oldest + g);
        const __m256 later = _mm256_loadu_ps(oldest + g + kWindowFrames);
        // An offset of 0 to 15 from oldest + g: its bit 3 chooses the register, its low bits the lane.
        const auto pick = [&](__m256i at)
        {
            return _mm256_blendv_ps(_mm256_permutevar8x32_ps(earlier, at),
                                    _mm256_permutevar8x32_ps(later, at),
                                    _mm256_castsi256_ps(_mm256_slli_epi32(at, 28)));
        };
        const __m256 reach = _mm256_loadu_ps(d.v + g);
        const __m256i truncated = _mm256_cvttps_epi32(reach);
        const __m256i newer = _mm256_sub_epi32(firstOffsets, truncated);
        const __m256 a = pick(newer);
        const __m256 b = pick(_mm256_sub_epi32(newer, _mm256_set1_epi32(1)));
        const __m256 f = _mm256_sub_ps(reach, _mm256_cvtepi32_ps(truncated));
        _mm256_storeu_ps(out.v + g, _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), f)));
    }
}
#endif

// Kept out of line: the reads of a steady reach, the common case, stay small where they are inlined.
PLONVAR_NOINLINE inline void readSpreadOf(const BlockRead& plan, const float* data, uint32_t mask,
                                          const FrameSeries& d, FrameSeries& out)
{
#ifdef __AVX2__
    if (fitsWindows(plan, mask))
    {
        readWindowed(plan, data, d, out);
        return;
    }
#else
    (void)mask;
#endif
    static_assert(kMaxBlendedSpread == 2, "one case for each blended spread");
    switch (plan.spread)
    {
    case 1:
        readSpread<1>(plan, data, d, out);
        return;
    case 2:
        readSpread<2>(plan, data, d, out);
        return;
    default:
        readGathered(plan, data, d, out);
        return;
    }
}

inline void readPlanned(const BlockRead& plan, const float* data, uint32_t mask, uint32_t w,
                        const FrameSeries& d, FrameSeries& out)
{
    if (plan.whole && plan.spread == 0)
    {
        const float* older = data + plan.oldest;
        const Run wholePart = splatRun(static_cast<float>(plan.wholePart));
        forEachRun(
            [&](uint32_t j)
            {
                const Run a = runAt(older + 1 + j);
                const Run b = runAt(older + j);
                setRun(out, j, a + (b - a) * (runOf(d, j) - wholePart));
            });
        return;
    }
    if (plan.whole)
    {
        readSpreadOf(plan, data, mask, d, out);
        return;
    }
    forEachQuad([&](uint32_t q) { setQuad(out, q, readRingFractional4(data, mask, w + q, quad(d, q))); });
}

// Reads of the sub-block's frames before their pushes, the write counter being that of frame 0.
inline void readBeforePush(const DelayLine& line, const BlockRead& plan, const FrameSeries& d,
                           FrameSeries& out)
{
    readPlanned(plan, line.buffer.data(), line.mask, line.writeIndex, d, out);
}

// Reads after the pushes of the sub-block, which has been pushed already.
inline uint32_t firstReadAfterPush(const DelayLine& line)
{
    return line.writeIndex - kControlRateFrames + 1;
}

inline void readAfterPush(const DelayLine& line, const BlockRead& plan, const FrameSeries& d,
                          FrameSeries& out)
{
    readPlanned(plan, line.buffer.data(), line.mask, firstReadAfterPush(line), d, out);
}

// AllpassLine::process for every frame of the sub-block, in place; the delay reaches at least 16 frames
// back, so that every read sees only what was written before the sub-block. Where the reads and the
// writes each lie in one piece of the ring, a run of frames at a time straight from and into it.
inline void allpassBlock(AllpassLine& line, float g, FrameSeries& x)
{
    const uint32_t w = line.writeIndex;
    const uint32_t mask = line.mask;
    const uint32_t from = (w - static_cast<uint32_t>(line.delay)) & mask;
    const uint32_t at = w & mask;
    float* data = line.buffer.data();
    const Run gain = splatRun(g);
    if (inOnePiece(from, kControlRateFrames, mask) && inOnePiece(at, kControlRateFrames, mask))
    {
        forEachRun(
            [&](uint32_t j)
            {
                const Run d = runAt(data + from + j);
                const Run pushed = runOf(x, j) + gain * d;
                storeRun(data + at + j, pushed);
                setRun(x, j, d - gain * pushed);
            });
        line.writeIndex += kControlRateFrames;
        return;
    }

    FrameSeries d;
    tapBlock(data, mask, w, static_cast<uint32_t>(line.delay), d);
    FrameSeries v;
    forEachRun(
        [&](uint32_t j)
        {
            const Run pushed = runOf(x, j) + gain * runOf(d, j);
            setRun(v, j, pushed);
            setRun(x, j, runOf(d, j) - gain * pushed);
        });
    storeBlock(data, mask, w, v);
    line.writeIndex += kControlRateFrames;
}

inline bool fitsAllpassBlock(const AllpassLine& line)
{
    return line.delay >= static_cast<int32_t>(kControlRateFrames);
}

} // namespace plonvar

#endif
