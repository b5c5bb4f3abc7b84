// The preset list: building it, the state text that names an entry, finding an entry by that text,
// applying an entry, the test that marks the current entry as modified, and finding the current entry
// again after the list was rebuilt.

#include "EditorModel.hpp"

#include "FactoryPresets.hpp"
#include "PresetStore.hpp"

#include <cmath>
#include <cstring>
#include <utility>

namespace plonvar
{

namespace
{

// A value counts as changed when it is further from the entry's than this fraction of the entry's
// magnitude plus one: relative for large values, 0.001 near zero.
constexpr float kModifiedTolerance = 0.001f;

} // namespace

std::string presetStateText(const PresetEntry& entry)
{
    return entry.isUser ? kUserPresetPrefix + entry.name : entry.name;
}

void EditorModel::rebuildPresetList()
{
    fPresets.clear();

    for (const FactoryPreset& preset : kFactoryPresets)
    {
        PresetEntry entry;
        entry.name = preset.name;
        std::memcpy(entry.values, preset.values, sizeof(entry.values));
        fPresets.push_back(std::move(entry));
    }
    fFactoryCount = static_cast<int32_t>(fPresets.size());

    for (UserPreset& preset : listUserPresets())
    {
        PresetEntry entry;
        entry.name = std::move(preset.name);
        std::memcpy(entry.values, preset.values, sizeof(entry.values));
        entry.isUser = true;
        entry.path = std::move(preset.path);
        fPresets.push_back(std::move(entry));
    }
}

int32_t EditorModel::findPresetEntry(const char* text) const
{
    const bool isUser = std::strncmp(text, kUserPresetPrefix, kUserPresetPrefixLength) == 0;
    const char* const name = isUser ? text + kUserPresetPrefixLength : text;
    const size_t length = std::strlen(name);

    for (size_t i = 0; i < fPresets.size(); ++i)
    {
        const PresetEntry& entry = fPresets[i];
        if (entry.isUser == isUser && entry.name.size() == length
            && std::memcmp(entry.name.data(), name, length) == 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void EditorModel::applyPreset(int32_t index)
{
    fCurrentPreset = index;
    const PresetEntry& entry = fPresets[static_cast<size_t>(index)];

    // Every value is sent, also those that already have it: the host sees 37 edits, then the state.
    for (uint32_t i = 0; i < kControlParamCount; ++i)
        changeParameter(i, entry.values[i]);

    fCurrentPresetText = presetStateText(entry);
    sendState("preset", fCurrentPresetText.c_str());
}

bool EditorModel::isPresetModified() const
{
    const PresetEntry* const entry = currentPresetEntry();
    if (entry == nullptr)
        return false;

    for (uint32_t i = 0; i < kControlParamCount; ++i)
    {
        const float stored = entry->values[i];
        if (std::fabs(fValues[i] - stored) > (std::fabs(stored) + 1.0f) * kModifiedTolerance)
            return true;
    }
    return false;
}

const PresetEntry* EditorModel::currentPresetEntry() const
{
    // An index past the end of the list (one that pointed into a longer list) names no entry either.
    if (fCurrentPreset < 0 || static_cast<size_t>(fCurrentPreset) >= fPresets.size())
        return nullptr;
    return &fPresets[static_cast<size_t>(fCurrentPreset)];
}

std::string EditorModel::currentPresetKey() const
{
    const PresetEntry* const entry = currentPresetEntry();
    return entry != nullptr ? presetStateText(*entry) : std::string();
}

void EditorModel::rebuildPresetListKeeping(std::string key)
{
    // Entries move when the list changes: the current one is found again by name, never by index.
    rebuildPresetList();
    fCurrentPreset = key.empty() ? -1 : findPresetEntry(key.c_str());
}

void EditorModel::selectSavedPreset(const std::string& savedName)
{
    fCurrentPresetText = kUserPresetPrefix + savedName;
    rebuildPresetListKeeping(fCurrentPresetText);
    sendState("preset", fCurrentPresetText.c_str());
}

} // namespace plonvar
