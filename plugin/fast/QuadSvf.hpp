// The state-variable filter four frames at a time. One step of svfTick is linear in its states s = (ic1, ic2)
// and its input x:
//   s' = A s + B x,  y = C s + D x,
//   A = [2 a1 - 1, -2 a2; 2 a2, 1 - 2 a3],  B = (2 a2, 2 a3),
//   C = (m1 a1 + m2 a2, m2 (1 - a3) - m1 a2),  D = m0 + m1 a2 + m2 a3,
// so that four steps give
//   y_j = C A^j s + D x_j + sum over i < j of C A^(j-1-i) B x_i   (j = 0 to 3),
//   s_4 = s + (A^4 - I) s + sum over i of A^(3-i) B x_i.
// The block's gains are worked out in double from the set's own float gains and kept while the set stays
// the same. The states move on once per four frames, as the state plus a small change, which keeps the
// filter's poles where the frame-by-frame recursion has them: from quad to quad the recursion takes a
// product and three sums instead of four rounds of the frame's twelve operations. Only the rounding
// differs from svfTick's.
#pragma once

#include "StereoPairs.hpp"

#ifdef PLONVAR_STEREO_CHAIN

namespace plonvar
{

// Worked out once for a set; `set` is what it was worked out from.
inline void refreshQuadSvf(QuadSvfGains& q, const SvfCoeffs& c, const SvfGains& g)
{
    const float set[6] = {g.a1, g.a2, g.a3, c.m0, c.m1, c.m2};
    bool same = true;
    for (int32_t i = 0; i < 6; ++i)
        same = same && set[i] == q.set[i];
    if (same)
        return;
    for (int32_t i = 0; i < 6; ++i)
        q.set[i] = set[i];

    const double a1 = g.a1, a2 = g.a2, a3 = g.a3;
    const double m0 = c.m0, m1 = c.m1, m2 = c.m2;
    // The step's matrix less the identity, E = A - I, and B, C and D.
    const double e[2][2] = {{2.0 * a1 - 2.0, -2.0 * a2}, {2.0 * a2, -2.0 * a3}};
    const double b[2] = {2.0 * a2, 2.0 * a3};
    const double cOut[2] = {m1 * a1 + m2 * a2, m2 * (1.0 - a3) - m1 * a2};
    const double dOut = m0 + m1 * a2 + m2 * a3;

    // P = A^j - I for j = 0 to 4, as P_(j+1) = P_j + E (I + P_j), which never forms 1 + small.
    double p[5][2][2] = {};
    for (int32_t j = 0; j < 4; ++j)
    {
        for (int32_t r = 0; r < 2; ++r)
        {
            for (int32_t col = 0; col < 2; ++col)
            {
                double sum = e[r][col];
                for (int32_t k = 0; k < 2; ++k)
                    sum += e[r][k] * p[j][k][col];
                p[j + 1][r][col] = p[j][r][col] + sum;
            }
        }
    }
    const auto power
        = [&](int32_t j, int32_t r, int32_t col) { return (r == col ? 1.0 : 0.0) + p[j][r][col]; };
    // A^m B for m = 0 to 3.
    double ab[4][2];
    for (int32_t m = 0; m < 4; ++m)
    {
        for (int32_t r = 0; r < 2; ++r)
            ab[m][r] = power(m, r, 0) * b[0] + power(m, r, 1) * b[1];
    }

    for (int32_t j = 0; j < 4; ++j)
    {
        q.k1[j] = static_cast<float>(cOut[0] * power(j, 0, 0) + cOut[1] * power(j, 1, 0));
        q.k2[j] = static_cast<float>(cOut[0] * power(j, 0, 1) + cOut[1] * power(j, 1, 1));
        q.g1[j] = static_cast<float>(ab[3 - j][0]);
        q.g2[j] = static_cast<float>(ab[3 - j][1]);
    }
    q.d = static_cast<float>(dOut);
    for (int32_t m = 1; m < 4; ++m)
        q.h[m - 1] = static_cast<float>(cOut[0] * ab[m - 1][0] + cOut[1] * ab[m - 1][1]);
    // The change of the two channels' states, [ic1 L, ic2 L, ic1 R, ic2 R], is p1 times each channel's ic1
    // plus p2 times its ic2.
    const float p11 = static_cast<float>(p[4][0][0]), p12 = static_cast<float>(p[4][0][1]);
    const float p21 = static_cast<float>(p[4][1][0]), p22 = static_cast<float>(p[4][1][1]);
    const float p1[4] = {p11, p21, p11, p21};
    const float p2[4] = {p12, p22, p12, p22};
    for (int32_t j = 0; j < 4; ++j)
    {
        q.p1[j] = p1[j];
        q.p2[j] = p2[j];
    }
}

// The block gains in registers; in the wide build those of the outputs and the input sums twice over, for
// the two channels in the halves of a 256-bit register.
struct QuadSvf
{
#ifdef __AVX2__
    __m256 k1, k2, d, h1, h2, h3, g1, g2;
    __m128 p1, p2;

