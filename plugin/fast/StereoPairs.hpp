// The SSE vocabulary of the fast form. A sub-block holds each channel as sixteen frames, four to a
// register or a run to one (eight in the wide build), for the work that runs on every frame alike; the
// one-pole recursions run one frame after the other on pairs, left and right in the two low lanes of one
// register, where per lane every operation is the arithmetic of its one-channel form. The state-variable
// filters run four frames at a time (QuadSvf.hpp).
#pragma once

#include "FrameContext.hpp"

#if defined(__SSE2__) || defined(_M_X64)
#define PLONVAR_STEREO_CHAIN 1

#include <emmintrin.h>
#ifdef __AVX2__
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstdint>

namespace plonvar
{

constexpr uint32_t kQuadFrames = 4;

// -------------------------------------------------------------------------------------------------------
// Lanes

inline __m128 splat(float x)
{
    return _mm_set1_ps(x);
}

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

inline __m128 absolute(__m128 x)
{
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
}

// a where the lane of `where` is set, b elsewhere: one blend in the wide build.
inline __m128 select(__m128 where, __m128 a, __m128 b)
{
#ifdef __AVX2__
    return _mm_blendv_ps(b, a, where);
#else
    return _mm_or_ps(_mm_and_ps(where, a), _mm_andnot_ps(where, b));
#endif
}

// std::max(a, b) and std::min(a, b) lane by lane, with their answer for a lane that is not a number.
inline __m128 maxOf(__m128 a, __m128 b)
{
    return _mm_max_ps(b, a);
}

inline __m128 minOf(__m128 a, __m128 b)
{
    return _mm_min_ps(b, a);
}

inline float largestLane(__m128 x)
{
    x = _mm_max_ps(x, _mm_movehl_ps(x, x));
    return _mm_cvtss_f32(_mm_max_ss(x, _mm_shuffle_ps(x, x, _MM_SHUFFLE(1, 1, 1, 1))));
}

inline float smallestLane(__m128 x)
{
    x = _mm_min_ps(x, _mm_movehl_ps(x, x));
    return _mm_cvtss_f32(_mm_min_ss(x, _mm_shuffle_ps(x, x, _MM_SHUFFLE(1, 1, 1, 1))));
}

// roundedProduct for four lanes.
inline __m128 roundedProduct4(__m128 a, __m128 b)
{
    return rounded(_mm_mul_ps(a, b));
}

// -------------------------------------------------------------------------------------------------------
// Sub-blocks

inline __m128 quad(const FrameSeries& s, uint32_t q)
{
    return _mm_load_ps(s.v + q);
}

inline void setQuad(FrameSeries& s, uint32_t q, __m128 x)
{
    _mm_store_ps(s.v + q, x);
}

// -------------------------------------------------------------------------------------------------------
// Runs: the frames of one register for the work that runs on every frame alike, eight in the wide build
// and four in the baseline. The compiler's vector operators (+, -, *) work on them as on the lanes of a
// register.

#ifdef __AVX2__
using Run = __m256;
constexpr uint32_t kRunFrames = 8;

PLONVAR_INLINE Run runAt(const float* p)
{
    return _mm256_loadu_ps(p);
}

PLONVAR_INLINE void storeRun(float* p, Run x)
{
    _mm256_storeu_ps(p, x);
}

PLONVAR_INLINE Run splatRun(float x)
{
    return _mm256_set1_ps(x);
}

PLONVAR_INLINE Run absolute(Run x)
{
    return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), x);
}

PLONVAR_INLINE Run maxOf(Run a, Run b)
{
    return _mm256_max_ps(b, a);
}

PLONVAR_INLINE Run minOf(Run a, Run b)
{
    return _mm256_min_ps(b, a);
}

PLONVAR_INLINE Run squareRoot(Run x)
{
    return _mm256_sqrt_ps(x);
}

PLONVAR_INLINE float largestLane(Run x)
{
    return largestLane(_mm_max_ps(_mm256_castps256_ps128(x), _mm256_extractf128_ps(x, 1)));
}

PLONVAR_INLINE float smallestLane(Run x)
{
    return smallestLane(_mm_min_ps(_mm256_castps256_ps128(x), _mm256_extractf128_ps(x, 1)));
}

