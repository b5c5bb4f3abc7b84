#include "PresetStore.hpp"

#include "PresetFiles.hpp"
#include "PresetFormat.hpp"
#include "PresetWriteHook.hpp"

#include <algorithm>
#include <atomic>
#include <utility>

namespace plonvar
{

namespace
{

constexpr size_t kExtensionLength = 9; // ".qvpreset"
constexpr size_t kReadChunk = 4096;
constexpr size_t kReadCap = 65535; // reading stops once the text holds more than this

size_t plainWrite(const void* data, size_t size, FILE* stream)
{
    return std::fwrite(data, 1, size, stream);
}

detail::PresetWriteFunction gWriteFunction = plainWrite;

// Saves so far in this process: part of each temporary file's name.
std::atomic<unsigned long long> gSaveCount {0};

// Only bytes 'A' to 'Z' are folded; everything else, UTF-8 sequences included, stays as it is.
std::string foldAsciiCase(const std::string& text)
{
    std::string folded = text;
    for (char& c : folded)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    }
    return folded;
}

bool equalsIgnoringAsciiCase(const std::string& a, const char* b)
{
    return foldAsciiCase(a) == foldAsciiCase(b);
}

// The name of a preset whose file carries none: the file name without its extension.
std::string nameFromPath(const std::string& path)
{
    const size_t separator = path.rfind(detail::kPathSeparator);
    std::string fileName = separator == std::string::npos ? path : path.substr(separator + 1);
    if (fileName.size() >= kExtensionLength)
        fileName.resize(fileName.size() - kExtensionLength);
    return fileName;
}

} // namespace

namespace detail
{

void setPresetWriteFunction(PresetWriteFunction function)
{
    gWriteFunction = function != nullptr ? function : plainWrite;
}

bool isDeviceFileName(const std::string& fileName)
{
    // "NUL.txt" and "NUL.tar.gz" name the device as well as "NUL" does, and so do "NUL .txt" and "NUL. .txt":
    // Windows drops the spaces and full stops at the end of the part before the first full stop.
    std::string stem = fileName.substr(0, fileName.find('.'));
    while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.'))
        stem.pop_back();
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* device : kDevices)
    {
        if (equalsIgnoringAsciiCase(stem, device))
            return true;
    }
    if (stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9')
    {
        const std::string prefix = stem.substr(0, 3);
        return equalsIgnoringAsciiCase(prefix, "COM") || equalsIgnoringAsciiCase(prefix, "LPT");
    }
    return false;
}

} // namespace detail

bool readTextFile(const std::string& path, std::string& text)
{
    FILE* const stream = openFileUtf8(path, "rb");
    if (stream == nullptr)
        return false;

    // With full reads: 16 chunks, so a longer file is cut after its first 65536 bytes. A read error
    // ends the text like the end of the file.
    text.clear();
    char buffer[kReadChunk];
    for (;;)
    {
        const size_t count = std::fread(buffer, 1, sizeof(buffer), stream);
        if (count == 0 || text.size() > kReadCap)
            break;
        text.append(buffer, count);
    }
    std::fclose(stream);
    return true;
}

bool saveUserPreset(const std::string& name, const float* values, std::string& outPath)
{
    const std::string clean = sanitizePresetName(name);
    if (clean.empty())
        return false;
#ifdef _WIN32
    if (detail::isDeviceFileName(clean))
        return false;
#endif

    const std::string folder = getUserPresetFolder();
    if (!createDirectories(folder))
        return false;

    outPath = folder + detail::kPathSeparator + presetFileName(clean);

    // The new text goes to a temporary file next to the target, under a name the listing never picks up
    // and no other save shares, and replaces the target only once it is completely written, on the disk
    // and closed.
    const std::string temporaryPath = outPath + "." + detail::processTag() + "-"
        + std::to_string(gSaveCount.fetch_add(1, std::memory_order_relaxed)) + ".tmp";
    FILE* const stream = openFileUtf8(temporaryPath, "wb");
    if (stream == nullptr)
        return false;

    // A write that the stream only buffered fails when the buffer goes out, and some C runtimes report
    // success from fclose even then: the flush and the stream's error flag tell.
    const std::string text = serializePreset(clean, values);
    const bool written = gWriteFunction(text.data(), text.size(), stream) == text.size()
        && std::fflush(stream) == 0 && std::ferror(stream) == 0 && detail::flushToDisk(stream);
    const bool closed = std::fclose(stream) == 0;

    if (!written || !closed || !detail::replaceFile(temporaryPath, outPath))
    {
        deletePresetFile(temporaryPath);
        return false;
    }
    return true;
}

std::vector<UserPreset> listUserPresets()
{
    std::vector<UserPreset> presets;

    // Enumerate completely before reading anything.
    const std::vector<std::string> paths = detail::listPresetFilePaths(getUserPresetFolder());
    for (const std::string& path : paths)
    {
        std::string text;
        if (!readTextFile(path, text))
            continue;

        UserPreset preset;
        if (!parsePresetText(text, preset.name, preset.values))
            continue;
        if (preset.name.empty())
            preset.name = nameFromPath(path);
        preset.path = path;
        presets.push_back(std::move(preset));
    }

    std::sort(presets.begin(), presets.end(), userPresetNameLess);
    return presets;
}

void openUserPresetFolder()
{
    const std::string folder = getUserPresetFolder();
    createDirectories(folder);
    detail::showFolder(folder);
}

bool userPresetNameLess(const UserPreset& a, const UserPreset& b)
{
    // std::string compares its bytes as unsigned char.
    return foldAsciiCase(a.name) < foldAsciiCase(b.name);
}

} // namespace plonvar
