// The engine's building blocks: power-of-two delay rings, allpasses, one-pole smoothers and the
// trapezoidal state-variable filter. Samples, states and coefficients are 32-bit floats; coefficients
// that depend on the sample rate are worked out in double and stored as float.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// For the few small functions of the per-frame path that the compiler would otherwise call out of line,
// which would keep it from hoisting their constants out of the frame loop.
// PLONVAR_NOINLINE keeps a rarely taken path from swelling the code it would be inlined into.
#if defined(__GNUC__)
#define PLONVAR_INLINE inline __attribute__((always_inline))
#define PLONVAR_NOINLINE __attribute__((noinline))
#else
#define PLONVAR_INLINE inline
#define PLONVAR_NOINLINE
#endif

namespace plonvar
{

// A value, or a product, rounded on its own where every form must round alike: in the glides, which give
// the reaches of the delay reads, and in the lengths of the modulated reverb lines, which the reads follow
// to the last bit. The wide build (fast/WideForm.cpp) fuses products with the sums they feed everywhere
// else; here nothing is fused. For a float or a register of them.
template<class Value> inline Value rounded(Value x)
{
#if defined(__FMA__) && defined(__GNUC__)
    asm("" : "+x"(x));
#endif
    return x;
}

inline float roundedProduct(float a, float b)
{
    return rounded(a * b);
}

// Linear interpolation d samples back from write position w of a ring, d limited to the length minus 3
// and read as 1 when it is not above 1.
inline float readRingFractional(const float* data, uint32_t mask, uint32_t w, float d)
{
    const float limited = std::min(d, static_cast<float>(mask - 2));
    uint32_t i = 1;
    float f = 0.0f;
    if (limited > 1.0f)
    {
        i = static_cast<uint32_t>(limited);
        f = limited - static_cast<float>(i);
    }
    const float a = data[(w - i) & mask];
    const float b = data[(w - i - 1) & mask];
    return a + (b - a) * f;
}

// A ring of samples whose length is a power of two (at least 16), addressed by masking a free-running
// write counter.
struct DelayLine
{
    std::vector<float> buffer;
    uint32_t mask = 0;
    uint32_t writeIndex = 0;

    // Room for trunc(rate * seconds) + margin samples, rounded up to a power of two; all zeros.
    void allocate(double rate, double seconds, uint32_t margin);

    // Zeros the contents and rewinds the write counter, keeping the length.
    void clear();

    void push(float x)
    {
        buffer[writeIndex & mask] = x;
        ++writeIndex;
    }

    // The sample written n pushes ago (n = 1 is the latest).
    float tap(uint32_t n) const { return buffer[(writeIndex - n) & mask]; }

    // Before the frame's push this is the input of d frames ago, after it the input of d - 1 frames ago.
    float readFractional(float d) const { return readRingFractional(buffer.data(), mask, writeIndex, d); }
};

// A Schroeder allpass on a delay ring with a fixed delay in samples.
struct AllpassLine
{
    std::vector<float> buffer;
    uint32_t mask = 0;
    uint32_t writeIndex = 0;
    int32_t delay = 0;

    void allocate(double rate, double seconds, uint32_t margin);
    void clear();

    float process(float x, float g);
};

// A delay ring seen through local copies of its pointer, mask and write counter while the frame loop runs
// a sub-block, so that the counter stays in a register; `save` writes the counter back.
struct Ring
{
    float* data;
    uint32_t mask;
    uint32_t writeIndex;

    explicit Ring(DelayLine& line)
        : data(line.buffer.data())
        , mask(line.mask)
        , writeIndex(line.writeIndex)
    {
    }

    void save(DelayLine& line) const { line.writeIndex = writeIndex; }

    void push(float x)
    {
        data[writeIndex & mask] = x;
        ++writeIndex;
    }

    float tap(uint32_t n) const { return data[(writeIndex - n) & mask]; }
    float readFractional(float d) const { return readRingFractional(data, mask, writeIndex, d); }
};

// The same for an allpass: d = the sample `delay` pushes back; v = x + g d is pushed; out d - g v.
struct AllpassRing
{
    float* data;
    uint32_t mask;
    uint32_t writeIndex;
    uint32_t delay;

    explicit AllpassRing(AllpassLine& line)
        : data(line.buffer.data())
        , mask(line.mask)
        , writeIndex(line.writeIndex)
        , delay(static_cast<uint32_t>(line.delay))
    {
    }

    void save(AllpassLine& line) const { line.writeIndex = writeIndex; }

