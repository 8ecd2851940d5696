// The command-line converter: the batch of the program without dialogs.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "batch/RunRequest.h"

namespace kelvorin::cli {

// Exit statuses of kelvorin-convert.
enum ExitStatus : int {
    kExitAllConverted = 0,  // every selected file converted
    kExitSomeFailed = 1,    // at least one selected file did not convert
    kExitUsage = 2,         // bad usage, missing folder or support file, nothing to convert,
                            // another conversion running in the working directory
    // An interrupted run exits with 128 + the signal: 130 (SIGINT, and the
    // end of standard input with --stop-when-input-closes), 143 (SIGTERM).
};

// A command line's request: the run, and how the run is printed.
struct ConvertRequest {
    RunRequest run;
    bool progress = false;       // progress display on the error stream
    bool plainProgress = false;  // ... redrawn without escape sequences
    bool verbose = false;        // every warning on a line of its own
    bool quiet = false;          // failures and the summary only
    // The end of standard input interrupts the run as SIGINT does: how a
    // program that runs kelvorin-convert as its child stops it, and how the
    // child stops when that program ends in any way.
    bool stopWhenInputCloses = false;
    std::string version;         // for the report
};

// Runs the request; the result line of each converted file goes to out,
// failures, warnings, notices, the summary and the progress display to err
// (the result lines too when the report goes to out).
// Returns an ExitStatus.
int RunConvert(const ConvertRequest& request, std::ostream& out, std::ostream& err);

// Hands a --format gpkg command line over to a converter that has the
// GeoPackage output; returns an exit status only when it cannot.
using GeoPackageHandOver = int (*)(int argc, char** argv, std::ostream& err);

// Parses the command line and runs it. Returns the exit status. Built
// without the GeoPackage output, a --format gpkg run goes to handOver when
// one is given and is refused otherwise.
int ConvertMain(int argc, char** argv, std::ostream& out, std::ostream& err, const char* version,
                GeoPackageHandOver handOver = nullptr);

}  // namespace kelvorin::cli
