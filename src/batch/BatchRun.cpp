#include "batch/BatchRun.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "batch/ConversionOptions.h"
#include "batch/DmFileTable.h"
#include "batch/SheetConversion.h"
#include "batch/SheetPipeline.h"
#include "dm/DmReader.h"
#include "dxf/DxfFrame.h"
#include "intermediate/WorkFileMemory.h"
#include "platform/PageCache.h"
#include "intermediate/ElementInfo.h"
#include "intermediate/IntermediateToDxf.h"
#include "platform/DirectorySearch.h"
#include "platform/FileAccess.h"
#include "platform/Interrupt.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace kelvorin {

namespace {

// Start value of the merged extents: minima at 1e20 and maxima at -1e20 form an inverted box that
// the first sheet's coordinates replace.
constexpr double kExtentLimit = 1e20;

// The base name of a table entry: the name less its last extensionLength + 1
// bytes, whatever they are. Empty when nothing would remain.
std::string BaseName(const char* name, std::size_t extensionLength) {
    std::size_t n = std::strlen(name);
    // With an extension of 3 bytes, "A.SHI" (5 bytes) passes and gives "A", while ".SHI" (4 bytes)
    // gives an empty name. The test also keeps the unsigned subtraction below from wrapping.
    if (n < extensionLength + 2) return {};
    return std::string(name, n - extensionLength - 1);
}

// Writes DXF/DMmap1.dxf from the pieces written in this run, in table order.
// The drawing replaces an earlier one only when it is complete; the pieces
// are removed only then, and stay in DXF otherwise.
MergedOutcome AssembleMergedDrawing(ConversionRun& run) {
    const std::vector<std::string>& pieces = run.batch.pieces;
    MergedOutcome outcome;
    outcome.path = platform::MakePath("DXF", kMergedDrawingName);
    outcome.sheets = static_cast<int>(pieces.size());
    if (platform::InterruptRequested()) {
        outcome.result = MergedOutcome::Result::Interrupted;
        return outcome;
    }
    if (pieces.empty()) {
        outcome.result = MergedOutcome::Result::NothingConverted;
        return outcome;
    }
    // The head's linetypes and blocks serve every sheet of the drawing.
    run.dxf.mapScale = run.batch.mapScale;
    run.dxf.blockCodes = run.batch.symbolCodes;
    platform::TextFileWriter merged;
    bool ok = merged.openReplacing(run.path(outcome.path));
    // As a sheet's drawing: the earlier merged drawing's cached pages go
    // while the new one is written.
    std::optional<platform::CachedPagesRelease> release;
    if (ok) release.emplace(run.path(outcome.path));
    ok = ok && WriteDxfHeader(run.dxf, merged, run.batch.mergedExtents) == DxfHeaderStatus::kDxfHeaderWritten;
    for (std::size_t i = 0; ok && i < pieces.size(); ++i) {
        ok = AppendSheetBody(run.dxf, merged, pieces[i].c_str()) == SheetBodyStatus::kSheetBodyAppended;
    }
    if (ok) {
        WriteDxfTrailer(merged);
        release->wait();
        ok = merged.close();
    }
    if (!ok) {
        merged.discard();
        outcome.result = platform::InterruptRequested() ? MergedOutcome::Result::Interrupted
                                                        : MergedOutcome::Result::NotWritten;
        return outcome;
    }
    for (const std::string& piece : pieces) RemoveSheetBody(run.dxf, piece.c_str());
    outcome.result = MergedOutcome::Result::Written;
    return outcome;
}

}  // namespace

SheetOutputs NameSheetOutputs(const std::string& baseName, int mode, bool geoPackage, std::string_view gisExtension) {
    const bool merged = mode == 2;
    if (geoPackage) {
        const std::string path = platform::MakePath("DXF", (merged ? std::string("DMmap1") : baseName) + std::string(gisExtension));
        return {path, path};
    }
    return {platform::MakePath("DXF", baseName + (merged ? ".dfTmp" : ".DXF")),
            platform::MakePath("DXF", merged ? kMergedDrawingName : baseName + ".DXF")};
}

// Each side is compared on its own. A sheet from 0 to 400 replaces the start values 1e20 and
// -1e20, while a sheet that still holds those start values changes nothing.
void MergeExtents(SheetExtents& merged, const SheetExtents& sheet) {
    if (sheet.minX < merged.minX) merged.minX = sheet.minX;
    if (sheet.minY < merged.minY) merged.minY = sheet.minY;
    if (sheet.maxX > merged.maxX) merged.maxX = sheet.maxX;
    if (sheet.maxY > merged.maxY) merged.maxY = sheet.maxY;
}

