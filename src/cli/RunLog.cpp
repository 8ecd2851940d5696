#include "cli/RunLog.h"

#include <cstring>
#include <ostream>
#include <string>
#include <utility>

#include "batch/BatchRun.h"
#include "cli/RunReport.h"
#include "dm/DmRecords.h"
#include "intermediate/IntermediateToDxf.h"
#include "intermediate/SectionParser.h"
#include "platform/Console.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace kelvorin::cli {


const char* SheetStatusName(SheetStatus status) {
    switch (status) {
        case SheetStatus::Converted: return "converted";
        case SheetStatus::ConvertedWithWarnings: return "converted-with-warnings";
        case SheetStatus::NotConverted: return "not-converted";
        case SheetStatus::LeftOut: return "left-out";
    }
    return "not-converted";
}

RunLog::RunLog(int mode, int total, Verbosity verbosity, bool progress, bool countEntities, std::ostream& out,
               std::ostream& err)
    : mode_(mode),
      total_(total),
      verbosity_(verbosity),
      progress_(progress),
      countEntities_(countEntities),
      out_(out),
      err_(err) {}

void RunLog::clearProgress() {
    if (!progress_) return;
    if (plainProgress_) {
        err_ << '\r' << std::string(progressWidth_, ' ') << '\r' << std::flush;
    } else {
        err_ << "\r\x1b[K" << std::flush;
    }
    progressWidth_ = 0;
}

void RunLog::showProgress(const std::string& line) {
    if (plainProgress_) {
        // Blanks over what is left of a longer line shown before.
        const std::size_t blanks = progressWidth_ > line.size() ? progressWidth_ - line.size() : 0;
        err_ << '\r' << line << std::string(blanks, ' ') << std::flush;
    } else {
        err_ << '\r' << line << "\x1b[K" << std::flush;
    }
    progressWidth_ = line.size();
}

void RunLog::entryStarted(int index, const char* name, const char* baseName) {
    lastIndex_ = index;
    SheetResult sheet;
    sheet.dmName = name;
    sheets_.push_back(std::move(sheet));
    baseName_ = baseName;
    if (progress_) {
        std::string line(1, '[');
        line += std::to_string(sheets_.size());
        line += '/';
        line += std::to_string(total_);
        line += "] ";
        line += name;
        showProgress(line);
    }
}

void RunLog::dmConverted(int, dm::DmStatus status) {
    SheetResult& sheet = sheets_.back();
    sheet.dmStatus = dm::DmStatusNumber(status);
    if (!dm::DmFailed(status)) return;
    sheet.reason = dm::DmStatusText(status);
    clearProgress();
    err_ << platform::Printable(sheet.dmName) << ": not converted: " << platform::Printable(sheet.reason) << "\n";
}

void RunLog::sheetRead(int, const SummaryRecord& summary, const SheetExtents& extents) {
    readSheetName_ = summary.sheetName;
    readZone_ = summary.zone;
    readExtents_ = extents;
}

void RunLog::entitiesWritten(int, const EntityCounts& counts) { writtenEntities_ = counts; }

void RunLog::dxfConverted(int, IntermediateStatus status) {
    SheetResult& sheet = sheets_.back();
    sheet.dxfStatus = IntermediateStatusNumber(status);
    if (IntermediateFailed(status)) {
        sheet.reason = DescribeIntermediateStatus(status);
        clearProgress();
        err_ << platform::Printable(sheet.dmName) << ": not converted: " << platform::Printable(sheet.reason) << "\n";
        return;
    }
    sheet.converted = true;
    sheet.sheetName = readSheetName_;
    sheet.zone = readZone_;
    sheet.extents = readExtents_;
    const SheetOutputs outputs = NameSheetOutputs(baseName_, mode_, geoPackage_);
    sheet.output = outputs.output;
    if (geoPackage_) {
        const ZoneEpsg codes = ZoneEpsgCodes(readZone_);
        const int epsg = datum_ == "tokyo" ? codes.tokyo : datum_ == "jgd2000" ? codes.jgd2000 : codes.jgd2011;
        if (epsg != 0) sheet.crs = epsg;
        if (countEntities_ && gpkgCounts_) sheet.entities = gpkgCounts_();
    } else if (countEntities_) {
        sheet.entities = writtenEntities_;
    }
    if (verbosity_ == Verbosity::Quiet) return;
    clearProgress();
    if (mode_ == 2) {
        out_ << platform::Printable(sheet.dmName) << ": added to the merged drawing\n";
    } else {
        out_ << platform::Printable(sheet.dmName) << " -> " << platform::Printable(sheet.output) << "\n";
    }
    // Each result line leaves as its sheet ends, so that a reader of a pipe
    // sees the run's progress, and one that has gone away stops the run.
    out_.flush();
}

