// The three-card spatial engine: a plain record driven by prepare / update / process.
#pragma once

#include "ParameterTable.hpp"

#include <cstdint>

namespace plonvar
{

constexpr uint32_t kEngineParamCount = kControlParamCount + kOutputParamCount; // 45
constexpr uint32_t kMaxProcessFrames = 512;
constexpr uint32_t kControlRateFrames = 16;

struct SpatialEngine
{
    SpatialEngine();

    float params[kEngineParamCount];
    double tempo = 120.0;
    double sampleRate = 48000.0;
};

void prepareEngine(SpatialEngine& engine, double sampleRate);
void updateEngineTargets(SpatialEngine& engine);
void processEngine(SpatialEngine& engine, const float* const inputs[2], float* const outputs[2], uint32_t frames);

} // namespace plonvar
