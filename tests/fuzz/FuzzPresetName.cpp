// Fuzzes the preset name sanitiser with arbitrary bytes.
//
// Properties checked on every input:
// - the result holds at most 40 characters, counted as the sanitiser delimits them (for valid UTF-8,
//   the same as counting the bytes that are not continuation bytes);
// - it holds no control character, DEL or any of \ / : * ? " < > | as a character of its own (for
//   valid UTF-8, anywhere at all);
// - it has no leading space and no trailing space or full stop;
// - sanitising it again changes nothing;
// - the file name is the result followed by ".qvpreset".
#include "PresetFormat.hpp"
#include "Utf8.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace plonvar;

namespace
{

size_t sequenceLength(unsigned char lead)
{
    if (lead >= 0xC0 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF7)
        return 4;
    return 1;
}

bool isForbiddenAscii(unsigned char c)
{
    return c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c) != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);
    const std::string safe = sanitizePresetName(name);

    size_t characters = 0;
    for (size_t i = 0; i < safe.size(); ++characters)
    {
        const unsigned char lead = static_cast<unsigned char>(safe[i]);
        if (lead < 0x80 && isForbiddenAscii(lead))
            std::abort();
        i += sequenceLength(lead);
    }
    if (characters > 40)
        std::abort();
    if (fuzz::isValidUtf8(safe))
    {
        for (const char c : safe)
        {
            if (static_cast<unsigned char>(c) < 0x80 && isForbiddenAscii(static_cast<unsigned char>(c)))
                std::abort();
        }
    }

    if (!safe.empty() && (safe.front() == ' ' || safe.back() == ' ' || safe.back() == '.'))
        std::abort();
    if (sanitizePresetName(safe) != safe)
        std::abort();
    if (presetFileName(name) != safe + ".qvpreset")
        std::abort();
    return 0;
}