void RunLog::sheetWarnings(int, const WarningCollector& warnings) {
    SheetResult& sheet = sheets_.back();
    sheet.warnings = warnings;
    if (sheet.converted) {
        sheet.status = warnings.empty() ? SheetStatus::Converted : SheetStatus::ConvertedWithWarnings;
    }
    if (verbosity_ != Verbosity::Quiet && !warnings.empty()) printWarnings(sheet);
}

void RunLog::printWarnings(const SheetResult& sheet) {
    clearProgress();
    const WarningCollector& w = sheet.warnings;
    if (verbosity_ == Verbosity::Verbose) {
        for (const Warning& warning : w.warnings()) {
            err_ << platform::Printable(sheet.dmName);
            if (warning.record > 0) err_ << ":" << warning.record;
            err_ << ": warning: " << warning.kind << ": ";
            if (warning.hasCode) err_ << warning.tag << " " << warning.code << ": ";
            err_ << warning.message << "\n";
        }
        if (w.truncated()) {
            err_ << platform::Printable(sheet.dmName) << ": " << (w.total() - static_cast<int>(w.warnings().size()))
                 << " further warning(s) not kept\n";
        }
        return;
    }
    for (const WarningKindCount& kind : w.kinds()) {
        err_ << platform::Printable(sheet.dmName) << ": warning: " << kind.kind << " (" << kind.count << "x";
        bool anyRecord = false;
        for (int record : kind.records) anyRecord = anyRecord || record > 0;
        if (anyRecord) {
            const bool several = kind.records.size() > 1 || kind.moreRecords;
            err_ << (several ? ", records " : ", record ");
            for (std::size_t i = 0; i < kind.records.size(); ++i) err_ << (i > 0 ? ", " : "") << kind.records[i];
            if (kind.moreRecords) err_ << ", ...";
        }
        err_ << "): ";
        for (std::size_t i = 0; i < kind.messages.size(); ++i) err_ << (i > 0 ? "; " : "") << kind.messages[i];
        if (kind.moreMessages) err_ << "; ...";
        err_ << "\n";
    }
}

void RunLog::entryRefused(int, const char* reason) {
    SheetResult& sheet = sheets_.back();
    sheet.reason = reason;
    // A special file is left out like a name the table cannot hold; an entry
    // whose output another entry writes is a sheet that did not convert.
    const bool leftOut = std::strcmp(reason, kRefusalNotRegularFile) == 0;
    sheet.status = leftOut ? SheetStatus::LeftOut : SheetStatus::NotConverted;
    clearProgress();
    err_ << platform::Printable(sheet.dmName) << (leftOut ? ": left out: " : ": not converted: ") << platform::Printable(sheet.reason) << "\n";
}

void RunLog::interrupted(int index, int signal) {
    interruptSignal_ = signal;
    clearProgress();
    if (index >= 0 && index == lastIndex_ && !sheets_.empty() && !sheets_.back().converted) {
        SheetResult& sheet = sheets_.back();
        sheet.reason = "interrupted";
        err_ << platform::Printable(sheet.dmName) << ": not converted: interrupted; its output was discarded\n";
    }
}

void RunLog::workersReduced(int asked, int started) {
    clearProgress();
    err_ << "kelvorin-convert: notice: only " << started << " of " << asked << " worker thread(s) could be started; "
         << (started == 0 ? std::string("the sheets are converted one after the other")
                          : "the run goes on with " + std::to_string(started))
         << "\n";
}

