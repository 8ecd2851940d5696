// The JSON report of a run (kelvorin-convert --report FILE, the program's
// report option); its schema is docs/run-report.schema.json.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "batch/RunReport.h"

namespace kelvorin::report {

// The report as JSON text (two-space indent, a final line feed).
std::string RunReportJson(const RunReport& report);

// Writes the report's JSON text to path, replacing the file atomically
// (platform::ReplaceFileAtomically: a link or a special file there is
// refused). Returns "" on success, otherwise what went wrong.
std::string WriteRunReport(const RunReport& report, const std::string& path);

// A report that RunReportJson wrote, read back (the program reads what its
// GIS converter did so): how the run ended, the tally, the merged file, each
// sheet with its status, reason, statuses, output, zone, coordinate system,
// extents, entities and warnings by kind, and the entries left out; names in
// the system's encoding. Not read back are the request's choices and the DM
// texts (sheet names, the warnings' tags and messages), which the model
// holds in Shift JIS. Empty when the text is no such report.
std::optional<RunReport> ReadRunReport(std::string_view json);
// The same from the file at path; empty when it cannot be read.
std::optional<RunReport> ReadRunReportFile(const std::string& path);

}  // namespace kelvorin::report
