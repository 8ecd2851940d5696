// The JSON report of a kelvorin-convert run (--report FILE); its schema is
// docs/run-report.schema.json.
#pragma once

#include <string>
#include <vector>

#include "batch/DmFileTable.h"
#include "cli/RunLog.h"

namespace kelvorin::cli {

// What the report says about the run as a whole.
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
    std::string format = "dxf";  // "dxf" or "gpkg"
    std::string datum;           // GeoPackage: "jgd2011", "jgd2000" or "tokyo"; empty for DXF
    bool strict = false;
    std::vector<std::string> files;
    std::string startTime;  // ISO 8601, UTC
    std::string endTime;
    int exitStatus = 0;
    std::string interrupted;  // the signal that interrupted the run ("SIGTERM"); empty when none
};

// The current time as "YYYY-MM-DDTHH:MM:SSZ".
std::string UtcTimestamp();

// EPSG codes of the plane rectangular system of zone 1..19 in JGD2011,
// JGD2000 and the Tokyo datum; 0 for any other zone.
struct ZoneEpsg {
    int jgd2011 = 0;
    int jgd2000 = 0;
    int tokyo = 0;
};
ZoneEpsg ZoneEpsgCodes(int zone);

// The report as JSON text (two-space indent, a final line feed).
std::string RunReportJson(const RunInfo& run, const RunLog& log, const std::vector<LeftOutDmFile>& leftOut);

// Writes text to path, replacing the file atomically: a temporary file beside
// it, renamed over it. Refuses a path that is a link or not a regular file.
// Returns "" on success, otherwise what went wrong.
std::string ReplaceFileAtomically(const std::string& path, const std::string& text);

}  // namespace kelvorin::cli
