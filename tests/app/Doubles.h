// Stand-ins for the batch run and the stroke data, recording what the
// program's shell asked of them.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "app/dialog/Dialog.h"
#include "batch/ConversionOptions.h"
#include "dm/DmRecords.h"
#include "intermediate/IntermediateStatus.h"

namespace kelvorin::test {

// How the stand-in batch run plays one selected entry to its observer.
struct ScriptedSheet {
    dm::DmStatus dmStatus = dm::DmStatus::kDmOk;
    IntermediateStatus dxfStatus = IntermediateStatus::kIntermediateConverted;  // played only after a DM conversion that succeeded
    std::vector<std::pair<const char*, int>> warnings;  // kind, how many
};

struct BatchRunRecord {
    int calls = 0;
    ConversionOptions options;           // as they stood when the run started
    bool declareCodepage = false;        // the DXF options then
    bool layerStyles = false;
    bool heights = false;
    bool linetypes = false;
    bool blocks = false;
    bool joinAnnotations = false;
    std::vector<std::string> names;      // the file table then
    std::vector<std::int16_t> selected;
    bool noticeVisible = false;          // the progress notice was on the screen
    bool noticeEnabled = false;          // and not greyed out
    std::string noticeText;
    bool modeDialogEnabled = true;
    // Played in turn to the selected entries; entries past the script
    // convert cleanly.
    std::vector<ScriptedSheet> script;
    bool mergedWritten = true;  // mode 2
    // The notice's sheet line and bar value after each entry started.
    std::vector<std::string> sheetLines;
    std::vector<int> barValues;
    // Before the entry of this place in the script (counted from 0) starts,
    // this runs on the dialogs' thread with the notice (a press of its
    // Cancel, say); a run then interrupted stops there as the real one does,
    // the entry cut short.
    int stepBefore = -1;
    std::function<void(ui::Dialog& notice)> step;
    // Whether the run ran on another thread than the dialogs'.
    bool onWorkerThread = false;
    std::thread::id uiThread;
};

struct StrokeRecord {
    int loads = 0;
    int frees = 0;
    bool fontAvailable = true;     // what KanjiFontAvailable answers
    bool libraryAvailable = true;  // what SymbolLibraryAvailable answers
    bool fontEmpty = false;        // an available font without a glyph that draws (KanjiFontState)
    bool libraryEmpty = false;     // an available library without a symbol that draws (SymbolLibraryState)
    std::string templateProblem;   // what CheckDxfTemplate answers
};

BatchRunRecord& BatchRuns();
StrokeRecord& StrokeCalls();
void ResetDoubles();

}  // namespace kelvorin::test
