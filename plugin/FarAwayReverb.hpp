// The Far Away card's reverb: pre-delay, two input allpasses per side, an eight-line feedback delay network
// with Householder feedback, per-line decay gains and damping and slow modulation of four line lengths,
// then the output matrix and the reverb pan. The card's thin high-pass follows in the frame loop.
#pragma once

#include "EngineMaths.hpp"
#include "SpatialEngine.hpp"

#include <cmath>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define PLONVAR_REVERB_SSE2 1
#endif

namespace plonvar
{

// Base lengths of the network lines in ms, before the size scale.
constexpr float kReverbLineMs[kReverbLineCount] = {31.7f, 37.3f, 41.9f, 47.3f, 53.1f, 59.9f, 66.7f, 73.9f};
constexpr int32_t kModulatedLineCount = 4;
constexpr float kReverbDiffusion = 0.62f;
constexpr float kTwoPi = 6.2831855f;

// What the reverb reads from the parameters once per processing call.
struct FarAwayConstants
{
    float dampCoef = 0.9f; // 0.9 (bright) at Fade 0 down to 0.2 (dark) at Fade 100 %
    float decayRate = 0.0f; // -3 / (rate x decay): decades of loss per sample of line length
    float rate = 48000.0f; // the sample rate as float
    float modDepth = 0.0f; // samples
    float phaseStep = 0.0f; // radians per frame
};

inline FarAwayConstants farAwayConstants(const SpatialEngine& engine)
{
    FarAwayConstants k;
    k.dampCoef = 0.9f - 0.007f * engine.params[kParamFarAwayFade];
    k.rate = static_cast<float>(engine.reverbRate);
    k.decayRate = -3.0f / (k.rate * engine.params[kParamFarAwayDecay]);
    k.modDepth = 0.0004f * k.rate;
    k.phaseStep = static_cast<float>(2.3247785636564471 / engine.reverbRate);
    return k;
}

// Length of line i in samples before modulation, for the size scale sz.
inline float reverbLineLength(int32_t i, float rate, float sz)
{
    return kReverbLineMs[i] * (0.001f * rate * sz);
}

// Phase of the modulation of line i (0 to 3): rate 0.37 Hz x (1 + 0.31 i), offset i radians.
inline float modulationArgument(int32_t i, float phase)
{
    const float fi = static_cast<float>(i);
    return (1.0f + 0.31f * fi) * phase + fi;
}

// The gain that makes a signal circulating through a line of `length` samples fall by 60 dB in the decay.
inline float reverbDecayGain(float decayRate, float length)
{
    return std::exp(decayRate * length * 2.3025851f);
}

// Constant-power pan of the reverb over half the width: left and right factors for the pan value p.
inline void reverbPanFactors(float p, float& left, float& right)
{
    left = std::sqrt((1.0f - p * 0.5f) * 0.5f);
    right = std::sqrt((1.0f + p * 0.5f) * 0.5f);
}

// The eight network lines and their damping states, held in locals while the frame loop runs a sub-block.
// The lines have one length and are pushed together, so they share one mask and one write counter.
struct ReverbNetwork
{
    float* lines[kReverbLineCount];
    uint32_t mask;
    uint32_t writeIndex;
    float damp[kReverbLineCount];

    explicit ReverbNetwork(SpatialEngine& engine)
        : lines {}
        , mask(engine.reverbLines[0].mask)
        , writeIndex(engine.reverbLines[0].writeIndex)
        , damp {}
    {
        for (int32_t i = 0; i < kReverbLineCount; ++i)
        {
            lines[i] = engine.reverbLines[i].buffer.data();
            damp[i] = engine.reverbDamp[i];
        }
    }

    void save(SpatialEngine& engine) const
    {
        for (int32_t i = 0; i < kReverbLineCount; ++i)
        {
            engine.reverbLines[i].writeIndex = writeIndex;
            engine.reverbDamp[i] = damp[i];
        }
    }
};

// The reverb's lines and states, held in locals while the frame loop runs a sub-block.
struct ReverbVoice
{
    Ring preDelayL, preDelayR;
    AllpassRing diffusers[kReverbDiffuserCount];
    ReverbNetwork network;
    float lfoPhase;
    Smoother sizeScale, preDelay, reverbLevel;
    float sizeScaleTarget, preDelayTarget, reverbLevelTarget;

