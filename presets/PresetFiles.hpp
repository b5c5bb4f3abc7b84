// The file and text utilities beneath the preset store, one implementation per platform: the Windows
// one on the wide-character Windows and C runtime calls, the POSIX one on the plain C and POSIX calls.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace plonvar
{

// A string of UTF-16 units, the form Windows takes its paths in.
#ifdef _WIN32
using WideString = std::wstring;
#else
using WideString = std::u16string;
#endif

// UTF-8 to UTF-16 and back; an empty input gives an empty result.
WideString utf8ToWide(const std::string& text);
std::string wideToUtf8(const WideString& text);

// Reads a whole file, at most its first 65536 bytes. False only when the file cannot be opened, and
// then text is left unchanged.
bool readTextFile(const std::string& path, std::string& text);

// Creates every missing level of a directory path. False when a level can neither be created nor
// found as a directory; an existing entry of any kind counts as present.
bool createDirectories(const std::string& path);

// fopen with a UTF-8 path; the caller closes the stream.
FILE* openFileUtf8(const std::string& path, const char* mode);

namespace detail
{

// The separator between the preset folder and a file name.
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// Paths of the non-directory entries of `folder` whose names end in ".qvpreset", in the order the
// file system returns them. Empty when the folder is missing or cannot be listed.
std::vector<std::string> listPresetFilePaths(const std::string& folder);

// Hands what `stream` has written so far to the disk itself (it must already be flushed from the
// stream's buffer), so that a power cut afterwards cannot lose it. False when the system reports an error.
bool flushToDisk(FILE* stream);

// Moves `from` over `to`, replacing `to` when it exists. On POSIX the folder's entry is then written to
// the disk as well; on Windows a target that another program holds open for a moment is waited for
// a few tens of milliseconds.
bool replaceFile(const std::string& from, const std::string& to);

// A name part unique to this process, so that two programs saving at once never share a temporary file
// (within the process, a count of saves tells them apart).
std::string processTag();

// True for the names Windows keeps for devices (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, in any
// case, also followed by spaces, full stops or an extension), which would open a device instead of a file.
bool isDeviceFileName(const std::string& fileName);

// Asks the desktop to show `folder`; the result is not reported.
void showFolder(const std::string& folder);

} // namespace detail

} // namespace plonvar