// A bit for each lane that is less than its lane of b.
PLONVAR_INLINE int lessThan(Run a, Run b)
{
    return _mm256_movemask_ps(_mm256_cmp_ps(a, b, _CMP_LT_OQ));
}

// y where x is a number, 0 where it is not.
PLONVAR_INLINE Run whereNumber(Run x, Run y)
{
    return _mm256_and_ps(_mm256_cmp_ps(x, x, _CMP_ORD_Q), y);
}

// Whether a lane is not a number.
PLONVAR_INLINE bool notNumbers(Run x)
{
    return _mm256_movemask_ps(_mm256_cmp_ps(x, x, _CMP_UNORD_Q)) != 0;
}
#else
using Run = __m128;
constexpr uint32_t kRunFrames = kQuadFrames;

PLONVAR_INLINE Run runAt(const float* p)
{
    return _mm_loadu_ps(p);
}

PLONVAR_INLINE void storeRun(float* p, Run x)
{
    _mm_storeu_ps(p, x);
}

PLONVAR_INLINE Run splatRun(float x)
{
    return _mm_set1_ps(x);
}

PLONVAR_INLINE Run squareRoot(Run x)
{
    return _mm_sqrt_ps(x);
}

PLONVAR_INLINE int lessThan(Run a, Run b)
{
    return _mm_movemask_ps(_mm_cmplt_ps(a, b));
}

PLONVAR_INLINE Run whereNumber(Run x, Run y)
{
    return _mm_and_ps(_mm_cmpord_ps(x, x), y);
}

PLONVAR_INLINE bool notNumbers(Run x)
{
    return _mm_movemask_ps(_mm_cmpunord_ps(x, x)) != 0;
}
#endif

// A run of a ring's samples from index `start` on, which may wrap around the ring's end.
PLONVAR_INLINE Run runAround(const float* data, uint32_t mask, uint32_t start)
{
    alignas(32) float v[kRunFrames];
    for (uint32_t k = 0; k < kRunFrames; ++k)
        v[k] = data[(start + k) & mask];
    return runAt(v);
}

PLONVAR_INLINE Run runOf(const FrameSeries& s, uint32_t j)
{
    return runAt(s.v + j);
}

PLONVAR_INLINE void setRun(FrameSeries& s, uint32_t j, Run x)
{
    storeRun(s.v + j, x);
}

// Runs op(j) for the first frame j of every run.
template<class Op> PLONVAR_INLINE void forEachRun(Op op)
{
    for (uint32_t j = 0; j < kControlRateFrames; j += kRunFrames)
        op(j);
}

inline void fill(FrameSeries& s, float x)
{
    forEachRun([&](uint32_t j) { setRun(s, j, splatRun(x)); });
}

inline float largestOf(const FrameSeries& s)
{
    Run m = runOf(s, 0);
    for (uint32_t j = kRunFrames; j < kControlRateFrames; j += kRunFrames)
        m = maxOf(runOf(s, j), m);
    return largestLane(m);
}

inline float smallestOf(const FrameSeries& s)
{
    Run m = runOf(s, 0);
    for (uint32_t j = kRunFrames; j < kControlRateFrames; j += kRunFrames)
        m = minOf(runOf(s, j), m);
    return smallestLane(m);
}

// The glide's value at every frame of the sub-block, stepping it once per frame; true when it rests, so
// that every frame has the same value.
inline bool glideSeries(Smoother& s, float target, FrameSeries& out)
{
    if (atRest(s, target))
    {
        fill(out, s.value);
        return true;
    }
    for (uint32_t j = 0; j < kControlRateFrames; ++j)
        out[j] = s.step(target);
    return false;
}

// Runs op(q) for the first frame q of every four.
template<class Op> PLONVAR_INLINE void forEachQuad(Op op)
{
    for (uint32_t q = 0; q < kControlRateFrames; q += kQuadFrames)
        op(q);
}

// Frames q to q + 3 as four pairs (the high lanes carry a neighbouring frame, which nothing reads), and
// back.
PLONVAR_INLINE void quadToPairs(const StereoBlock& b, uint32_t q, __m128 pairs[kQuadFrames])
{
    const __m128 lo = _mm_unpacklo_ps(quad(b.l, q), quad(b.r, q)); // l0 r0 l1 r1
    const __m128 hi = _mm_unpackhi_ps(quad(b.l, q), quad(b.r, q)); // l2 r2 l3 r3
    pairs[0] = lo;
    pairs[1] = _mm_movehl_ps(lo, lo);
    pairs[2] = hi;
    pairs[3] = _mm_movehl_ps(hi, hi);
}

