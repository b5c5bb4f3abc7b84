// The preset store's file layer on Linux and other POSIX systems. Paths are UTF-8 bytes as they are;
// the folder lives in the user's data directory.
#include "PresetFiles.hpp"
#include "PresetStore.hpp"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plonvar
{

namespace
{

constexpr char kPresetSuffix[] = "/tarkun/PLONVAR RZ/Presets";
constexpr char kPresetExtension[] = ".qvpreset";
constexpr size_t kExtensionLength = sizeof(kPresetExtension) - 1;

constexpr char16_t kReplacementCharacter = 0xFFFD;

// Decodes one UTF-8 character at text[i], advancing i. An ill-formed sequence gives U+FFFD and
// advances past its longest valid beginning (at least one byte).
char32_t decodeUtf8(const std::string& text, size_t& i)
{
    const unsigned char lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80)
        return lead;

    size_t length = 0;
    char32_t code = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        code = lead & 0x1Fu;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        code = lead & 0x0Fu;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        code = lead & 0x07u;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing beyond U+10FFFF
    }
    else
    {
        return kReplacementCharacter;
    }

    for (size_t k = 1; k < length; ++k)
    {
        if (i >= text.size())
            return kReplacementCharacter;
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < low || byte > high)
            return kReplacementCharacter;
        code = (code << 6) | (byte & 0x3Fu);
        ++i;
        low = 0x80;
        high = 0xBF;
    }
    return code;
}

void appendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80)
    {
        out += static_cast<char>(code);
    }
    else if (code < 0x800)
    {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool endsWithExtension(const char* name)
{
    const std::string fileName = name;
    if (fileName.size() < kExtensionLength)
        return false;
    // Matched without regard to ASCII case, as the Windows listing does.
    for (size_t k = 0; k < kExtensionLength; ++k)
    {
        char c = fileName[fileName.size() - kExtensionLength + k];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
        if (c != kPresetExtension[k])
            return false;
    }
    return true;
}

bool isDirectory(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Where the desktop's "open" command lives, looked up on PATH before any process is started.
std::string findExecutable(const char* name)
{
    const char* const pathVariable = std::getenv("PATH");
    const std::string searchPath = pathVariable != nullptr ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= searchPath.size())
    {
        size_t end = searchPath.find(':', start);
        if (end == std::string::npos)
            end = searchPath.size();
        if (end > start)
        {
            const std::string candidate = searchPath.substr(start, end - start) + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0 && !isDirectory(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return std::string();
}

} // namespace

WideString utf8ToWide(const std::string& text)
{
    WideString wide;
    size_t i = 0;
    while (i < text.size())
    {
        const char32_t code = decodeUtf8(text, i);
        if (code >= 0x10000)
        {
            wide += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            wide += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
        else
        {
            wide += static_cast<char16_t>(code);
        }
    }
    return wide;
}

std::string wideToUtf8(const WideString& text)
{
    std::string utf8;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00
            && text[i + 1] <= 0xDFFF)
        {
            const char32_t code = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10)
                + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            appendUtf8(utf8, code);
            ++i;
        }
        else if (unit >= 0xD800 && unit <= 0xDFFF)
        {
            appendUtf8(utf8, kReplacementCharacter); // an unpaired surrogate
        }
        else
        {
            appendUtf8(utf8, unit);
        }
    }
    return utf8;
}

FILE* openFileUtf8(const std::string& path, const char* mode)
{
    return std::fopen(path.c_str(), mode);
}

bool createDirectories(const std::string& path)
{
    // As on Windows, the first three characters never end a level.
    const size_t length = path.size();
    if (length <= 2)
        return true;

    for (size_t i = 3; i <= length; ++i)
    {
        if (i != length && path[i] != '/')
            continue;

        const std::string level = path.substr(0, i);
        if (::mkdir(level.c_str(), 0777) == 0)
            continue;
        if (errno == EEXIST)
            continue; // present, whatever kind of entry it is
        if (!isDirectory(level))
            return false;
    }
    return true;
}

bool deletePresetFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

std::string getUserPresetFolder()
{
    std::string base = ".";
    const char* const appData = std::getenv("APPDATA");
    const char* const dataHome = std::getenv("XDG_DATA_HOME");
    const char* const home = std::getenv("HOME");
    if (appData != nullptr)
        base = appData;
    else if (dataHome != nullptr && dataHome[0] == '/')
        base = dataHome;
    else if (home != nullptr && home[0] != '\0')
        base = std::string(home) + "/.local/share";
    return base + kPresetSuffix;
}

namespace detail
{

std::vector<std::string> listPresetFilePaths(const std::string& folder)
{
    std::vector<std::string> paths;
    DIR* const directory = ::opendir(folder.c_str());
    if (directory == nullptr)
        return paths;

    while (const dirent* entry = ::readdir(directory))
    {
        if (!endsWithExtension(entry->d_name))
            continue;
        // Directories are not presets, and neither are pipes, sockets or devices, whose opening could
        // block. An entry that cannot be examined is kept: reading it fails and leaves it out.
        const std::string path = folder + kPathSeparator + entry->d_name;
        struct stat info;
        if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode))
            paths.push_back(path);
    }
    ::closedir(directory);
    return paths;
}

bool flushToDisk(FILE* stream)
{
    return ::fsync(::fileno(stream)) == 0;
}

bool replaceFile(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return false;

    // The move itself lives in the folder: written out, a power cut leaves the new preset rather than
    // the old one. Either is whole, so a folder that cannot be written out does not fail the save.
    const size_t separator = to.rfind(kPathSeparator);
    const std::string folder
        = separator == std::string::npos ? std::string(".") : to.substr(0, separator + 1);
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0)
    {
        ::fsync(descriptor);
        ::close(descriptor);
    }
    return true;
}

std::string processTag()
{
    return std::to_string(static_cast<long long>(::getpid()));
}

void showFolder(const std::string& folder)
{
    // Started directly, the folder as its one argument: no shell ever reads the path.
    const std::string program = findExecutable("xdg-open");
    if (program.empty())
        return;

    char* const argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(folder.c_str()), nullptr};

    // The intermediate child exits at once, so the opener is adopted by init and never becomes our
    // zombie; only calls that are safe between fork and exec run in the children.
    const pid_t child = ::fork();
    if (child == 0)
    {
        if (::fork() == 0)
        {
            ::execve(program.c_str(), argv, environ);
            ::_exit(127);
        }
        ::_exit(0);
    }
    if (child > 0)
    {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
        {
        }
    }
}

} // namespace detail

} // namespace plonvar
