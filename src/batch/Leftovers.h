// What runs that were killed (SIGKILL, a power cut) left in a working
// directory: their temporary outputs, GeoPackages with their journals and
// private job folders. Only names formed by platform::TemporaryPath are
// touched, so a user's file never is.
#pragma once

#include "batch/ConversionRun.h"

namespace kelvorin {

// Removes every entry with a temporary name in the working directory and in
// its folder DXF. Only for a run that holds the working directory's lock, so
// that no live run's files are taken. Returns the number of entries removed.
int RemoveLeftoversOfKilledRuns(const ConversionRun& run);

}  // namespace kelvorin