PLONVAR_INLINE void pairsToQuad(const __m128 pairs[kQuadFrames], StereoBlock& b, uint32_t q)
{
    const __m128 lo = _mm_unpacklo_ps(pairs[0], pairs[1]); // l0 l1 r0 r1
    const __m128 hi = _mm_unpacklo_ps(pairs[2], pairs[3]); // l2 l3 r2 r3
    setQuad(b.l, q, _mm_movelh_ps(lo, hi));
    setQuad(b.r, q, _mm_movehl_ps(hi, lo));
}

// Sixteen pairs as the block.
PLONVAR_INLINE void pairsToBlock(const __m128 pairs[kControlRateFrames], StereoBlock& b)
{
    forEachQuad([&](uint32_t q) { pairsToQuad(pairs + q, b, q); });
}

// -------------------------------------------------------------------------------------------------------
// Filters for pairs (the state-variable filter runs four frames at a time, QuadSvf.hpp)

// The one-pole low-pass s += (x - s) a.
PLONVAR_INLINE __m128 onePolePair(__m128& s, __m128 x, __m128 a)
{
    s = _mm_add_ps(s, _mm_mul_ps(_mm_sub_ps(x, s), a));
    return s;
}

// -------------------------------------------------------------------------------------------------------
// Functions

// sin of four arguments from 0 to 16: reduction by pi in three parts, then the odd Taylor polynomial of
// degree 13 as r + r^3 p(r^2), which keeps the leading term exact. Within 1.3e-7 of the sine over that range
// (checked for every float in it).
PLONVAR_INLINE __m128 sin4(__m128 x)
{
    const __m128i k = _mm_cvtps_epi32(_mm_mul_ps(x, _mm_set1_ps(0.31830987f)));
    const __m128 kf = _mm_cvtepi32_ps(k);
    __m128 r = _mm_sub_ps(x, _mm_mul_ps(kf, _mm_set1_ps(3.140625f)));
    r = _mm_sub_ps(r, _mm_mul_ps(kf, _mm_set1_ps(0.0009677410125732422f)));
    r = _mm_sub_ps(r, _mm_mul_ps(kf, _mm_set1_ps(-8.742277657347586e-08f)));
    const __m128 r2 = _mm_mul_ps(r, r);
    __m128 p = _mm_set1_ps(1.6059044e-10f);
    p = _mm_add_ps(_mm_mul_ps(p, r2), _mm_set1_ps(-2.5052108e-08f));
    p = _mm_add_ps(_mm_mul_ps(p, r2), _mm_set1_ps(2.7557319e-06f));
    p = _mm_add_ps(_mm_mul_ps(p, r2), _mm_set1_ps(-1.9841270e-04f));
    p = _mm_add_ps(_mm_mul_ps(p, r2), _mm_set1_ps(8.3333333e-03f));
    p = _mm_add_ps(_mm_mul_ps(p, r2), _mm_set1_ps(-1.6666667e-01f));
    const __m128 sine = _mm_add_ps(r, _mm_mul_ps(_mm_mul_ps(r, r2), p));
    const __m128 sign = _mm_castsi128_ps(_mm_slli_epi32(k, 31));
    return _mm_xor_ps(sine, sign);
}

// sin and cos of four angles from 0 to pi / 2 (a little beyond is no harm), from their Taylor series of
// degree 11 and 12, which there lie within 5.7e-8 and 6.4e-9 of them: no reduction of the argument.
PLONVAR_INLINE __m128 sinQuarter4(__m128 x)
{
    const __m128 x2 = _mm_mul_ps(x, x);
    __m128 p = _mm_set1_ps(-1.0f / 39916800.0f);
    p = _mm_add_ps(_mm_mul_ps(p, x2), _mm_set1_ps(1.0f / 362880.0f));
    p = _mm_add_ps(_mm_mul_ps(p, x2), _mm_set1_ps(-1.0f / 5040.0f));
    p = _mm_add_ps(_mm_mul_ps(p, x2), _mm_set1_ps(1.0f / 120.0f));
    p = _mm_add_ps(_mm_mul_ps(p, x2), _mm_set1_ps(-1.0f / 6.0f));
    return _mm_add_ps(x, _mm_mul_ps(_mm_mul_ps(x, x2), p));
}

