// Fuzzes the preset text reader with arbitrary bytes.
//
// Properties checked on every input:
// - the reader never reads outside the text (AddressSanitizer);
// - it always leaves 37 values, each finite and inside its parameter's range, whatever it returns;
// - a name it returns is already safe: sanitising it again changes nothing;
// - writing what was read and reading that again gives the same name, and the second reading takes
//   parameter lines.
#include "ParameterTable.hpp"
#include "PresetFormat.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace plonvar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::string name = "not set";
    float values[kControlParamCount];
    for (float& v : values)
        v = NAN;

    const bool taken = parsePresetText(text, name, values);

    for (uint32_t i = 0; i < kControlParamCount; ++i)
    {
        const ParameterDef& def = kParameterDefs[i];
        if (!std::isfinite(values[i]) || values[i] < def.minimum || values[i] > def.maximum)
            std::abort();
    }
    if (sanitizePresetName(name) != name)
        std::abort();

    std::string nameAgain;
    float valuesAgain[kControlParamCount];
    const bool takenAgain = parsePresetText(serializePreset(name, values), nameAgain, valuesAgain);
    if (!takenAgain || nameAgain != name)
        std::abort();
    (void)taken;
    return 0;
}
