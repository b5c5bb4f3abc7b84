// The preset store's file layer on Windows: every path crosses to the system as UTF-16, and the
// folder lives in the user's application-data folder.
#include "PresetFiles.hpp"
#include "PresetStore.hpp"

#include <climits>
#include <cstdlib>
#include <cwchar>
#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <io.h>
#include <shellapi.h>

namespace plonvar
{

namespace
{

// Starts with a separator because getUserPresetFolder appends it straight to the base folder.
constexpr char kPresetSuffix[] = "\\tarkun\\PLONVAR RZ\\Presets";

} // namespace

WideString utf8ToWide(const std::string& text)
{
    // Lengths cross as 32-bit counts; a text too long for one would be read up to a terminator instead.
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX))
        return WideString();

    const int size = static_cast<int>(text.size());
    // The first call has no output buffer and only returns the number of UTF-16 units needed; the
    // second fills a string of exactly that size. As the byte count is passed explicitly, no
    // terminator is counted: the two bytes C3 A9 give a count of 1.
    const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    if (count <= 0)
        return WideString();

    WideString wide(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &wide[0], count);
    return wide;
}

std::string wideToUtf8(const WideString& text)
{
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX))
        return std::string();

    const int size = static_cast<int>(text.size());
    // Measures first and then converts, as in utf8ToWide, here counting UTF-8 bytes.
    const int count = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (count <= 0)
        return std::string();

    std::string utf8(static_cast<size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, &utf8[0], count, nullptr, nullptr);
    return utf8;
}

FILE* openFileUtf8(const std::string& path, const char* mode)
{
    // Both converted strings are temporaries that live until the full expression ends, so their
    // pointers stay valid throughout the call.
    return _wfopen(utf8ToWide(path).c_str(), utf8ToWide(mode).c_str());
}

bool createDirectories(const std::string& path)
{
    const WideString wide = utf8ToWide(path);
    const size_t length = wide.size();
    if (length <= 2)
        return true;

    // Starting at index 3 keeps a drive prefix ("C:") from ever being a level of its own.
    for (size_t i = 3; i <= length; ++i)
    {
        // The end of the path closes the last level, so no trailing separator is needed: "C:\a\b"
        // creates "C:\a" at i = 4 and "C:\a\b" at i = 6.
        if (i != length && wide[i] != L'\\')
            continue;

        const WideString level = wide.substr(0, i);
        if (CreateDirectoryW(level.c_str(), nullptr) != 0)
            continue;
        if (GetLastError() == ERROR_ALREADY_EXISTS)
            continue; // present, whatever kind of entry it is

        // Creation can fail with another error, such as denied access, on a level that already
        // exists; a directory found here lets the walk go on to deeper levels.
        const DWORD attributes = GetFileAttributesW(level.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return false;
    }
    return true;
}

bool deletePresetFile(const std::string& path)
{
    return DeleteFileW(utf8ToWide(path).c_str()) != 0;
}

std::string getUserPresetFolder()
{
    const wchar_t* const appData = _wgetenv(L"APPDATA");
    // The null check must come before the wide string is built; without the variable, the folder
    // is relative to the current directory.
    const std::string base = appData != nullptr ? wideToUtf8(WideString(appData)) : std::string(".");
    return base + kPresetSuffix;
}

namespace detail
{

std::vector<std::string> listPresetFilePaths(const std::string& folder)
{
    std::vector<std::string> paths;
    const WideString pattern = utf8ToWide(folder + "\\*.qvpreset");

    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return paths;

    // FindFirstFileW has already filled in the first match, so the body runs before the search
    // advances.
    do
    {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            paths.push_back(folder + kPathSeparator + wideToUtf8(WideString(entry.cFileName)));
    } while (FindNextFileW(search, &entry) != 0);

    FindClose(search);
    return paths;
}

bool flushToDisk(FILE* stream)
{
    const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    return file != INVALID_HANDLE_VALUE && FlushFileBuffers(file) != 0;
}

bool replaceFile(const std::string& from, const std::string& to)
{
    const WideString source = utf8ToWide(from);
    const WideString target = utf8ToWide(to);

    // A virus scanner, an indexer or a backup program that has just opened the target keeps it from being
    // replaced for a moment: try again a few times, about 60 ms in all, before giving up.
    constexpr DWORD kRetryDelaysMs[] = {1, 2, 4, 6, 8, 10, 12, 14};
    for (size_t attempt = 0;; ++attempt)
    {
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0)
            return true;
        const DWORD error = GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)
            || attempt == sizeof(kRetryDelaysMs) / sizeof(kRetryDelaysMs[0]))
            return false;
        Sleep(kRetryDelaysMs[attempt]);
    }
}

std::string processTag()
{
    return std::to_string(static_cast<unsigned long>(GetCurrentProcessId()));
}

void showFolder(const std::string& folder)
{
    ShellExecuteW(nullptr, L"open", utf8ToWide(folder).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace detail

} // namespace plonvar
