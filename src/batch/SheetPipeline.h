// The two conversion steps of one sheet, DM file to intermediate text and
// intermediate text to the sheet's output. Internal to the batch module.
#pragma once

#include <cstdint>

#include "Records.h"
#include "Warnings.h"
#include "dm/DmRecords.h"
#include "dxf/DxfFrame.h"
#include "intermediate/IntermediateStatus.h"
#include "intermediate/SectionParser.h"

namespace kelvorin {

struct SheetSteps {
    dm::DmStatus dm = dm::DmStatus::kDmOk;
    IntermediateStatus dxf = IntermediateStatus::kIntermediateConverted;  // only after a DM success
};

// Converts the DM file at dmPath into the intermediate file at
// intermediatePath (with elementPath, not null, also the element work file)
// and, after a DM success, the intermediate text into the sheet's output, as
// ConvertDmWithElementInfo (or ConvertDmToIntermediate) followed by
// ConvertIntermediateToDxf do: the same statuses, warnings in the same
// order, parser state, extents, work files and outputs.
//
// The section parser reads the text on a second thread as the DM reader
// writes it, so the text is never written to the disk and read back. The
// intermediate file is created empty (a DM success is followed by its
// removal in every caller); after a DM failure, whatever the parser took is
// undone (its state, the extents, the work files it made) and the DM reader
// runs once more into the file, so that the failed sheet leaves the bytes it
// always left (not when the run is interrupted, which removes the file).
SheetSteps ConvertSheetSteps(const char* dmPath, const char* intermediatePath, const char* elementPath,
                             std::int16_t kanjiCode, SectionParserContext& parser, DxfOutputState& dxf,
                             std::int32_t mode, const char* baseName, SheetExtents& extents,
                             WarningCollector& warnings);

}  // namespace kelvorin
