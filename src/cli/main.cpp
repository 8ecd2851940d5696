/*
 * Prepares the console for the standard streams, then passes the arguments, both output streams
 * and the version to ConvertMain, whose result becomes the exit status of the process.
 */
#include <iostream>

#include "cli/ConvertCommand.h"
#ifdef KELVORIN_GPKG_CONVERTER
#include "cli/GpkgConverter.h"
#endif
#include "platform/Console.h"

int main(int argc, char** argv) {
    kelvorin::platform::UseConsoleForStandardStreams();
#ifdef KELVORIN_GPKG_CONVERTER
    // --format gpkg runs in the converter that has GDAL.
    return kelvorin::cli::ConvertMain(argc, argv, std::cout, std::cerr, KELVORIN_VERSION,
                                      &kelvorin::cli::HandOverToGeoPackageConverter);
#else
    return kelvorin::cli::ConvertMain(argc, argv, std::cout, std::cerr, KELVORIN_VERSION);
#endif
}