    explicit ReverbVoice(SpatialEngine& engine)
        : preDelayL(engine.preDelayL)
        , preDelayR(engine.preDelayR)
        , diffusers {AllpassRing(engine.reverbDiffusers[0]), AllpassRing(engine.reverbDiffusers[1]),
                     AllpassRing(engine.reverbDiffusers[2]), AllpassRing(engine.reverbDiffusers[3])}
        , network(engine)
        , lfoPhase(engine.lfoPhase)
        , sizeScale(engine.sizeScale)
        , preDelay(engine.preDelay)
        , reverbLevel(engine.reverbLevel)
        , sizeScaleTarget(engine.sizeScaleTarget)
        , preDelayTarget(engine.preDelayTarget)
        , reverbLevelTarget(engine.reverbLevelTarget)
    {
    }

    void save(SpatialEngine& engine) const
    {
        preDelayL.save(engine.preDelayL);
        preDelayR.save(engine.preDelayR);
        for (int32_t i = 0; i < kReverbDiffuserCount; ++i)
            diffusers[i].save(engine.reverbDiffusers[i]);
        network.save(engine);
        engine.lfoPhase = lfoPhase;
        engine.sizeScale = sizeScale;
        engine.preDelay = preDelay;
        engine.reverbLevel = reverbLevel;
    }
};

// Pre-delay by the distance, then two allpasses per side; dL and dR feed the network.
inline void reverbInput(ReverbVoice& v, float wL, float wR, float& dL, float& dR)
{
    const float pd = v.preDelay.step(v.preDelayTarget);
    v.preDelayL.push(wL);
    v.preDelayR.push(wR);
    const float pL = v.preDelayL.readFractional(pd);
    const float pR = v.preDelayR.readFractional(pd);
    dL = v.diffusers[1].process(v.diffusers[0].process(pL, kReverbDiffusion), kReverbDiffusion);
    dR = v.diffusers[3].process(v.diffusers[2].process(pR, kReverbDiffusion), kReverbDiffusion);
}

inline void advanceModulation(float& lfoPhase, const FarAwayConstants& k)
{
    lfoPhase += k.phaseStep;
    if (lfoPhase > kTwoPi)
        lfoPhase -= kTwoPi;
}

// One pass through the network, every formula as it stands: read each line at its modulated length,
// apply its decay gain and damping, and feed the lines back through the Householder matrix. Leaves the
// damped line outputs in s.
inline void reverbNetwork(ReverbNetwork& v, const FarAwayConstants& k, float lfoPhase, float sz, float dL,
                          float dR, float* s)
{
    float sum = 0.0f;
    for (int32_t i = 0; i < kReverbLineCount; ++i)
    {
        float length = reverbLineLength(i, k.rate, sz);
        if (i < kModulatedLineCount)
            length += std::sin(modulationArgument(i, lfoPhase)) * k.modDepth;
        const float gain = reverbDecayGain(k.decayRate, length);
        const float y = readRingFractional(v.lines[i], v.mask, v.writeIndex, length);
        v.damp[i] += (y * gain - v.damp[i]) * k.dampCoef;
        s[i] = v.damp[i];
        sum += s[i];
    }

    const uint32_t at = v.writeIndex & v.mask;
    for (int32_t i = 0; i < kReverbLineCount; ++i)
    {
        const float input = (i % 2 == 0) ? dL : dR;
        v.lines[i][at] = s[i] + 0.5f * input - 0.25f * sum;
    }
    ++v.writeIndex;
}

// What the fast form keeps while the size scale rests: the unmodulated lengths and their decay gains.
struct ReverbLineCache
{
    float sz = std::numeric_limits<float>::quiet_NaN();
    float baseLengths[kReverbLineCount] = {};
    float baseGains[kReverbLineCount] = {};
};

inline void refreshLineCache(ReverbLineCache& cache, const FarAwayConstants& k, float sz)
{
    if (sz == cache.sz)
        return;
    cache.sz = sz;
    for (int32_t i = 0; i < kReverbLineCount; ++i)
    {
        cache.baseLengths[i] = reverbLineLength(i, k.rate, sz);
        cache.baseGains[i] = reverbDecayGain(k.decayRate, cache.baseLengths[i]);
    }
}

#ifdef PLONVAR_REVERB_SSE2

// sin of four arguments between 0 and a few tens of radians: reduction by pi in three parts, then an odd
// Taylor polynomial of degree 11 (error below 1e-7).
PLONVAR_INLINE __m128 sin4(__m128 x)
{
    const __m128i k = _mm_cvtps_epi32(_mm_mul_ps(x, _mm_set1_ps(0.31830987f)));
    const __m128 kf = _mm_cvtepi32_ps(k);
    __m128 r = _mm_sub_ps(x, _mm_mul_ps(kf, _mm_set1_ps(3.140625f)));
    r = _mm_sub_ps(r, _mm_mul_ps(kf, _mm_set1_ps(0.0009677410125732422f)));
    r = _mm_sub_ps(r, _mm_mul_ps(kf, _mm_set1_ps(-8.742277657347586e-08f)));
    const __m128 r2 = _mm_mul_ps(r, r);
    __m128 p = _mm_set1_ps(-2.5052108e-08f);
    p = _mm_add_ps(_mm_mul_ps(p, r2), _mm_set1_ps(2.7557319e-06f));
    p = _mm_add_ps(_mm_mul_ps(p, r2), _mm_set1_ps(-1.9841270e-04f));
    p = _mm_add_ps(_mm_mul_ps(p, r2), _mm_set1_ps(8.3333333e-03f));
    p = _mm_add_ps(_mm_mul_ps(p, r2), _mm_set1_ps(-1.6666667e-01f));
    p = _mm_add_ps(_mm_mul_ps(p, r2), _mm_set1_ps(1.0f));
    const __m128 sign = _mm_castsi128_ps(_mm_slli_epi32(k, 31));
    return _mm_xor_ps(_mm_mul_ps(r, p), sign);
}

// Four linear-interpolated reads, one per line, at the lengths d (limited and floored like
// readRingFractional).
PLONVAR_INLINE __m128 readLines4(float* const* lines, uint32_t mask, uint32_t w, __m128 d)
{
    const __m128 limited = _mm_min_ps(_mm_set1_ps(static_cast<float>(mask - 2)), d);
    const __m128 above = _mm_cmpgt_ps(limited, _mm_set1_ps(1.0f));
    __m128i i = _mm_cvttps_epi32(limited);
    const __m128 f = _mm_and_ps(above, _mm_sub_ps(limited, _mm_cvtepi32_ps(i)));
    const __m128i aboveI = _mm_castps_si128(above);
    i = _mm_or_si128(_mm_and_si128(aboveI, i), _mm_andnot_si128(aboveI, _mm_set1_epi32(1)));

    const __m128i maskV = _mm_set1_epi32(static_cast<int32_t>(mask));
    const __m128i pa = _mm_and_si128(_mm_sub_epi32(_mm_set1_epi32(static_cast<int32_t>(w)), i), maskV);
    const __m128i pb = _mm_and_si128(_mm_sub_epi32(pa, _mm_set1_epi32(1)), maskV);
    alignas(16) uint32_t ia[4];
    alignas(16) uint32_t ib[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(ia), pa);
    _mm_store_si128(reinterpret_cast<__m128i*>(ib), pb);

    const __m128 a = _mm_setr_ps(lines[0][ia[0]], lines[1][ia[1]], lines[2][ia[2]], lines[3][ia[3]]);
    const __m128 b = _mm_setr_ps(lines[0][ib[0]], lines[1][ib[1]], lines[2][ib[2]], lines[3][ib[3]]);
    return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), f));
}

