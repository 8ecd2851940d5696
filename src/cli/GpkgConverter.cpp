#include "cli/GpkgConverter.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "cli/ConvertCommand.h"

namespace kelvorin::cli {

std::string GeoPackageConverterPath() {
    // The kernel's own record of the executable: a link or a relative name
    // it was started through does not change it.
    std::vector<char> buffer(4096);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
    const std::string self(buffer.data(), static_cast<std::size_t>(n));
    const std::filesystem::path folder = std::filesystem::path(self).parent_path();
    if (folder.empty()) return {};
    // The kernel's path has no links, so ".." is its parent folder.
    return (folder / KELVORIN_GPKG_CONVERTER).lexically_normal().string();
}

int HandOverToGeoPackageConverter(int argc, char** argv, std::ostream& err) {
    const std::string path = GeoPackageConverterPath();
    int error = 0;
    if (!path.empty()) {
        // The caller's arguments as they came, its program name first.
        std::string name = argc >= 1 ? argv[0] : "kelvorin-convert";
        std::vector<char*> arguments{name.data()};
        for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        std::cout.flush();
        err.flush();
        execv(path.c_str(), arguments.data());
        error = errno;
    }
    err << "kelvorin-convert: --format gpkg needs the GeoPackage converter "
        << (path.empty() ? std::string("kelvorin-convert-gpkg") : path) << ", which "
        << (path.empty() ? std::string("cannot be located (/proc/self/exe is unreadable)")
                         : error == ENOENT ? std::string("is missing (reinstall kelvorin)")
                                           : std::string("cannot be started: ") + std::strerror(error))
        << "\n";
    return kExitUsage;
}

}  // namespace kelvorin::cli
