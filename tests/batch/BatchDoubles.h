// Recording stand-ins for the conversion steps the batch run calls.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Records.h"
#include "dm/DmRecords.h"
#include "dxf/DxfFrame.h"
#include "intermediate/IntermediateStatus.h"

namespace kelvorin::test {

struct BatchDoubles {
    std::vector<std::string> calls;             // one line per call, in order
    // The drawing options set on each DXF state ("annotations symbols
    // scaling denominator"), and those of the state each sheet's drawing
    // starts with ("none" before any).
    std::map<const DxfOutputState*, std::string> options;
    std::vector<std::string> drawnWith;
    std::map<std::string, dm::DmStatus> dmResults;         // by DM path; default DmStatus::kDmOk
    std::map<std::string, SheetExtents> sheets;            // extents a conversion reports, by base name
    // By base name; default IntermediateStatus::kIntermediateConverted (a
    // piece is written only on success).
    std::map<std::string, IntermediateStatus> dxfResults;
    std::string interruptInDxf;                            // base name whose DXF conversion SIGTERM cuts short
    // What WriteDxfHeader answers; a failure writes nothing.
    DxfHeaderStatus header = DxfHeaderStatus::kDxfHeaderWritten;
};

BatchDoubles& Doubles();
void ResetDoubles();

}  // namespace kelvorin::test