PLONVAR_INLINE __m128 cosQuarter4(__m128 x)
{
    const __m128 x2 = _mm_mul_ps(x, x);
    __m128 p = _mm_set1_ps(1.0f / 479001600.0f);
    p = _mm_add_ps(_mm_mul_ps(p, x2), _mm_set1_ps(-1.0f / 3628800.0f));
    p = _mm_add_ps(_mm_mul_ps(p, x2), _mm_set1_ps(1.0f / 40320.0f));
    p = _mm_add_ps(_mm_mul_ps(p, x2), _mm_set1_ps(-1.0f / 720.0f));
    p = _mm_add_ps(_mm_mul_ps(p, x2), _mm_set1_ps(1.0f / 24.0f));
    p = _mm_add_ps(_mm_mul_ps(p, x2), _mm_set1_ps(-0.5f));
    return _mm_add_ps(_mm_set1_ps(1.0f), _mm_mul_ps(x2, p));
}

// The minimax polynomials of sinCosPrecise2, from the highest power down.
constexpr double kSinSeries[]
    = {1.58969099521155010221e-10,  -2.50507602534068634195e-08, 2.75573137070700676789e-06,
       -1.98412698298579493134e-04, 8.33333333332248946124e-03,  -1.66666666666666324348e-01};
constexpr double kCosSeries[]
    = {-1.13596475577881948265e-11, 2.08757232129817482790e-09,  -2.75573143513906633035e-07,
       2.48015872894767294178e-05,  -1.38888888888741095749e-03, 4.16666666666666019037e-02};

// sin and cos of two values from -32 to 32 in double: reduction by pi / 2 in two parts, then the odd and
// even minimax polynomials of degree 13 and 14 on [-pi / 4, pi / 4]. Within 2e-16 of both (checked on ten
// million floats from 0 to 16).
PLONVAR_INLINE void sinCosPrecise2(__m128d x, __m128d& s, __m128d& c)
{
    const __m128i quadrant = _mm_cvtpd_epi32(_mm_mul_pd(x, _mm_set1_pd(0.63661977236758134308)));
    const __m128d k = _mm_cvtepi32_pd(quadrant);
    const __m128d r = _mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(k, _mm_set1_pd(1.57079632673412561417e+00))),
                                 _mm_mul_pd(k, _mm_set1_pd(6.07710050650619224932e-11)));
    const __m128d z = _mm_mul_pd(r, r);
    __m128d sinSeries = _mm_set1_pd(kSinSeries[0]);
    __m128d cosSeries = _mm_set1_pd(kCosSeries[0]);
    for (int32_t i = 1; i < 6; ++i)
    {
        sinSeries = _mm_add_pd(_mm_mul_pd(sinSeries, z), _mm_set1_pd(kSinSeries[i]));
        cosSeries = _mm_add_pd(_mm_mul_pd(cosSeries, z), _mm_set1_pd(kCosSeries[i]));
    }
    const __m128d sinR = _mm_add_pd(r, _mm_mul_pd(_mm_mul_pd(r, z), sinSeries));
    const __m128d cosR = _mm_add_pd(_mm_sub_pd(_mm_set1_pd(1.0), _mm_mul_pd(_mm_set1_pd(0.5), z)),
                                    _mm_mul_pd(_mm_mul_pd(z, z), cosSeries));

    // Quadrants 1 and 3 swap the two; the sine is negative in quadrants 2 and 3, the cosine in 1 and 2.
    const auto laneMask = [](__m128i bits) // the two low 32-bit lanes, each widened to 64 bits
    {
        return _mm_castsi128_pd(
            _mm_shuffle_epi32(_mm_cmpeq_epi32(bits, _mm_setzero_si128()), _MM_SHUFFLE(1, 1, 0, 0)));
    };
    const __m128d even = laneMask(_mm_and_si128(quadrant, _mm_set1_epi32(1)));
    const __m128d sinPositive = laneMask(_mm_and_si128(quadrant, _mm_set1_epi32(2)));
    const __m128d cosPositive
        = laneMask(_mm_and_si128(_mm_add_epi32(quadrant, _mm_set1_epi32(1)), _mm_set1_epi32(2)));
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d sine = _mm_or_pd(_mm_and_pd(even, sinR), _mm_andnot_pd(even, cosR));
    const __m128d cosine = _mm_or_pd(_mm_and_pd(even, cosR), _mm_andnot_pd(even, sinR));
    s = _mm_xor_pd(sine, _mm_andnot_pd(sinPositive, sign));
    c = _mm_xor_pd(cosine, _mm_andnot_pd(cosPositive, sign));
}

