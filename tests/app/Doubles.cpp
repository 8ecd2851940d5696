/*
 * Link-time substitutes for the batch conversion and the stroke data and template checks, which
 * convert nothing and read no files. Tests fill in the script and the answers through BatchRuns
 * and StrokeCalls, run the shell, then read back what it passed in and what its dialogs showed.
 * Both records are shared by the whole program, so what one test leaves there lasts until
 * ResetDoubles replaces it.
 */
#include "Doubles.h"

#include <thread>

#include "DialogDriver.h"
#include "app/dialog/Dialog.h"
#include "batch/BatchRun.h"
#include "batch/DmFileTable.h"
#include "dxf/DxfFrame.h"
#include "dm/DmRecords.h"
#include "intermediate/IntermediateToDxf.h"
#include "platform/Interrupt.h"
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
    batchRuns.declareCodepage = run.dxf.declareCodepage;
    batchRuns.layerStyles = run.dxf.layerStyles;
    batchRuns.heights = run.dxf.heights;
    batchRuns.linetypes = run.dxf.linetypes;
    batchRuns.blocks = run.dxf.blocks;
    batchRuns.joinAnnotations = run.dxf.joinAnnotations;
    // Compares with the thread that last called ResetDoubles; before a reset the stored id matches
    // no running thread, and this would be true.
    batchRuns.onWorkerThread = batchRuns.uiThread != std::this_thread::get_id();
    const DmFileTable& table = run.table;
    // The table lists describe the latest run only, while calls keeps counting up.
    batchRuns.names.clear();
    batchRuns.selected.clear();
    for (int i = 0; i < table.count; ++i) {
        batchRuns.names.emplace_back(table.names[i]);
        batchRuns.selected.push_back(table.selected[i]);
    }
    // The windows are looked at on their own thread, once what the run
    // handed over so far has been shown.
    ui::CallOnUiThread([] {
        for (ui::Dialog* dialog : ui::LiveDialogs()) {
            if (dialog->resource().id == 103 && dialog->IsWindowVisible()) {
                // Nothing here sets this back to false, so it tells whether some run since the
                // reset saw the notice.
                batchRuns.noticeVisible = true;
                batchRuns.noticeEnabled = dialog->IsWindowEnabled();
                batchRuns.noticeText = dialog->GetDlgItemText(10301);
            }
            if (dialog->resource().id == 101) batchRuns.modeDialogEnabled = dialog->IsWindowEnabled();
        }
    });
    // Without an observer the run is recorded, but the script and the merged outcome are not
    // played.
    if (observer == nullptr) return 0;
    std::size_t played = 0;
    for (int i = 0; i < table.count; ++i) {
        // Unselected entries use up no place in the script: with selected 1, 0, 1, entry 2 gets
        // script[1].
        if (table.selected[i] < 1) continue;
        const test::ScriptedSheet sheet =
            played < batchRuns.script.size() ? batchRuns.script[played] : test::ScriptedSheet{};
        // Runs ahead of the interrupt check, so a Cancel pressed in the step already cuts short
        // this same entry.
        if (static_cast<int>(played) == batchRuns.stepBefore && batchRuns.step) {
            ui::CallOnUiThread([] {
                for (ui::Dialog* dialog : ui::LiveDialogs()) {
                    if (dialog->resource().id == 103) batchRuns.step(*dialog);
                }
            });
        }
        ++played;
        if (platform::InterruptRequested()) {
            // As the real run: the entry under way is cut short.
            observer->entryStarted(i, table.names[i], table.names[i]);
            // Leaves before the sheet line and bar value are read, so an interrupted entry adds
            // neither, and mode 2 reports no merged file.
            observer->interrupted(i, platform::InterruptSignal());
            return 0;
        }
        observer->entryStarted(i, table.names[i], table.names[i]);
        // Must follow entryStarted, so that the notice is read with this entry announced.
        ui::CallOnUiThread([] {
            for (ui::Dialog* dialog : ui::LiveDialogs()) {
                if (dialog->resource().id != 103) continue;
                batchRuns.sheetLines.push_back(dialog->GetDlgItemText(10302));
                batchRuns.barValues.push_back(test::ProgressValue(*dialog, 10303));
            }
        });
        observer->dmConverted(i, sheet.dmStatus);
        // A failed DM conversion skips the DXF report, but the entry's warnings are still
        // delivered.
        if (!dm::DmFailed(sheet.dmStatus)) observer->dxfConverted(i, sheet.dxfStatus);
        WarningCollector warnings;
        for (const auto& [kind, count] : sheet.warnings) {
            // A count of 3 adds the kind three times, with 10, 11 and 12.
            for (int k = 0; k < count; ++k) warnings.add(kind, 10 + k, "words");
        }
        observer->sheetWarnings(i, warnings);
    }
    // Reported even if every sheet failed; mergedWritten alone decides the result.
    if (run.options.mode == 2) {
        MergedOutcome outcome;
        outcome.result = batchRuns.mergedWritten ? MergedOutcome::Result::Written : MergedOutcome::Result::NotWritten;
        outcome.path = "DXF/DMmap1.dxf";
        observer->mergedWritten(outcome);
    }
    return 0;
}

// The stand-in batch's sheets write plain outputs.
SheetOutputs NameSheetOutputs(const std::string& baseName, int mode, bool, std::string_view) {
    // In mode 2 each sheet keeps its own first path and shares the second, the path the merged
    // outcome reports.
    const std::string output = "DXF/" + baseName + ".DXF";
    return {output, mode == 2 ? std::string("DXF/DMmap1.dxf") : output};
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
std::string CheckDxfTemplate(const std::string&) { return strokeCalls.templateProblem; }
bool SymbolLibraryAvailable(const SymbolLibrary&) { return strokeCalls.libraryAvailable; }
StrokeDataState KanjiFontState(const KanjiFont&) {
    // Missing wins over empty: fontEmpty has an effect only while fontAvailable is true.
    if (!strokeCalls.fontAvailable) return StrokeDataState::kStrokeDataMissing;
    return strokeCalls.fontEmpty ? StrokeDataState::kStrokeDataEmpty : StrokeDataState::kStrokeDataUsable;
}
StrokeDataState SymbolLibraryState(const SymbolLibrary&) {
    if (!strokeCalls.libraryAvailable) return StrokeDataState::kStrokeDataMissing;
    return strokeCalls.libraryEmpty ? StrokeDataState::kStrokeDataEmpty : StrokeDataState::kStrokeDataUsable;
}

namespace test {

BatchRunRecord& BatchRuns() { return batchRuns; }
StrokeRecord& StrokeCalls() { return strokeCalls; }
void ResetDoubles() {
    batchRuns = BatchRunRecord{};
    // Comes after the assignment, which clears the id, and needs the caller to be on the dialogs'
    // thread.
    batchRuns.uiThread = std::this_thread::get_id();
    strokeCalls = StrokeRecord{};
}

}  // namespace test

}  // namespace kelvorin
