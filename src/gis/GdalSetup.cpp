#include "gis/GdalSetup.h"

#ifdef _WIN32
#include <ogr_srs_api.h>

#include "platform/Process.h"
#include "platform/TextEncoding.h"
#endif

namespace kelvorin::gis {

void ConfigureGdal() {
#ifdef _WIN32
    // PROJ takes its search paths in UTF-8.
    const auto folder = platform::RunningProgram().parent_path() / "proj";
    const std::u8string utf8 = folder.u8string();
    const std::string path(utf8.begin(), utf8.end());
    const char* const paths[] = {path.c_str(), nullptr};
    OSRSetPROJSearchPaths(paths);
#endif
}

std::string GdalFileName(const std::string& path) {
#ifdef _WIN32
    return platform::SystemTextToUtf8(path);
#else
    return path;
#endif
}

}  // namespace kelvorin::gis
