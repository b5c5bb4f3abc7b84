// The user preset store against a real folder: natively through the POSIX layer, and as a Windows
// program under wine through the Windows calls.
#include "PresetStore.hpp"
#include "FactoryPresets.hpp"
#include "ParameterValues.hpp"
#include "PresetFiles.hpp"
#include "PresetFormat.hpp"
#include "PresetWriteHook.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace plonvar;
using Values = plonvar::test::ParameterValues;

namespace
{

#ifdef _WIN32
// The tests compare the store's paths as strings, so they must join them with the separator the
// store uses on each platform.
constexpr const char* kSep = "\\";
#else
constexpr const char* kSep = "/";
#endif

// What the store appends to the data folder it finds, with a leading separator so it can follow
// any root directly.
const std::string kSuffix = std::string(kSep) + "tarkun" + kSep + "PLONVAR RZ" + kSep + "Presets";

// Keeps an unset variable apart from an empty one, a difference the folder lookup depends on.
std::optional<std::string> getEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void setEnv(const char* name, const std::optional<std::string>& value)
{
#ifdef _WIN32
    // An empty value removes the variable: Windows keeps no empty ones in the C runtime.
    const std::wstring assignment = utf8ToWide(std::string(name) + "=" + value.value_or(""));
    // The wide call carries folder names that the process's narrow code page could not represent.
    _wputenv(assignment.c_str());
#else
    // Here an empty value stays set and empty; only nullopt removes the variable.
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
#endif
}

// Binary mode keeps line ends as they are on disk, so the result can be compared byte for byte. A
// file that cannot be opened reads as empty.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces existing content. The parent folder has to exist, since opening a stream creates none.
void writeFile(const fs::path& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// A set, because directory iteration has no fixed order. With the error code passed in, a missing
// folder gives an empty set instead of an exception.
std::set<std::string> entriesOf(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        names.insert(entry.path().filename().u8string());
    return names;
}

// The name line must bring its own line feed, or the mix line would become part of it.
std::string validText(const char* nameLine)
{
    return std::string("# PLONVAR RZ preset\n") + nameLine + "mix=500000\n";
}

// Each test gets an empty folder of its own, APPDATA pointing at it, and the environment and current
// directory back afterwards.
class PresetStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before anything is changed, because some tests move into their own folder, which
        // is deleted afterwards.
        fSavedCurrent = fs::current_path();
        for (const char* name : kVariables)
            fSavedEnvironment.push_back(getEnv(name));

        static int counter = 0;
#ifdef _WIN32
        const unsigned long pid = GetCurrentProcessId();
#else
        const long pid = static_cast<long>(getpid());
#endif
        // The process id separates test programs running at the same time, and the counter
        // separates tests within one process.
        fRoot = fs::temp_directory_path()
            / ("plonvar-presets-" + std::to_string(pid) + "-" + std::to_string(++counter));
        // A process id can come round again, so remains of an earlier run under the same name are
        // cleared first.
        fs::remove_all(fRoot);
        fs::create_directories(fRoot);
        setEnv("APPDATA", fRoot.u8string());
        fPresets = fs::u8path(fRoot.u8string() + kSuffix);
    }

    void TearDown() override
    {
        // A test that ends early through a failed assertion may leave its write function
        // installed, and later tests would then save through it.
        detail::setPresetWriteFunction(nullptr);
        // Leaves the test folder before it is removed, as Windows does not delete a process's
        // current directory.
        fs::current_path(fSavedCurrent);
        for (size_t i = 0; i < fSavedEnvironment.size(); ++i)
            setEnv(kVariables[i], fSavedEnvironment[i]);
        // The error code keeps a failed removal from throwing out of the teardown.
        std::error_code error;
        fs::remove_all(fRoot, error);
    }

    std::string root() const
    {
        return fRoot.u8string();
    }
    std::string folder() const
    {
        return fPresets.u8string();
    }
    fs::path file(const std::string& name) const
    {
        return fs::u8path(folder() + kSep + name);
    }

    // For tests that plant files themselves; a save through the store creates the folder on its
    // own.
    void makeFolder() const
    {
        fs::create_directories(fPresets);
    }

    // Any variable a test changes has to be listed here, or its value would leak into the
    // following tests.
    static constexpr const char* kVariables[] = {"APPDATA", "XDG_DATA_HOME", "HOME", "PATH"};

    fs::path fRoot;
    fs::path fPresets;
    fs::path fSavedCurrent;
    std::vector<std::optional<std::string>> fSavedEnvironment;
};

constexpr const char* PresetStoreTest::kVariables[];

} // namespace

TEST_F(PresetStoreTest, FolderFollowsAppData)
{
    EXPECT_EQ(getUserPresetFolder(), root() + kSuffix);
    // The folder need not exist: the lookup only builds a string.
    setEnv("APPDATA", std::string("Q:\\else"));
    EXPECT_EQ(getUserPresetFolder(), "Q:\\else" + kSuffix); // read afresh on every call
}

