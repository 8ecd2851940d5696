// The report of a run as data: the request's choices in the words of the
// command line, how the run ended, and what became of each sheet, taken from
// the run's summary. The JSON text of it is the report module's
// (report/RunReportJson.h); both front ends fill it the same way.
#pragma once

#include <string>
#include <vector>

#include "batch/DmFileTable.h"
#include "batch/RunRequest.h"
#include "batch/RunSummary.h"

namespace kelvorin {

// What a report says about the run as a whole: the request's choices in the
// words of the command line, and how the run ended.
struct RunInfo {
    std::string version;
    std::string workingDirectory;
    int mode = 1;
    std::string extension;
    std::string kanji;        // "jis" or "sjis"
    std::string annotations;  // "text" or "strokes"
    std::string symbols;      // "point" or "strokes"
    double scale = 0.0;       // N of 1:N; 0 with real length
    bool declareCodepage = false;
    bool layerStyles = false;
    bool heights = false;
    bool linetypes = false;
    bool blocks = false;
    bool joinAnnotations = false;
    std::string format = "dxf";  // "dxf", "gpkg" or "shp"
    std::string datum;           // GeoPackage: "jgd2011", "jgd2000" or "tokyo"; empty for DXF
    bool strict = false;
    std::vector<std::string> files;
    std::string startTime;  // ISO 8601, UTC
    std::string endTime;
    int exitStatus = 0;
    std::string interrupted;  // the signal that interrupted the run ("SIGTERM"); empty when none
};

// The choices of a request as a report names them, its working directory
// with every link resolved (platform::ResolvedPath), the start time now; the
// end is EndRunInfo's.
RunInfo DescribeRun(const RunRequest& request, const std::string& version);

// The end of the run in `info`: the end time now, the exit status, and the
// signal that interrupted the run (as the summary heard it), if any.
void EndRunInfo(RunInfo& info, const RunSummary& summary, int exitStatus);

struct RunReport {
    RunInfo run;
    // The tally: the sheets heard of, by their status, and every entry left
    // out (by the listing and by the run).
    int selected = 0;
    int converted = 0;
    int convertedWithWarnings = 0;
    int notConverted = 0;
    int leftOutCount = 0;
    // Mode 2: the merged file and whether it was written.
    bool merged = false;
    std::string mergedPath;
    bool mergedWritten = false;
    std::vector<SheetResult> sheets;
    // The entries the listing left out that the run was asked for.
    std::vector<LeftOutDmFile> leftOut;
};

// The report of a run that has ended: `info` as DescribeRun and EndRunInfo
// filled it, what the summary heard, and the listing's left-out entries that
// count for the run.
RunReport MakeRunReport(const RunInfo& info, const RunSummary& summary, const std::vector<LeftOutDmFile>& leftOut);

}  // namespace kelvorin
