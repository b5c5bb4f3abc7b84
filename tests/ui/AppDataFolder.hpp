// APPDATA pointed at a fresh temporary folder of a test's own, and set back afterwards to what it was
// (or unset again), for tests that read and write user presets without touching the user's own.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace plonvar::test
{

class AppDataFolder
{
public:
    // Makes the empty folder "<prefix>-<process id>-<n>" in the temporary folder and points APPDATA at it.
    void create(const std::string& prefix)
    {
        if (const char* value = std::getenv("APPDATA"))
            fSaved = value;
        static int counter = 0;
        fRoot = std::filesystem::temp_directory_path()
            / (prefix + "-" + std::to_string(processId()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(fRoot);
        std::filesystem::create_directories(fRoot);
        setAppData(fRoot.u8string());
    }

    // Sets APPDATA back and removes the folder with everything in it.
    void remove()
    {
        setAppData(fSaved);
        std::error_code error;
        std::filesystem::remove_all(fRoot, error);
    }

    const std::filesystem::path& path() const noexcept { return fRoot; }

private:
    static long processId()
    {
#ifdef _WIN32
        return static_cast<long>(_getpid());
#else
        return static_cast<long>(getpid());
#endif
    }

    static void setAppData(const std::optional<std::string>& value)
    {
#ifdef _WIN32
        _putenv_s("APPDATA", value ? value->c_str() : "");
#else
        if (value)
            setenv("APPDATA", value->c_str(), 1);
        else
            unsetenv("APPDATA");
#endif
    }

    std::filesystem::path fRoot;
    std::optional<std::string> fSaved;
};

} // namespace plonvar::test
