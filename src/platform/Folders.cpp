/*
 * Creates and renames file system entries, reporting the system's errors as false through error
 * codes.
 */
#include "platform/Folders.h"

#include <filesystem>
#include <system_error>

#include "platform/Paths.h"

namespace kelvorin::platform {

namespace fs = std::filesystem;

bool MakeFolder(const std::string& path) {
    std::error_code ec;
    return fs::create_directory(ToFilesystemPath(path), ec) && !ec;
}

bool RenameEntry(const std::string& from, const std::string& to) {
    std::error_code ec;
    // The link's own status is taken, so a dangling link also blocks the rename.
    if (fs::exists(fs::symlink_status(ToFilesystemPath(to), ec))) return false;
    fs::rename(ToFilesystemPath(from), ToFilesystemPath(to), ec);
    return !ec;
}

}  // namespace kelvorin::platform
