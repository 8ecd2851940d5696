// One conversion run: the working directory and the state of every module
// that a batch uses, owned together and handed explicitly to the module
// functions. Two runs (over two working directories) can live in one process.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Records.h"
#include "Warnings.h"
#include "batch/ConversionOptions.h"
#include "batch/DmFileTable.h"
#include "dm/DmRecords.h"
#include "dxf/DxfFrame.h"
#include "intermediate/IntermediateStatus.h"
#include "intermediate/SectionParser.h"
#include "intermediate/WorkFileMemory.h"
#include "platform/Paths.h"
#include "stroke/SymbolLibrary.h"

namespace kelvorin {

// The batch run's own state.
struct BatchContext {
    SheetExtents sheetExtents;   // filled per sheet, never cleared within a run
    SheetExtents mergedExtents;  // union of the sheets in mode 2
    std::vector<std::string> pieces;  // mode 2: base names of the pieces written in this run
    int cutShort = -1;                // the entry an interruption cut short, or -1
    // Mode 2 with linetypes: the map scale of the first sheet merged that
    // has one; with blocks: the codes of the map symbols of every sheet
    // merged, ascending.
    double mapScale = 0.0;
    std::vector<int> symbolCodes;
    bool countEntities = false;       // the DXF writer counts what it writes (BatchObserver::entitiesWritten)
};

struct ConversionRun {
    // Every file name of the run is formed from this path: DM, DXF, Def,
    // curInf.bin and the temporary files. "" is the current directory.
    std::string directory;
    ConversionOptions options;
    DmFileTable table;
    BatchContext batch;
    SectionParserContext parser;
    // The memory of the serial parser's work files (RunBatchConversion
    // sets its bound and hands it to `parser`).
    WorkFileMemory workMemory;
    DxfOutputState dxf;
    StrokeData strokes;
    // The first step of every sheet, ConvertDmToIntermediate when null; a
    // seam through which tests hand the run intermediate files that no DM
    // file gives.
    using DmConversion = dm::DmStatus (*)(const char* dmPath, const char* intermediatePath, std::int16_t kanjiCode,
                                          std::int16_t scaleOverride, WarningCollector* warnings);
    DmConversion convertDm = nullptr;

    ConversionRun() = default;
    explicit ConversionRun(std::string workingDirectory) : directory(std::move(workingDirectory)) {}
    ConversionRun(const ConversionRun&) = delete;
    ConversionRun& operator=(const ConversionRun&) = delete;
    ~ConversionRun() { ReleaseDmFileTable(table); }

    // A name in the working directory ("DM", "Def/dxfhdr.txt", ...).
    std::string path(const std::string& name) const { return platform::InDirectory(directory, name); }
};

}  // namespace kelvorin
