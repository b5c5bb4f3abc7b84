// The save dialog's rules on text and its fixed places: characters of a UTF-8 name, what typing may add,
// the status line, and where the name, its selection and the caret go in the field. Plain C++, no
// framework include.
#pragma once

#include "ControlLayout.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace plonvar
{

// A typed name grows to this many characters at most.
constexpr size_t kMaxTypedCharacters = 40;

// The field box, the SAVE/REPLACE and CANCEL buttons, in design units.
constexpr HitRect kDialogFieldRect = {304.0f, 302.0f, 352.0f, 36.0f};
constexpr HitRect kDialogSaveButtonRect = {566.0f, 384.0f, 90.0f, 30.0f};
constexpr HitRect kDialogCancelButtonRect = {466.0f, 384.0f, 90.0f, 30.0f};

// The number of bytes that are not UTF-8 continuation bytes (10xxxxxx).
size_t countCharacters(const std::string& text) noexcept;

// Cuts the last character: everything from the last byte that is not a continuation byte, looking back
// no further than the second byte; a name with no such byte after its first becomes empty.
void removeLastCharacter(std::string& text);

// True when the two texts are equal once the letters A to Z are taken as a to z; other bytes as they are.
bool equalIgnoringAsciiCase(const std::string& a, const std::string& b) noexcept;

// Appends the UTF-8 form of `codepoint` (one to four bytes). False, and nothing appended, for a value
// beyond U+10FFFF.
bool appendUtf8(std::string& text, uint32_t codepoint);

// True when `text` is one or more complete, well-formed UTF-8 characters: no stray continuation byte, no
// cut-off sequence, no overlong form, no surrogate and nothing above U+10FFFF.
bool isWellFormedUtf8(const std::string& text) noexcept;

// Typed text that never enters a name: text that begins with a control character or DEL, and any of
// \ / : * ? " < > | typed alone.
bool isRejectedTypedText(const std::string& text) noexcept;

// The line under the field: the error of the last save, else what saving the typed name would do.
enum class StatusTone
{
    Alert,
    Accent,
    Dim,
};

struct StatusLine
{
    const char* text; // lives as long as the error text passed in
    StatusTone tone;
};

// `clean` is the sanitised typed name; `exists` tells whether a user preset of that name is there.
StatusLine saveStatusLine(const std::string& errorText, const std::string& clean, bool exists) noexcept;

// Where the typed name goes in the field, from its advance width: left-aligned from x 316 while it fits,
// else shifted left so that it ends at x 640.
struct FieldTextLayout
{
    float textX;
    float shift; // how far the text has moved left
    float selectionX; // the selection reaches 3 units beyond both ends of the text
    float selectionWidth;
    float caretX;
};

FieldTextLayout fieldTextLayout(float advance) noexcept;

// The caret blinks once a second and shows for the first 0.6 s of each.
bool caretVisible(double seconds) noexcept;

} // namespace plonvar