std::vector<BatchEntry> SelectedEntries(const DmFileTable& table, std::size_t extensionLength,
                                        const std::string& directory) {
    std::vector<BatchEntry> entries;
    // Output names compared without regard to ASCII case, as Windows names
    // files: two entries that write the same file keep their order.
    std::map<std::string, std::string> outputs;  // folded output name -> the entry that writes it
    for (int i = 0; i < table.count; ++i) {
        if (!IsSelected(table, i)) continue;
        BatchEntry entry{i, BaseName(table.names[i], extensionLength), false, {}};
        if (entry.baseName.empty()) {
            entry.noBaseName = true;
            entries.push_back(std::move(entry));
            continue;
        }
        // A folder or a special file is left out, so it never takes the
        // output name of a sheet that converts.
        const platform::EntryKind kind =
            platform::KindOf(platform::InDirectory(directory, platform::MakePath("DM", table.names[i])));
        if (kind == platform::EntryKind::Directory || kind == platform::EntryKind::Other) {
            entry.notRegularFile = true;
            entries.push_back(std::move(entry));
            continue;
        }
        const auto [owner, first] = outputs.emplace(platform::FoldedName(entry.baseName), table.names[i]);
        entry.sharesOutput = !first;
        if (entry.sharesOutput) entry.outputOwner = owner->second;
        entries.push_back(std::move(entry));
    }
    return entries;
}

namespace {

void ConvertSheetInto(SheetOutcome& outcome, const ConversionRun& run, const BatchEntry& entry,
                      SectionParserContext& parser, DxfOutputState& dxf, SheetExtents& sheetExtents) {
    const ConversionOptions& options = run.options;
    const std::string dmPath = run.path(platform::MakePath("DM", run.table.names[entry.index]));
    const std::string intermediatePath = platform::InDirectory(parser.workFolder, kIntermediateFileName);
    if (entry.notRegularFile) {
        outcome.refusal = kRefusalNotRegularFile;
        return;
    }
    if (entry.noBaseName) {
        outcome.refusal = kRefusalNoBaseName;
        return;
    }
    if (entry.sharesOutput) {
        const std::string output = NameSheetOutputs(entry.baseName, options.mode, false).written;
        outcome.refusal = OutputTakenRefusal(output, entry.outputOwner);
        return;
    }
    if (platform::KindOf(dmPath) == platform::EntryKind::Other) {
        outcome.refusal = kRefusalNotRegularFile;
        return;
    }
    // A piece of an earlier run would otherwise be merged as this sheet's.
    if (options.mode == 2 && parser.output == nullptr) RemoveSheetBody(dxf, entry.baseName.c_str());
    // The writer counts as it writes: no output is read back for a report.
    // The tally lives as long as this call, and so does the writer's pointer
    // to it.
    DxfEntityTally tally;
    if (run.batch.countEntities) dxf.tally = &tally;
    struct TallyReset {
        DxfOutputState& state;
        ~TallyReset() { state.tally = nullptr; }
    } resetTally{dxf};
    if (run.convertDm == nullptr) {
        const std::string elementPath = platform::InDirectory(parser.workFolder, kElementWorkFileName);
        const SheetSteps steps =
            ConvertSheetSteps(dmPath.c_str(), intermediatePath.c_str(), parser.elementInfo ? elementPath.c_str() : nullptr,
                              options.kanjiCode, parser, dxf, options.mode, entry.baseName.c_str(), sheetExtents,
                              outcome.warnings);
        outcome.dmStatus = steps.dm;
        if (dm::DmFailed(outcome.dmStatus)) return;
        outcome.dxfStatus = steps.dxf;
    } else {
        outcome.dmStatus = run.convertDm(dmPath.c_str(), intermediatePath.c_str(), options.kanjiCode, 0, &outcome.warnings);
        if (dm::DmFailed(outcome.dmStatus)) return;
        outcome.dxfStatus = ConvertIntermediateToDxf(parser, dxf, options.mode, entry.baseName.c_str(), &sheetExtents,
                                                     &outcome.warnings);
    }
    outcome.mapScale = dxf.mapScale;
    if (dxf.blocks) outcome.symbolCodes = dxf.blockCodes;
    if (run.batch.countEntities) outcome.entities = tally.counts();
}

}  // namespace

SheetOutcome ConvertSheet(const ConversionRun& run, const BatchEntry& entry, SectionParserContext& parser,
                          DxfOutputState& dxf, SheetExtents& sheetExtents, BatchObserver* observer) {
    SheetOutcome outcome;
    if (observer != nullptr) outcome.warnings.setProgressHook([observer] { observer->working(); });
    ConvertSheetInto(outcome, run, entry, parser, dxf, sheetExtents);
    // The element work file lives only as long as its sheet, whatever ended it.
    if (parser.elementInfo) RemoveElementWorkFile(parser.workFolder);
    outcome.warnings.setProgressHook(nullptr);
    return outcome;
}

