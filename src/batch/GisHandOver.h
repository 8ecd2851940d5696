// The GIS converter that a run with a GIS output is handed to: where it is,
// and the command line that asks it for a request's run.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "batch/RunRequest.h"

namespace kelvorin {

// The program at `relative` (a path relative to the running program's
// folder, as the build and the packages place the GIS converter) from the
// folder of the running executable as the system names it, whatever the
// working directory, PATH or environment; empty when the system does not
// name the running program.
std::filesystem::path ProgramBesideThisOne(std::string_view relative);

// The converter's arguments for the request's run over the DM files `files`,
// its own name first; each value is joined to its option ("--extension=SHI")
// and the names follow "--", so that none is taken for an option. The converter is asked to
// stop when its standard input closes (ChildProcess::stop() closes it).
std::vector<std::string> GisConverterArguments(const RunRequest& request, const std::vector<std::string>& files);

}  // namespace kelvorin
