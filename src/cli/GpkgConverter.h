// The hand-over of a --format gpkg run to kelvorin-convert-gpkg: the same
// converter built with GDAL, kept in the program's private folder, so that
// kelvorin-convert itself maps none of GDAL's libraries. Linux only.
#pragma once

#include <iosfwd>
#include <string>

namespace kelvorin::cli {

// The GeoPackage converter's path: KELVORIN_GPKG_CONVERTER (a path relative
// to a program's folder) from the folder of the running executable as the
// system names it, whatever the working directory, PATH or environment;
// empty when the executable's own path cannot be found.
std::string GeoPackageConverterPath();

// Replaces the process by the GeoPackage converter, run with the same
// arguments. Returns only when it cannot be started, after a message on
// err, with the exit status for bad usage.
int HandOverToGeoPackageConverter(int argc, char** argv, std::ostream& err);

}  // namespace kelvorin::cli
