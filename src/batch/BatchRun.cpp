#include "batch/BatchRun.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "batch/ConversionOptions.h"
#include "batch/DmFileTable.h"
#include "batch/SheetConversion.h"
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

void MergeExtents(SheetExtents& merged, const SheetExtents& sheet) {
    if (sheet.minX < merged.minX) merged.minX = sheet.minX;
    if (sheet.minY < merged.minY) merged.minY = sheet.minY;
    if (sheet.maxX > merged.maxX) merged.maxX = sheet.maxX;
    if (sheet.maxY > merged.maxY) merged.maxY = sheet.maxY;
}

std::vector<BatchEntry> SelectedEntries(const DmFileTable& table, std::size_t extensionLength) {
    std::vector<BatchEntry> entries;
    // Output names compared without regard to ASCII case, as Windows names
    // files: two entries that write the same file keep their order.
    std::set<std::string> outputs;
    for (int i = 0; i < table.count; ++i) {
        if (!IsSelected(table, i)) continue;
        BatchEntry entry{i, BaseName(table.names[i], extensionLength), false};
        if (entry.baseName.empty()) continue;
        std::string folded = entry.baseName;
        std::transform(folded.begin(), folded.end(), folded.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        entry.sharesOutput = !outputs.insert(folded).second;
        entries.push_back(std::move(entry));
    }
    return entries;
}

SheetOutcome ConvertSheet(const ConversionRun& run, const BatchEntry& entry, SectionParserContext& parser,
                          DxfOutputState& dxf, SheetExtents& sheetExtents) {
    const ConversionOptions& options = run.options;
    const std::string dmPath = run.path(platform::MakePath("DM", run.table.names[entry.index]));
    const std::string intermediatePath = platform::InDirectory(parser.workFolder, kIntermediateFileName);
    SheetOutcome outcome;
    const ConversionRun::DmConversion convertDm = run.convertDm != nullptr ? run.convertDm : &ConvertDmToIntermediate;
    outcome.dmStatus = convertDm(dmPath.c_str(), intermediatePath.c_str(), options.kanjiCode, 0, &outcome.warnings);
    if (outcome.dmStatus < 0) return outcome;
    outcome.dxfStatus = ConvertIntermediateToDxf(parser, dxf, options.mode, entry.baseName.c_str(), &sheetExtents,
                                                 &outcome.warnings);
    return outcome;
}

void ReportSheet(BatchObserver* observer, const BatchEntry& entry, const SheetOutcome& outcome,
                 const SummaryRecord& summary, const SheetExtents& extents) {
    if (observer == nullptr) return;
    const int i = entry.index;
    observer->dmConverted(i, outcome.dmStatus);
    if (outcome.dmStatus >= 0) {
        observer->sheetRead(i, summary, extents);
        observer->dxfConverted(i, outcome.dxfStatus);
    }
    observer->sheetWarnings(i, outcome.warnings);
}

int RunBatchConversion(ConversionRun& run, BatchObserver* observer) {
    const ConversionOptions& options = run.options;
    const DmFileTable& table = run.table;
    BatchContext& state = run.batch;
    run.parser.workFolder = run.directory;
    run.dxf.directory = run.directory;
    run.dxf.strokes = &run.strokes;

    if (options.mode == 2) {
        state.mergedExtents = SheetExtents{kExtentLimit, kExtentLimit, -kExtentLimit, -kExtentLimit};
    }
    SetOutputOptions(run.dxf, options.annotationStyle, options.symbolStyle, options.outputScaling,
                     options.scaleDenominator);
    const std::size_t extensionLength = std::strlen(options.extension);
    const std::vector<BatchEntry> entries = SelectedEntries(table, extensionLength);

    // Another output than DXF (the command line's GeoPackage) is one writer
    // that the sheets share, so its sheets convert one after the other.
    const int jobs = run.parser.output != nullptr
                         ? 1
                         : std::min(EffectiveJobs(options.jobs), static_cast<int>(entries.size()));
    if (jobs < 2 || !ConvertSheetsInParallel(run, entries, jobs, observer)) {
        const std::string intermediatePath = run.path(kIntermediateFileName);
        for (const BatchEntry& entry : entries) {
            if (observer != nullptr) observer->entryStarted(entry.index, table.names[entry.index], entry.baseName.c_str());
            const SheetOutcome outcome = ConvertSheet(run, entry, run.parser, run.dxf, state.sheetExtents);
            ReportSheet(observer, entry, outcome, run.parser.summary, state.sheetExtents);
            if (outcome.dmStatus < 0) continue;
            platform::RemoveFile(intermediatePath);
            if (options.mode == 2) MergeExtents(state.mergedExtents, state.sheetExtents);
        }
    }

    if (options.mode != 2) return 0;
    bool ok = AssembleMergedDrawing(run, extensionLength);
    if (observer != nullptr) observer->mergedWritten(ok, platform::MakePath("DXF", kMergedDrawingName).c_str());
    return 0;
}

}  // namespace kelvorin