#ifdef _WIN32
TEST_F(PresetStoreTest, FolderWithoutAppDataIsRelative)
{
    setEnv("APPDATA", std::nullopt);
    // Without the variable the path starts at the current directory.
    EXPECT_EQ(getUserPresetFolder(), ".\\tarkun\\PLONVAR RZ\\Presets");
}
#else
TEST_F(PresetStoreTest, FolderFallsBackThroughTheDataHomes)
{
    using Env = std::optional<std::string>;
    struct Case
    {
        Env appData, dataHome, home;
        const char* folder;
    };
    // APPDATA wins whenever it is set, even to an empty string, which puts the folder at the file
    // system root. XDG_DATA_HOME counts only as an absolute path, so "xdg" and "" fall through to
    // HOME. An empty or unset HOME leaves the current directory.
    const Case cases[] = {
        {std::string(""), std::string("/xdg"), std::string("/home/u"), "/tarkun/PLONVAR RZ/Presets"},
        {std::nullopt, std::string("/xdg"), std::string("/home/u"), "/xdg/tarkun/PLONVAR RZ/Presets"},
        {std::nullopt, std::string("xdg"), std::string("/home/u"),
         "/home/u/.local/share/tarkun/PLONVAR RZ/Presets"},
        {std::nullopt, std::string(""), std::string("/home/u"),
         "/home/u/.local/share/tarkun/PLONVAR RZ/Presets"},
        {std::nullopt, std::nullopt, std::string("/home/u"),
         "/home/u/.local/share/tarkun/PLONVAR RZ/Presets"},
        {std::nullopt, std::nullopt, std::string(""), "./tarkun/PLONVAR RZ/Presets"},
        {std::nullopt, std::nullopt, std::nullopt, "./tarkun/PLONVAR RZ/Presets"},
    };
    for (const Case& c : cases)
    {
        // All three are set in every round, because each case would otherwise inherit values from
        // the one before.
        setEnv("APPDATA", c.appData);
        setEnv("XDG_DATA_HOME", c.dataHome);
        setEnv("HOME", c.home);
        EXPECT_EQ(getUserPresetFolder(), c.folder);
    }
}
#endif

TEST_F(PresetStoreTest, SaveCreatesARelativeFolderLevelByLevel)
{
    // With no data folder to be found, the store falls back to the current directory, so that is
    // moved into the test's own folder first.
    setEnv("APPDATA", std::nullopt);
    setEnv("XDG_DATA_HOME", std::nullopt);
    setEnv("HOME", std::nullopt);
    fs::current_path(fRoot);

    std::string path;
    ASSERT_TRUE(saveUserPreset("Rel", Values().v, path));
    // The path is returned relative, just as it was built, and so holds only while the current
    // directory stays the same.
    EXPECT_EQ(path, std::string(".") + kSuffix + kSep + "Rel.qvpreset");
    EXPECT_TRUE(fs::is_regular_file(fRoot / "tarkun" / "PLONVAR RZ" / "Presets" / "Rel.qvpreset"));
    ASSERT_EQ(listUserPresets().size(), 1u);
    EXPECT_EQ(listUserPresets()[0].path, path);
}

TEST_F(PresetStoreTest, CreateDirectoriesWalksEveryLevel)
{
    // The relative paths below have to land inside the test's folder.
    fs::current_path(fRoot);
    const std::string nested = root() + kSep + "a" + kSep + "b" + kSep + "c";
    EXPECT_TRUE(createDirectories(nested));
    EXPECT_TRUE(fs::is_directory(fs::u8path(nested)));
    EXPECT_TRUE(createDirectories(nested)); // already there: nothing changes
    EXPECT_EQ(entriesOf(fs::u8path(nested)).size(), 0u);

    EXPECT_TRUE(createDirectories("ab")); // two units or fewer: nothing is created
    EXPECT_FALSE(fs::exists(fRoot / "ab"));
    EXPECT_TRUE(createDirectories(std::string("rel") + kSep + "x"));
    EXPECT_TRUE(fs::is_directory(fRoot / "rel" / "x"));

    // A regular file in the middle of the chain stops it; as its last level it counts as present.
    writeFile(fRoot / "plain", "x");
    // The level below "plain" cannot be created because a file is not a folder, and the failure
    // must reach the caller.
    EXPECT_FALSE(createDirectories(root() + kSep + "plain" + kSep + "below"));
    EXPECT_TRUE(createDirectories(root() + kSep + "plain"));

#ifdef _WIN32
    // The same folder without its drive: a path that begins with a backslash.
    ASSERT_EQ(root()[1], ':');
    // Cutting the drive letter leaves a path from the root of the current drive. That is the same
    // folder only because the current directory was moved there above.
    const std::string fromDriveRoot = root().substr(2) + "\\lead\\x";
    ASSERT_EQ(fromDriveRoot[0], '\\');
    EXPECT_TRUE(createDirectories(fromDriveRoot));
    EXPECT_TRUE(fs::is_directory(fRoot / "lead" / "x"));
#endif
}