void ReportSheet(BatchObserver* observer, const BatchEntry& entry, const SheetOutcome& outcome,
                 const SummaryRecord& summary, const SheetExtents& extents) {
    if (observer == nullptr) return;
    const int i = entry.index;
    if (!outcome.refusal.empty()) {
        observer->entryRefused(i, outcome.refusal.c_str());
        return;
    }
    observer->dmConverted(i, outcome.dmStatus);
    if (!dm::DmFailed(outcome.dmStatus)) {
        observer->sheetRead(i, summary, extents);
        if (!IntermediateFailed(outcome.dxfStatus)) observer->entitiesWritten(i, outcome.entities);
        observer->dxfConverted(i, outcome.dxfStatus);
    }
    observer->sheetWarnings(i, outcome.warnings);
}

bool CutShort(const SheetOutcome& outcome) {
    // An interruption alone is not enough: a sheet that finished both steps before the run noticed
    // it is still reported and kept.
    return platform::InterruptRequested() && (dm::DmFailed(outcome.dmStatus) || IntermediateFailed(outcome.dxfStatus));
}

void TakeSheet(ConversionRun& run, const BatchEntry& entry, const SheetOutcome& outcome) {
    if (run.options.mode != 2 || !outcome.refusal.empty() || dm::DmFailed(outcome.dmStatus)) return;
    MergeExtents(run.batch.mergedExtents, run.batch.sheetExtents);
    if (IntermediateFailed(outcome.dxfStatus) || run.parser.output != nullptr) return;
    run.batch.pieces.push_back(entry.baseName);
    if (run.batch.mapScale <= 0.0) run.batch.mapScale = outcome.mapScale;
    std::vector<int> codes;
    std::set_union(run.batch.symbolCodes.begin(), run.batch.symbolCodes.end(), outcome.symbolCodes.begin(),
                   outcome.symbolCodes.end(), std::back_inserter(codes));
    run.batch.symbolCodes = std::move(codes);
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
    state.pieces.clear();
    state.cutShort = -1;
    state.mapScale = 0.0;
    state.symbolCodes.clear();
    // The linetypes take the sheet's map scale, and joined annotations their
    // whole text, from what the DM reader records beside the work files.
    if (run.dxf.linetypes || run.dxf.joinAnnotations) run.parser.elementInfo = true;
    SetOutputOptions(run.dxf, options.annotationStyle, options.symbolStyle, options.outputScaling,
                     options.scaleDenominator);
    const std::size_t extensionLength = std::strlen(options.extension);
    const std::vector<BatchEntry> entries = SelectedEntries(table, extensionLength, run.directory);

    // Another output than DXF (the command line's GeoPackage) is one writer
    // that the sheets share, so its sheets convert one after the other.
    const int jobs = run.parser.output != nullptr
                         ? 1
                         : std::min(EffectiveJobs(options.jobs), static_cast<int>(entries.size()));
    // The run's memory for work files goes in equal parts to the parsers that
    // run at once: one per worker, and the serial one beside them.
    const std::size_t parsers = jobs < 2 ? 1 : static_cast<std::size_t>(jobs) + 1;
    // GeoPackage and Shapefile runs, whose time is GDAL's, keep every record
    // in the work files.
    run.workMemory.setLimit(kRunWorkFileMemory / parsers);
    run.parser.workMemory = run.parser.output == nullptr ? &run.workMemory : nullptr;
    if (jobs < 2 || !ConvertSheetsInParallel(run, entries, jobs, observer)) {
        const std::string intermediatePath = run.path(kIntermediateFileName);
        for (const BatchEntry& entry : entries) {
            if (platform::InterruptRequested()) break;
            if (observer != nullptr) observer->entryStarted(entry.index, table.names[entry.index], entry.baseName.c_str());
            const SheetOutcome outcome = ConvertSheet(run, entry, run.parser, run.dxf, state.sheetExtents, observer);
            if (CutShort(outcome)) {
                state.cutShort = entry.index;
                break;
            }
            ReportSheet(observer, entry, outcome, run.parser.summary, state.sheetExtents);
            if (!outcome.refusal.empty() || dm::DmFailed(outcome.dmStatus)) continue;
            platform::RemoveFile(intermediatePath);
            TakeSheet(run, entry, outcome);
        }
    }
    const bool interruptedBeforeMerge = platform::InterruptRequested();
    if (interruptedBeforeMerge) {
        // Nothing of the sheet cut short stays: its output and the work files
        // went with the failed write, ZavTmp goes here.
        platform::RemoveFile(run.path(kIntermediateFileName));
        if (observer != nullptr) observer->interrupted(state.cutShort, platform::InterruptSignal());
    }

    // Another output phase (run.parser.output) makes its merged file itself.
    if (options.mode != 2 || run.parser.output != nullptr) return 0;
    const MergedOutcome outcome = AssembleMergedDrawing(run);
    if (observer != nullptr) observer->mergedWritten(outcome);
    // An interruption during the assembly: every sheet finished, the merged
    // drawing was discarded and the pieces stay.
    if (!interruptedBeforeMerge && platform::InterruptRequested() && observer != nullptr) {
        observer->interrupted(-1, platform::InterruptSignal());
    }
    return 0;
}

}  // namespace kelvorin
