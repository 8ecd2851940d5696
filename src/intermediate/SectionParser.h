// The section parser: reads the intermediate drawing file entry by entry,
// keeps the sheet summary and appends every drawable entry to its work file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "EnumList.h"
#include "Records.h"
#include "Warnings.h"
#include "intermediate/EntryGrammar.h"
#include "intermediate/IntermediateStatus.h"
#include "intermediate/WorkFileMemory.h"
#include "intermediate/WorkFiles.h"
#include "platform/TextFile.h"

namespace kelvorin {

// Results of the entry readers.
#define KELVORIN_ENTRY_RESULTS(X, E)                                                   \
    X(E, kEntryStored, 0)     /* the entry was read (and appended to its work file) */ \
    X(E, kEntryDropped, 1)    /* a LINE entry of fewer than 2 points, passed over */   \
    X(E, kEntryMalformed, -1) /* the entry is malformed; the sheet cannot be converted */
enum class EntryResult : std::int32_t { KELVORIN_ENTRY_RESULTS(KELVORIN_ENUMERATOR, EntryResult) };

// Every value of the list above, in its order.
inline constexpr EntryResult kEntryResults[] = {KELVORIN_ENTRY_RESULTS(KELVORIN_ENUM_VALUE, EntryResult)};

// Short English description of an entry result ("unknown status" for any
// other value).
const char* DescribeEntryResult(EntryResult result);

// What the parsing phase found, set to zero at the start of every parse.
struct ParseCounts {
    std::int32_t pointCount = 0;         // POINT entries stored
    std::int32_t lineCount = 0;          // LINE entries stored
    std::int32_t textFigureCount = 0;    // TXTFIG entries stored
    std::int32_t largestPointCount = 0;  // largest pointCount of a stored LINE entry
};

// The section parser's state, one per run (and one per worker of a run): the
// line and field buffers, the entry records, the counters and the sheet's
// extents. The records keep their contents from one entry to the next and
// from one sheet to the next; a fresh context holds zeros.
class SheetOutput;

struct SectionParserContext {
    // The folder of the work files ("" is the current directory).
    std::string workFolder;
    char line[kLineBufferSize] = {};
    // The entry line being read: a view of the text reader's buffer (or of
    // `line`), valid only until the next read.
    std::string_view current;
    FieldTable fields;
    char fieldText[kFieldTextSize] = {};
    SummaryRecord summary{};
    PointRecord point{};
    LineHead lineHead{};
    PolylineVertex vertex{};
    TextFigureRecord textFigure{};
    ParseCounts counts;
    SheetExtents extents;
    // Where the work files' records are held in memory up to a bound (not
    // owned; null: every record goes to the work files).
    WorkFileMemory* workMemory = nullptr;
    // Another output phase than the DXF file's (the command line's
    // GeoPackage); not owned, none writes DXF.
    SheetOutput* output = nullptr;
    // The sink wants what the DM says beyond the intermediate file
    // (ElementInfo.h): the DM reader then writes the element work file,
    // and the replay hands its records on with the entities.
    bool elementInfo = false;

