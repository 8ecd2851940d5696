// What kelvorin-convert tells about a run: the result line of each sheet on
// the output stream; failures, warnings, notices and the summary on the
// error stream.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "Records.h"
#include "Warnings.h"
#include "batch/BatchRun.h"
#include "batch/DmFileTable.h"
#include "batch/FeatureOutput.h"
#include "batch/RunSummary.h"

namespace kelvorin::cli {

enum class Verbosity {
    Quiet,    // failures and the summary only
    Normal,   // result lines, failures, each sheet's warnings grouped by kind
    Verbose,  // as Normal, with every warning on a line of its own
};

// Prints a run as it goes, from the run's summary (batch/RunSummary.h),
// which it keeps up to date first.
class RunLog final : public BatchObserver {
public:
    RunLog(int mode, int total, Verbosity verbosity, bool progress, bool countEntities, std::ostream& out,
           std::ostream& err);

    void entryStarted(int index, const char* name, const char* baseName) override;
    void dmConverted(int index, dm::DmStatus status) override;
    void sheetRead(int index, const SummaryRecord& summary, const SheetExtents& extents) override;
    void entitiesWritten(int index, const EntityCounts& counts) override;
    void dxfConverted(int index, IntermediateStatus status) override;
    void sheetWarnings(int index, const WarningCollector& warnings) override;
    void entryRefused(int index, const char* reason) override;
    void interrupted(int index, int signal) override;
    void workersReduced(int asked, int started) override;
    void mergedWritten(const MergedOutcome& outcome) override;
    // Mode 2 with GeoPackage output: whether DXF/DMmap1.gpkg was written.
    void geoPackageMergedWritten(MergedOutcome::Result result, const char* path);

    // A GIS output instead of DXF (RunSummary::setFeatureOutput).
    void setFeatureOutput(const FeatureOutput& output) { summary_.setFeatureOutput(output); }

    // The progress line is redrawn with "\r" and blanks instead of the
    // erase-to-end escape (a Windows console without escape sequences).
    void usePlainProgress() { plainProgress_ = true; }
    // Clears the progress display.
    void finish();
    // Writes the summary line(s) to the error stream. Left out are the
    // entries the listing could not hold and those refused in the run.
    void printSummary(const std::vector<LeftOutDmFile>& listedLeftOut, bool strict) const;

    const RunSummary& summary() const { return summary_; }

private:
    void clearProgress();
    void showProgress(const std::string& line);
    void printWarnings(const SheetResult& sheet);

    RunSummary summary_;
    int mode_;
    int total_;
    Verbosity verbosity_;
    bool progress_;
    bool plainProgress_ = false;
    std::size_t progressWidth_ = 0;  // bytes of the progress line now shown
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace kelvorin::cli
