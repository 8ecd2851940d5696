// Intermediate drawing file to DXF: section parser, work files and replay.
#pragma once

#include <cstdint>

#include "Records.h"
#include "Warnings.h"
#include "dxf/DxfFrame.h"
#include "intermediate/IntermediateStatus.h"
#include "intermediate/SectionParser.h"

namespace kelvorin {

// Name of the intermediate drawing file, in a parser's work folder and in the
// run's working directory (where a failed sheet leaves it).
inline constexpr const char* kIntermediateFileName = "ZavTmp";

// Parses "ZavTmp" of the parser's work folder into the work files there and
// replays them into the DXF output named after baseName in the DXF state's
// directory ("DXF/<baseName>.DXF" in modes 1 and 3, the piece
// "DXF/<baseName>.dfTmp" in mode 2). Writes *extents as soon as the SUMMARY
// entry has been read. Returns IntermediateStatus::kIntermediateConverted on
// success, otherwise a failure.
//
// Files: reads ZavTmp; creates, fills and deletes PntWrk.bin, LinWrk.bin and
// TfgWrk.bin (left behind only with IntermediateStatus::kIntermediateWorkFileFailed when
// creating one of them failed; with the parser's workMemory they hold only
// the records beyond its bound);
// writes the output: a sheet's drawing into a temporary file beside it that
// replaces "DXF/<baseName>.DXF" only on success, the piece of mode 2 as a
// working file created anew. With IntermediateStatus::kIntermediateNoVertexBuffer,
// IntermediateStatus::kIntermediateOutputFailed, IntermediateStatus::kIntermediateHeaderFailed and
// IntermediateStatus::kIntermediateWorkFileReadFailed nothing is left under the output's name (an
// earlier drawing stays as it was); with IntermediateStatus::kIntermediateCannotOpen,
// IntermediateStatus::kIntermediateWorkFileFailed, IntermediateStatus::kIntermediateMalformedEntry,
// IntermediateStatus::kIntermediateNothingToDraw and IntermediateStatus::kIntermediateReadFailed the output is not
// touched.
//
// Entries refused or cut, a missing SUMMARY and what the stroke drawing cannot
// draw go to `warnings` (when not null).
[[nodiscard]] IntermediateStatus ConvertIntermediateToDxf(SectionParserContext& parser, DxfOutputState& dxf,
                                                         std::int32_t mode, const char* baseName,
                                                         SheetExtents* extents,
                                                         WarningCollector* warnings = nullptr);

// The output phase of ConvertIntermediateToDxf, after a parse (of the file or
// of a stream) returned IntermediateStatus::kIntermediateConverted: the work
// files into the sheet's output, with the same files, status and warnings.
[[nodiscard]] IntermediateStatus WriteParsedSheet(SectionParserContext& parser, DxfOutputState& dxf,
                                                 std::int32_t mode, const char* baseName,
                                                 WarningCollector* warnings = nullptr);

}  // namespace kelvorin