TEST_F(PresetStoreTest, SaveWritesTheFormatAndListReadsItBack)
{
    // Two values away from their defaults, so a listing that returned defaults would be noticed.
    const Values values = Values().set(kParamOutput, -2.0f).set(kParamFarSync, 7.0f);
    std::string path;
    ASSERT_TRUE(saveUserPreset(" Kick/Snare ", values.v, path));
    EXPECT_EQ(path, folder() + kSep + "KickSnare.qvpreset");
    // The name inside the file is the cleaned one too, so the text and the file name agree.
    EXPECT_EQ(readFile(file("KickSnare.qvpreset")), serializePreset("KickSnare", values.v));
    // The only entry, so the temporary file used for writing must be gone after a successful save.
    EXPECT_EQ(entriesOf(fPresets), std::set<std::string> {"KickSnare.qvpreset"});

    const std::vector<UserPreset> presets = listUserPresets();
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].name, "KickSnare");
    EXPECT_EQ(presets[0].path, path);
    for (uint32_t i = 0; i < kControlParamCount; ++i)
        EXPECT_EQ(presets[0].values[i], values.v[i]) << kParameterDefs[i].symbol;
}

TEST_F(PresetStoreTest, EveryFactoryPresetSurvivesSaveAndList)
{
    std::string path;
    for (const FactoryPreset& preset : kFactoryPresets)
        ASSERT_TRUE(saveUserPreset(preset.name, preset.values, path)) << preset.name;

    const std::vector<UserPreset> presets = listUserPresets();
    // Equal counts also require the factory names to remain distinct after cleaning; two that fell
    // together would replace each other.
    ASSERT_EQ(presets.size(), kFactoryPresetCount);
    for (const FactoryPreset& preset : kFactoryPresets)
    {
        SCOPED_TRACE(preset.name);
        // Looked up by name, because the listing is sorted and does not follow the factory order.
        const auto found = std::find_if(presets.begin(), presets.end(),
                                        [&](const UserPreset& p) { return p.name == preset.name; });
        ASSERT_NE(found, presets.end());
        for (uint32_t i = 0; i < kControlParamCount; ++i)
            EXPECT_EQ(found->values[i], preset.values[i]) << kParameterDefs[i].symbol;
    }
}

TEST_F(PresetStoreTest, NameThatSanitisesToNothingTouchesNothing)
{
    for (const char* name : {"???", " . . ", ""})
    {
        // The path keeps its old value and no folder appears, so the name has to be judged before
        // the store touches the disk or its output.
        std::string path = "unchanged";
        EXPECT_FALSE(saveUserPreset(name, Values().v, path)) << name;
        EXPECT_EQ(path, "unchanged");
    }
    EXPECT_TRUE(entriesOf(fRoot).empty());
}

TEST_F(PresetStoreTest, SameSafeNameReplacesTheFile)
{
    std::string path;
    // Both names clean to "Pad": one loses the question mark, the other the trailing space. The
    // second save therefore replaces the first.
    ASSERT_TRUE(saveUserPreset("Pad?", Values().set(kParamMix, 10.0f).v, path));
    ASSERT_TRUE(saveUserPreset("Pad ", Values().set(kParamMix, 20.0f).v, path));
    EXPECT_EQ(entriesOf(fPresets), std::set<std::string> {"Pad.qvpreset"});
    const std::vector<UserPreset> presets = listUserPresets();
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].values[kParamMix], 20.0f);
}

TEST_F(PresetStoreTest, FolderThatIsAFileMakesTheSaveFail)
{
    // Creates only the levels above, so that a plain file can take the place of the presets
    // folder.
    fs::create_directories(fPresets.parent_path());
    writeFile(fPresets, "not a folder");

    std::string path;
    EXPECT_FALSE(saveUserPreset("Lead", Values().v, path));
    EXPECT_EQ(path, folder() + kSep + "Lead.qvpreset"); // the target was known before the open failed
    EXPECT_EQ(readFile(fPresets), "not a folder");
    EXPECT_EQ(entriesOf(fPresets.parent_path()), std::set<std::string> {"Presets"});
}

namespace
{
// Writes half of the data and returns that short count, as fwrite does when the disk runs full.
// Real bytes reach the file, so a store that wrote straight to the target would damage the old
// preset.
size_t writeHalf(const void* data, size_t size, FILE* stream)
{
    return std::fwrite(data, 1, size / 2, stream);
}
} // namespace

TEST_F(PresetStoreTest, FailedWriteKeepsTheOldPreset)
{
    std::string path;
    ASSERT_TRUE(saveUserPreset("Keep", Values().set(kParamMix, 10.0f).v, path));
    const std::string before = readFile(file("Keep.qvpreset"));

    detail::setPresetWriteFunction(writeHalf);
    EXPECT_FALSE(saveUserPreset("Keep", Values().set(kParamMix, 90.0f).v, path));
    // The same failure without an older file of that name, which must not leave a partial preset
    // behind.
    EXPECT_FALSE(saveUserPreset("New", Values().v, path));
    // Back to the normal write function before the results are checked.
    detail::setPresetWriteFunction(nullptr);

    EXPECT_EQ(readFile(file("Keep.qvpreset")), before);
    EXPECT_EQ(entriesOf(fPresets), std::set<std::string> {"Keep.qvpreset"}); // no temporary file left
    ASSERT_EQ(listUserPresets().size(), 1u);
    EXPECT_EQ(listUserPresets()[0].values[kParamMix], 10.0f);
}

