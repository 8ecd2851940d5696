#include "platform/Paths.h"

#include <cstdio>
#include <system_error>
#include <filesystem>

namespace kelvorin::platform {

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

bool IsDirectory(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

bool IsReadableDirectory(const std::string& path) {
    std::error_code ec;
    std::filesystem::directory_iterator entries(path, ec);
    return !ec;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

}  // namespace kelvorin::platform
