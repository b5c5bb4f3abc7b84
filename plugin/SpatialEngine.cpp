/*
 * Sets up the engine's parameter array and sample rate, reports Far Time as the echo time, and
 * copies stereo input to output unchanged.
 */
#include "SpatialEngine.hpp"

namespace plonvar
{

SpatialEngine::SpatialEngine()
{
    for (uint32_t i = 0; i < kControlParamCount; ++i)
        params[i] = kParameterDefs[i].defaultValue;
    for (uint32_t i = kControlParamCount; i < kEngineParamCount; ++i)
        params[i] = 0.0f;
    params[kParamEchoTime] = 320.0f;
}

void prepareEngine(SpatialEngine& engine, double sampleRate)
{
    // A NaN fails this comparison, so it takes the fallback as well.
    engine.sampleRate = sampleRate > 1000.0 ? sampleRate : 48000.0;
    updateEngineTargets(engine);
}

void updateEngineTargets(SpatialEngine& engine)
{
    engine.params[kParamEchoTime] = engine.params[kParamFarTime];
}

void processEngine(SpatialEngine&, const float* const inputs[2], float* const outputs[2], uint32_t frames)
{
    for (uint32_t i = 0; i < frames; ++i)
    {
        // Both channels are read before either is written, so input and output may share buffers.
        const float l = inputs[0][i];
        const float r = inputs[1][i];
        outputs[0][i] = l;
        outputs[1][i] = r;
    }
}

} // namespace plonvar
