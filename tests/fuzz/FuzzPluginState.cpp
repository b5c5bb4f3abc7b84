// Fuzzes the plug-in's state loading through a real module's own state interface (CLAP state extension
// or VST3 component and controller), built once for the format named by PLONVAR_FUZZ_VST3.
//
// Each input is a chunk size (first byte, 1 to 256 bytes per stream call) and a state blob (the rest).
// Properties checked after loading it:
// - loading never crashes and never touches memory it should not (AddressSanitizer, UBSan);
// - every control parameter the host reads back is finite and inside its range;
// - the instance still processes: a block of noise gives finite output within the output limit;
// - its state can still be saved.
// The instance lives for the whole run, so later inputs meet whatever earlier ones left behind.
#include "ParameterTable.hpp"
#include "PluginDriver.hpp"
#include "SharedModules.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace plonvar;
using namespace plonvar::hosts;

namespace
{

constexpr uint32_t kFrames = 256;

PluginDriver& driver()
{
    static std::unique_ptr<PluginDriver> plugin = []
    {
#ifdef PLONVAR_FUZZ_VST3
        std::unique_ptr<PluginDriver> p = makeVst3Driver(sharedVst3Module());
#else
        std::unique_ptr<PluginDriver> p = makeClapDriver(sharedClapModule());
#endif
        if (!p->isReady() || !p->activate(48000.0, kFrames))
        {
            std::fprintf(stderr, "the plug-in could not be started\n");
            std::abort();
        }
        return p;
    }();
    return *plugin;
}

void fail(const char* what, uint32_t index, double value)
{
    std::fprintf(stderr, "%s: parameter %u = %g\n", what, index, value);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    PluginDriver& plugin = driver();
    const size_t chunk = static_cast<size_t>(data[0]) + 1;
    const std::string blob(reinterpret_cast<const char*>(data + 1), size - 1);
    plugin.loadState(blob, chunk);

    for (uint32_t i = 0; i < kControlParamCount; ++i)
    {
        double value = 0.0;
        if (!plugin.parameterValue(i, value))
            fail("unreadable", i, value);
        const ParameterDef& def = kParameterDefs[i];
        const double minimum = static_cast<double>(def.minimum);
        const double maximum = static_cast<double>(def.maximum);
        const double slack = 1e-4 * (maximum - minimum);
        if (!std::isfinite(value) || value < minimum - slack || value > maximum + slack)
            fail("out of range", i, value);
    }

    static float left[kFrames], right[kFrames];
    static uint32_t noise = 1;
    for (uint32_t j = 0; j < kFrames; ++j)
    {
        noise = noise * 1664525u + 1013904223u;
        left[j] = static_cast<float>(static_cast<int32_t>(noise)) * (1.0f / 2147483648.0f);
        right[j] = -left[j];
    }
    float* const channels[2] = {left, right};
    plugin.process(channels, channels, kFrames);
    for (uint32_t j = 0; j < kFrames; ++j)
    {
        if (!(std::fabs(left[j]) <= 8.0f) || !(std::fabs(right[j]) <= 8.0f))
            fail("output", j, static_cast<double>(left[j]));
    }

    std::string saved;
    if (!plugin.saveState(saved, 4096))
        fail("save", 0, 0.0);
    return 0;
}
