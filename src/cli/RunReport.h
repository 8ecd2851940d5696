// The JSON report of a kelvorin-convert run (--report FILE); its schema is
// docs/run-report.schema.json.
#pragma once

#include <string>
#include <vector>

#include "batch/DmFileTable.h"
#include "batch/RunSummary.h"

namespace kelvorin::cli {

// The report as JSON text (two-space indent, a final line feed).
std::string RunReportJson(const RunInfo& run, const RunSummary& summary, const std::vector<LeftOutDmFile>& leftOut);

// Writes text to path, replacing the file atomically: a temporary file beside
// it, renamed over it. Refuses a path that is a link or not a regular file.
// Returns "" on success, otherwise what went wrong.
std::string ReplaceFileAtomically(const std::string& path, const std::string& text);

}  // namespace kelvorin::cli
