// Left and right channels in the two low lanes of one SSE register, with the filters, delay lines,
// allpasses and pan law that the fast form of the card chain runs on such pairs. Per lane every operation
// is the arithmetic of its one-channel form.
#pragma once

#include "EngineBlocks.hpp"
#include "FarAwayReverb.hpp"

#ifdef PLONVAR_REVERB_SSE2
#define PLONVAR_STEREO_CHAIN 1

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace plonvar
{

// -------------------------------------------------------------------------------------------------------
// Pairs

inline __m128 pairOf(float l, float r)
{
    return _mm_setr_ps(l, r, 0.0f, 0.0f);
}

inline float leftOf(__m128 x)
{
    return _mm_cvtss_f32(x);
}

inline float rightOf(__m128 x)
{
    return _mm_cvtss_f32(_mm_shuffle_ps(x, x, _MM_SHUFFLE(1, 1, 1, 1)));
}

// (right, left): the other channel in each lane.
inline __m128 swapped(__m128 x)
{
    return _mm_shuffle_ps(x, x, _MM_SHUFFLE(3, 2, 0, 1));
}

// The left lane of `l` with the right lane of `r`.
inline __m128 joined(__m128 l, __m128 r)
{
    return _mm_move_ss(r, l);
}

inline __m128 absolute(__m128 x)
{
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
}

// max(|left|, |right|)
inline float pairPeak(__m128 x)
{
    const __m128 a = absolute(x);
    return leftOf(_mm_max_ss(a, swapped(a)));
}

inline __m128 splat(float x)
{
    return _mm_set1_ps(x);
}

// -------------------------------------------------------------------------------------------------------
// Filters and lines for pairs

struct PairSvf
{
    __m128 a1, a2, a3, m0, m1, m2;

    PairSvf(const SvfCoeffs& c, const SvfGains& g)
        : a1(splat(g.a1))
        , a2(splat(g.a2))
        , a3(splat(g.a3))
        , m0(splat(c.m0))
        , m1(splat(c.m1))
        , m2(splat(c.m2))
    {
    }
};

struct PairSvfState
{
    __m128 ic1, ic2;

    PairSvfState(const SvfState& l, const SvfState& r)
        : ic1(pairOf(l.ic1, r.ic1))
        , ic2(pairOf(l.ic2, r.ic2))
    {
    }

    void save(SvfState& l, SvfState& r) const
    {
        l.ic1 = leftOf(ic1);
        r.ic1 = rightOf(ic1);
        l.ic2 = leftOf(ic2);
        r.ic2 = rightOf(ic2);
    }
};

// svfTick for both channels; returns band and low through the references.
inline void svfPairCore(const PairSvf& f, PairSvfState& s, __m128 x, __m128& band, __m128& low)
{
    const __m128 u = _mm_sub_ps(x, s.ic2);
    band = _mm_add_ps(_mm_mul_ps(f.a1, s.ic1), _mm_mul_ps(f.a2, u));
    low = _mm_add_ps(_mm_add_ps(s.ic2, _mm_mul_ps(f.a2, s.ic1)), _mm_mul_ps(f.a3, u));
    s.ic1 = _mm_sub_ps(_mm_add_ps(band, band), s.ic1);
    s.ic2 = _mm_sub_ps(_mm_add_ps(low, low), s.ic2);
}

inline __m128 svfPairTick(const PairSvf& f, PairSvfState& s, __m128 x)
{
    __m128 band;
    __m128 low;
    svfPairCore(f, s, x, band, low);
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(f.m0, x), _mm_mul_ps(f.m1, band)), _mm_mul_ps(f.m2, low));
}

// The low-pass output alone.
inline __m128 svfPairLowPass(const PairSvf& f, PairSvfState& s, __m128 x)
{
    __m128 band;
    __m128 low;
    svfPairCore(f, s, x, band, low);
    return low;
}

// Two delay lines of one length, pushed together.
struct RingPair
{
    float* l;
    float* r;
    uint32_t mask;
    uint32_t writeIndex;

