// What became of a run, sheet by sheet: an observer of the batch that keeps
// each sheet's outcome (status, reason, output, what its header said, the
// entities its writer counted, its warnings), the merged file's fate and an
// interruption. Both front ends read their end message and their report
// (batch/RunReport.h) from it; printing is theirs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Records.h"
#include "Warnings.h"
#include "batch/BatchRun.h"
#include "batch/DmFileTable.h"
#include "batch/FeatureOutput.h"
#include "batch/RunRequest.h"

namespace kelvorin {

// Outcome of one sheet.
enum class SheetStatus {
    Converted,
    ConvertedWithWarnings,
    NotConverted,
    LeftOut,  // refused before its conversion started (not a regular file)
};
// "converted", "converted-with-warnings", "not-converted", "left-out".
const char* SheetStatusName(SheetStatus status);

// The reason of a sheet whose conversion an interruption cut short; a
// report read back knows such a sheet by it.
inline constexpr const char* kReasonInterrupted = "interrupted";

struct SheetResult {
    std::string dmName;
    SheetStatus status = SheetStatus::NotConverted;
    std::string reason;            // why it did not convert; empty otherwise
    int dmStatus = 0;
    std::optional<int> dxfStatus;  // only after the DM reader succeeded
    std::string output;            // the file written (mode 2: the merged file); empty when none
    bool converted = false;        // the sheet's output (or piece) was written
    bool interrupted = false;      // an interruption cut its conversion short
    std::string sheetName;
    std::optional<int> zone;
    std::optional<int> crs;        // GIS output: the EPSG code written
    std::optional<SheetExtents> extents;
    EntityCounts entities;         // when the run counts entities
    WarningCollector warnings;
};

// The reasons of entries left out with the number of entries each, in the
// order first met.
std::vector<std::pair<std::string, int>> CountReasons(const std::vector<LeftOutDmFile>& entries);

class RunSummary : public BatchObserver {
public:
    // `mode` 1 to 3; `countEntities`: keep each output's entity counts.
    RunSummary(int mode, bool countEntities) : mode_(mode), countEntities_(countEntities) {}

    // A GIS output instead of DXF: epsgOfZone gives the EPSG code of a
    // sheet's zone (0 for none), counts the entities of the sheet just
    // written; extension ".gpkg", or "" for the Shapefile folders.
    void setGeoPackage(std::function<int(int zone)> epsgOfZone, std::function<EntityCounts()> counts,
                       std::string extension = ".gpkg") {
        geoPackage_ = true;
        gisExtension_ = std::move(extension);
        epsgOfZone_ = std::move(epsgOfZone);
        gisCounts_ = std::move(counts);
    }
    // The same for the GIS output of the run, which must outlive the summary's
    // use of it.
    void setFeatureOutput(const FeatureOutput& output) {
        setGeoPackage([&output](int zone) { return output.epsgOfZone(zone); }, [&output] { return output.lastCounts(); },
                      output.extension());
    }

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
    // Mode 2 with a GIS output: what became of its merged file; Interrupted
    // marks the run interrupted by the signal received, if nothing had yet.
    void gisMergedWritten(MergedOutcome::Result result, const std::string& path);

    const std::vector<SheetResult>& sheets() const { return sheets_; }
    // The sheet heard last (there must be one).
    const SheetResult& current() const { return sheets_.back(); }
    int count(SheetStatus status) const;
    // Sheets whose output was written, with or without warnings.
    int finished() const { return count(SheetStatus::Converted) + count(SheetStatus::ConvertedWithWarnings); }
    // Mode 2: the merged file was written (true in modes 1 and 3).
    bool mergedOk() const { return !mergedResult_ || *mergedResult_ == MergedOutcome::Result::Written; }
    const std::string& mergedPath() const { return mergedPath_; }
    std::optional<MergedOutcome::Result> mergedResult() const { return mergedResult_; }
    // The signal that interrupted the run, or 0.
    int interruptSignal() const { return interruptSignal_; }
    // The workers asked for and started, when the system refused some.
    std::optional<std::pair<int, int>> reducedWorkers() const { return reducedWorkers_; }
    // The entries the listing left out, then those the run left out.
    std::vector<LeftOutDmFile> allLeftOut(const std::vector<LeftOutDmFile>& listed) const;
    // The one rule for a run that converted everything it was asked to: each
    // of the `selected` entries heard of and converted (with `strict`,
    // without warnings), nothing left out, the merged file written, and no
    // interruption.
    bool allConverted(const std::vector<LeftOutDmFile>& listedLeftOut, bool strict, int selected) const;

private:
    void noteMergedResult(MergedOutcome::Result result, const std::string& path);

    int mode_;
    bool countEntities_;
    bool geoPackage_ = false;
    std::string gisExtension_ = ".gpkg";
    std::function<int(int)> epsgOfZone_;
    std::function<EntityCounts()> gisCounts_;
    std::string baseName_;
    // What sheetRead and entitiesWritten heard of the sheet being converted.
    std::string readSheetName_;
    int readZone_ = 0;
    SheetExtents readExtents_;
    EntityCounts writtenEntities_;
    std::vector<SheetResult> sheets_;
    std::string mergedPath_;
    std::optional<MergedOutcome::Result> mergedResult_;
    int interruptSignal_ = 0;
    int lastIndex_ = -1;  // the entry heard last
    std::optional<std::pair<int, int>> reducedWorkers_;
};

}  // namespace kelvorin
