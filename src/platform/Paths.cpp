/*
 * Builds and tests path strings and turns them into full or resolved forms, with one set of tests
 * per platform. The functions keep no state. Code that needs std::filesystem crosses over through
 * ToFilesystemPath and back through FromFilesystemPath, and the error_code forms make a failed
 * look-up an ordinary result instead of an exception.
 */
#include "platform/Paths.h"

#include "platform/FileIdentity.h"
#include "platform/TextEncoding.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kelvorin::platform {

// The separator goes in unconditionally, so an empty folder would give "/name", a path from the
// root; InDirectory handles that case.
std::string MakePath(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    path.push_back(kPathSeparator);
    path.append(name);
    return path;
}

std::string InDirectory(std::string_view directory, std::string_view name) {
    if (directory.empty()) return std::string(name);
    return MakePath(directory, name);
}

bool RemoveFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

#ifdef _WIN32

bool IsDirectory(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsReadableDirectory(const std::string& path) {
    WIN32_FIND_DATAA found;
    // An empty path searches for plain "*", which lists the current directory.
    HANDLE search = FindFirstFileA(InDirectory(path, "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::filesystem::path ToFilesystemPath(const std::string& path) {
    return std::filesystem::path(Widen(path, NarrowEncoding::System));
}

std::string FromFilesystemPath(const std::filesystem::path& path) {
    return Narrow(path.native(), NarrowEncoding::System);
}

#else

bool IsDirectory(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

bool IsReadableDirectory(const std::string& path) {
    std::error_code ec;
    std::filesystem::directory_iterator entries(path, ec);
    return !ec;
}

// True for an entry of any kind, folders included; an error counts as not there.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

std::filesystem::path ToFilesystemPath(const std::string& path) { return std::filesystem::path(path); }

std::string FromFilesystemPath(const std::filesystem::path& path) { return path.native(); }

#endif

std::string FullPath(const std::string& path) {
    // The loop below strips "/tmp/" to "/tmp", while the size test keeps a lone "/".
    std::string full = AbsolutePath(path.empty() ? "." : path);
    // A folder's full path carries no separator at its end.
    while (full.size() > 1 && (full.back() == '/' || full.back() == kPathSeparator)) {
        if (full.size() == 3 && full[1] == ':') break;  // a drive's root, "C:\\"
        full.pop_back();
    }
    return full;
}

std::string ResolvedPath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path asked = path.empty() ? std::filesystem::path(".") : ToFilesystemPath(path);
    // canonical needs the whole path to exist; for a file not yet written the fallback only makes
    // the path absolute, leaving links in it.
    std::filesystem::path resolved = std::filesystem::canonical(asked, ec);
    if (ec) resolved = std::filesystem::absolute(asked, ec);
    return FromFilesystemPath(resolved);
}

}  // namespace kelvorin::platform
