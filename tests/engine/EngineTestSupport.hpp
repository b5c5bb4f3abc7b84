// Small helpers shared by the engine tests: an engine set up and prepared in one step, signals, and
// processing of whole signals in blocks.
#pragma once

#include "DenormalsOff.hpp"
#include "SpatialEngine.hpp"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace plonvar::test
{

using Settings = std::function<void(SpatialEngine&)>;

inline std::unique_ptr<SpatialEngine> makeEngine(double rate, const Settings& settings = {})
{
    auto engine = std::make_unique<SpatialEngine>();
    if (settings)
        settings(*engine);
    prepareEngine(*engine, rate);
    return engine;
}

// Only one card sounding: Mode Active with that card chosen.
inline void soloCard(SpatialEngine& engine, Card card)
{
    engine.params[kParamMode] = static_cast<float>(Mode::Active);
    engine.params[kParamActiveCard] = static_cast<float>(card);
}

// The Close card with its own stage flat: no proximity, presence, punch or drive.
inline void flatClose(SpatialEngine& engine)
{
    soloCard(engine, Card::Close);
    engine.params[kParamCloseProximity] = 0.0f;
    engine.params[kParamClosePresence] = 0.0f;
    engine.params[kParamClosePunch] = 0.0f;
    engine.params[kParamCloseDrive] = 0.0f;
}

struct Stereo
{
    std::vector<float> l, r;

    explicit Stereo(size_t frames = 0)
        : l(frames, 0.0f)
        , r(frames, 0.0f)
    {
    }

    size_t size() const { return l.size(); }
};

inline Stereo impulse(size_t frames, float left = 1.0f, float right = 1.0f)
{
    Stereo s(frames);
    s.l[0] = left;
    s.r[0] = right;
    return s;
}

inline Stereo noise(size_t frames, float amplitude, uint32_t seed = 7)
{
    Stereo s(frames);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    for (size_t i = 0; i < frames; ++i)
    {
        s.l[i] = dist(rng);
        s.r[i] = dist(rng);
    }
    return s;
}

inline Stereo sine(size_t frames, double hz, double rate, float amplitude)
{
    Stereo s(frames);
    for (size_t i = 0; i < frames; ++i)
    {
        const float x = amplitude
            * static_cast<float>(std::sin(2.0 * 3.141592653589793 * hz * static_cast<double>(i) / rate));
        s.l[i] = x;
        s.r[i] = x;
    }
    return s;
}

using ProcessFunction = void (*)(SpatialEngine&, const float* const*, float* const*, uint32_t);

// Runs a whole signal through the engine in calls of `block` frames.
inline Stereo run(SpatialEngine& engine, const Stereo& in, uint32_t block = 256,
                  ProcessFunction process = processEngine)
{
    Stereo out(in.size());
    for (size_t pos = 0; pos < in.size(); pos += block)
    {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(block, in.size() - pos));
        const float* const inputs[2] = {in.l.data() + pos, in.r.data() + pos};
        float* const outputs[2] = {out.l.data() + pos, out.r.data() + pos};
        process(engine, inputs, outputs, n);
    }
    return out;
}

inline Stereo silence(size_t frames)
{
    return Stereo(frames);
}

inline float peakOf(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    float peak = 0.0f;
    for (size_t i = from; i < std::min(to, x.size()); ++i)
        peak = std::max(peak, std::fabs(x[i]));
    return peak;
}

// RMS of a channel over [from, to).
inline double rmsOf(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * static_cast<double>(x[i]);
    return std::sqrt(sum / static_cast<double>(to - from));
}

inline double toDb(double ratio)
{
    return 20.0 * std::log10(ratio);
}

} // namespace plonvar::test
