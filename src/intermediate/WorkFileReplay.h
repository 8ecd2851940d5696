// The output phase of ConvertIntermediateToDxf: opens the sheet's output
// file, writes the DXF head and replays the work files into the entity
// writers, all lines first, then all annotations, then all points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dxf/DxfFrame.h"
#include "intermediate/EntitySink.h"
#include "intermediate/IntermediateStatus.h"
#include "intermediate/SectionParser.h"
#include "platform/TextFile.h"

namespace kelvorin {

// The output file of a mode in `directory` ("" is the current one):
// "DXF/<baseName>.DXF" in modes 1 and 3, the piece "DXF/<baseName>.dfTmp" in
// mode 2; "" for any other mode.
std::string SheetOutputPath(const std::string& directory, std::int32_t mode, const char* baseName);

// The replays read the work files of the parser's work folder and hand their
// entities to a sink (the DXF writers: DxfEntitySink).
//
// Replays LinWrk.bin: one polyline per stored LINE entry, all through one
// vertex buffer of largestPointCount vertices. Returns
// IntermediateStatus::kIntermediateConverted,
// IntermediateStatus::kIntermediateNoVertexBuffer when the buffer cannot be
// allocated (nothing handed on, the work file not opened), or
// IntermediateStatus::kIntermediateWorkFileReadFailed when the work file
// cannot be opened or holds fewer records than the parsing phase stored (the
// lines before are handed on).
[[nodiscard]] IntermediateStatus ReplayLines(const SectionParserContext& parser, EntitySink& sink);
// Replays TfgWrk.bin: one text per stored TXTFIG entry, sizes times the
// summary's text scale times 0.0001, held as floats. Returns
// IntermediateStatus::kIntermediateConverted, or
// IntermediateStatus::kIntermediateWorkFileReadFailed as ReplayLines.
[[nodiscard]] IntermediateStatus ReplayTextFigures(const SectionParserContext& parser, EntitySink& sink);
// Replays PntWrk.bin: one point per stored POINT entry. Returns
// IntermediateStatus::kIntermediateConverted, or
// IntermediateStatus::kIntermediateWorkFileReadFailed as ReplayLines.
[[nodiscard]] IntermediateStatus ReplayPoints(const SectionParserContext& parser, EntitySink& sink);
// The three replays in this order, each when its count is positive. Returns
// IntermediateStatus::kIntermediateConverted, or the first failure (the later
// replays are then not run).
[[nodiscard]] IntermediateStatus ReplayWorkFiles(const SectionParserContext& parser, EntitySink& sink);

// An output phase other than the DXF file's (the parser context's `output`):
// after parsing, ConvertIntermediateToDxf hands the sheet to it instead of
// writing DXF. writeSheet runs the replay (ReplayWorkFiles) into its own
// sink, deletes the work files (RemoveWorkFiles) and returns
// IntermediateStatus::kIntermediateConverted or a failure.
class SheetOutput {
public:
    virtual ~SheetOutput() = default;
    [[nodiscard]] virtual IntermediateStatus writeSheet(SectionParserContext& parser, std::int32_t mode, const char* baseName) = 0;
};

// The codes of the points stored in PntWrk.bin, ascending and each once.
// False when the work file does not come back whole.
bool CollectPointCodes(const SectionParserContext& parser, std::vector<int>& codes);

// The output phase, after ParseIntermediateFile returned
// IntermediateStatus::kIntermediateConverted: sets the relative frame
// (mode 3), writes the head (modes 1 and 3), the replays and the trailer
// (modes 1 and 3), and deletes the work files. With dxf.blocks the sheet's
// point codes go to dxf.blockCodes first, for the head; with dxf.linetypes the
// sheet's map scale (from the element information, 0 when unknown) to
// dxf.mapScale.
// Returns IntermediateStatus::kIntermediateConverted, or
// IntermediateStatus::kIntermediateOutputFailed (output file cannot be created
// or written), IntermediateStatus::kIntermediateHeaderFailed (head not
// written), IntermediateStatus::kIntermediateNoVertexBuffer or
// IntermediateStatus::kIntermediateWorkFileReadFailed (a work file not read
// back whole). A drawing replaces the earlier file of its name only when it is
// complete; after a failure an earlier drawing stays as it was and no piece is
// left.
[[nodiscard]] IntermediateStatus WriteSheetOutput(SectionParserContext& parser, DxfOutputState& dxf, std::int32_t mode, const char* baseName);

}  // namespace kelvorin
