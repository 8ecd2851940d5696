// The batch conversion run over the selected entries of the DM file table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Records.h"
#include "Warnings.h"
#include "batch/ConversionRun.h"

namespace kelvorin {

// Mode 2: what became of DXF/DMmap1.dxf at the end of a run.
struct MergedOutcome {
    enum class Result {
        Written,           // made from the `sheets` pieces of this run
        NothingConverted,  // no sheet converted in this run; nothing written
        NotWritten,        // it could not be written; an earlier one stays
        Interrupted,       // the run was interrupted before the assembly
    };
    Result result = Result::Written;
    std::string path;  // DXF/DMmap1.dxf
    int sheets = 0;    // pieces written in this run (merged, or kept in DXF)
};

// Hears what the run does, file by file. Every method has an empty default.
// The refusal of an entry that is no regular file (a FIFO, a device, a
// folder): the front ends count it as left out of the run, while an entry
// refused for its output name counts as not converted.
inline constexpr const char* kRefusalNotRegularFile = "not a regular file";
// The refusal of an entry whose name is its extension alone (".SHI"): no
// output can be named after it.
inline constexpr const char* kRefusalNoBaseName = "nothing of its name is left without the extension";

// The refusal of an entry whose output an earlier entry of the table writes:
// "its output DXF/X.DXF belongs to X.SHI". OutputTakenBy reads the two names
// back from such a reason (also one read from a run's report); false for any
// other reason.
inline constexpr std::string_view kOutputTaken = "its output ";
inline constexpr std::string_view kOutputTakenBy = " belongs to ";
inline std::string OutputTakenRefusal(const std::string& output, const std::string& owner) {
    return std::string(kOutputTaken) + output + std::string(kOutputTakenBy) + owner;
}
inline bool OutputTakenBy(std::string_view reason, std::string& output, std::string& owner) {
    const std::size_t by = reason.find(kOutputTakenBy);
    if (!reason.starts_with(kOutputTaken) || by == std::string_view::npos) return false;
    output = std::string(reason.substr(kOutputTaken.size(), by - kOutputTaken.size()));
    owner = std::string(reason.substr(by + kOutputTakenBy.size()));
    return true;
}

class BatchObserver {
public:
    virtual ~BatchObserver() = default;
    // Entry `index` of the table is about to be converted (selected and with a
    // base name).
    virtual void entryStarted(int /*index*/, const char* /*name*/, const char* /*baseName*/) {}
    // Result of the DM reader for the entry.
    virtual void dmConverted(int /*index*/, dm::DmStatus /*status*/) {}
    // What the entry's intermediate file said of its sheet: the summary as
    // the parser holds it and the sheet's extents, right before dxfConverted
    // (only after a DM success).
    virtual void sheetRead(int /*index*/, const SummaryRecord& /*summary*/, const SheetExtents& /*extents*/) {}
    // What the DXF writer wrote for the entry, by entity type and layer,
    // right before dxfConverted (only when run.batch.countEntities is set and
    // the DXF output is written).
    virtual void entitiesWritten(int /*index*/, const EntityCounts& /*counts*/) {}
    // Result of the DXF conversion for the entry (only after a DM success).
    virtual void dxfConverted(int /*index*/, IntermediateStatus /*status*/) {}
    // The warnings of the entry's conversion, after its last result (also
    // when it failed, and when there are none).
    virtual void sheetWarnings(int /*index*/, const WarningCollector& /*warnings*/) {}
    // Entry `index` is not converted for a reason found before its
    // conversion started (after entryStarted): kRefusalNotRegularFile,
    // kRefusalNoBaseName (its base name, then, is empty), or "its output
    // DXF/X.DXF belongs to X.SHI" when an earlier entry of the table writes
    // the same output.
    virtual void entryRefused(int /*index*/, const char* /*reason*/) {}
    // The run was interrupted (signal number): it stops here. `index` is the
    // entry whose conversion was cut short (its output discarded), or -1 when
    // the interruption came between two entries.
    virtual void interrupted(int /*index*/, int /*signal*/) {}
    // Only `started` of the `asked` worker threads could be started (the
    // system refused the others); with 0 the sheets convert one after the
    // other on the calling thread. The output is the same either way.
    virtual void workersReduced(int /*asked*/, int /*started*/) {}
    // Mode 2: what became of the merged drawing.
    virtual void mergedWritten(const MergedOutcome& /*outcome*/) {}
    // The run is busy: called on the thread of RunBatchConversion while a
    // sheet converts there (every few thousand DM records, intermediate
    // entries or entities written) and while the run waits for its parallel
    // workers (every 50 ms), so that a front end on that thread can answer
    // its window system. It says nothing of the run's state and must not
    // call back into the run.
    virtual void working() {}
};

// Converts every selected file of the run's table in table order, with the
// run's options, in the run's working directory; in mode 2 assembles
// DXF/DMmap1.dxf. The extents end in run.batch. Returns 0.
//
// Entries that are not regular files, and later entries whose output name
// equals an earlier one's without regard to case (as on Windows), are
// refused. In mode 2 a selected entry's piece left by an earlier run is
// removed before the entry converts, the merged drawing is made only from
// the pieces written in this run and replaces DXF/DMmap1.dxf only when it is
// complete; the pieces are removed once it is. When the run is interrupted
// (platform/Interrupt.h) it stops after the current write: that sheet's
// output, ZavTmp and the work files are removed, finished sheets stay, and
// no merged drawing is written (this run's pieces stay).
int RunBatchConversion(ConversionRun& run, BatchObserver* observer = nullptr);

inline constexpr const char* kMergedDrawingName = "DMmap1.dxf";
inline constexpr const char* kMergedGeoPackageName = "DMmap1.gpkg";

// The files of a sheet, in the working directory: what its conversion
// writes (DXF/X.DXF; in mode 2 the piece DXF/X.dfTmp; a GeoPackage
// DXF/X.gpkg, or in mode 2 DXF/DMmap1.gpkg itself; Shapefiles, whose
// gisExtension is "", the folder DXF/X or DXF/DMmap1) and the output that
// holds it in the end (in mode 2 the merged file).
struct SheetOutputs {
    std::string written;
    std::string output;
};
SheetOutputs NameSheetOutputs(const std::string& baseName, int mode, bool geoPackage,
                              std::string_view gisExtension = ".gpkg");

}  // namespace kelvorin
