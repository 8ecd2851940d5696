// What kelvorin-convert tells about a run: the result line of each sheet on
// the output stream; failures, warnings, notices and the summary on the
// error stream; and the record of every sheet for the run report.
#pragma once

#include <iosfwd>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Records.h"
#include "Warnings.h"
#include "batch/BatchRun.h"
#include "batch/DmFileTable.h"

namespace kelvorin::cli {

enum class Verbosity {
    Quiet,    // failures and the summary only
    Normal,   // result lines, failures, each sheet's warnings grouped by kind
    Verbose,  // as Normal, with every warning on a line of its own
};

// Outcome of one sheet.
enum class SheetStatus {
    Converted,
    ConvertedWithWarnings,
    NotConverted,
    LeftOut,  // refused before its conversion started (not a regular file, an output another entry writes)
};
const char* SheetStatusName(SheetStatus status);

struct SheetResult {
    std::string dmName;
    SheetStatus status = SheetStatus::NotConverted;
    std::string reason;            // why it did not convert; empty otherwise
    int dmStatus = 0;
    std::optional<int> dxfStatus;  // only after the DM reader succeeded
    std::string output;            // the DXF written (mode 2: the merged drawing); empty when none
    bool converted = false;        // the sheet's DXF (or piece) was written
    std::string sheetName;
    std::optional<int> zone;
    std::optional<int> crs;        // GeoPackage output: the EPSG code written
    std::optional<SheetExtents> extents;
    EntityCounts entities;
    WarningCollector warnings;
};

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


    // GeoPackage output: the sheets are written to DXF/<sheet>.gpkg (mode 1)
    // or DXF/DMmap1.gpkg (mode 2), in the EPSG code of their zone on the
    // datum ("jgd2011", "jgd2000", "tokyo"); counts() gives the entities of
    // the sheet just written, counted as the DXF run would write them.
    void setGeoPackage(std::string datum, std::function<EntityCounts()> counts) {
        geoPackage_ = true;
        datum_ = std::move(datum);
        gpkgCounts_ = std::move(counts);
    }

    // The progress line is redrawn with "\r" and blanks instead of the
    // erase-to-end escape (a Windows console without escape sequences).
    void usePlainProgress() { plainProgress_ = true; }
    // Clears the progress display.
    void finish();
    // Writes the summary line(s) to the error stream. Left out are the
    // entries the listing could not hold and those refused in the run.
    void printSummary(const std::vector<LeftOutDmFile>& listedLeftOut, bool strict) const;
    std::vector<LeftOutDmFile> allLeftOut(const std::vector<LeftOutDmFile>& listed) const;

    const std::vector<SheetResult>& sheets() const { return sheets_; }
    int count(SheetStatus status) const;
    bool mergedOk() const { return mergedOk_; }
    // The signal that interrupted the run, or 0.
    int interruptSignal() const { return interruptSignal_; }
    const std::string& mergedPath() const { return mergedPath_; }

private:
    void clearProgress();
    // What a merged drawing's result, DXF or GeoPackage, changes in the log.
    void noteMergedResult(MergedOutcome::Result result, const std::string& path);
    void showProgress(const std::string& line);
    void printWarnings(const SheetResult& sheet);

    int mode_;
    bool geoPackage_ = false;
    std::string datum_;
    std::function<EntityCounts()> gpkgCounts_;
    EntityCounts writtenEntities_;  // of the sheet being reported
    int total_;
    Verbosity verbosity_;
    bool progress_;
    bool plainProgress_ = false;
    std::size_t progressWidth_ = 0;  // bytes of the progress line now shown
    bool countEntities_;
    std::ostream& out_;
    std::ostream& err_;
    std::string baseName_;
    // What sheetRead heard of the sheet being converted.
    std::string readSheetName_;
    int readZone_ = 0;
    SheetExtents readExtents_;
    std::vector<SheetResult> sheets_;
    bool mergedOk_ = true;
    std::string mergedPath_;
    int interruptSignal_ = 0;
    int lastIndex_ = -1;  // the entry heard last
};

}  // namespace kelvorin::cli
