// The ten presets that ship with the plug-in. Constant data: never written to disk, never changed.
#pragma once

#include "ParameterTable.hpp"

#include <cstdint>

namespace plonvar
{

struct FactoryPreset
{
    const char* name; // plain ASCII
    float values[kControlParamCount]; // plain units, in parameter order
};

constexpr uint32_t kFactoryPresetCount = 10;

// "Init" comes first and holds exactly the parameter defaults.
extern const FactoryPreset kFactoryPresets[kFactoryPresetCount];

} // namespace plonvar
