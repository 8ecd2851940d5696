#include "Doubles.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "batch/BatchRun.h"
#include "batch/DmFileTable.h"
#include "stroke/KanjiFont.h"
#include "stroke/SymbolLibrary.h"

namespace kelvorin {

namespace {

test::BatchRunRecord batchRuns;
test::StrokeRecord strokeCalls;

}  // namespace

int RunBatchConversion(ConversionRun& run, BatchObserver*) {
    batchRuns.calls++;
    batchRuns.options = run.options;
    const DmFileTable& table = run.table;
    batchRuns.names.clear();
    batchRuns.selected.clear();
    for (int i = 0; i < table.count; ++i) {
        batchRuns.names.emplace_back(table.names[i]);
        batchRuns.selected.push_back(table.selected[i]);
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == "103" && window->isVisible()) {
            batchRuns.noticeVisible = true;
            batchRuns.noticeEnabled = window->isEnabled();
            if (auto* text = window->findChild<QLabel*>("10301")) batchRuns.noticeText = text->text();
        }
        if (window->objectName() == "101") batchRuns.modeDialogEnabled = window->isEnabled();
    }
    return 0;
}

int LoadStrokeData(StrokeData&, const std::string&) {
    strokeCalls.loads++;
    return 0;
}

int FreeStrokeData(StrokeData&) {
    strokeCalls.frees++;
    return 0;
}

bool KanjiFontAvailable(const KanjiFont&) { return strokeCalls.fontAvailable; }
bool SymbolLibraryAvailable(const SymbolLibrary&) { return strokeCalls.libraryAvailable; }

namespace test {

BatchRunRecord& BatchRuns() { return batchRuns; }
StrokeRecord& StrokeCalls() { return strokeCalls; }
void ResetDoubles() {
    batchRuns = BatchRunRecord{};
    strokeCalls = StrokeRecord{};
}

}  // namespace test

}  // namespace kelvorin