#ifdef __AVX2__
// sinCosPrecise2 for four values in one 256-bit register, in the wide build.
PLONVAR_INLINE void sinCosPrecise4(__m256d x, __m256d& s, __m256d& c)
{
    const __m128i quadrant = _mm256_cvtpd_epi32(_mm256_mul_pd(x, _mm256_set1_pd(0.63661977236758134308)));
    const __m256d k = _mm256_cvtepi32_pd(quadrant);
    const __m256d r
        = _mm256_sub_pd(_mm256_sub_pd(x, _mm256_mul_pd(k, _mm256_set1_pd(1.57079632673412561417e+00))),
                        _mm256_mul_pd(k, _mm256_set1_pd(6.07710050650619224932e-11)));
    const __m256d z = _mm256_mul_pd(r, r);
    __m256d sinSeries = _mm256_set1_pd(kSinSeries[0]);
    __m256d cosSeries = _mm256_set1_pd(kCosSeries[0]);
    for (int32_t i = 1; i < 6; ++i)
    {
        sinSeries = _mm256_add_pd(_mm256_mul_pd(sinSeries, z), _mm256_set1_pd(kSinSeries[i]));
        cosSeries = _mm256_add_pd(_mm256_mul_pd(cosSeries, z), _mm256_set1_pd(kCosSeries[i]));
    }
    const __m256d sinR = _mm256_add_pd(r, _mm256_mul_pd(_mm256_mul_pd(r, z), sinSeries));
    const __m256d cosR
        = _mm256_add_pd(_mm256_sub_pd(_mm256_set1_pd(1.0), _mm256_mul_pd(_mm256_set1_pd(0.5), z)),
                        _mm256_mul_pd(_mm256_mul_pd(z, z), cosSeries));

    const auto laneMask = [](__m128i bits) // each 32-bit lane's test widened to 64 bits
    { return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_cmpeq_epi32(bits, _mm_setzero_si128()))); };
    const __m256d even = laneMask(_mm_and_si128(quadrant, _mm_set1_epi32(1)));
    const __m256d sinPositive = laneMask(_mm_and_si128(quadrant, _mm_set1_epi32(2)));
    const __m256d cosPositive
        = laneMask(_mm_and_si128(_mm_add_epi32(quadrant, _mm_set1_epi32(1)), _mm_set1_epi32(2)));
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d sine = _mm256_blendv_pd(cosR, sinR, even);
    const __m256d cosine = _mm256_blendv_pd(sinR, cosR, even);
    s = _mm256_xor_pd(sine, _mm256_andnot_pd(sinPositive, sign));
    c = _mm256_xor_pd(cosine, _mm256_andnot_pd(cosPositive, sign));
}
#endif

// The Taylor series of the sine about a point `first` whose sine s and cosine c are known, to the fifth
// power of the distance d: s + c d - s d^2 / 2 - c d^3 / 6 + s d^4 / 24 + c d^5 / 120, in double. For
// |d| up to 0.021 within 1.3e-13 of the sine.
struct SineNear
{
    __m128d first;
    __m128d terms[6]; // from the fifth power's coefficient down to s

    SineNear(double x, double s, double c)
        : first(_mm_set1_pd(x))
        , terms {_mm_set1_pd(c / 120.0), _mm_set1_pd(s / 24.0), _mm_set1_pd(-c / 6.0),
                 _mm_set1_pd(-s / 2.0),  _mm_set1_pd(c),        _mm_set1_pd(s)}
    {
    }

