// A GeoPackage or Shapefile run of the program: the private GIS converter
// (the one kelvorin-convert hands such runs over to) started as a child with
// an argument vector built from the request, its result lines shown in the
// notice as it goes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "batch/RunRequest.h"

namespace kelvorin {

namespace platform {
class RunLock;
}
struct ConversionRun;
struct DmFileTable;
class CProgressDlg;

// The GIS converter beside the running program as the system names it
// (never PATH or the working directory); empty where this program was built
// without one or its own path is unknown.
std::filesystem::path GisConverterPath();

// The converter's arguments for the request and the table's selected
// entries, its own name first; each value is one argument of its own.
std::vector<std::string> GisConverterArguments(const RunRequest& request, const DmFileTable& table);

struct GisRunOutcome {
    bool started = false;
    std::string startProblem;  // why the converter did not start
    int status = -1;           // its exit status
    bool cancelled = false;    // the notice's Cancel stopped it
    int converted = 0;         // result lines of converted sheets
    std::vector<std::string> notConverted;  // the converter's lines about sheets it did not convert
    std::vector<std::string> messages;      // its other lines (warnings, summary, refusals)
};

// Runs the converter under the notice: each result line moves the bar and
// names its sheet; Cancel stops the converter, which then discards the sheet
// it is writing.
GisRunOutcome RunGisConverter(const std::filesystem::path& converter, const std::vector<std::string>& arguments,
                              CProgressDlg& progress, int selected);

// After Cancel stopped the converter: where the system can only terminate it
// (Windows), the output it was writing stays under its temporary name; that
// is removed now, with what killed runs left, under the working directory's
// lock taken for the purpose (nothing is removed while another run holds
// it). Where it heard SIGINT it has discarded that output itself.
void RemoveWhatTheStoppedConverterLeft(const RunRequest& request, const ConversionRun& run, platform::RunLock& lock);

}  // namespace kelvorin