    float process(float x, float g)
    {
        const float d = data[(writeIndex - delay) & mask];
        const float v = x + g * d;
        data[writeIndex & mask] = v;
        ++writeIndex;
        return d - g * v;
    }
};

inline float AllpassLine::process(float x, float g)
{
    AllpassRing ring(*this);
    const float y = ring.process(x, g);
    ring.save(*this);
    return y;
}

// A one-pole glide toward a target; coef = exp(-K / rate).
struct Smoother
{
    float value = 0.0f;
    float coef = 0.0f;

    float step(float target)
    {
        const float t = rounded(target);
        value = roundedProduct(value - t, coef) + t;
        return value;
    }
};

// A glide at rest: one more step changes nothing, so no later step toward the same target does either.
inline bool atRest(const Smoother& s, float target)
{
    Smoother next = s;
    next.step(target);
    return next.value == s.value;
}

// Smoothing coefficient exp(-k / rate), in double, stored as float.
inline float smoothingCoefficient(double k, double rate)
{
    return static_cast<float>(std::exp(-k / rate));
}

// Coefficients of a trapezoidal (zero-delay-feedback) state-variable filter; output m0 x + m1 band + m2 low.
// The initial set passes the input unchanged.
struct SvfCoeffs
{
    float g = 0.0f;
    float k = 1.0f;
    float m0 = 1.0f;
    float m1 = 0.0f;
    float m2 = 0.0f;
};

// The two integrator states of one channel.
struct SvfState
{
    float ic1 = 0.0f;
    float ic2 = 0.0f;
};

// The three gains a coefficient set implies; the frame loop forms them once per sub-block.
struct SvfGains
{
    float a1 = 1.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
};

inline SvfGains svfGains(const SvfCoeffs& c)
{
    SvfGains gains;
    gains.a1 = 1.0f / (1.0f + c.g * (c.g + c.k));
    gains.a2 = c.g * gains.a1;
    gains.a3 = c.g * gains.a2;
    return gains;
}

inline float svfTick(const SvfCoeffs& c, const SvfGains& gains, SvfState& s, float x)
{
    const float u = x - s.ic2;
    const float band = gains.a1 * s.ic1 + gains.a2 * u;
    const float low = s.ic2 + gains.a2 * s.ic1 + gains.a3 * u;
    s.ic1 = 2.0f * band - s.ic1;
    s.ic2 = 2.0f * low - s.ic2;
    return c.m0 * x + c.m1 * band + c.m2 * low;
}

inline float svfTick(const SvfCoeffs& c, SvfState& s, float x)
{
    return svfTick(c, svfGains(c), s, x);
}

constexpr float kSqrt2 = 1.4142135f;
constexpr double kPi = 3.141592653589793;

// tan(pi fc / rate) with fc limited to 0.47 x rate: the g of every filter set.
inline float svfFrequencyWarp(double fc, double rate)
{
    return static_cast<float>(std::tan(kPi * std::min(fc, 0.47 * rate) / rate));
}

// Second-order Butterworth low-pass (air) and high-pass (thin) sets.
inline SvfCoeffs svfLowPass(double fc, double rate)
{
    return {svfFrequencyWarp(fc, rate), kSqrt2, 0.0f, 0.0f, 1.0f};
}

inline SvfCoeffs svfHighPass(double fc, double rate)
{
    return {svfFrequencyWarp(fc, rate), kSqrt2, 1.0f, -kSqrt2, -1.0f};
}

// Coefficient of the one-pole low-pass s += (x - s) a for a cut-off fc, limited to 0.45 x rate.
inline float onePoleCoefficient(double fc, double rate)
{
    return static_cast<float>(1.0 - std::exp(-2.0 * kPi * std::min(fc, 0.45 * rate) / rate));
}

// Constant-power pan gains for the magnitude a of a pan value: the near side takes its own signal plus
// s times the far side's, times n; the far side keeps c n of itself.
struct PanLaw
{
    float a = 0.0f;
    float s = 0.0f;
    float c = 1.0f;
    float n = 1.0f;
};

inline PanLaw panLaw(float a)
{
    PanLaw law;
    law.a = a;
    law.s = std::sin(a * 1.5707963f);
    law.c = std::cos(a * 1.5707963f);
    law.n = 1.0f / std::sqrt(1.0f + law.s);
    return law;
}

// States below this magnitude are set to zero at the end of every processing call.
inline void flushTiny(float& x)
{
    if (std::fabs(x) < 1e-20f)
        x = 0.0f;
}

} // namespace plonvar
