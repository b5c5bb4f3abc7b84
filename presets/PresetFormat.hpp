// The ".qvpreset" text: a comment line, the name line and one "symbol=integer" line per control
// parameter, the integer being the value in units of 1/10000. Also the rule that turns a preset name
// into a safe file name. Pure functions on UTF-8 byte strings: no files, no state.
#pragma once

#include <string>

namespace plonvar
{

// The text of one preset file for `name` (sanitised here) and the 37 control values in plain units.
std::string serializePreset(const std::string& name, const float* values);

// Reads a preset text into `name` and the 37 `values`. Both are always fully set: the values start from
// the defaults and the name from the empty text. Returns true when at least one parameter line was taken.
bool parsePresetText(const std::string& text, std::string& name, float* values);

// A byte that a name never holds: a control character, DEL or one of \ / : * ? " < > |. Bytes from 0x80
// up are parts of UTF-8 characters and are never forbidden.
bool isForbiddenNameByte(unsigned char c) noexcept;

// At most 40 characters; no control characters, no DEL, none of \ / : * ? " < > |; no trailing space
// or full stop, no leading space. May be empty.
std::string sanitizePresetName(const std::string& name);

// sanitizePresetName(name) followed by ".qvpreset".
std::string presetFileName(const std::string& name);

} // namespace plonvar
