#include "Doubles.h"

#include "DialogDriver.h"
#include "app/dialog/Dialog.h"
#include "batch/BatchRun.h"
#include "batch/DmFileTable.h"
#include "dm/DmRecords.h"
#include "intermediate/IntermediateToDxf.h"
#include "stroke/KanjiFont.h"
#include "stroke/SymbolLibrary.h"

namespace kelvorin {

namespace {

test::BatchRunRecord batchRuns;
test::StrokeRecord strokeCalls;

}  // namespace

int RunBatchConversion(ConversionRun& run, BatchObserver* observer) {
    batchRuns.calls++;
    batchRuns.options = run.options;
    const DmFileTable& table = run.table;
    batchRuns.names.clear();
    batchRuns.selected.clear();
    for (int i = 0; i < table.count; ++i) {
        batchRuns.names.emplace_back(table.names[i]);
        batchRuns.selected.push_back(table.selected[i]);
    }
    for (ui::Dialog* dialog : ui::LiveDialogs()) {
        if (dialog->resource().id == 103 && dialog->IsWindowVisible()) {
            batchRuns.noticeVisible = true;
            batchRuns.noticeEnabled = dialog->IsWindowEnabled();
            batchRuns.noticeText = dialog->GetDlgItemText(10301);
        }
        if (dialog->resource().id == 101) batchRuns.modeDialogEnabled = dialog->IsWindowEnabled();
    }
    if (observer == nullptr) return 0;
    std::size_t played = 0;
    for (int i = 0; i < table.count; ++i) {
        if (table.selected[i] < 1) continue;
        const test::ScriptedSheet sheet =
            played < batchRuns.script.size() ? batchRuns.script[played] : test::ScriptedSheet{};
        ++played;
        observer->entryStarted(i, table.names[i], table.names[i]);
        for (ui::Dialog* dialog : ui::LiveDialogs()) {
            if (dialog->resource().id != 103) continue;
            batchRuns.sheetLines.push_back(dialog->GetDlgItemText(10302));
            batchRuns.barValues.push_back(test::ProgressValue(*dialog, 10303));
        }
        observer->dmConverted(i, sheet.dmStatus);
        if (!dm::DmFailed(sheet.dmStatus)) observer->dxfConverted(i, sheet.dxfStatus);
        WarningCollector warnings;
        for (const auto& [kind, count] : sheet.warnings) {
            for (int k = 0; k < count; ++k) warnings.add(kind, 10 + k, "words");
        }
        observer->sheetWarnings(i, warnings);
    }
    if (run.options.mode == 2) {
        MergedOutcome outcome;
        outcome.result = batchRuns.mergedWritten ? MergedOutcome::Result::Written : MergedOutcome::Result::NotWritten;
        outcome.path = "DXF/DMmap1.dxf";
        observer->mergedWritten(outcome);
    }
    return 0;
}

namespace dm {
const char* DmStatusText(DmStatus) { return "the DM reader failed"; }
}  // namespace dm
const char* DescribeIntermediateStatus(IntermediateStatus) { return "the DXF conversion failed"; }

void LoadStrokeData(StrokeData&, const std::string&) {
    strokeCalls.loads++;
}

void FreeStrokeData(StrokeData&) {
    strokeCalls.frees++;
}

bool KanjiFontAvailable(const KanjiFont&) { return strokeCalls.fontAvailable; }
bool SymbolLibraryAvailable(const SymbolLibrary&) { return strokeCalls.libraryAvailable; }
StrokeDataState KanjiFontState(const KanjiFont&) {
    if (!strokeCalls.fontAvailable) return kStrokeDataMissing;
    return strokeCalls.fontEmpty ? kStrokeDataEmpty : kStrokeDataUsable;
}
StrokeDataState SymbolLibraryState(const SymbolLibrary&) {
    if (!strokeCalls.libraryAvailable) return kStrokeDataMissing;
    return strokeCalls.libraryEmpty ? kStrokeDataEmpty : kStrokeDataUsable;
}

namespace test {

BatchRunRecord& BatchRuns() { return batchRuns; }
StrokeRecord& StrokeCalls() { return strokeCalls; }
void ResetDoubles() {
    batchRuns = BatchRunRecord{};
    strokeCalls = StrokeRecord{};
}

}  // namespace test

}  // namespace kelvorin