    // The sines of two arguments near `first` (d is exact in double), rounded to float, in the low lanes.
    PLONVAR_INLINE __m128 operator()(__m128d argument) const
    {
        const __m128d d = _mm_sub_pd(argument, first);
        __m128d p = terms[0];
        for (int32_t i = 1; i < 6; ++i)
            p = _mm_add_pd(_mm_mul_pd(p, d), terms[i]);
        return _mm_cvtpd_ps(p);
    }

    // The sines of four arguments near `first`; the wide build takes them in one 256-bit register.
    PLONVAR_INLINE __m128 four(__m128 arguments) const
    {
#ifdef __AVX2__
        const __m256d d = _mm256_sub_pd(_mm256_cvtps_pd(arguments), _mm256_broadcastsd_pd(first));
        __m256d p = _mm256_broadcastsd_pd(terms[0]);
        for (int32_t i = 1; i < 6; ++i)
            p = _mm256_add_pd(_mm256_mul_pd(p, d), _mm256_broadcastsd_pd(terms[i]));
        return _mm256_cvtpd_ps(p);
#else
        return _mm_movelh_ps((*this)(_mm_cvtps_pd(arguments)),
                             (*this)(_mm_cvtps_pd(_mm_movehl_ps(arguments, arguments))));
#endif
    }
};

// exp(y) of four values from -80 to 0.5: y = n ln 2 + r with |r| at most ln 2 / 2 (ln 2 in two parts), the
// Taylor polynomial of degree 7 for exp(r) and 2^n into the exponent. Within 1.1e-7 of the exponential,
// relative (checked for every float of that range).
PLONVAR_INLINE __m128 exp4(__m128 y)
{
    const __m128i whole = _mm_cvtps_epi32(_mm_mul_ps(y, _mm_set1_ps(1.44269504f)));
    const __m128 n = _mm_cvtepi32_ps(whole);
    __m128 r = _mm_sub_ps(y, _mm_mul_ps(n, _mm_set1_ps(0.693359375f)));
    r = _mm_sub_ps(r, _mm_mul_ps(n, _mm_set1_ps(-2.12194440e-4f)));
    __m128 p = _mm_set1_ps(1.0f / 5040.0f);
    p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(1.0f / 720.0f));
    p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(1.0f / 120.0f));
    p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(1.0f / 24.0f));
    p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(1.0f / 6.0f));
    p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(0.5f));
    p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(1.0f));
    p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(1.0f));
    const __m128i twoToTheN = _mm_slli_epi32(_mm_add_epi32(whole, _mm_set1_epi32(127)), 23);
    return _mm_mul_ps(p, _mm_castsi128_ps(twoToTheN));
}

// The standard library's exp of each of four values.
inline __m128 stdExp4(__m128 y)
{
    alignas(16) float v[kQuadFrames];
    _mm_store_ps(v, y);
    for (float& x : v)
        x = std::exp(x);
    return _mm_load_ps(v);
}

// exp(y) for four values: exp4 where it holds, the standard library elsewhere.
PLONVAR_INLINE __m128 expOf4(__m128 y)
{
    const __m128 inRange
        = _mm_and_ps(_mm_cmpge_ps(y, _mm_set1_ps(-80.0f)), _mm_cmple_ps(y, _mm_set1_ps(0.5f)));
    if (_mm_movemask_ps(inRange) == 0xF)
        return exp4(y);
    return stdExp4(y);
}

// exp(y) for four values of magnitude below 0.02, from its Taylor series (error below 7e-9).
PLONVAR_INLINE __m128 expSeries4(__m128 y)
{
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 p = _mm_add_ps(_mm_set1_ps(0.5f), _mm_mul_ps(y, _mm_set1_ps(1.0f / 6.0f)));
    p = _mm_add_ps(one, _mm_mul_ps(y, p));
    return _mm_add_ps(one, _mm_mul_ps(y, p));
}

// exp(y) near zero for four values; values too far from zero for the series go to the standard library.
PLONVAR_INLINE __m128 expNearZero4(__m128 y)
{
    if (_mm_movemask_ps(_mm_cmplt_ps(absolute(y), _mm_set1_ps(0.02f))) == 0xF)
        return expSeries4(y);
    return stdExp4(y);
}

} // namespace plonvar

#endif
