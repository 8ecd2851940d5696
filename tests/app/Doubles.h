// Stand-ins for the batch run and the stroke data, recording what the
// program's shell asked of them.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/ConversionOptions.h"

namespace kelvorin::test {

struct BatchRunRecord {
    int calls = 0;
    ConversionOptions options;           // as they stood when the run started
    std::vector<std::string> names;      // the file table then
    std::vector<std::int16_t> selected;
    bool noticeVisible = false;          // the progress notice was on the screen
    bool noticeEnabled = false;          // and not greyed out
    QString noticeText;
    bool modeDialogEnabled = true;
};

struct StrokeRecord {
    int loads = 0;
    int frees = 0;
    bool fontAvailable = true;     // what KanjiFontAvailable answers
    bool libraryAvailable = true;  // what SymbolLibraryAvailable answers
};

BatchRunRecord& BatchRuns();
StrokeRecord& StrokeCalls();
void ResetDoubles();

}  // namespace kelvorin::test
