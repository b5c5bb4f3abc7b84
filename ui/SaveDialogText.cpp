/*
 * Works on the bytes of a UTF-8 name and on plain numbers, and keeps no state between calls. In
 * EditorModel::characterInput, typed text is first encoded from its code point if it came without
 * bytes, then has to pass the well-formedness test and the rejection test, and is added only while
 * the character count is below the limit. Because whole characters alone are added there, cutting
 * back to a lead byte removes exactly one of them. The drawing code measures the name first and
 * passes its advance in to get the text, selection and caret positions.
 */
#include "SaveDialogText.hpp"

#include "PresetFormat.hpp"

#include <cmath>

namespace plonvar
{

namespace
{

constexpr float kFieldTextLeft = 316.0f;
constexpr float kFieldTextEnd = 640.0f;
// Equals kFieldTextEnd minus kFieldTextLeft (640 - 316). Change the three together, or the text
// jumps at the moment it starts to scroll.
constexpr float kFieldTextRoom = 324.0f; // a longer name scrolls
constexpr float kSelectionMargin = 3.0f;
constexpr float kCaretGap = 1.5f;
constexpr double kCaretShownSeconds = 0.6;

bool isContinuationByte(char c) noexcept
{
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// Bytes from 0x80 up pass unchanged, so multi-byte characters stay intact and accented letters are
// not folded.
char lowerAscii(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

} // namespace

size_t countCharacters(const std::string& text) noexcept
{
    size_t count = 0;
    for (const char c : text)
    {
        if (!isContinuationByte(c))
            ++count;
    }
    return count;
}

void removeLastCharacter(std::string& text)
{
    // With the bytes 61 C3 A9, A9 is skipped as a continuation byte, C3 is found at index 1, and
    // the resize leaves 61.
    for (size_t i = text.size(); i > 1; --i)
    {
        if (!isContinuationByte(text[i - 1]))
        {
            text.resize(i - 1);
            return;
        }
    }
    text.clear();
}

bool equalIgnoringAsciiCase(const std::string& a, const std::string& b) noexcept
{
    // Folding keeps the length, so unequal sizes settle the answer and b[i] below stays in range.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

// U+00E9 takes the two-byte branch and gives C3 A9. Surrogates are encoded like other three-byte
// values; characterInput drops them afterwards through isWellFormedUtf8.
bool appendUtf8(std::string& text, uint32_t codepoint)
{
    const auto byte = [](uint32_t value) { return static_cast<char>(static_cast<unsigned char>(value)); };
    if (codepoint < 0x80u)
    {
        text += byte(codepoint);
    }
    else if (codepoint < 0x800u)
    {
        text += byte(0xC0u | (codepoint >> 6));
        text += byte(0x80u | (codepoint & 0x3Fu));
    }
    else if (codepoint < 0x10000u)
    {
        text += byte(0xE0u | (codepoint >> 12));
        text += byte(0x80u | ((codepoint >> 6) & 0x3Fu));
        text += byte(0x80u | (codepoint & 0x3Fu));
    }
    else if (codepoint <= 0x10FFFFu)
    {
        text += byte(0xF0u | (codepoint >> 18));
        text += byte(0x80u | ((codepoint >> 12) & 0x3Fu));
        text += byte(0x80u | ((codepoint >> 6) & 0x3Fu));
        text += byte(0x80u | (codepoint & 0x3Fu));
    }
    else
    {
        return false;
    }
    return true;
}

bool isWellFormedUtf8(const std::string& text) noexcept
{
    if (text.empty())
        return false;

    size_t i = 0;
    while (i < text.size())
    {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        // The allowed range of the second byte keeps out overlong forms, surrogates and values above
        // U+10FFFF; every further byte is a plain continuation byte.
        unsigned char low = 0x80u;
        unsigned char high = 0xBFu;
        if (lead < 0x80u)
            length = 1;
        else if (lead >= 0xC2u && lead <= 0xDFu)
            length = 2;
        else if (lead >= 0xE0u && lead <= 0xEFu)
        {
            length = 3;
            if (lead == 0xE0u)
                low = 0xA0u;
            else if (lead == 0xEDu)
                high = 0x9Fu;
        }
        else if (lead >= 0xF0u && lead <= 0xF4u)
        {
            length = 4;
            if (lead == 0xF0u)
                low = 0x90u;
            else if (lead == 0xF4u)
                high = 0x8Fu;
        }
        else
            return false; // a continuation byte with no lead, C0, C1 or F5 to FF

        // Has to come before the loop, which reads text[i + k] up to length - 1.
        if (text.size() - i < length)
            return false;
        for (size_t k = 1; k < length; ++k)
        {
            const unsigned char c = static_cast<unsigned char>(text[i + k]);
            // E0 80 80 fails here at k = 1, since 80 is below the raised low of A0.
            if (k == 1 ? (c < low || c > high) : !isContinuationByte(text[i + k]))
                return false;
        }
        i += length;
    }
    return true;
}

bool isRejectedTypedText(const std::string& text) noexcept
{
    if (text.empty())
        return true;

    const unsigned char first = static_cast<unsigned char>(text[0]);
    if (first <= 0x1Fu || first == 0x7Fu)
        return true;
    return text.size() == 1 && isForbiddenNameByte(first);
}

StatusLine saveStatusLine(const std::string& errorText, const std::string& clean, bool exists) noexcept
{
    // The error comes first, so it hides the other lines until the caller clears it.
    if (!errorText.empty())
        return StatusLine {errorText.c_str(), StatusTone::Alert};
    if (!clean.empty() && exists)
        return StatusLine {"A user preset with this name exists \xE2\x80\x94 it will be replaced",
                           StatusTone::Accent};
    if (!clean.empty())
        return StatusLine {"Saved to your user preset folder", StatusTone::Dim};
    return StatusLine {"Type a name for this preset", StatusTone::Dim};
}

// An advance of 400 gives textX 240, shift 76, selectionX 237, selectionWidth 406 and caretX
// 641.5.
FieldTextLayout fieldTextLayout(float advance) noexcept
{
    FieldTextLayout layout;
    if (advance > kFieldTextRoom)
    {
        layout.textX = kFieldTextEnd - advance;
        layout.shift = advance - kFieldTextRoom;
    }
    else
    {
        layout.textX = kFieldTextLeft;
        layout.shift = 0.0f;
    }
    layout.selectionX = kFieldTextLeft - kSelectionMargin - layout.shift;
    layout.selectionWidth = advance + 2.0f * kSelectionMargin;
    layout.caretX = layout.textX + advance + kCaretGap;
    return layout;
}

bool caretVisible(double seconds) noexcept
{
    // 12.3 leaves 0.3 and shows the caret; 12.7 leaves 0.7 and hides it.
    return std::fmod(seconds, 1.0) < kCaretShownSeconds;
}

} // namespace plonvar
