/*
 * Gathers the outcome of a run, entry by entry, from the calls the run makes as it goes.
 * entryStarted appends a result, and the calls about that entry then write to the last one in
 * sheets_, so they must come before the next entry starts. What is learnt while a sheet is read
 * and written is held aside and enters its result only once the drawing step succeeds. After the
 * last sheet the merged file's result is noted, and the remaining methods count, list and judge
 * what was gathered.
 */
#include "batch/RunSummary.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "dm/DmRecords.h"
#include "intermediate/IntermediateToDxf.h"
#include "intermediate/SectionParser.h"
#include "platform/Interrupt.h"

namespace kelvorin {

const char* SheetStatusName(SheetStatus status) {
    switch (status) {
        case SheetStatus::Converted: return "converted";
        case SheetStatus::ConvertedWithWarnings: return "converted-with-warnings";
        case SheetStatus::NotConverted: return "not-converted";
        case SheetStatus::LeftOut: return "left-out";
    }
    // Reached only by a value outside the enumerators, which then reads as a failure rather than a
    // success.
    return "not-converted";
}

void RunSummary::entryStarted(int index, const char* name, const char* baseName) {
    lastIndex_ = index;
    SheetResult sheet;
    sheet.dmName = name;
    sheets_.push_back(std::move(sheet));
    baseName_ = baseName;
}

void RunSummary::dmConverted(int, dm::DmStatus status) {
    SheetResult& sheet = sheets_.back();
    sheet.dmStatus = dm::DmStatusNumber(status);
    if (dm::DmFailed(status)) sheet.reason = dm::DmStatusText(status);
}

// Held until dxfConverted, so a sheet that fails in the drawing step shows no name, zone or
// extents.
void RunSummary::sheetRead(int, const SummaryRecord& summary, const SheetExtents& extents) {
    readSheetName_ = summary.sheetName;
    readZone_ = summary.zone;
    readExtents_ = extents;
}

void RunSummary::entitiesWritten(int, const EntityCounts& counts) { writtenEntities_ = counts; }

// Must follow this entry's sheetRead and entitiesWritten: the held values are not cleared between
// entries. On failure only the number and the reason are stored, and converted stays unset, which
// sheetWarnings and interrupted rely on.
void RunSummary::dxfConverted(int, IntermediateStatus status) {
    SheetResult& sheet = sheets_.back();
    sheet.dxfStatus = IntermediateStatusNumber(status);
    if (IntermediateFailed(status)) {
        sheet.reason = DescribeIntermediateStatus(status);
        return;
    }
    sheet.converted = true;
    sheet.sheetName = readSheetName_;
    sheet.zone = readZone_;
    sheet.extents = readExtents_;
    sheet.output = NameSheetOutputs(baseName_, mode_, geoPackage_, gisExtension_).output;
    if (geoPackage_) {
        const int epsg = epsgOfZone_ ? epsgOfZone_(readZone_) : 0;
        // Zero stands for no known code, and crs is then left untouched.
        if (epsg != 0) sheet.crs = epsg;
        if (countEntities_ && gisCounts_) sheet.entities = gisCounts_();
    } else if (countEntities_) {
        sheet.entities = writtenEntities_;
    }
}

// Has to come after dxfConverted, since the status is raised only for a sheet already marked
// converted; a failed one keeps its status but still gets its warnings.
void RunSummary::sheetWarnings(int, const WarningCollector& warnings) {
    SheetResult& sheet = sheets_.back();
    sheet.warnings = warnings;
    if (sheet.converted) {
        sheet.status = warnings.empty() ? SheetStatus::Converted : SheetStatus::ConvertedWithWarnings;
    }
}

// The status hangs on the wording of the reason, compared as text and not by pointer.
void RunSummary::entryRefused(int, const char* reason) {
    SheetResult& sheet = sheets_.back();
    sheet.reason = reason;
    // A special file is left out like a name the table cannot hold; an entry
    // whose output another entry writes is a sheet that did not convert.
    sheet.status = std::strcmp(reason, kRefusalNotRegularFile) == 0 ? SheetStatus::LeftOut : SheetStatus::NotConverted;
}

void RunSummary::interrupted(int index, int signal) {
    interruptSignal_ = signal;
    // Marks a sheet only if the signal hit the entry started last, before it was converted. With
    // entry 3 started last, index 4 or -1 records just the signal.
    if (index >= 0 && index == lastIndex_ && !sheets_.empty() && !sheets_.back().converted) {
        sheets_.back().reason = kReasonInterrupted;
        sheets_.back().interrupted = true;
    }
}

void RunSummary::workersReduced(int asked, int started) { reducedWorkers_ = std::make_pair(asked, started); }

void RunSummary::noteMergedResult(MergedOutcome::Result result, const std::string& path) {
    mergedResult_ = result;
    mergedPath_ = path;
    // No sheet's output is in a merged file that was not written.
    if (!mergedOk()) {
        for (SheetResult& sheet : sheets_) sheet.output.clear();
    }
}

void RunSummary::mergedWritten(const MergedOutcome& outcome) { noteMergedResult(outcome.result, outcome.path); }

void RunSummary::gisMergedWritten(MergedOutcome::Result result, const std::string& path) {
    noteMergedResult(result, path);
    // Also a signal while the merged file is finished, after the last sheet
    // went in, ends the run as interrupted.
    if (result == MergedOutcome::Result::Interrupted && interruptSignal_ == 0) {
        interruptSignal_ = platform::InterruptSignal();
    }
}

int RunSummary::count(SheetStatus status) const {
    int n = 0;
    for (const SheetResult& sheet : sheets_) n += sheet.status == status ? 1 : 0;
    return n;
}

std::vector<LeftOutDmFile> RunSummary::allLeftOut(const std::vector<LeftOutDmFile>& listed) const {
    std::vector<LeftOutDmFile> all = listed;
    for (const SheetResult& sheet : sheets_) {
        if (sheet.status == SheetStatus::LeftOut) all.push_back({sheet.dmName, sheet.reason});
    }
    return all;
}

// Keeps the order in which reasons first appear: a, b, a gives (a, 2), (b, 1).
std::vector<std::pair<std::string, int>> CountReasons(const std::vector<LeftOutDmFile>& entries) {
    std::vector<std::pair<std::string, int>> reasons;
    for (const LeftOutDmFile& entry : entries) {
        const auto same = std::find_if(reasons.begin(), reasons.end(),
                                       [&entry](const auto& reason) { return reason.first == entry.reason; });
        if (same != reasons.end()) {
            ++same->second;
        } else {
            reasons.emplace_back(entry.reason, 1);
        }
    }
    return reasons;
}

// Comparing with the number selected catches a run that stopped early: 4 entries started of 5
// selected is false even if all 4 converted. Warnings count against the run only when strict.
bool RunSummary::allConverted(const std::vector<LeftOutDmFile>& listedLeftOut, bool strict, int selected) const {
    return static_cast<int>(sheets_.size()) == selected && interruptSignal_ == 0 && count(SheetStatus::NotConverted) == 0 && count(SheetStatus::LeftOut) == 0 &&
           listedLeftOut.empty() && mergedOk() && !(strict && count(SheetStatus::ConvertedWithWarnings) > 0);
}

}  // namespace kelvorin
