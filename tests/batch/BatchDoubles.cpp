/*
 * Records the conversion steps of a batch run as lines of text and answers with results a test has
 * set beforehand, without converting anything. The recording functions share one global
 * BatchDoubles object: a test resets it, fills in results by DM path or base name, runs the batch
 * and compares the recorded calls. Just enough reaches the disk to check the run's file handling:
 * an intermediate file holding an end mark, a one-line piece per sheet in mode 2, and a head and a
 * trailer line around the merged pieces.
 */
#include "BatchDoubles.h"

#include <csignal>
#include <string>

#include "batch/SheetPipeline.h"
#include "dm/DmReader.h"
#include "dxf/DxfFrame.h"
#include "intermediate/IntermediateToDxf.h"
#include "platform/Format.h"
#include "platform/Interrupt.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace kelvorin {

namespace {

test::BatchDoubles doubles;

std::string Extents(const SheetExtents& e) {
    return platform::FixedString(e.minX, 1) + " " + platform::FixedString(e.minY, 1) + " " +
           platform::FixedString(e.maxX, 1) + " " + platform::FixedString(e.maxY, 1);
}

// Where the real writers keep a sheet's piece of the merged drawing.
std::string PiecePath(const DxfOutputState& state, const char* baseName) {
    return platform::MakePath(platform::InDirectory(state.directory, "DXF"), std::string(baseName) + ".dfTmp");
}

}  // namespace

namespace test {
BatchDoubles& Doubles() { return doubles; }
void ResetDoubles() { doubles = BatchDoubles{}; }
}  // namespace test

dm::DmStatus ConvertDmToIntermediate(const char* dmPath, const char* intermediatePath, std::int16_t kanjiCode,
                            std::int16_t scaleOverride, WarningCollector*) {
    doubles.calls.push_back(std::string("dm ") + dmPath + " " + intermediatePath + " " + std::to_string(kanjiCode) +
                            " " + std::to_string(scaleOverride));
    // The file is written before the result is looked up, so a sheet set to fail still leaves an
    // intermediate file behind.
    platform::TextFileWriter out(intermediatePath);
    out.write("EOF\n");
    auto it = doubles.dmResults.find(dmPath);
    return it == doubles.dmResults.end() ? dm::DmStatus::kDmOk : it->second;
}

dm::DmStatus ConvertDmWithElementInfo(const char* dmPath, const char* intermediatePath, const char*,
                                      std::int16_t kanjiCode, std::int16_t scaleOverride, WarningCollector* warnings,
                                      platform::BytePipe*) {
    // Forwarding gives both variants the same "dm" line; the element path and the pipe leave no
    // trace in the record.
    return ConvertDmToIntermediate(dmPath, intermediatePath, kanjiCode, scaleOverride, warnings);
}

IntermediateStatus ConvertIntermediateToDxf(SectionParserContext&, DxfOutputState& dxf, std::int32_t mode, const char* baseName,
                                            SheetExtents* extents, WarningCollector*) {
    doubles.calls.push_back("dxf " + std::to_string(mode) + " " + baseName);
    // The count comes first because operator[] alone would insert an empty entry for a state that
    // never had options set.
    doubles.drawnWith.push_back(doubles.options.count(&dxf) != 0 ? doubles.options[&dxf] : "none");
    auto it = doubles.sheets.find(baseName);
    // Without an entry the caller's extents stay untouched, so values from an earlier sheet can
    // show through.
    if (it != doubles.sheets.end()) *extents = it->second;
    if (doubles.interruptInDxf == baseName) {
        // As the real writers do once the flag is set: the output fails.
        platform::RequestInterrupt(SIGTERM);
        return IntermediateStatus::kIntermediateOutputFailed;
    }
    auto result = doubles.dxfResults.find(baseName);
    // A failing status returns before the piece is written, so a failed sheet has no piece of its
    // own to merge.
    if (result != doubles.dxfResults.end() && IntermediateFailed(result->second)) return result->second;
    if (mode == 2) {
        platform::TextFileWriter piece(PiecePath(dxf, baseName));
        piece.write(std::string("body of ") + baseName + "\n");
    }
    return IntermediateStatus::kIntermediateConverted;
}

