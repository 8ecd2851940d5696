// The batch conversion run over the selected entries of the DM file table.
#pragma once

#include "Records.h"
#include "Warnings.h"
#include "batch/ConversionRun.h"

namespace kelvorin {

// Hears what the run does, file by file. Every method has an empty default.
class BatchObserver {
public:
    virtual ~BatchObserver() = default;
    // Entry `index` of the table is about to be converted (selected and with a
    // base name).
    virtual void entryStarted(int /*index*/, const char* /*name*/, const char* /*baseName*/) {}
    // Result of the DM reader for the entry.
    virtual void dmConverted(int /*index*/, int /*status*/) {}
    // What the entry's intermediate file said of its sheet: the summary as
    // the parser holds it and the sheet's extents, right before dxfConverted
    // (only after a DM success).
    virtual void sheetRead(int /*index*/, const SummaryRecord& /*summary*/, const SheetExtents& /*extents*/) {}
    // Result of the DXF conversion for the entry (only after a DM success).
    virtual void dxfConverted(int /*index*/, int /*status*/) {}
    // The warnings of the entry's conversion, after its last result (also
    // when it failed, and when there are none).
    virtual void sheetWarnings(int /*index*/, const WarningCollector& /*warnings*/) {}
    // Mode 2: outcome of the merged drawing; true when DXF/DMmap1.dxf was
    // written. When false no merged file is left and the pieces stay.
    virtual void mergedWritten(bool /*ok*/, const char* /*path*/) {}
};

// Converts every selected file of the run's table in table order, with the
// run's options, in the run's working directory; in mode 2 assembles
// DXF/DMmap1.dxf. The extents end in run.batch. Returns 0.
int RunBatchConversion(ConversionRun& run, BatchObserver* observer = nullptr);

inline constexpr const char* kIntermediateFileName = "ZavTmp";
inline constexpr const char* kMergedDrawingName = "DMmap1.dxf";

}  // namespace kelvorin
