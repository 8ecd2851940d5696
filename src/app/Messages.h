// The program's Japanese words for what a run reports: the failures of the
// DM reader and of the DXF conversion, the refusals of single entries, the
// entries left out of the file table, the warning kinds with their hints,
// and the outcome of the merged drawing.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/BatchRun.h"
#include "batch/RunSummary.h"
#include "batch/RunRequest.h"
#include "dm/DmRecords.h"
#include "intermediate/IntermediateStatus.h"

namespace kelvorin {

std::string DmStatusWords(dm::DmStatus status);
std::string IntermediateStatusWords(IntermediateStatus status);
// A refusal of one entry as the batch gives it (kRefusalNotRegularFile,
// kRefusalNoBaseName, or OutputTakenRefusal's words).
std::string RefusalWords(const std::string& reason);
// Why the file table left a name out (kNameTooLong, kNameNotShiftJis,
// kNameNotInCodePage).
std::string LeftOutWords(const std::string& reason);
// The words of a warning kind ("number-missing"); the kind itself when it is
// not known here.
std::string WarningKindWords(std::string_view kind);
// The hint for a warning kind, "" when there is none; kanjiCode is the code
// the run used (0 JIS, 1 Shift JIS).
std::string WarningKindHint(std::string_view kind, std::int16_t kanjiCode);
// The merged drawing's outcome other than Written, naming its path.
std::string MergedOutcomeWords(MergedOutcome::Result result, const std::string& path);
// A refusal of the run request for a message box: its Japanese words, with
// the file or folder it names (in the narrow encoding of file names) turned
// into the dialogs' text.
std::string RefusalMessage(const Refusal& refusal);

// Why a sheet of a run's summary (or of the GIS converter's report) did not
// convert: the words of its refusal, of the DM reader's failure or of the
// conversion's; `stopped` for a sheet that an interruption cut short.
std::string SheetFailureWords(const SheetResult& sheet, const std::string& stopped);
// A sheet's warning kinds with their counts, in the order first met.
std::vector<std::pair<std::string, int>> KindCounts(const WarningCollector& warnings);
// A sheet's warnings by kind with their counts on one line
// ("数値の欄が空です ×2、…"); the hints of its kinds go into `hints`.
std::string WarningKindsLine(const std::vector<std::pair<std::string, int>>& kinds, std::int16_t kanjiCode,
                             std::set<std::string>& hints);

}  // namespace kelvorin
