// GDAL's settings for this program, and the file names it is given.
#pragma once

#include <string>

namespace kelvorin::gis {

// Made before GDAL's first use. On Windows PROJ reads the proj.db in the
// folder proj beside the running program, the one its libraries were built
// with, never one that PROJ_DATA or another installation names. Elsewhere
// GDAL and PROJ keep the system's settings.
void ConfigureGdal();

// A file name as GDAL takes it: on Windows GDAL (and SQLite below it) reads
// names as UTF-8, while the program holds them in the ANSI code page;
// elsewhere the name as it is.
std::string GdalFileName(const std::string& path);

}  // namespace kelvorin::gis
