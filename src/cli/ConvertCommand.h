// The command-line converter: the batch of the program without dialogs.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace kelvorin::cli {

// Exit statuses of kelvorin-convert.
enum ExitStatus : int {
    kExitAllConverted = 0,  // every selected file converted
    kExitSomeFailed = 1,    // at least one selected file did not convert
    kExitUsage = 2,         // bad usage, missing folder or support file, nothing to convert,
                            // another conversion running in the working directory
    // An interrupted run exits with 128 + the signal: 130 (SIGINT), 143 (SIGTERM).
};

struct ConvertRequest {
    std::string workingDirectory;  // empty: the current directory
    int mode = 1;
    std::string extension = "SHI";
    int kanjiCode = 0;         // 0 JIS, 1 Shift JIS
    int annotationStyle = 0;   // 0 TEXT, 1 strokes
    int symbolStyle = 0;       // 0 POINT, 1 strokes
    bool scaleGiven = false;
    std::string scaleText;     // read as the settings dialog reads its scale box
    bool listOnly = false;
    bool declareCodepage = false;
    bool layerStyles = false;
    bool heights = false;       // contours and spot heights with their heights
    bool linetypes = false;     // dashed and dotted line styles by code
    bool blocks = false;        // map symbols as INSERTs of one block per code
    bool joinAnnotations = false;  // one TEXT per annotation, vertical ones upright
    std::string format = "dxf"; // "dxf", "gpkg" or "shp"
    std::string datum = "jgd2011";  // GeoPackage: "jgd2011", "jgd2000" or "tokyo"  // entities in their layer's colour, texts in the Japanese style
    bool progress = false;     // progress display on the error stream
    bool plainProgress = false;  // ... redrawn without escape sequences
    bool verbose = false;      // every warning on a line of its own
    bool quiet = false;        // failures and the summary only
    bool strict = false;       // a sheet with warnings counts as failed for the exit status
    std::string reportPath;    // --report FILE: JSON report of the run; empty: none
    std::string version;       // for the report
    std::vector<std::string> files;  // names of table entries; empty: all
    int jobs = 0;              // sheets converted at once; 0: one per processor core
};

// Runs the request; the result line of each converted file goes to out,
// failures, warnings, notices, the summary and the progress display to err.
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
