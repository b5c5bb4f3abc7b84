// The Far Away card's reverb: pre-delay, two input allpasses per side, an eight-line feedback delay network
// with Householder feedback, per-line decay gains and damping and slow modulation of four line lengths,
// then the output matrix and the reverb pan. The card's thin high-pass follows in the frame loop.
#pragma once

#include "EngineMaths.hpp"
#include "SpatialEngine.hpp"

#include <cmath>
#include <limits>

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
    return rounded(kReverbLineMs[i] * (0.001f * rate * sz));
}

// Phase of the modulation of line i (0 to 3): rate 0.37 Hz x (1 + 0.31 i), offset i radians.
inline float modulationArgument(int32_t i, float phase)
{
    const float fi = static_cast<float>(i);
    return roundedProduct(1.0f + roundedProduct(0.31f, fi), phase) + fi;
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
            length += roundedProduct(std::sin(modulationArgument(i, lfoPhase)), k.modDepth);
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
    float sz = std::numeric_limits<float>::quiet_NaN(); // the size scale, rate and decay they are for
    float rate = std::numeric_limits<float>::quiet_NaN();
    float decayRate = std::numeric_limits<float>::quiet_NaN();
    float baseLengths[kReverbLineCount] = {};
    float baseGains[kReverbLineCount] = {};
};

inline void refreshLineCache(ReverbLineCache& cache, const FarAwayConstants& k, float sz)
{
    if (sz == cache.sz && k.rate == cache.rate && k.decayRate == cache.decayRate)
        return;
    cache.sz = sz;
    cache.rate = k.rate;
    cache.decayRate = k.decayRate;
    for (int32_t i = 0; i < kReverbLineCount; ++i)
    {
        cache.baseLengths[i] = reverbLineLength(i, k.rate, sz);
        cache.baseGains[i] = reverbDecayGain(k.decayRate, cache.baseLengths[i]);
    }
}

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

// The reverb of one frame in the reference form; the fast form runs it over whole sub-blocks.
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
