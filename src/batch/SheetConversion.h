// One sheet of a batch run, as the serial run and the workers of a parallel
// run convert and report it. Internal to the batch module.
#pragma once

#include <string>
#include <vector>

#include "Records.h"
#include "Warnings.h"
#include "batch/BatchRun.h"
#include "batch/ConversionRun.h"

namespace kelvorin {

// A table entry the run converts: selected, and with a base name.
struct BatchEntry {
    int index = 0;
    std::string baseName;
    // Its output name (case aside) is that of an earlier entry: it must be
    // converted after that one, never beside it.
    bool sharesOutput = false;
    std::string outputOwner;  // with sharesOutput: the name of the entry that writes it
    // No regular file stands at its DM path (a folder, a FIFO, a device): it is
    // left out and claims no output name.
    bool notRegularFile = false;
    // Its name is its extension alone: it is refused and claims no output name.
    bool noBaseName = false;
};

// The entries a run converts, in table order; `directory` is the working
// directory whose DM entries are looked at.
std::vector<BatchEntry> SelectedEntries(const DmFileTable& table, std::size_t extensionLength,
                                        const std::string& directory);

// What the conversion of one sheet gave.
struct SheetOutcome {
    std::string refusal;  // why the entry was not converted at all; empty when it was tried
    dm::DmStatus dmStatus = dm::DmStatus::kDmOk;
    IntermediateStatus dxfStatus = IntermediateStatus::kIntermediateConverted;  // only after a DM success
    WarningCollector warnings;
    // With linetypes: the sheet's map scale (0: unknown); with blocks: the
    // codes of its map symbols. The merged drawing's head takes them.
    double mapScale = 0.0;
    std::vector<int> symbolCodes;
    EntityCounts entities;  // what the DXF writer wrote, when the run counts entities
};

// Converts one sheet with the given parser and DXF state: the DM file of the
// run's folder DM into the intermediate file of parser.workFolder, then
// (after a DM success) into the DXF output of dxf.directory. The
// intermediate file stays where the DM reader left it. An entry that shares
// its output with an earlier one, or whose DM file is not a regular file, is
// refused (outcome.refusal) without touching anything; in mode 2 the piece an
// earlier run left for the sheet is removed before it converts. With an
// observer (only on the thread of RunBatchConversion), its working() is
// called during the sheet. With run.batch.countEntities the DXF writer counts
// what it writes into outcome.entities.
SheetOutcome ConvertSheet(const ConversionRun& run, const BatchEntry& entry, SectionParserContext& parser,
                          DxfOutputState& dxf, SheetExtents& sheetExtents, BatchObserver* observer = nullptr);

// Hands the outcome of a converted sheet to the observer, as the serial run
// does right after the sheet: the DM result, then (after a DM success) what
// was read of the sheet and the DXF result, then the warnings.
void ReportSheet(BatchObserver* observer, const BatchEntry& entry, const SheetOutcome& outcome,
                 const SummaryRecord& summary, const SheetExtents& extents);

// Merges a sheet's extents into the merged extents of mode 2, field by field.
void MergeExtents(SheetExtents& merged, const SheetExtents& sheet);

// True when the run was interrupted and the sheet's conversion failed with
// it: the sheet was cut short and the run stops before reporting it.
bool CutShort(const SheetOutcome& outcome);
// What a reported sheet adds to the run in mode 2: its extents (after a DM
// success) and its piece (after a DXF success) to run.batch.

void TakeSheet(ConversionRun& run, const BatchEntry& entry, const SheetOutcome& outcome);

// Converts the entries with `jobs` workers, each sheet in a private folder
// inside the working directory, and reports them in table order; the files
// left behind, the extents and the parser state at the end are those of the
// serial run. False (nothing converted) when the private folders cannot be
// made; the caller then converts serially.
bool ConvertSheetsInParallel(ConversionRun& run, const std::vector<BatchEntry>& entries, int jobs,
                             BatchObserver* observer);

}  // namespace kelvorin