TEST_F(PresetStoreTest, FailedReplaceLeavesNoTemporaryFile)
{
    // A directory holds the preset's file name, so the finished text cannot be moved into place.
    fs::create_directories(file("Dir.qvpreset"));
    std::string path;
    // Here writing succeeds and only the final move fails, so cleaning up is tested apart from the
    // failed write above.
    EXPECT_FALSE(saveUserPreset("Dir", Values().v, path));
    EXPECT_TRUE(fs::is_directory(file("Dir.qvpreset")));
    EXPECT_EQ(entriesOf(fPresets), std::set<std::string> {"Dir.qvpreset"});
}

#ifdef _WIN32
TEST_F(PresetStoreTest, TargetHeldOpenKeepsTheOldPreset)
{
    std::string path;
    ASSERT_TRUE(saveUserPreset("Busy", Values().set(kParamMix, 10.0f).v, path));
    const std::string before = readFile(file("Busy.qvpreset"));

    // Share mode 0 lets no one else open, replace or delete the file while the handle lives.
    const HANDLE held = CreateFileW(utf8ToWide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(saveUserPreset("Busy", Values().set(kParamMix, 90.0f).v, path));
    // Has to be closed before the file is read back, since the exclusive handle would refuse that
    // as well.
    CloseHandle(held);

    EXPECT_EQ(readFile(file("Busy.qvpreset")), before);
    EXPECT_EQ(entriesOf(fPresets), std::set<std::string> {"Busy.qvpreset"});
}

TEST_F(PresetStoreTest, DeviceNamesAreRefused)
{
    // Windows reserves these names in any case and with any extension, so "nul.backup" would reach
    // the device instead of a file.
    for (const char* name : {"CON", "con", "Nul", "aux", "PRN", "COM1", "lpt9", "nul.backup", "Com3.x.y"})
    {
        std::string path = "unchanged";
        EXPECT_FALSE(saveUserPreset(name, Values().v, path)) << name;
        // Refused before a target path is worked out, as with a name that cleans to nothing.
        EXPECT_EQ(path, "unchanged");
    }
    EXPECT_TRUE(entriesOf(fRoot).empty());
}
#else
// The refusal is for Windows alone; on other systems the name is as good as any.
TEST_F(PresetStoreTest, DeviceNamesAreOrdinaryFilesHere)
{
    std::string path;
    EXPECT_TRUE(saveUserPreset("CON", Values().v, path));
    EXPECT_TRUE(fs::is_regular_file(file("CON.qvpreset")));
}
#endif

// The check itself runs on every platform, although only Windows saves act on it.
TEST(PresetDeviceNames, WindowsDeviceNamesAreRecognised)
{
    // What counts is the part before the first full stop, compared without regard to case, so
    // "NUL.tar.gz" is a device name.
    for (const char* name : {"CON", "con", "Prn", "AUX", "nul", "COM1", "com9", "LPT1", "Lpt5", "NUL.tar.gz",
                             "con.qvpreset", "COM1."})
        EXPECT_TRUE(detail::isDeviceFileName(name)) << name;
    // COM and LPT need exactly one digit from 1 to 9, which leaves out COM0 and COM10. ".con" has
    // an empty first part.
    for (const char* name : {"", "CONSOLE", "CO", "xCON", "COM", "COM0", "COM10", "LPT", "LPTx", "NULL",
                             ".con", "CON x", "AUX2"})
        EXPECT_FALSE(detail::isDeviceFileName(name)) << name;
}

// In "CON .txt" the part before the full stop is "CON " and becomes "CON" once the space is
// dropped.
TEST(PresetDeviceNames, TrailingSpacesAndDotsOfTheStemAreIgnored)
{
    // Windows ignores the spaces and full stops at the end of the part before the first full stop.
    for (const char* name : {"CON .txt", "COM1 .x", "nul. .txt", "AUX  ", "prn . .qvpreset", "LPT3 . x",
                             "con....", "Nul ..tar.gz"})
        EXPECT_TRUE(detail::isDeviceFileName(name)) << name;
    // Only spaces at the end are ignored: "COM 1" keeps its inner space and "CON x" its last
    // letter, so neither is a device name.
    for (const char* name : {"CON x", "CONx .txt", "CO N.txt", "COM 1", "LPT0 .x", "COM10 .x", "AUX_ .txt"})
        EXPECT_FALSE(detail::isDeviceFileName(name)) << name;
}

TEST_F(PresetStoreTest, TwoThreadsSavingOneNameAlwaysLeaveOneWholePreset)
{
    const Values first = Values().set(kParamMix, 10.0f);
    const Values second = Values().set(kParamMix, 90.0f);
    const std::string texts[] = {serializePreset("Shared", first.v), serializePreset("Shared", second.v)};
    std::string path;
    // The file has to exist before the threads start, so that a refused open cannot simply mean it
    // was not there yet.
    ASSERT_TRUE(saveUserPreset("Shared", first.v, path));

    constexpr int kSaves = 100;
    std::atomic<int> failedSaves {0};
    std::atomic<int> wrongReads {0};
    std::atomic<int> refusedOpens {0};
    // Set to 2 before either thread starts; counting up inside the threads could let the reading
    // loop end before it began.
    std::atomic<int> savers {2};
    // Whatever a reader finds is one of the two presets, whole.
    const auto check = [&]
    {
        // Reads the shared path, which no thread writes: each saver receives its path in a local
        // variable of its own.
        std::string text;
        if (!readTextFile(path, text))
            ++refusedOpens;
        else if (text != texts[0] && text != texts[1])
            ++wrongReads;
    };
    const auto save = [&](const Values& values)
    {
        std::string target;
        for (int i = 0; i < kSaves; ++i)
        {
            // Counted instead of asserted, so the threads touch nothing shared but the atomics and
            // the store.
            if (!saveUserPreset("Shared", values.v, target))
                ++failedSaves;
        }
        --savers;
    };
    // Passed by reference; both value sets outlive the threads, which are joined below.
    std::thread a(save, std::cref(first));
    std::thread b(save, std::cref(second));
    // Not too often: on Windows every open of the target makes a move wait (wine's for a while longer).
    while (savers > 0)
    {
        check();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    a.join();
    b.join();

    // Read only after both joins, when the counts are final.
    EXPECT_EQ(failedSaves, 0);
    EXPECT_EQ(wrongReads, 0);
#ifndef _WIN32
    // On Windows the move holds the file for a moment, and an open that does not share deleting is refused
    // meanwhile; here the preset is never missing.
    EXPECT_EQ(refusedOpens, 0);
#endif
    // Two hundred competing saves must leave no temporary file behind either.
    EXPECT_EQ(entriesOf(fPresets), std::set<std::string> {"Shared.qvpreset"});
}

namespace
{

// A 16 KiB tmpfs of the test's own, for filling the disk. Mounting needs root; natively the test mounts
// it itself, and as a Windows program under wine it starts the Linux mount command, which wine runs
// without waiting for it or reporting its exit status: each command leaves a file behind when done.
class SmallDisk
{
public:
    // Never fails outright: when the disk cannot be set up, mounted() stays false and reason()
    // says why, so the test can skip itself.
    explicit SmallDisk(const std::string& tag)
    {
#ifdef _WIN32
        // Wine exports this extra function from its ntdll, so its absence means real Windows,
        // where no Linux mount command can be reached.
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        if (ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr)
        {
            fReason = "not running under wine";
            return;
        }
        // Wine shows the Linux root as drive Z.
        fUnixPath = "/tmp/plonvar-small-disk-win-" + tag;
        // The same folder under two names: the Unix one for shell commands and the drive Z one for
        // file calls.
        std::string windowsPath = "Z:" + fUnixPath;
        std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
        fPath = fs::u8path(windowsPath);
        std::error_code error;
        if (!fs::is_directory(fs::u8path("Z:\\tmp"), error))
        {
            fReason = "no Z: drive for the Linux root";
            return;
        }
#else
        fPath = fs::temp_directory_path() / ("plonvar-small-disk-" + tag);
        fUnixPath = fPath.string();
#endif
        // Starts from an empty folder even if an earlier run left something under the same name.
        fs::remove_all(fPath);
        fs::create_directories(fPath);
        // Hidden once the tmpfs is mounted over the folder.
        writeFile(fPath / "underneath", "x");
#ifdef _WIN32
        runUnixCommand("mount -t tmpfs -o size=16k tmpfs '" + fUnixPath + "'");
#else
        if (::mount("tmpfs", fUnixPath.c_str(), "tmpfs", 0, "size=16k") != 0)
            fReason = std::string("mount: ") + std::strerror(errno);
#endif
        // If the marker file can no longer be seen, the tmpfs really covers the folder. This works
        // for both routes, including the one that reports no exit status.
        fMounted = !fs::exists(fPath / "underneath");
        // Keeps a more precise reason that was recorded earlier.
        if (!fMounted && fReason.empty())
            fReason = "mount did not take effect";
    }

    ~SmallDisk()
    {
        // Unmounting has to come first: a folder with a file system mounted on it cannot be
        // removed. Both branches detach lazily, so a file still open does not hold this up.
        if (fMounted)
        {
#ifdef _WIN32
            runUnixCommand("umount -l '" + fUnixPath + "'");
#else
            ::umount2(fUnixPath.c_str(), MNT_DETACH);
#endif
        }
        std::error_code error;
        fs::remove_all(fPath, error);
    }

    // A copy would unmount and delete the folder a second time, perhaps while the first object
    // still uses it.
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const
    {
        return fMounted;
    }
    const std::string& reason() const
    {
        return fReason;
    }
    const fs::path& path() const
    {
        return fPath;
    }

    // Writes to `name` until the disk refuses more. False when it never does.
    bool fill(const std::string& name) const
    {
        FILE* const stream = openFileUtf8((fPath / name).u8string(), "wb");
        if (stream == nullptr)
            return false;
        // Small pieces fill the disk nearly to the last byte. At most 256 of 512 bytes are
        // written, 128 KiB or eight times the disk, so the loop ends even if nothing is refused.
        const std::string chunk(512, 'x');
        bool refused = false;
        // Without the flush the data could wait in the stream's buffer, and the refusal would show
        // up later or not at all.
        for (int i = 0; i < 256 && !refused; ++i)
            refused = std::fwrite(chunk.data(), 1, chunk.size(), stream) != chunk.size()
                || std::fflush(stream) != 0;
        std::fclose(stream);
        return refused;
    }

private:
#ifdef _WIN32
    void runUnixCommand(const std::string& command)
    {
        // Lies beside the folder, not in it, where a fresh mount would hide it.
        const fs::path done = fs::u8path(fPath.u8string() + ".done");
        // A leftover from an earlier command would end the wait below at once.
        fs::remove(done);
        // The semicolon creates the file whether or not the command succeeded, so a failed mount
        // does not use up the whole wait. Success is judged by the constructor's marker file.
        std::wstring line = utf8ToWide("/bin/sh -c \"" + command + "; : > '" + fUnixPath + ".done'\"");
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        // CreateProcessW may write to its command line, so it gets the string's own buffer and not
        // a constant.
        if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                           &process)
            == 0)
        {
            fReason = "the Linux shell could not be started";
            return;
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        // Waits up to 1000 times 10 ms, about ten seconds, and then carries on without the file.
        for (int i = 0; i < 1000 && !fs::exists(done); ++i)
            Sleep(10);
        std::error_code error;
        fs::remove(done, error);
    }
#endif

    fs::path fPath;
    std::string fUnixPath;
    std::string fReason;
    bool fMounted = false;
};

} // namespace

TEST_F(PresetStoreTest, FullDiskKeepsTheOldPreset)
{
    // Declared first, so the disk goes only after everything else in the test. The name of the
    // test's own folder keeps its mount point unique.
    const SmallDisk disk(fRoot.filename().u8string());
    // Mounting needs rights that many machines do not grant, so a missing disk skips the test
    // instead of failing it.
    if (!disk.mounted())
        GTEST_SKIP() << "no small disk to fill: " << disk.reason();
    setEnv("APPDATA", disk.path().u8string());

    std::string path;
    // Saved while there is still room, so that there is an old preset to lose.
    ASSERT_TRUE(saveUserPreset("Keep", Values().set(kParamMix, 10.0f).v, path));
    const std::string before = readFile(fs::u8path(path));
    ASSERT_TRUE(disk.fill("filler"));

    EXPECT_FALSE(saveUserPreset("Keep", Values().set(kParamMix, 90.0f).v, path));
    EXPECT_FALSE(saveUserPreset("New", Values().v, path));
    // A failed save may have left the path of "New" in path, so the file is addressed through its
    // folder.
    EXPECT_EQ(readFile(fs::u8path(path).parent_path() / "Keep.qvpreset"), before);
    // The filler sits at the top of the disk, not among the presets, so only the old preset may
    // appear here.
    EXPECT_EQ(entriesOf(fs::u8path(path).parent_path()), std::set<std::string> {"Keep.qvpreset"});

    // With room again the same save goes through.
    fs::remove(disk.path() / "filler");
    ASSERT_TRUE(saveUserPreset("Keep", Values().set(kParamMix, 90.0f).v, path));
    ASSERT_EQ(listUserPresets().size(), 1u);
    EXPECT_EQ(listUserPresets()[0].values[kParamMix], 90.0f);
}

#ifdef _WIN32
TEST_F(PresetStoreTest, TargetHeldForAMomentIsWaitedFor)
{
    std::string path;
    ASSERT_TRUE(saveUserPreset("Busy", Values().set(kParamMix, 10.0f).v, path));

    // Another program reads the preset, letting others read and write it but not replace it.
    const auto holdTarget = [&]
    {
        // Leaving out FILE_SHARE_DELETE is what blocks the replacement while reading stays
        // possible.
        return CreateFileW(utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    const HANDLE briefly = holdTarget();
    ASSERT_NE(briefly, INVALID_HANDLE_VALUE);
    // Takes the handle by value and does not touch path, which the save below writes at the same
    // time.
    std::thread release(
        [briefly]
        {
            Sleep(15);
            CloseHandle(briefly);
        });
    // The handle goes away after about 15 ms, so a store that gave up at the first refusal would
    // fail. The result is checked only after the join.
    const bool saved = saveUserPreset("Busy", Values().set(kParamMix, 90.0f).v, path);
    release.join();
    EXPECT_TRUE(saved);
    EXPECT_EQ(readFile(file("Busy.qvpreset")), serializePreset("Busy", Values().set(kParamMix, 90.0f).v));

    // Held for longer than the store waits: the save fails and the preset stays as it was.
    const HANDLE held = holdTarget();
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(saveUserPreset("Busy", Values().set(kParamMix, 50.0f).v, path));
    CloseHandle(held);
    EXPECT_EQ(readFile(file("Busy.qvpreset")), serializePreset("Busy", Values().set(kParamMix, 90.0f).v));
    EXPECT_EQ(entriesOf(fPresets), std::set<std::string> {"Busy.qvpreset"});
}
#endif

TEST_F(PresetStoreTest, ListingNamesAndSkips)
{
    makeFolder();
    const std::string params = "plonvar=0\nmix=250000\n";
    // Without a name line the file's own name without its extension is used, so this one lists as
    // "x" and the next with an empty name.
    writeFile(file("x.qvpreset"), params);
    writeFile(file(".qvpreset"), params);
    writeFile(file("stored.qvpreset"), "name=Other\n" + params);
    // The extension is matched without regard to case.
    writeFile(file("Upper.QVPRESET"), "name=Upper\n" + params);
    // This file and the next two hold no parameter line the reader accepts, so they do not count
    // as presets.
    writeFile(file("empty.qvpreset"), "");
    writeFile(file("nameonly.qvpreset"), "# PLONVAR RZ preset\nname=Only\n");
    writeFile(file("binary.qvpreset"), std::string("\0\xff=\x01\n\r\r\n=\n#", 11));
    writeFile(file("notes.txt"), validText("name=Notes\n"));
    // Looks like an abandoned temporary file; its content is valid, so only the ending keeps it
    // out.
    writeFile(file("half.qvpreset.123.tmp"), validText("name=Half\n"));
    // A folder with a preset's name is neither listed nor searched, although a valid preset lies
    // inside.
    fs::create_directories(file("dir.qvpreset"));
    writeFile(file("dir.qvpreset") / "inside.qvpreset", validText("name=Inside\n"));

    const std::vector<UserPreset> presets = listUserPresets();
    std::vector<std::string> names;
    for (const UserPreset& preset : presets)
    {
        names.push_back(preset.name);
        // All accepted files carry mix=250000, so 25 shows that the values came from the file and
        // not from the default of 100.
        EXPECT_EQ(preset.values[kParamMix], 25.0f) << preset.name;
    }
    EXPECT_EQ(names, (std::vector<std::string> {"", "Other", "Upper", "x"}));

    // A preset stored under another name keeps the path of its actual file.
    ASSERT_EQ(presets[1].path, folder() + kSep + "stored.qvpreset");
    // Deleting goes by path. Built from the name, it would be "Other.qvpreset", which does not
    // exist.
    EXPECT_TRUE(deletePresetFile(presets[1].path));
    EXPECT_FALSE(fs::exists(file("stored.qvpreset")));
    EXPECT_EQ(listUserPresets().size(), 3u);
}

TEST_F(PresetStoreTest, MissingFolderListsNothingAndIsNotCreated)
{
    // Listing is a pure query: unlike a save, it must not create the folder.
    EXPECT_TRUE(listUserPresets().empty());
    EXPECT_TRUE(entriesOf(fRoot).empty());
}

TEST_F(PresetStoreTest, ListingOrderFoldsAsciiCaseOnly)
{
    std::string path;
    // The literal is split because the "c" after the escape is a hex digit and would be read as
    // part of it.
    for (const char* name : {"beta",
                             "\xC3\x89"
                             "cho",
                             "alpha2", "_under", "Alpha", "zeta"})
        ASSERT_TRUE(saveUserPreset(name, Values().v, path)) << name;

    std::vector<std::string> names;
    for (const UserPreset& preset : listUserPresets())
        names.push_back(preset.name);
    // Bytes from 0x80 up sort after all ASCII letters, so the accented name comes last. The
    // underscore sorts before the letters because these are folded to lower case.
    EXPECT_EQ(names,
              (std::vector<std::string> {"_under", "Alpha", "alpha2", "beta", "zeta",
                                         "\xC3\x89"
                                         "cho"}));
    EXPECT_TRUE(fs::is_regular_file(file("\xC3\x89"
                                         "cho.qvpreset")));
}

TEST(PresetNameOrder, ComparesFoldedBytes)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool less;
    };
    // Folding goes to lower case: "_" is 0x5F and lies below "a" at 0x61, whereas upper-case
    // folding would put it after "A" at 0x41. "Drums" and "drums" are equal, neither less than the
    // other, as sorting requires. The accented pair is not folded and compares by its bytes.
    const Case cases[] = {
        {"Alpha", "alpha2", true},
        {"alpha2", "Alpha", false},
        {"ab", "abc", true},
        {"_x", "a", true},
        {"_x", "A", true},
        {"[", "a", true},
        {"`", "B", true},
        {"Z", "_", false},
        {"Drums", "drums", false},
        {"drums", "Drums", false},
        {"zz", "\xC3\x89", true},
        {"\xC3\x89", "\xC3\xA9", true},
        {"\xC3\xA9", "\xC3\x89", false},
        {"", "a", true},
        {"a", "", false},
    };
    for (const Case& c : cases)
    {
        UserPreset a;
        UserPreset b;
        a.name = c.a;
        b.name = c.b;
        EXPECT_EQ(userPresetNameLess(a, b), c.less) << c.a << " < " << c.b;
    }
}

TEST_F(PresetStoreTest, ReadingStopsAfter64KiB)
{
    makeFolder();
    // Comment lines up to 10 bytes before the cut, then a line that the cut splits after "output=-12".
    std::string text;
    // Each line is 64 bytes, so the loop ends at 65472, and the next statement adds 54 bytes to
    // reach 65526.
    while (text.size() < 65536 - 10 - 64)
        text += "# " + std::string(61, '.') + "\n";
    text += "#" + std::string(65536 - 10 - text.size() - 2, '.') + "\n";
    ASSERT_EQ(text.size(), 65536u - 10u);
    // The ten bytes before the cut are exactly "output=-12"; the rest of the number and the mix
    // line lie behind it.
    text += "output=-123456\nmix=0\n";
    while (text.size() < 100000)
        text += "#\n";
    // The file must be clearly longer than the limit, so that the cut comes from the reader and
    // not from the end of the file.
    text.resize(100000);
    writeFile(file("long.qvpreset"), text);

    std::string read = "stale";
    ASSERT_TRUE(readTextFile(file("long.qvpreset").u8string(), read));
    EXPECT_EQ(read, text.substr(0, 65536));

    const std::vector<UserPreset> presets = listUserPresets();
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].name, "long");
    // The cut number is read as it stands, -12 ten-thousandths, or -0.0012.
    EXPECT_EQ(presets[0].values[kParamOutput], static_cast<float>(-12 * 0.0001));
    EXPECT_EQ(presets[0].values[kParamMix], 100.0f); // beyond the cut

    // A file of exactly the limit must be read whole.
    writeFile(file("exact.bin"), text.substr(0, 65536 + 0));
    ASSERT_TRUE(readTextFile(file("exact.bin").u8string(), read));
    EXPECT_EQ(read.size(), 65536u);

    read = "stale";
    // A failed open leaves the caller's string as it was.
    EXPECT_FALSE(readTextFile(file("missing.qvpreset").u8string(), read));
    EXPECT_EQ(read, "stale");
}

