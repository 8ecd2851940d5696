// Paths relative to the current directory, formed with the native separator.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelvorin::platform {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// folder + separator + name, e.g. MakePath("DM", "A123.SHI") is "DM/A123.SHI"
// here and "DM\A123.SHI" on Windows.
std::string MakePath(std::string_view folder, std::string_view name);

// A name inside a directory: MakePath(directory, name), or name itself when
// directory is "" (the current directory).
std::string InDirectory(std::string_view directory, std::string_view name);

// Deletes a file; false when it did not exist or could not be deleted.
bool RemoveFile(const std::string& path);

bool IsDirectory(const std::string& path);
// A folder whose entries can be listed (false for one removed meanwhile).
bool IsReadableDirectory(const std::string& path);
bool FileExists(const std::string& path);

// The path in full: absolute and without "." or ".." steps ("" is the
// current directory), for messages that name a folder or file. The path
// itself when it cannot be made absolute.
std::string FullPath(const std::string& path);

// The path with every link resolved ("" is the current directory), as the
// report names the working directory; the absolute path when it cannot be
// resolved.
std::string ResolvedPath(const std::string& path);

// Paths are byte strings in the system's narrow encoding: on Windows the ANSI
// code page (Shift JIS on a Japanese Windows), as the narrow Win32 calls and
// fopen take them. std::filesystem on mingw-w64 would read such a string as
// Latin-1 and hand back UTF-8, so every path crosses into and out of it here.
std::filesystem::path ToFilesystemPath(const std::string& path);
std::string FromFilesystemPath(const std::filesystem::path& path);

}  // namespace kelvorin::platform
