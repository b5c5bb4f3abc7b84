#include "PresetFormat.hpp"

#include "ParameterTable.hpp"

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace plonvar
{

namespace
{

constexpr char kHeaderAndNameKey[] = "# PLONVAR RZ preset\nname=";
constexpr char kPresetExtension[] = ".qvpreset";
constexpr size_t kMaxNameCharacters = 40;
constexpr double kValueScale = 10000.0;
constexpr double kValueStep = 0.0001;

// value * 10000 rounded to the nearest integer, halves away from zero. Values too large for 64 bits
// (only possible outside every parameter's range) saturate; not-a-number writes 0.
int64_t scaledValue(float value)
{
    const double scaled = static_cast<double>(value) * kValueScale;
    if (std::isnan(scaled))
        return 0;
    // 2^63 is exactly representable; everything from it upwards is out of range.
    constexpr double kLimit = 9223372036854775808.0;
    if (scaled >= kLimit)
        return std::numeric_limits<int64_t>::max();
    if (scaled <= -kLimit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(std::llround(scaled));
}

bool isCSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads a base-10 signed integer the way strtoll does: leading white space, one optional sign, digits
// up to the first non-digit, saturating beyond the 64-bit range. False when no digit was read.
bool parseInteger(const char* begin, const char* end, int64_t& result)
{
    const char* p = begin;
    while (p != end && isCSpace(*p))
        ++p;

    bool negative = false;
    if (p != end && (*p == '+' || *p == '-'))
    {
        negative = *p == '-';
        ++p;
    }

    // The magnitude is gathered as unsigned so that the smallest 64-bit value fits.
    const uint64_t limit = negative ? static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1u
                                    : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    uint64_t magnitude = 0;
    bool anyDigit = false;
    bool overflow = false;
    for (; p != end && *p >= '0' && *p <= '9'; ++p)
    {
        anyDigit = true;
        const uint64_t digit = static_cast<uint64_t>(*p - '0');
        if (overflow || magnitude > (limit - digit) / 10u)
            overflow = true;
        else
            magnitude = magnitude * 10u + digit;
    }
    if (!anyDigit)
        return false;

    if (overflow)
        result = negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    else if (negative)
        result = magnitude == limit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
    else
        result = static_cast<int64_t>(magnitude);
    return true;
}

bool isContinuationByte(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 0x80 && byte <= 0xBF;
}

// Bytes in the sequence that `lead` starts.
size_t sequenceLength(unsigned char lead)
{
    if (lead >= 0xC0 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF7)
        return 4;
    return 1; // ASCII, a stray continuation byte, or 0xF8 to 0xFF
}

} // namespace

bool isForbiddenNameByte(unsigned char c) noexcept
{
    switch (c)
    {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
        return true;
    default:
        return c < 0x20 || c == 0x7F;
    }
}

std::string serializePreset(const std::string& name, const float* values)
{
    std::string text = kHeaderAndNameKey;
    text += sanitizePresetName(name);
    text += '\n';

    for (uint32_t i = 0; i < kControlParamCount; ++i)
    {
        // The longest symbol has 10 bytes and a 64-bit integer at most 20 characters: 32 with "=" and "\n".
        char line[40];
        const int length = std::snprintf(line, sizeof(line), "%s=%" PRId64 "\n", kParameterDefs[i].symbol,
                                         scaledValue(values[i]));
        if (length > 0)
            text.append(line, static_cast<size_t>(length));
    }
    return text;
}

bool parsePresetText(const std::string& text, std::string& name, float* values)
{
    copyParameterDefaults(values);
    name.clear();

    uint32_t taken = 0;
    size_t lineStart = 0;
    while (lineStart < text.size())
    {
        size_t lineEnd = text.find('\n', lineStart);
        const size_t nextStart = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
        if (lineEnd == std::string::npos)
            lineEnd = text.size();

        const char* const begin = text.data() + lineStart;
        const char* end = text.data() + lineEnd;
        lineStart = nextStart;

        if (end != begin && end[-1] == '\r')
            --end;
        if (end == begin || *begin == '#')
            continue;

        const char* equals = begin;
        while (equals != end && *equals != '=')
            ++equals;
        if (equals == end)
            continue;

        const std::string key(begin, equals);
        const char* const valueBegin = equals + 1;

        if (key == "name")
        {
            name = sanitizePresetName(std::string(valueBegin, end));
            continue;
        }

        for (uint32_t j = 0; j < kControlParamCount; ++j)
        {
            if (key != kParameterDefs[j].symbol)
                continue;

            int64_t integer = 0;
            if (parseInteger(valueBegin, end, integer))
            {
                float value = static_cast<float>(static_cast<double>(integer) * kValueStep);
                if (value < kParameterDefs[j].minimum)
                    value = kParameterDefs[j].minimum;
                if (value > kParameterDefs[j].maximum)
                    value = kParameterDefs[j].maximum;
                values[j] = value;
                ++taken;
            }
            break;
        }
    }
    return taken > 0;
}

std::string sanitizePresetName(const std::string& name)
{
    std::string clean;
    size_t copied = 0;
    size_t i = 0;
    while (i < name.size() && copied < kMaxNameCharacters)
    {
        const unsigned char lead = static_cast<unsigned char>(name[i]);
        if (lead < 0x80 && isForbiddenNameByte(lead))
        {
            ++i;
            continue;
        }
        // A lead byte takes the continuation bytes that follow it, up to its sequence's length; any other
        // byte after it is judged on its own, so malformed text cannot carry a forbidden byte along.
        size_t length = 1;
        while (length < sequenceLength(lead) && i + length < name.size()
               && isContinuationByte(name[i + length]))
            ++length;
        clean.append(name, i, length);
        i += length;
        ++copied;
    }

    while (!clean.empty() && (clean.back() == ' ' || clean.back() == '.'))
        clean.pop_back();

    size_t leadingSpaces = 0;
    while (leadingSpaces < clean.size() && clean[leadingSpaces] == ' ')
        ++leadingSpaces;
    clean.erase(0, leadingSpaces);
    return clean;
}

std::string presetFileName(const std::string& name)
{
    return sanitizePresetName(name) + kPresetExtension;
}

} // namespace plonvar