    // What the last parse set itself, for a run that parses sheets out of
    // order and must know what each sheet took over from the one before.
    // A field that a line leaves absent keeps the record's value: when that
    // value was not set by the same sheet, the sheet read state carried over
    // from an earlier sheet (readCarriedState). A sheet that reaches no whole
    // SUMMARY entry reads the extents and text scale of an earlier one, and a
    // sheet whose parse stops inside an entry leaves records half updated;
    // both count as reading carried state too.
    struct SheetFields {
        bool pointNumber = false, pointCode = false, pointX = false, pointY = false;
        bool lineNumber = false, lineCode = false;
        bool textNumber = false, textCode = false, textX = false, textY = false;
        bool point = false, line = false, text = false;  // a whole entry of the kind was read
        bool summary = false;                            // a whole SUMMARY entry was read
    };
    SheetFields own;
    bool readCarriedState = false;
    // The sheet's warnings during one ParseIntermediateFile (null: none
    // collected), and the entry being read, for their words.
    WarningCollector* warnings = nullptr;
    int entryNumber = 0;
    const char* entryKeyword = "";
};

// The parser state a run that parses every sheet in turn would hold after a
// sheet, built from `serial` (that state before the sheet) and `sheet` (the
// state after parsing the same sheet from any starting state, which must not
// have read carried state): what the sheet set itself replaces what `serial`
// held. workFolder stays.
void TakeSheetState(SectionParserContext& serial, const SectionParserContext& sheet);

// The entry readers. Each is called right after its keyword line, reads
// exactly the lines of its entry from `in` and keeps its record from one
// entry to the next: a field that a line does not give keeps the value of an
// earlier entry where the entry's layout says so.
//
// ParseSummaryEntry: 9 lines into the SummaryRecord; kEntryMalformed when the
// file ends early (lines not read keep their values).
[[nodiscard]] EntryResult ParseSummaryEntry(SectionParserContext& parser, platform::TextFileReader& in);
// ParsePointEntry: 5 lines; appends one 80-byte PointRecord to `pointFile`.
[[nodiscard]] EntryResult ParsePointEntry(SectionParserContext& parser, platform::TextFileReader& in,
                                          WorkRecordWriter& pointFile);
// ParseLineEntry: 3 + n lines; appends one 56-byte LineHead and n 16-byte
// vertices to `lineFile` and raises largestPointCount. A count below 2 drops
// the entry after passing over its n lines (kEntryDropped); a count above
// kMaxLinePoints makes it malformed.
[[nodiscard]] EntryResult ParseLineEntry(SectionParserContext& parser, platform::TextFileReader& in,
                                         WorkRecordWriter& lineFile);
// ParseTextFigureEntry: 7 lines; appends one 152-byte TextFigureRecord to
// `textFigureFile`. A vertical text (vertical above 0) at an angle above 85
// degrees is stored at angle 0 with y raised by a quarter of its height.
[[nodiscard]] EntryResult ParseTextFigureEntry(SectionParserContext& parser, platform::TextFileReader& in,
                                               WorkRecordWriter& textFigureFile);

// The parsing phase of ConvertIntermediateToDxf: reads the intermediate file
// at `path` into the three work files of the context's work folder (their
// first records into the context's workMemory, when it has one) and writes
// *extents (when not null) from every SUMMARY entry read. Returns
// IntermediateStatus::kIntermediateConverted (1) when at least one entry was
// stored, with the work files complete and closed for the output phase;
// otherwise IntermediateStatus::kIntermediateCannotOpen,
// IntermediateStatus::kIntermediateWorkFileFailed,
// IntermediateStatus::kIntermediateReadFailed (a read failed before the end of
// the file, also inside an entry),
// IntermediateStatus::kIntermediateMalformedEntry or
// IntermediateStatus::kIntermediateNothingToDraw, with the work files deleted
// (except when creating them failed).
//
// Entries refused (malformed) or strings cut to their record fields, and a
// file without a SUMMARY entry, go to `warnings`.
//
// A file without a SUMMARY entry leaves the sheet extents at what *extents
// held on entry, and the text scale at the last SUMMARY entry read before.
[[nodiscard]] IntermediateStatus ParseIntermediateFile(SectionParserContext& parser, const char* path,
                                                      SheetExtents* extents, WarningCollector* warnings = nullptr);
// The same parse of the intermediate text that another thread writes into
// `pipe`, read as it arrives: the same status, state, work files, extents and
// warnings as ParseIntermediateFile of a file holding the stream's bytes.
// The pipe's reading end is closed on return.
[[nodiscard]] IntermediateStatus ParseIntermediateStream(SectionParserContext& parser, platform::BytePipe& pipe,
                                                        SheetExtents* extents, WarningCollector* warnings = nullptr);

}  // namespace kelvorin
