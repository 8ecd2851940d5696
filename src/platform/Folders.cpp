#include "platform/Folders.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include "platform/Paths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kelvorin::platform {

namespace fs = std::filesystem;

namespace {

std::atomic<unsigned> markedCounter{0};

unsigned long CurrentProcess() {
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return static_cast<unsigned long>(getpid());
#endif
}

}  // namespace

bool MakeFolder(const std::string& path) {
    std::error_code ec;
    return fs::create_directory(ToFilesystemPath(path), ec) && !ec;
}

std::vector<std::string> FolderEntries(const std::string& path) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(ToFilesystemPath(path), ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(FromFilesystemPath(it->path().filename()));
    }
    return names;
}

bool IsLink(const std::string& path) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(ToFilesystemPath(path), ec));
}

bool RenameEntry(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(ToFilesystemPath(to), ec))) return false;
    fs::rename(ToFilesystemPath(from), ToFilesystemPath(to), ec);
    return !ec;
}

std::string MarkedTemporaryName(const std::string& path) {
    const fs::path p = ToFilesystemPath(path);
    const std::string name = "." + FromFilesystemPath(p.filename()) + "." + std::to_string(CurrentProcess()) + "-" +
                             std::to_string(markedCounter.fetch_add(1)) + ".tmp";
    return FromFilesystemPath(p.parent_path() / ToFilesystemPath(name));
}

}  // namespace kelvorin::platform
