// Intermediate drawing file to DXF: section parser, work files and replay.
#pragma once

#include <cstdint>

#include "Records.h"

namespace kelvorin {

// Parses "ZavTmp" of the current directory into the work files and replays
// them into the DXF output named after baseName ("DXF/<baseName>.DXF" in
// modes 1 and 3, the piece "DXF/<baseName>.dfTmp" in mode 2). Writes
// *extents as soon as the SUMMARY entry has been read. Returns 1 on success
// or a negative status.
std::int32_t ConvertIntermediateToDxf(std::int32_t mode, const char* baseName, SheetExtents* extents);

}  // namespace kelvorin
