// The JSON report of a run (kelvorin-convert --report FILE, the program's
// report option); its schema is docs/run-report.schema.json.
#pragma once

#include <string>

#include "batch/RunReport.h"

namespace kelvorin::report {

// The report as JSON text (two-space indent, a final line feed).
std::string RunReportJson(const RunReport& report);

// Writes the report's JSON text to path, replacing the file atomically
// (platform::ReplaceFileAtomically: a link or a special file there is
// refused). Returns "" on success, otherwise what went wrong.
std::string WriteRunReport(const RunReport& report, const std::string& path);

}  // namespace kelvorin::report