    explicit QuadSvf(const QuadSvfGains& q)
        : k1(_mm256_broadcast_ps(reinterpret_cast<const __m128*>(q.k1)))
        , k2(_mm256_broadcast_ps(reinterpret_cast<const __m128*>(q.k2)))
        , d(_mm256_set1_ps(q.d))
        , h1(_mm256_set1_ps(q.h[0]))
        , h2(_mm256_set1_ps(q.h[1]))
        , h3(_mm256_set1_ps(q.h[2]))
        , g1(_mm256_broadcast_ps(reinterpret_cast<const __m128*>(q.g1)))
        , g2(_mm256_broadcast_ps(reinterpret_cast<const __m128*>(q.g2)))
        , p1(_mm_load_ps(q.p1))
        , p2(_mm_load_ps(q.p2))
    {
    }
#else
    __m128 k1, k2, d, h1, h2, h3, g1, g2, p1, p2;

    explicit QuadSvf(const QuadSvfGains& q)
        : k1(_mm_load_ps(q.k1))
        , k2(_mm_load_ps(q.k2))
        , d(splat(q.d))
        , h1(splat(q.h[0]))
        , h2(splat(q.h[1]))
        , h3(splat(q.h[2]))
        , g1(_mm_load_ps(q.g1))
        , g2(_mm_load_ps(q.g2))
        , p1(_mm_load_ps(q.p1))
        , p2(_mm_load_ps(q.p2))
    {
    }
#endif
};

// Both channels' states in one register: ic1 and ic2 of the left channel, then of the right one.
inline __m128 quadSvfState(const SvfState& l, const SvfState& r)
{
    return _mm_setr_ps(l.ic1, l.ic2, r.ic1, r.ic2);
}

inline void saveQuadSvfState(__m128 state, SvfState& l, SvfState& r)
{
    alignas(16) float v[4];
    _mm_store_ps(v, state);
    l = {v[0], v[1]};
    r = {v[2], v[3]};
}

template<int kLanes> PLONVAR_INLINE __m128 laterBy(__m128 x) // lane j takes lane j - kLanes, zeros below
{
    return _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(x), 4 * kLanes));
}

#ifdef __AVX2__
// The wide build takes both channels' four frames in one 256-bit register, the left in the low half: the
// shifts of the inputs stay within each half, and each half takes its own channel's states.

template<int kLanes> PLONVAR_INLINE __m256 laterBy(__m256 x)
{
    return _mm256_castsi256_ps(_mm256_slli_si256(_mm256_castps_si256(x), 4 * kLanes));
}

// Four frames of both channels through the filter, in place; the states move on by four frames.
PLONVAR_INLINE void quadSvfStep(const QuadSvf& f, __m128& state, __m128& l, __m128& r)
{
    const __m256 x = _mm256_insertf128_ps(_mm256_castps128_ps256(l), r, 1);
    const __m256 states = _mm256_castps128_ps256(state);
    const __m256 ic1 = _mm256_permutevar8x32_ps(states, _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2));
    const __m256 ic2 = _mm256_permutevar8x32_ps(states, _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3));

    // The inputs' part of the new states: the lane sums of g1 x and g2 x within each half.
    const __m256 a = _mm256_mul_ps(f.g1, x);
    const __m256 b = _mm256_mul_ps(f.g2, x);
    const __m256 ab = _mm256_add_ps(_mm256_unpacklo_ps(a, b), _mm256_unpackhi_ps(a, b));
    const __m256 halves = _mm256_add_ps(ab, _mm256_permute_ps(ab, _MM_SHUFFLE(3, 2, 3, 2)));
    const __m128 sums = _mm_movelh_ps(_mm256_castps256_ps128(halves), _mm256_extractf128_ps(halves, 1));

    const __m128 firsts = _mm_shuffle_ps(state, state, _MM_SHUFFLE(2, 2, 0, 0)); // ic1 L, ic1 L, ic1 R, ic1 R
    const __m128 seconds = _mm_shuffle_ps(state, state, _MM_SHUFFLE(3, 3, 1, 1));
    const __m128 change = _mm_add_ps(_mm_add_ps(_mm_mul_ps(f.p1, firsts), _mm_mul_ps(f.p2, seconds)), sums);

    const __m256 inputs = _mm256_add_ps(
        _mm256_add_ps(_mm256_mul_ps(f.d, x), _mm256_mul_ps(f.h1, laterBy<1>(x))),
        _mm256_add_ps(_mm256_mul_ps(f.h2, laterBy<2>(x)), _mm256_mul_ps(f.h3, laterBy<3>(x))));
    const __m256 y = _mm256_add_ps(inputs, _mm256_add_ps(_mm256_mul_ps(f.k1, ic1), _mm256_mul_ps(f.k2, ic2)));
    l = _mm256_castps256_ps128(y);
    r = _mm256_extractf128_ps(y, 1);
    state = _mm_add_ps(state, change);
}
#else
// One channel's four outputs from its states, splat in ic1 and ic2.
PLONVAR_INLINE __m128 quadSvfOutput(const QuadSvf& f, __m128 ic1, __m128 ic2, __m128 x)
{
    const __m128 inputs
        = _mm_add_ps(_mm_add_ps(_mm_mul_ps(f.d, x), _mm_mul_ps(f.h1, laterBy<1>(x))),
                     _mm_add_ps(_mm_mul_ps(f.h2, laterBy<2>(x)), _mm_mul_ps(f.h3, laterBy<3>(x))));
    return _mm_add_ps(inputs, _mm_add_ps(_mm_mul_ps(f.k1, ic1), _mm_mul_ps(f.k2, ic2)));
}