void RunLog::noteMergedResult(MergedOutcome::Result result, const std::string& path) {
    mergedOk_ = result == MergedOutcome::Result::Written;
    mergedPath_ = path;
    clearProgress();
    // No sheet's output is in a merged file that was not written.
    if (!mergedOk_) {
        for (SheetResult& sheet : sheets_) sheet.output.clear();
    }
}

void RunLog::mergedWritten(const MergedOutcome& outcome) {
    using Result = MergedOutcome::Result;
    noteMergedResult(outcome.result, outcome.path);
    // What stays in DXF when no merged drawing was written.
    const std::string pieces = outcome.sheets == 0
                                   ? std::string("no piece was written")
                                   : "the pieces of the " + std::to_string(outcome.sheets) +
                                         " sheet(s) converted stay in DXF";
    switch (outcome.result) {
        case Result::Written:
            if (verbosity_ == Verbosity::Quiet) return;
            out_ << "merged drawing " << outcome.sheets << " sheet(s) -> " << outcome.path << "\n";
            return;
        case Result::NothingConverted:
            err_ << "no sheet converted; " << outcome.path << " not written\n";
            return;
        case Result::NotWritten:
            err_ << "merged drawing not written: " << outcome.path
                 << " could not be created or written (an earlier one stays as it was); " << pieces << "\n";
            return;
        case Result::Interrupted:
            err_ << "merged drawing not written: the run was interrupted; " << pieces << "\n";
            return;
    }
}

void RunLog::geoPackageMergedWritten(MergedOutcome::Result result, const char* path) {
    using Result = MergedOutcome::Result;
    noteMergedResult(result, path);
    switch (result) {
        case Result::Written:
            if (verbosity_ == Verbosity::Quiet) return;
            out_ << "merged drawing " << (count(SheetStatus::Converted) + count(SheetStatus::ConvertedWithWarnings))
                 << " sheet(s) -> " << path << "\n";
            return;
        case Result::NothingConverted:
            err_ << "no sheet converted; " << path << " not written\n";
            return;
        case Result::NotWritten:
            err_ << "merged drawing not written: " << path << " could not be written (an earlier one stays as it was)\n";
            return;
        case Result::Interrupted:
            err_ << "merged drawing not written: the run was interrupted; an earlier " << path
                 << " stays as it was\n";
            return;
    }
}

void RunLog::finish() { clearProgress(); }

int RunLog::count(SheetStatus status) const {
    int n = 0;
    for (const SheetResult& sheet : sheets_) n += sheet.status == status ? 1 : 0;
    return n;
}

void RunLog::printSummary(const std::vector<LeftOutDmFile>& listedLeftOut, bool strict) const {
    const std::vector<LeftOutDmFile> leftOut = allLeftOut(listedLeftOut);
    err_ << "summary: " << count(SheetStatus::Converted) << " converted, " << count(SheetStatus::ConvertedWithWarnings)
         << " converted with warnings, " << count(SheetStatus::NotConverted) << " not converted, " << leftOut.size()
         << " left out";
    if (!leftOut.empty()) {
        // The reasons with their counts, in the order first met.
        std::vector<std::pair<std::string, int>> reasons;
        for (const LeftOutDmFile& entry : leftOut) {
            bool found = false;
            for (auto& [reason, n] : reasons) {
                if (reason == entry.reason) {
                    ++n;
                    found = true;
                }
            }
            if (!found) reasons.emplace_back(entry.reason, 1);
        }
        err_ << " (";
        for (std::size_t i = 0; i < reasons.size(); ++i) {
            err_ << (i > 0 ? ", " : "") << reasons[i].second << " " << reasons[i].first;
        }
        err_ << ")";
    }
    if (strict && count(SheetStatus::ConvertedWithWarnings) > 0) err_ << "; --strict counts sheets with warnings as failed";
    err_ << "\n";
}

std::vector<LeftOutDmFile> RunLog::allLeftOut(const std::vector<LeftOutDmFile>& listed) const {
    std::vector<LeftOutDmFile> all = listed;
    for (const SheetResult& sheet : sheets_) {
        if (sheet.status == SheetStatus::LeftOut) all.push_back({sheet.dmName, sheet.reason});
    }
    return all;
}

}  // namespace kelvorin::cli
