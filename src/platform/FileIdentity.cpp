/*
 * Answers questions about paths by asking the system anew at each call, with no state kept between
 * calls. Identity and link tests have a Windows and a POSIX form; the folder and current directory
 * functions share one form built on std::filesystem and error codes.
 */
#include "platform/FileIdentity.h"

#include <filesystem>
#include <system_error>

#include "platform/Paths.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/FileAccess.h"
#else
#include <sys/stat.h>
#endif

namespace kelvorin::platform {

#ifdef _WIN32

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    // No access is asked for: the identity of a file opened elsewhere for
    // writing can still be read. Backup semantics open folders too.
    HANDLE handle = CreateFileW(WidePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!ok) return std::nullopt;
    // The two 32-bit halves make one index: high 1 and low 2 give 4294967298.
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool IsLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
    // pass as a link.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

#else

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

bool IsLink(const std::string& path) {
    struct stat info;
    // lstat examines the link itself; stat would follow it and report the target's type.
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

#endif

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(ToFilesystemPath(folder), ec);
    if (ec) return names;
    for (const auto& entry : it) names.push_back(FromFilesystemPath(entry.path().filename()));
    return names;
}

bool CurrentDirectoryExists() {
    std::error_code ec;
    // The left operand fills ec before the right one reads it.
    return !std::filesystem::current_path(ec).empty() && !ec;
}

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(ToFilesystemPath(path), ec);
    if (ec) return path;
    // Works on the text alone: "/a/link/../b" becomes "/a/b" wherever the link leads.
    return FromFilesystemPath(absolute.lexically_normal());
}

}  // namespace kelvorin::platform
