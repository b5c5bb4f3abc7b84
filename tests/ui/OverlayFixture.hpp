// An editor without its window over a user preset folder of its own: APPDATA points into a fresh
// temporary folder for each test and back afterwards. Opening the folder is counted, never carried out.
#pragma once

#include "ParameterValues.hpp"
#include "PresetStore.hpp"
#include "RecordingEditor.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace plonvar::test
{

inline long processId()
{
#ifdef _WIN32
    return static_cast<long>(_getpid());
#else
    return static_cast<long>(getpid());
#endif
}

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
    void SetUp() override
    {
        if (const char* value = std::getenv("APPDATA"))
            fSavedAppData = value;

        static int counter = 0;
        fRoot = std::filesystem::temp_directory_path()
            / ("plonvar-overlays-" + std::to_string(processId()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(fRoot);
        std::filesystem::create_directories(fRoot);
        setAppData(fRoot.u8string());
    }

    void TearDown() override
    {
        if (fSavedAppData)
            setAppData(*fSavedAppData);
        else
            clearAppData();
        std::error_code error;
        std::filesystem::remove_all(fRoot, error);
    }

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
    std::filesystem::path fRoot;

private:
    static void setAppData(const std::string& value)
    {
#ifdef _WIN32
        _putenv_s("APPDATA", value.c_str());
#else
        setenv("APPDATA", value.c_str(), 1);
#endif
    }

    static void clearAppData()
    {
#ifdef _WIN32
        _putenv_s("APPDATA", "");
#else
        unsetenv("APPDATA");
#endif
    }

    std::optional<std::string> fSavedAppData;
};

} // namespace plonvar::test
