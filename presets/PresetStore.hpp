// The user's own presets: one ".qvpreset" file per preset in a per-user folder. Free functions that
// keep no state; every call reads the environment and the disk afresh. Names and paths are UTF-8.
#pragma once

#include "ParameterTable.hpp"

#include <string>
#include <vector>

namespace plonvar
{

struct UserPreset
{
    std::string name; // as stored in the file, or derived from the file name when the file has none
    std::string path; // the folder, one separator, the file name as the listing returned it
    float values[kControlParamCount] = {};
};

// The preset folder, without a trailing separator. Nothing is tested or created.
std::string getUserPresetFolder();

// Saves under the sanitised name, replacing a file of the same name only once the new text is
// completely written. outPath receives the target path once the folder exists. False on any failure,
// and then a preset that was there before is left as it was.
bool saveUserPreset(const std::string& name, const float* values, std::string& outPath);

// Every readable preset in the folder, sorted by userPresetNameLess. Never creates the folder.
std::vector<UserPreset> listUserPresets();

// True when the file was deleted.
bool deletePresetFile(const std::string& path);

// Creates the folder if needed and asks the desktop to show it. Reports nothing.
void openUserPresetFolder();

// Name order: ASCII letters compared without regard to case, every other byte as it is.
bool userPresetNameLess(const UserPreset& a, const UserPreset& b);

} // namespace plonvar
