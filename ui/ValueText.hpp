// The text shown under a knob. Plain C++, no framework include.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plonvar
{

// Writes the display text of control parameter `index` (0 to 36) into `buffer`, truncated to `size`
// bytes and always terminated (as snprintf does). `values` holds the 37 control values in plain units;
// `echoMs` is the echo time the engine last reported (0 when none yet), which a synced Far Time shows.
void formatParameterValue(const float* values, float echoMs, uint32_t index, char* buffer, size_t size);

} // namespace plonvar
