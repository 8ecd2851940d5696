// The hand-over of a --format gpkg run to kelvorin-convert-gpkg: the same
// converter built with GDAL, kept in the program's private folder, so that
// kelvorin-convert itself loads none of GDAL's libraries.
#pragma once

#include <filesystem>
#include <iosfwd>

namespace kelvorin::cli {

// The GeoPackage converter's path: KELVORIN_GPKG_CONVERTER (a path relative
// to a program's folder) from the folder of the running executable as the
// system names it, whatever the working directory, PATH or environment;
// empty when the executable's own path cannot be found.
std::filesystem::path GeoPackageConverterPath();

// Runs the GeoPackage converter with the same arguments in place of this
// process (on Windows as a child whose exit status it returns). Returns the
// exit status for bad usage, after a message on err, when it cannot be
// started.
int HandOverToGeoPackageConverter(int argc, char** argv, std::ostream& err);

}  // namespace kelvorin::cli
