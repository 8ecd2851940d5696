// GDAL's settings for this program.
#pragma once

namespace kelvorin::gis {

// Made before GDAL's first use. Where the program carries PROJ's data
// (platform::BundledDataFolder: the folder proj beside it on Windows), PROJ
// reads the proj.db there, the one its libraries were built with, never one
// that PROJ_DATA or another installation names. Elsewhere GDAL and PROJ keep
// the system's settings. File names go to GDAL through
// platform::Utf8FileName.
void ConfigureGdal();

}  // namespace kelvorin::gis
