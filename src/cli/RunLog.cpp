/*
 * Turns the events of a conversion run into lines for the user. An event is passed to summary_
 * before anything is printed, and that order matters: failure reasons and warnings are read back
 * through summary_.current(). Result lines go to out_; everything else goes to err_, including an
 * optional progress line that is overwritten in place. That line ends without a line feed, so it
 * is cleared before other text is printed. At the end finish() has to come before printSummary(),
 * which does not clear the line itself.
 */
#include "cli/RunLog.h"

#include <ostream>
#include <string>
#include <utility>

#include "batch/BatchRun.h"
#include "dm/DmRecords.h"
#include "intermediate/IntermediateStatus.h"
#include "platform/Console.h"

namespace kelvorin::cli {

// Both streams are held by reference and must outlive the log. Plain progress starts switched off,
// so usePlainProgress() belongs before the first entry.
RunLog::RunLog(int mode, int total, Verbosity verbosity, bool progress, bool countEntities, std::ostream& out,
               std::ostream& err)
    : summary_(mode, countEntities),
      mode_(mode),
      total_(total),
      verbosity_(verbosity),
      progress_(progress),
      out_(out),
      err_(err) {}

// Leaves the cursor at the start of an empty line. In plain mode progressWidth_ blanks cover the
// old text, and the second carriage return brings the cursor back before them.
void RunLog::clearProgress() {
    if (!progress_) return;
    if (plainProgress_) {
        err_ << '\r' << std::string(progressWidth_, ' ') << '\r' << std::flush;
    } else {
        err_ << "\r\x1b[K" << std::flush;
    }
    // With the width back at 0, a repeated call writes no blanks and the next progress line gets
    // no padding.
    progressWidth_ = 0;
}

// Does not test progress_, so the caller must. In plain mode a line of 15 bytes after one of 20
// gets 5 blanks.
void RunLog::showProgress(const std::string& line) {
    if (plainProgress_) {
        // Blanks over what is left of a longer line shown before.
        const std::size_t blanks = progressWidth_ > line.size() ? progressWidth_ - line.size() : 0;
        err_ << '\r' << line << std::string(blanks, ' ') << std::flush;
    } else {
        err_ << '\r' << line << "\x1b[K" << std::flush;
    }
    // The padding is not counted, since blanks need no covering later.
    progressWidth_ = line.size();
}

void RunLog::entryStarted(int index, const char* name, const char* baseName) {
    summary_.entryStarted(index, name, baseName);
    if (progress_) {
        // The number is the length of the summary's list after the update above, not the index:
        // with three sheets listed and a total of 12 the line starts "[3/12] ".
        std::string line(1, '[');
        line += std::to_string(summary_.sheets().size());
        line += '/';
        line += std::to_string(total_);
        line += "] ";
        line += platform::Printable(name);
        showProgress(line);
    }
}

void RunLog::dmConverted(int index, dm::DmStatus status) {
    summary_.dmConverted(index, status);
    // Success stays silent here; the sheet's result line comes from dxfConverted().
    if (!dm::DmFailed(status)) return;
    const SheetResult& sheet = summary_.current();
    clearProgress();
    err_ << platform::Printable(sheet.dmName) << ": not converted: " << platform::Printable(sheet.reason) << "\n";
}

void RunLog::sheetRead(int index, const SummaryRecord& summary, const SheetExtents& extents) {
    summary_.sheetRead(index, summary, extents);
}

void RunLog::entitiesWritten(int index, const EntityCounts& counts) { summary_.entitiesWritten(index, counts); }

void RunLog::dxfConverted(int index, IntermediateStatus status) {
    summary_.dxfConverted(index, status);
    const SheetResult& sheet = summary_.current();
    // Tested before the verbosity, so that failures are printed in Quiet as well.
    if (IntermediateFailed(status)) {
        clearProgress();
        err_ << platform::Printable(sheet.dmName) << ": not converted: " << platform::Printable(sheet.reason) << "\n";
        return;
    }
    if (verbosity_ == Verbosity::Quiet) return;
    // The progress line is on err_ but the result goes to out_; both may end on the same terminal.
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

// printWarnings() takes the warnings from the summary's current sheet, not from the argument, so
// the summary must receive them first.
void RunLog::sheetWarnings(int index, const WarningCollector& warnings) {
    summary_.sheetWarnings(index, warnings);
    if (verbosity_ != Verbosity::Quiet && !warnings.empty()) printWarnings(summary_.current());
}

void RunLog::printWarnings(const SheetResult& sheet) {
    clearProgress();
    const WarningCollector& w = sheet.warnings;
    if (verbosity_ == Verbosity::Verbose) {
        for (const Warning& warning : w.warnings()) {
            err_ << platform::Printable(sheet.dmName);
            // Only a positive record number is shown: 12 gives "name:12: warning: ", 0 gives
            // "name: warning: ".
            if (warning.record > 0) err_ << ":" << warning.record;
            err_ << ": warning: " << warning.kind << ": ";
            if (warning.hasCode) err_ << warning.tag << " " << warning.code << ": ";
            err_ << warning.message << "\n";
        }
        // The warnings that were not kept appear as a number only: a total of 1200 with 1000 kept
        // gives 200.
        if (w.truncated()) {
            err_ << platform::Printable(sheet.dmName) << ": " << (w.total() - static_cast<int>(w.warnings().size()))
                 << " further warning(s) not kept\n";
        }
        return;
    }
    // One line covers a whole kind, for example "name: warning: kind (7x, records 4, 9, ...):
    // first; second".
    for (const WarningKindCount& kind : w.kinds()) {
        err_ << platform::Printable(sheet.dmName) << ": warning: " << kind.kind << " (" << kind.count << "x";
        // The record list is left out when none of its numbers is positive; a single positive one
        // brings in the whole list.
        bool anyRecord = false;
        for (int record : kind.records) anyRecord = anyRecord || record > 0;
        if (anyRecord) {
            // A single listed record still takes the plural when there are more than the list
            // holds.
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

// The status the summary gave the entry picks the wording, and the line is printed at every
// verbosity.
void RunLog::entryRefused(int index, const char* reason) {
    summary_.entryRefused(index, reason);
    const SheetResult& sheet = summary_.current();
    clearProgress();
    err_ << platform::Printable(sheet.dmName)
         << (sheet.status == SheetStatus::LeftOut ? ": left out: " : ": not converted: ")
         << platform::Printable(sheet.reason) << "\n";
}

void RunLog::interrupted(int index, int signal) {
    // Taken before the summary is updated: if no sheet was listed by then, the test below stops at
    // its first half and current() is not called.
    const std::size_t before = summary_.sheets().size();
    summary_.interrupted(index, signal);
    clearProgress();
    if (before > 0 && summary_.current().interrupted) {
        err_ << platform::Printable(summary_.current().dmName)
             << ": not converted: interrupted; its output was discarded\n";
    }
}

void RunLog::workersReduced(int asked, int started) {
    summary_.workersReduced(asked, started);
    clearProgress();
    err_ << "kelvorin-convert: notice: only " << started << " of " << asked << " worker thread(s) could be started; "
         << (started == 0 ? std::string("the sheets are converted one after the other")
                          : "the run goes on with " + std::to_string(started))
         << "\n";
}

void RunLog::mergedWritten(const MergedOutcome& outcome) {
    using Result = MergedOutcome::Result;
    summary_.mergedWritten(outcome);
    clearProgress();
    // What stays in DXF when no merged drawing was written.
    const std::string pieces = outcome.sheets == 0
                                   ? std::string("no piece was written")
                                   : "the pieces of the " + std::to_string(outcome.sheets) +
                                         " sheet(s) converted stay in DXF";
    switch (outcome.result) {
        case Result::Written:
            // The progress line is already cleared here, so Quiet drops only the text.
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

// Not an override, so it has to be called directly on the log. There is no MergedOutcome to take
// the sheet count from, so summary_.finished() supplies it. path is streamed as a C string and
// must not be null.
void RunLog::geoPackageMergedWritten(MergedOutcome::Result result, const char* path) {
    using Result = MergedOutcome::Result;
    summary_.gisMergedWritten(result, path);
    clearProgress();
    switch (result) {
        case Result::Written:
            if (verbosity_ == Verbosity::Quiet) return;
            out_ << "merged drawing " << summary_.finished() << " sheet(s) -> " << path << "\n";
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

void RunLog::printSummary(const std::vector<LeftOutDmFile>& listedLeftOut, bool strict) const {
    const RunSummary& run = summary_;
    // Joins the entries left out by the listing with those refused in the run, so the number and
    // the reasons below describe the same list.
    const std::vector<LeftOutDmFile> leftOut = run.allLeftOut(listedLeftOut);
    err_ << "summary: " << run.count(SheetStatus::Converted) << " converted, "
         << run.count(SheetStatus::ConvertedWithWarnings) << " converted with warnings, "
         << run.count(SheetStatus::NotConverted) << " not converted, " << leftOut.size() << " left out";
    if (!leftOut.empty()) {
        const std::vector<std::pair<std::string, int>> reasons = CountReasons(leftOut);
        err_ << " (";
        for (std::size_t i = 0; i < reasons.size(); ++i) {
            err_ << (i > 0 ? ", " : "") << reasons[i].second << " " << reasons[i].first;
        }
        err_ << ")";
    }
    // Adds a remark only; the counts printed above do not change.
    if (strict && run.count(SheetStatus::ConvertedWithWarnings) > 0) {
        err_ << "; --strict counts sheets with warnings as failed";
    }
    err_ << "\n";
}

}  // namespace kelvorin::cli
