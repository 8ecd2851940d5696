/*
 * Builds a second program's command line from this one's and lets it take over the run, or
 * explains on err why it could not. A true result from HandOver ends the matter with that
 * program's status; the message and the usage status are reached only on failure.
 */
#include "cli/GpkgConverter.h"

#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "batch/GisHandOver.h"
#include "cli/ConvertCommand.h"
#include "platform/Paths.h"
#include "platform/Process.h"

namespace kelvorin::cli {

std::filesystem::path GeoPackageConverterPath() { return ProgramBesideThisOne(KELVORIN_GPKG_CONVERTER); }

int HandOverToGeoPackageConverter(int argc, char** argv, std::ostream& err) {
    const std::filesystem::path path = GeoPackageConverterPath();
    platform::HandOverError error;
    if (!path.empty()) {
        // The caller's arguments as they came, its program name first.
        std::vector<std::string> arguments{argc >= 1 ? argv[0] : "kelvorin-convert"};
        for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
        // Text still buffered here could be lost or printed late once another program has taken
        // over.
        std::cout.flush();
        err.flush();
        int status = 0;
        if (platform::HandOver(path, arguments, status, error)) return status;
    }
    // An empty path is tested first, because HandOver was then never called and error holds
    // nothing.
    err << "kelvorin-convert: --format gpkg and --format shp need the GeoPackage converter "
        << (path.empty() ? std::string("kelvorin-convert-gpkg") : platform::FromFilesystemPath(path))
        << ", which "
        << (path.empty()     ? std::string("cannot be located (the system does not name the running program)")
            : error.missing ? std::string("is missing (reinstall kelvorin)")
                            : "cannot be started: " + error.message)
        << "\n";
    return kExitUsage;
}

}  // namespace kelvorin::cli