// Four frames of both channels through the filter, in place; the states move on by four frames.
PLONVAR_INLINE void quadSvfStep(const QuadSvf& f, __m128& state, __m128& l, __m128& r)
{
    const __m128 ic1L = _mm_shuffle_ps(state, state, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 ic2L = _mm_shuffle_ps(state, state, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 ic1R = _mm_shuffle_ps(state, state, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128 ic2R = _mm_shuffle_ps(state, state, _MM_SHUFFLE(3, 3, 3, 3));

    // The inputs' part of the new states: the lane sums of g1 x and g2 x for each channel.
    const __m128 a = _mm_mul_ps(f.g1, l);
    const __m128 b = _mm_mul_ps(f.g2, l);
    const __m128 c = _mm_mul_ps(f.g1, r);
    const __m128 e = _mm_mul_ps(f.g2, r);
    const __m128 ab = _mm_add_ps(_mm_unpacklo_ps(a, b), _mm_unpackhi_ps(a, b)); // a0+a2 b0+b2 a1+a3 b1+b3
    const __m128 ce = _mm_add_ps(_mm_unpacklo_ps(c, e), _mm_unpackhi_ps(c, e));
    const __m128 sums = _mm_add_ps(_mm_movelh_ps(ab, ce), _mm_movehl_ps(ce, ab));

    const __m128 firsts = _mm_shuffle_ps(state, state, _MM_SHUFFLE(2, 2, 0, 0)); // ic1 L, ic1 L, ic1 R, ic1 R
    const __m128 seconds = _mm_shuffle_ps(state, state, _MM_SHUFFLE(3, 3, 1, 1));
    const __m128 change = _mm_add_ps(_mm_add_ps(_mm_mul_ps(f.p1, firsts), _mm_mul_ps(f.p2, seconds)), sums);

    l = quadSvfOutput(f, ic1L, ic2L, l);
    r = quadSvfOutput(f, ic1R, ic2R, r);
    state = _mm_add_ps(state, change);
}
#endif

// The filter over a block, in place.
PLONVAR_INLINE void quadSvfBlock(const QuadSvf& f, __m128& state, StereoBlock& x)
{
    forEachQuad(
        [&](uint32_t q)
        {
            __m128 l = quad(x.l, q);
            __m128 r = quad(x.r, q);
            quadSvfStep(f, state, l, r);
            setQuad(x.l, q, l);
            setQuad(x.r, q, r);
        });
}

#ifdef __AVX2__
// The one-pole low-pass s += (x - s) c, which is s = (1 - c) s + c x, four frames of both channels at a time
// in the wide build, the left channel in the low half of a 256-bit register: within a quad, frame k's state
// is the sum of c x_i (1 - c)^(k - i) over its frames i up to k, plus (1 - c)^(k + 1) times the state
// before the quad, formed in two steps of shifted sums, so that from quad to quad the recursion takes one
// product and one sum.
struct WideOnePole
{
    __m256 gain, keep1, keep2, powers;

    explicit WideOnePole(float c)
    {
        const float keep = 1.0f - c;
        gain = _mm256_set1_ps(c);
        keep1 = _mm256_set1_ps(keep);
        keep2 = _mm256_set1_ps(keep * keep);
        const float k3 = keep * keep * keep;
        powers = _mm256_setr_ps(keep, keep * keep, k3, k3 * keep, keep, keep * keep, k3, k3 * keep);
    }
};

// The states of four frames of both channels; `state`, each channel's state before them in every lane of
// its half, moves on to the last one.
PLONVAR_INLINE __m256 wideOnePoleStep(const WideOnePole& f, __m256& state, __m256 x)
{
    __m256 y = _mm256_mul_ps(f.gain, x);
    y = _mm256_add_ps(y, _mm256_mul_ps(f.keep1, laterBy<1>(y)));
    y = _mm256_add_ps(y, _mm256_mul_ps(f.keep2, laterBy<2>(y)));
    const __m256 states = _mm256_add_ps(y, _mm256_mul_ps(f.powers, state));
    state = _mm256_permute_ps(states, _MM_SHUFFLE(3, 3, 3, 3));
    return states;
}

// Four frames of a block's two channels in one register, and back.
PLONVAR_INLINE __m256 wideQuad(const StereoBlock& b, uint32_t q)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(quad(b.l, q)), quad(b.r, q), 1);
}

PLONVAR_INLINE void setWideQuad(StereoBlock& b, uint32_t q, __m256 x)
{
    setQuad(b.l, q, _mm256_castps256_ps128(x));
    setQuad(b.r, q, _mm256_extractf128_ps(x, 1));
}
#endif

} // namespace plonvar

#endif
