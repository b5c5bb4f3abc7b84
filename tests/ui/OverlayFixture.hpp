// An editor without its window over a user preset folder of its own: APPDATA points into a fresh
// temporary folder for each test and back afterwards. Opening the folder is counted, never carried out.
#pragma once

#include "AppDataFolder.hpp"
#include "ParameterValues.hpp"
#include "PresetStore.hpp"
#include "RecordingEditor.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

namespace plonvar::test
{

class OverlayEditor : public RecordingEditor
{
public:
    int fFolderOpens = 0;

protected:
    void openPresetFolder() override { ++fFolderOpens; }
};

class OverlayTest : public ::testing::Test
{
protected:
    void SetUp() override { fAppData.create("plonvar-overlays"); }
    void TearDown() override { fAppData.remove(); }

    // Saves user presets with the default values, then reads the list into the editor.
    void addUserPresets(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
        {
            std::string path;
            ASSERT_TRUE(saveUserPreset(name, ParameterValues().v, path)) << name;
        }
        fEditor.rebuildPresetList();
    }

    // The index of the user entry named `name`, or -1.
    int32_t userEntry(const std::string& name) const
    {
        return fEditor.findPresetEntry((kUserPresetPrefix + name).c_str());
    }

    bool presetFileExists(const std::string& name) const
    {
        return std::filesystem::exists(std::filesystem::u8path(getUserPresetFolder())
                                       / std::filesystem::u8path(name + ".qvpreset"));
    }

    OverlayEditor fEditor;
    AppDataFolder fAppData;
};

} // namespace plonvar::test
