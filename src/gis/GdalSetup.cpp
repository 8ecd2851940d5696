#include "gis/GdalSetup.h"

#include <ogr_srs_api.h>
#include <sqlite3.h>

#include "platform/Process.h"

namespace kelvorin::gis {

void ConfigureGdal() {
    // SQLite's count of the memory it holds takes a global mutex at every
    // allocation, a tenth of a GeoPackage run; nothing reads the count. Only
    // possible before SQLite starts (PROJ's database opens it); later the
    // call is refused and changes nothing.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    // Where the program carries PROJ's database, PROJ reads that one, the
    // one its libraries were built with, never one that PROJ_DATA or another
    // installation names. Elsewhere GDAL and PROJ keep the system's settings.
    const std::filesystem::path folder = platform::BundledDataFolder("proj");
    if (folder.empty()) return;
    // PROJ takes its search paths in UTF-8.
    const std::u8string utf8 = folder.u8string();
    const std::string path(utf8.begin(), utf8.end());
    const char* const paths[] = {path.c_str(), nullptr};
    OSRSetPROJSearchPaths(paths);
}

}  // namespace kelvorin::gis
