// The preset list: applying an entry and the test that marks the current entry as modified.

#include "EditorModel.hpp"

namespace plonvar
{

std::string presetStateText(const PresetEntry& entry)
{
    return entry.isUser ? kUserPresetPrefix + entry.name : entry.name;
}

void EditorModel::applyPreset(int32_t) { }

bool EditorModel::isPresetModified() const
{
    return false;
}

} // namespace plonvar
