// A GeoPackage or Shapefile run of the program: the private GIS converter
// (the one kelvorin-convert hands such runs over to) started as a child with
// an argument vector built from the request, its result lines shown in the
// notice as it goes, and its report read when it ends.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "batch/RunReport.h"
#include "batch/RunRequest.h"

namespace kelvorin {

namespace platform {
class RunLock;
}
struct ConversionRun;
class CProgressDlg;

// The GIS converter beside the running program as the system names it
// (never PATH or the working directory); empty where this program was built
// without one or its own path is unknown.
std::filesystem::path GisConverterPath();

struct GisRunOutcome {
    bool started = false;
    std::string startProblem;  // why the converter did not start
    int status = -1;           // its exit status
    bool cancelled = false;    // the notice's Cancel stopped it
    bool endedHard = false;    // ... and it had to be ended hard, not having stopped in time
    int converted = 0;         // result lines of converted sheets
    std::vector<std::string> notConverted;  // the converter's lines about sheets it did not convert
    std::vector<std::string> messages;      // its other lines (warnings, refusals, notices; not the summary)
    std::vector<std::string> runMessages;   // those of them not about a single sheet
    // What the converter's report says it did, where it wrote one that this
    // program can read.
    std::optional<RunReport> report;
};

// Runs the converter under the notice: each result line moves the bar and
// names its sheet; Cancel stops the converter by closing its standard input
// (ChildProcess::stop()), and it then discards the sheet it is writing, as
// after SIGINT, on every system. `reportPath`: the report the arguments ask the converter
// for, read when it has ended ("" for none).
GisRunOutcome RunGisConverter(const std::filesystem::path& converter, const std::vector<std::string>& arguments,
                              CProgressDlg& progress, int selected, const std::string& reportPath);

// After Cancel had to end the converter hard (it did not stop in time), the
// output it was writing stays under its temporary name; that is removed now,
// with what killed runs left, under the working directory's lock taken for
// the purpose (nothing is removed while another run holds it). A converter
// that stopped on its own has discarded that output itself.
void RemoveWhatTheStoppedConverterLeft(const RunRequest& request, const ConversionRun& run, platform::RunLock& lock);

}  // namespace kelvorin
