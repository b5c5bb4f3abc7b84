// The engine settings the benchmarks share: the cases' setups and the automation of the moving case.
#pragma once

#include "SpatialEngine.hpp"

#include <cstdint>

namespace plonvar::bench
{

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 256;

// A case's settings, made before preparation.
using Setup = void (*)(SpatialEngine&);

// Parameter changes before a block, as automation makes them.
using Move = void (*)(SpatialEngine&, uint32_t block);

// Mode Active with the Close card, every parameter at its default.
inline void defaults(SpatialEngine&) { }

// Mode All: Close, Far and Far Away all sounding.
inline void allCards(SpatialEngine& engine)
{
    engine.params[kParamMode] = static_cast<float>(Mode::All);
}

inline void noMove(SpatialEngine&, uint32_t) { }

// Far Away Size, Far Time, Close Pan and Far Away Pan swing every four blocks, so that their glides never
// come to rest.
inline void swingParameters(SpatialEngine& engine, uint32_t block)
{
    const bool up = (block / 4) % 2 == 0;
    engine.params[kParamFarAwaySize] = up ? 80.0f : 20.0f;
    engine.params[kParamFarTime] = up ? 300.0f : 350.0f;
    engine.params[kParamClosePan] = up ? 30.0f : 40.0f;
    engine.params[kParamFarAwayPan] = up ? -30.0f : -40.0f;
}

} // namespace plonvar::bench