// The two steps one after the other, as the run's calls of them are recorded.
SheetSteps ConvertSheetSteps(const char* dmPath, const char* intermediatePath, const char* elementPath,
                             std::int16_t kanjiCode, SectionParserContext& parser, DxfOutputState& dxf,
                             std::int32_t mode, const char* baseName, SheetExtents& extents,
                             WarningCollector& warnings) {
    SheetSteps steps;
    steps.dm = elementPath != nullptr
                   ? ConvertDmWithElementInfo(dmPath, intermediatePath, elementPath, kanjiCode, 0, &warnings)
                   : ConvertDmToIntermediate(dmPath, intermediatePath, kanjiCode, 0, &warnings);
    // After a failed DM step the DXF step is neither run nor recorded, and steps.dxf keeps its
    // initial value.
    if (dm::DmFailed(steps.dm)) return steps;
    steps.dxf = ConvertIntermediateToDxf(parser, dxf, mode, baseName, &extents, &warnings);
    return steps;
}

void TakeSheetState(SectionParserContext& serial, const SectionParserContext& sheet) {
    // The assignment below overwrites the whole context, so the serial run's own work folder is
    // copied out first and put back afterwards.
    const std::string folder = serial.workFolder;
    serial = sheet;
    serial.workFolder = folder;
}

void SetOutputOptions(DxfOutputState& state, int annotationStyle, int symbolStyle, int outputScaling,
                      double scaleDenominator) {
    // The key is the address of the state: ConvertIntermediateToDxf finds these options only when
    // it is handed the same object. Styles 1 and 1, scaling 1 and denominator 500 give "1 1 1
    // 500.0".
    doubles.options[&state] = std::to_string(annotationStyle) + " " + std::to_string(symbolStyle) + " " +
                              std::to_string(outputScaling) + " " + platform::FixedString(scaleDenominator, 1);
}

DxfHeaderStatus WriteDxfHeader(const DxfOutputState&, platform::TextWriter& out, const SheetExtents& extents) {
    doubles.calls.push_back("header " + Extents(extents));
    // The call is already recorded here, so a head that fails still shows in the calls although
    // nothing is written.
    if (doubles.header != DxfHeaderStatus::kDxfHeaderWritten) return doubles.header;
    out.write("HEADER " + Extents(extents) + "\n");
    return DxfHeaderStatus::kDxfHeaderWritten;
}

SheetBodyStatus AppendSheetBody(const DxfOutputState& state, platform::TextWriter& out, const char* pieceName) {
    doubles.calls.push_back(std::string("append ") + pieceName);
    platform::TextFileReader in(PiecePath(state, pieceName));
    if (!in.isOpen()) return SheetBodyStatus::kSheetBodyMissing;
    char line[256];
    while (in.readLine(line, sizeof line)) out.write(line);
    // The loop ends on a read error as well as at the end of the piece; failed() tells the two
    // apart.
    return in.failed() ? SheetBodyStatus::kSheetBodyReadFailed : SheetBodyStatus::kSheetBodyAppended;
}

void RemoveSheetBody(const DxfOutputState& state, const char* pieceName) {
    // Recorded whether or not the piece exists, so clearing before a first run shows up too.
    doubles.calls.push_back(std::string("remove ") + pieceName);
    platform::RemoveFile(PiecePath(state, pieceName));
}

void WriteDxfTrailer(platform::TextWriter& out) {
    doubles.calls.push_back("trailer");
    out.write("TRAILER\n");
}

// The doubles write no entities, so there is nothing to count.
EntityCounts DxfEntityTally::counts() const { return {}; }

}  // namespace kelvorin