TEST_F(PresetStoreTest, DeletingAMissingFileFails)
{
    makeFolder();
    // The folder exists here, so it is the missing file itself that makes the call fail.
    EXPECT_FALSE(deletePresetFile(folder() + kSep + "missing.qvpreset"));
    EXPECT_FALSE(deletePresetFile(""));
    EXPECT_FALSE(deletePresetFile(folder())); // a folder is not a preset file
    EXPECT_TRUE(fs::is_directory(fPresets));
}

TEST_F(PresetStoreTest, UnreadableFileIsSkipped)
{
    std::string path;
    ASSERT_TRUE(saveUserPreset("Good", Values().v, path));
#ifdef _WIN32
    // After this save path names the locked file, which is the one opened below.
    ASSERT_TRUE(saveUserPreset("Locked", Values().v, path));
    // Held open with no sharing, the file cannot be opened for reading.
    const HANDLE held = CreateFileW(utf8ToWide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const std::vector<UserPreset> presets = listUserPresets();
    // Released before the assertions, so that a failed one cannot leave the file locked during the
    // teardown.
    CloseHandle(held);
#else
    // A link to nowhere cannot be opened, whoever runs the test; a pipe with no writer must not block.
    fs::create_symlink(fRoot / "nowhere", file("Broken.qvpreset"));
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a plain
    // open would hang the test.
    ASSERT_EQ(mkfifo(file("Pipe.qvpreset").c_str(), 0666), 0);
    const std::vector<UserPreset> presets = listUserPresets();
#endif
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].name, "Good");
}