// exp(y) near zero for four values; values too far from zero for the series go to the standard library.
PLONVAR_INLINE __m128 expNearZero4(__m128 y)
{
    const __m128 absY = _mm_andnot_ps(_mm_set1_ps(-0.0f), y);
    if (_mm_movemask_ps(_mm_cmplt_ps(absY, _mm_set1_ps(0.05f))) != 0xF)
    {
        alignas(16) float v[4];
        _mm_store_ps(v, y);
        for (float& x : v)
            x = std::exp(x);
        return _mm_load_ps(v);
    }
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 p = _mm_add_ps(one, _mm_mul_ps(y, _mm_set1_ps(0.25f)));
    p = _mm_add_ps(one, _mm_mul_ps(_mm_mul_ps(y, _mm_set1_ps(1.0f / 3.0f)), p));
    p = _mm_add_ps(one, _mm_mul_ps(_mm_mul_ps(y, _mm_set1_ps(0.5f)), p));
    return _mm_add_ps(one, _mm_mul_ps(y, p));
}

// The lengths and decay gains of the eight lines for one frame, in two groups of four.
struct ReverbLineSet
{
    __m128 length0, gain0, length1, gain1;
};

// The fast form's line set: the modulated lines' gains are the resting gains times the small exponential
// of the modulation, the unmodulated lines' come from the cache.
PLONVAR_INLINE ReverbLineSet reverbLineSet(const FarAwayConstants& k, ReverbLineCache& cache, float lfoPhase,
                                           float sz)
{
    refreshLineCache(cache, k, sz);

    const __m128 phase = _mm_set1_ps(lfoPhase);
    const __m128 modRate = _mm_setr_ps(1.0f, 1.0f + 0.31f, 1.0f + 0.31f * 2.0f, 1.0f + 0.31f * 3.0f);
    const __m128 modOffset = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
    const __m128 offset
        = _mm_mul_ps(sin4(_mm_add_ps(_mm_mul_ps(modRate, phase), modOffset)), _mm_set1_ps(k.modDepth));
    const __m128 exponent = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(k.decayRate), offset), _mm_set1_ps(2.3025851f));

    ReverbLineSet set;
    set.length0 = _mm_add_ps(_mm_loadu_ps(cache.baseLengths), offset);
    set.gain0 = _mm_mul_ps(_mm_loadu_ps(cache.baseGains), expNearZero4(exponent));
    set.length1 = _mm_loadu_ps(cache.baseLengths + 4);
    set.gain1 = _mm_loadu_ps(cache.baseGains + 4);
    return set;
}