    RingPair(DelayLine& left, DelayLine& right)
        : l(left.buffer.data())
        , r(right.buffer.data())
        , mask(left.mask)
        , writeIndex(left.writeIndex)
    {
    }

    void save(DelayLine& left, DelayLine& right) const { left.writeIndex = right.writeIndex = writeIndex; }

    void push(__m128 x)
    {
        const uint32_t at = writeIndex & mask;
        l[at] = leftOf(x);
        r[at] = rightOf(x);
        ++writeIndex;
    }

    // The left line nl pushes back and the right line nr pushes back.
    __m128 tap(uint32_t nl, uint32_t nr) const
    {
        return pairOf(l[(writeIndex - nl) & mask], r[(writeIndex - nr) & mask]);
    }

    // Both lines read d back, as readRingFractional does.
    __m128 readFractional(float d) const
    {
        const float limited = std::min(d, static_cast<float>(mask - 2));
        uint32_t i = 1;
        float f = 0.0f;
        if (limited > 1.0f)
        {
            i = static_cast<uint32_t>(limited);
            f = limited - static_cast<float>(i);
        }
        const uint32_t ia = (writeIndex - i) & mask;
        const uint32_t ib = (writeIndex - i - 1) & mask;
        const __m128 a = pairOf(l[ia], r[ia]);
        const __m128 b = pairOf(l[ib], r[ib]);
        return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), splat(f)));
    }

    float readLeft(float d) const { return readRingFractional(l, mask, writeIndex, d); }
    float readRight(float d) const { return readRingFractional(r, mask, writeIndex, d); }
};

// Two allpasses of one length with delays of their own, run together.
struct AllpassPair
{
    float* l;
    float* r;
    uint32_t mask;
    uint32_t writeIndex;
    uint32_t delayL, delayR;

    AllpassPair(AllpassLine& left, AllpassLine& right)
        : l(left.buffer.data())
        , r(right.buffer.data())
        , mask(left.mask)
        , writeIndex(left.writeIndex)
        , delayL(static_cast<uint32_t>(left.delay))
        , delayR(static_cast<uint32_t>(right.delay))
    {
    }

    void save(AllpassLine& left, AllpassLine& right) const
    {
        left.writeIndex = right.writeIndex = writeIndex;
    }

    __m128 process(__m128 x, __m128 g)
    {
        const __m128 d = pairOf(l[(writeIndex - delayL) & mask], r[(writeIndex - delayR) & mask]);
        const __m128 v = _mm_add_ps(x, _mm_mul_ps(g, d));
        const uint32_t at = writeIndex & mask;
        l[at] = leftOf(v);
        r[at] = rightOf(v);
        ++writeIndex;
        return _mm_sub_ps(d, _mm_mul_ps(g, v));
    }
};

// Constant-power pan of a pair: for p >= 0 (left far) the pair becomes ((c n) L, (R + s L) n); for
// p < 0 the mirror image. Kept while |p| stays the same.
struct PairPanLaw
{
    float a = std::numeric_limits<float>::quiet_NaN();
    __m128 farMix, farGain, nearMixL, nearGainL;

    void update(float magnitude)
    {
        if (magnitude == a)
            return;
        a = magnitude;
        const PanLaw law = panLaw(magnitude);
        const float cn = law.c * law.n;
        farMix = pairOf(0.0f, law.s); // p >= 0: the right lane takes s times the left
        farGain = pairOf(cn, law.n);
        nearMixL = pairOf(law.s, 0.0f); // p < 0: the left lane takes s times the right
        nearGainL = pairOf(law.n, cn);
    }

    __m128 apply(float p, __m128 x) const
    {
        if (p >= 0.0f)
        {
            const __m128 left = _mm_shuffle_ps(x, x, _MM_SHUFFLE(0, 0, 0, 0));
            return _mm_mul_ps(_mm_add_ps(x, _mm_mul_ps(farMix, left)), farGain);
        }
        const __m128 right = _mm_shuffle_ps(x, x, _MM_SHUFFLE(1, 1, 1, 1));
        return _mm_mul_ps(_mm_add_ps(x, _mm_mul_ps(nearMixL, right)), nearGainL);
    }
};

} // namespace plonvar

#endif