TEST(PresetTextConversion, Utf8AndUtf16RoundTrip)
{
    struct Case
    {
        std::string utf8;
        std::vector<char16_t> units;
    };
    // The cases cover one to four UTF-8 bytes. The last size needs a surrogate pair: 0x1D11E less
    // 0x10000 is 0xD11E, whose upper ten bits give 0xD834 and lower ten 0xDD1E.
    const std::vector<Case> cases = {
        {"", {}},
        {"abc", {u'a', u'b', u'c'}},
        {"\xC3\xA9", {0x00E9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9D\x84\x9E", {0xD834, 0xDD1E}},
        {"C:\\tarkun\\PLONVAR RZ", {u'C', u':', u'\\', u't', u'a', u'r', u'k', u'u', u'n', u'\\',
                                    u'P', u'L', u'O',  u'N', u'V', u'A', u'R', u' ', u'R', u'Z'}},
    };
    for (const Case& c : cases)
    {
        WideString expected;
        for (char16_t unit : c.units)
            expected += static_cast<WideString::value_type>(unit);
        EXPECT_TRUE(utf8ToWide(c.utf8) == expected) << c.utf8;
        EXPECT_EQ(wideToUtf8(expected), c.utf8);
    }
}

#ifndef _WIN32
TEST_F(PresetStoreTest, OpeningTheFolderStartsTheOpenerDirectly)
{
    // A stand-in opener on PATH records how it was called.
    const fs::path bin = fRoot / "bin";
    fs::create_directories(bin);
    const fs::path record = fRoot / "record.txt";
    // Records the number of arguments and the first one. The text goes to a ".part" file and is
    // then renamed, so the wait below never finds a half-written record.
    writeFile(bin / "xdg-open",
              "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + record.string() + ".part'\nmv '"
                  + record.string() + ".part' '" + record.string() + "'\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    setEnv("PATH", bin.string() + ":/usr/bin:/bin");

    openUserPresetFolder();
    EXPECT_TRUE(fs::is_directory(fPresets));

    // No child is left behind to reap: the opener was handed on at once.
    int status = 0;
    errno = 0;
    // With WNOHANG a child still running would give 0 and a finished one its id. Only -1 with
    // ECHILD proves there is none.
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    // The opener runs on its own, so its record may take a while; the wait ends after about ten
    // seconds.
    for (int i = 0; i < 1000 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // One argument although the folder name contains a space, so the path was not split by a shell
    // on the way.
    EXPECT_EQ(readFile(record), "1\n" + folder() + "\n");
}

TEST_F(PresetStoreTest, OpeningTheFolderWithoutAnOpenerStillCreatesIt)
{
    // A search path that leads nowhere: the call has no result to check, but the folder must have
    // been created before the opener is looked for.
    setEnv("PATH", (fRoot / "nothing-here").string());
    openUserPresetFolder();
    EXPECT_TRUE(fs::is_directory(fPresets));
}
#endif