// One pass through the network, eight lines in two groups of four. Returns the output matrix, left and
// right, before the level.
PLONVAR_INLINE __m128 reverbNetworkFast(ReverbNetwork& v, const FarAwayConstants& k, const ReverbLineSet& set,
                                        float dL, float dR)
{
    const __m128 length0 = set.length0;
    const __m128 length1 = set.length1;
    const __m128 gain0 = set.gain0;
    const __m128 gain1 = set.gain1;

    const __m128 y0 = readLines4(v.lines, v.mask, v.writeIndex, length0);
    const __m128 y1 = readLines4(v.lines + 4, v.mask, v.writeIndex, length1);

    const __m128 coef = _mm_set1_ps(k.dampCoef);
    __m128 damp0 = _mm_loadu_ps(v.damp);
    __m128 damp1 = _mm_loadu_ps(v.damp + 4);
    damp0 = _mm_add_ps(damp0, _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(y0, gain0), damp0), coef));
    damp1 = _mm_add_ps(damp1, _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(y1, gain1), damp1), coef));
    _mm_storeu_ps(v.damp, damp0);
    _mm_storeu_ps(v.damp + 4, damp1);

    // Householder feedback: each line gets its own output, half of its side's input, less a quarter of all.
    __m128 sum = _mm_add_ps(damp0, damp1);
    sum = _mm_add_ps(sum, _mm_shuffle_ps(sum, sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_ps(sum, _mm_shuffle_ps(sum, sum, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m128 input = _mm_mul_ps(_mm_setr_ps(dL, dR, dL, dR), _mm_set1_ps(0.5f));
    const __m128 feedback = _mm_mul_ps(sum, _mm_set1_ps(0.25f));
    const __m128 push0 = _mm_sub_ps(_mm_add_ps(damp0, input), feedback);
    const __m128 push1 = _mm_sub_ps(_mm_add_ps(damp1, input), feedback);
    const uint32_t at = v.writeIndex & v.mask;
    _mm_store_ss(v.lines[0] + at, push0);
    _mm_store_ss(v.lines[1] + at, _mm_shuffle_ps(push0, push0, _MM_SHUFFLE(1, 1, 1, 1)));
    _mm_store_ss(v.lines[2] + at, _mm_shuffle_ps(push0, push0, _MM_SHUFFLE(2, 2, 2, 2)));
    _mm_store_ss(v.lines[3] + at, _mm_shuffle_ps(push0, push0, _MM_SHUFFLE(3, 3, 3, 3)));
    _mm_store_ss(v.lines[4] + at, push1);
    _mm_store_ss(v.lines[5] + at, _mm_shuffle_ps(push1, push1, _MM_SHUFFLE(1, 1, 1, 1)));
    _mm_store_ss(v.lines[6] + at, _mm_shuffle_ps(push1, push1, _MM_SHUFFLE(2, 2, 2, 2)));
    _mm_store_ss(v.lines[7] + at, _mm_shuffle_ps(push1, push1, _MM_SHUFFLE(3, 3, 3, 3)));
    ++v.writeIndex;

    // Output matrix: left (+ + - -, + - + -), right (+ - + -, - + + -) over lines 0-3 and 4-7.
    const __m128 left = _mm_add_ps(_mm_mul_ps(damp0, _mm_setr_ps(1.0f, 1.0f, -1.0f, -1.0f)),
                                   _mm_mul_ps(damp1, _mm_setr_ps(1.0f, -1.0f, 1.0f, -1.0f)));
    const __m128 right = _mm_add_ps(_mm_mul_ps(damp0, _mm_setr_ps(1.0f, -1.0f, 1.0f, -1.0f)),
                                    _mm_mul_ps(damp1, _mm_setr_ps(-1.0f, 1.0f, 1.0f, -1.0f)));
    const __m128 halves = _mm_add_ps(_mm_unpacklo_ps(left, right), _mm_unpackhi_ps(left, right));
    const __m128 sums = _mm_add_ps(halves, _mm_movehl_ps(halves, halves)); // (left, right, ...)
    return _mm_add_ps(_mm_mul_ps(sums, _mm_set1_ps(0.35f)),
                      _mm_mul_ps(_mm_setr_ps(dL, dR, 0.0f, 0.0f), _mm_set1_ps(0.3f)));
}

#endif

// The output matrix: each side a different half of the lines against the other half, plus some of the
// diffused input.
inline float reverbWetLeft(const float* s, float dL)
{
    return ((s[0] + s[1] + s[4] + s[6]) - (s[2] + s[3] + s[5] + s[7])) * 0.35f + 0.3f * dL;
}

inline float reverbWetRight(const float* s, float dR)
{
    return ((s[0] + s[2] + s[5] + s[6]) - (s[1] + s[3] + s[4] + s[7])) * 0.35f + 0.3f * dR;
}

// The reverb of one frame in the reference form; the fast form's stereo chain has its own.
inline void farAwayReverb(ReverbVoice& v, const FarAwayConstants& k, float wL, float wR, float pan, float& l,
                          float& r)
{
    const float rl = v.reverbLevel.step(v.reverbLevelTarget);
    float dL = 0.0f;
    float dR = 0.0f;
    reverbInput(v, wL, wR, dL, dR);

    const float sz = v.sizeScale.step(v.sizeScaleTarget);
    advanceModulation(v.lfoPhase, k);

    float s[kReverbLineCount];
    reverbNetwork(v.network, k, v.lfoPhase, sz, dL, dR, s);

    const float level = 0.70710677f * rl;
    const float wetL = reverbWetLeft(s, dL) * level;
    const float wetR = reverbWetRight(s, dR) * level;

    float panL = 0.0f;
    float panR = 0.0f;
    reverbPanFactors(pan, panL, panR);
    l += wetL * panL;
    r += wetR * panR;
}

} // namespace plonvar
