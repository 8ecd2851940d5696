#include "batch/BatchRun.h"

#include <cstring>
#include <string>

#include "batch/ConversionOptions.h"
#include "batch/DmFileTable.h"
#include "dm/DmReader.h"
#include "dxf/DxfFrame.h"
#include "intermediate/IntermediateToDxf.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace kelvorin {

namespace {

constexpr double kExtentLimit = 1e20;

// The base name of a table entry: the name less its last extensionLength + 1
// bytes, whatever they are. Empty when nothing would remain.
std::string BaseName(const char* name, std::size_t extensionLength) {
    std::size_t n = std::strlen(name);
    if (n < extensionLength + 2) return {};
    return std::string(name, n - extensionLength - 1);
}

bool IsSelected(const DmFileTable& table, int i) { return table.selected != nullptr && table.selected[i] >= 1; }

void MergeExtents(SheetExtents& merged, const SheetExtents& sheet) {
    if (sheet.minX < merged.minX) merged.minX = sheet.minX;
    if (sheet.minY < merged.minY) merged.minY = sheet.minY;
    if (sheet.maxX > merged.maxX) merged.maxX = sheet.maxX;
    if (sheet.maxY > merged.maxY) merged.maxY = sheet.maxY;
}

// Writes DXF/DMmap1.dxf from the pieces of the selected entries. A merged
// drawing that cannot be created or whose head cannot be written is removed
// and the pieces stay in DXF for another try.
bool AssembleMergedDrawing(ConversionRun& run, std::size_t extensionLength) {
    const DmFileTable& table = run.table;
    const std::string path = run.path(platform::MakePath("DXF", kMergedDrawingName));
    platform::TextFileWriter merged;
    if (!merged.open(path)) return false;
    if (WriteDxfHeader(run.dxf, merged, run.batch.mergedExtents) < 0) {
        merged.close();
        platform::RemoveFile(path);
        return false;
    }
    for (int i = 0; i < table.count; ++i) {
        if (!IsSelected(table, i)) continue;
        const std::string baseName = BaseName(table.names[i], extensionLength);
        if (baseName.empty()) continue;
        AppendSheetBody(run.dxf, merged, baseName.c_str());
        RemoveSheetBody(run.dxf, baseName.c_str());
    }
    WriteDxfTrailer(merged);
    return merged.close();
}

}  // namespace

int RunBatchConversion(ConversionRun& run, BatchObserver* observer) {
    const ConversionOptions& options = run.options;
    const DmFileTable& table = run.table;
    BatchContext& state = run.batch;
    run.parser.workFolder = run.directory;
    run.dxf.directory = run.directory;
    run.dxf.strokes = &run.strokes;
    const std::string intermediatePath = run.path(kIntermediateFileName);

    if (options.mode == 2) {
        state.mergedExtents = SheetExtents{kExtentLimit, kExtentLimit, -kExtentLimit, -kExtentLimit};
    }
    SetOutputOptions(run.dxf, options.annotationStyle, options.symbolStyle, options.outputScaling,
                     options.scaleDenominator);
    const std::size_t extensionLength = std::strlen(options.extension);

    for (int i = 0; i < table.count; ++i) {
        if (!IsSelected(table, i)) continue;
        const std::string baseName = BaseName(table.names[i], extensionLength);
        if (baseName.empty()) continue;
        if (observer != nullptr) observer->entryStarted(i, table.names[i], baseName.c_str());

        const std::string dmPath = run.path(platform::MakePath("DM", table.names[i]));
        WarningCollector warnings;
        int dmStatus =
            ConvertDmToIntermediate(dmPath.c_str(), intermediatePath.c_str(), options.kanjiCode, 0, &warnings);
        if (observer != nullptr) observer->dmConverted(i, dmStatus);
        if (dmStatus < 0) {
            if (observer != nullptr) observer->sheetWarnings(i, warnings);
            continue;
        }

        int dxfStatus = ConvertIntermediateToDxf(run.parser, run.dxf, options.mode, baseName.c_str(),
                                                 &state.sheetExtents, &warnings);
        if (observer != nullptr) observer->sheetRead(i, run.parser.summary, state.sheetExtents);
        if (observer != nullptr) observer->dxfConverted(i, dxfStatus);
        if (observer != nullptr) observer->sheetWarnings(i, warnings);
        platform::RemoveFile(intermediatePath);
        if (options.mode == 2) MergeExtents(state.mergedExtents, state.sheetExtents);
    }

    if (options.mode != 2) return 0;
    bool ok = AssembleMergedDrawing(run, extensionLength);
    if (observer != nullptr) observer->mergedWritten(ok, platform::MakePath("DXF", kMergedDrawingName).c_str());
    return 0;
}

}  // namespace kelvorin
