// Fuzzes the preset name sanitiser with arbitrary bytes.
//
// Properties checked on every input:
// - the result holds at most 40 characters, a character being a lead byte with the continuation bytes
//   (0x80 to 0xBF) that follow it, up to its sequence's length, or any other byte alone;
// - it holds no control character, DEL or any of \ / : * ? " < > | anywhere, whatever the input;
// - it has no leading space and no trailing space or full stop;
// - sanitising it again changes nothing;
// - for valid UTF-8, it is what the plain rule gives: each lead byte takes its whole sequence;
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

bool isContinuation(unsigned char c)
{
    return c >= 0x80 && c <= 0xBF;
}

bool isForbiddenAscii(unsigned char c)
{
    return c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c) != nullptr;
}

// The rule for well-formed text: drop the forbidden ASCII bytes, keep 40 whole sequences, trim.
std::string sanitizeValidUtf8(const std::string& name)
{
    std::string clean;
    size_t characters = 0;
    for (size_t i = 0; i < name.size() && characters < 40;)
    {
        const unsigned char lead = static_cast<unsigned char>(name[i]);
        if (lead < 0x80 && isForbiddenAscii(lead))
        {
            ++i;
            continue;
        }
        const size_t length = sequenceLength(lead);
        clean.append(name, i, length);
        i += length;
        ++characters;
    }
    while (!clean.empty() && (clean.back() == ' ' || clean.back() == '.'))
        clean.pop_back();
    const size_t firstKept = clean.find_first_not_of(' ');
    return firstKept == std::string::npos ? std::string() : clean.substr(firstKept);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);
    const std::string safe = sanitizePresetName(name);

    for (const char c : safe)
    {
        if (isForbiddenAscii(static_cast<unsigned char>(c)))
            std::abort();
    }

    size_t characters = 0;
    for (size_t i = 0; i < safe.size(); ++characters)
    {
        const size_t length = sequenceLength(static_cast<unsigned char>(safe[i]));
        size_t k = 1;
        while (k < length && i + k < safe.size() && isContinuation(static_cast<unsigned char>(safe[i + k])))
            ++k;
        i += k;
    }
    if (characters > 40)
        std::abort();

    if (!safe.empty() && (safe.front() == ' ' || safe.back() == ' ' || safe.back() == '.'))
        std::abort();
    if (sanitizePresetName(safe) != safe)
        std::abort();
    if (fuzz::isValidUtf8(name) && safe != sanitizeValidUtf8(name))
        std::abort();
    if (presetFileName(name) != safe + ".qvpreset")
        std::abort();
    return 0;
}
