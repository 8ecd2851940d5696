#include "intermediate/SectionParser.h"

#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "intermediate/EntryGrammar.h"
#include "intermediate/IntermediateToDxf.h"
#include "platform/Interrupt.h"

namespace kelvorin {

namespace {

using State = SectionParserContext;

// Reads the next entry line, cleans and splits it. False at the end of the
// file (or on a read error), which makes the entry malformed.
// The line is read where the reader holds it and split there: its fields
// are taken before the next read.
bool ReadEntryLine(State& state, platform::TextFileReader& in) {
    if (!in.readLineView(state.current, kLineBufferSize)) {
        state.fields.count = 0;
        return false;
    }
    CleanAndSplit(state.current, state.fields);
    return true;
}

bool Present(const State& state, int index) { return FieldPresent(state.fields, index); }

const char* Text(State& state, int index) {
    FieldText(state.current.data(), state.fields, index, state.fieldText);
    return state.fieldText;
}

std::int32_t Integer(const State& state, int index) {
    return FieldInteger(state.current.data(), state.fields, index);
}
double Real(const State& state, int index) { return FieldReal(state.current.data(), state.fields, index); }

// The words that place a warning: the entry's keyword and its number.
std::string EntryName(const State& state) {
    return std::string("the ") + state.entryKeyword + " entry " + std::to_string(state.entryNumber) +
           " of the intermediate file";
}

// Field 1 as a string: "" when there is no field or it is absent. A string
// longer than the record field is cut to it, and reported.
template <std::size_t N>
void TakeString(State& state, char (&field)[N], const char* what) {
    field[0] = '\0';
    if (!Present(state, 0)) return;
    const char* text = Text(state, 0);
    CopyFieldString(text, field, N);
    const std::size_t length = std::strlen(text);
    if (length > std::strlen(field)) {
        Warn(state.warnings, warn::kEntryStringCut, 0,
             EntryName(state) + ": its " + what + " of " + std::to_string(length) + " bytes is cut to the " +
                 std::to_string(std::strlen(field)) + " its record holds");
    }
}

// Field 1 as an integer: 0 when there is no field or it is absent.
std::int32_t TakeInteger(const State& state) { return Present(state, 0) ? Integer(state, 0) : 0; }

// A pair of reals that falls back to zero: both 0 first; fewer than 2 fields
// leave both 0; reading stops at the first absent field.
void TakeRealPair(const State& state, double& first, double& second) {
    first = 0.0;
    second = 0.0;
    if (state.fields.count < 2 || !Present(state, 0)) return;
    first = Real(state, 0);
    if (Present(state, 1)) second = Real(state, 1);
}

template <typename T>
T Value(const State& state, int index) {
    if constexpr (std::is_same_v<T, double>) {
        return Real(state, index);
    } else {
        return Integer(state, index);
    }
}

// Fields 1 and 2 of a line that needs both: number and code (line 1 of
// POINT, LINE and TXTFIG) or a position (line 4 of POINT and TXTFIG). Fewer
// than 2 fields make the entry malformed; reading stops at the first absent
// field and a value not read keeps what the record held.
template <typename T>
bool TakeKeptPair(State& state, T& first, T& second, bool& ownFirst, bool& ownSecond) {
    if (state.fields.count < 2) return false;
    if (Present(state, 0)) {
        first = Value<T>(state, 0);
        ownFirst = true;
        if (Present(state, 1)) {
            second = Value<T>(state, 1);
            ownSecond = true;
            return true;
        }
    }
    // A value kept from an entry of an earlier sheet.
    if (!ownFirst || !ownSecond) state.readCarriedState = true;
    return true;
}

// Lines 1 to 4 shared by POINT and TXTFIG: number and code, name, a line
// passed over, position.
template <typename Record>
bool ReadSymbolHead(State& state, platform::TextFileReader& in, Record& record, bool& ownNumber, bool& ownCode,
                    bool& ownX, bool& ownY) {
    if (!ReadEntryLine(state, in) || !TakeKeptPair(state, record.number, record.code, ownNumber, ownCode)) {
        return false;
    }
    if (!ReadEntryLine(state, in)) return false;
    TakeString(state, record.name, "name");
    if (!ReadEntryLine(state, in)) return false;
    return ReadEntryLine(state, in) && TakeKeptPair(state, record.x, record.y, ownX, ownY);
}

void CopyExtents(State& state, SheetExtents* extents) {
    const double(&c)[4][2] = state.summary.corners;
    state.extents = SheetExtents{c[0][0], c[0][1], c[2][0], c[2][1]};
    if (extents != nullptr) *extents = state.extents;
}

struct WorkFileSet {
    WorkRecordWriter points;
    WorkRecordWriter textFigures;
    WorkRecordWriter lines;

    // Closes all three; false when any write or close failed.
    bool close() {
        bool ok = points.close();
        ok = textFigures.close() && ok;
        return lines.close() && ok;
    }
};

}  // namespace

EntryResult ParseSummaryEntry(SectionParserContext& state, platform::TextFileReader& in) {
    SummaryRecord& s = state.summary;
    if (!ReadEntryLine(state, in)) return EntryResult::kEntryMalformed;
    TakeString(state, s.sheetName, "sheet name");
    if (!ReadEntryLine(state, in)) return EntryResult::kEntryMalformed;
    TakeRealPair(state, s.linePair[0], s.linePair[1]);
    if (!ReadEntryLine(state, in)) return EntryResult::kEntryMalformed;
    s.zone = TakeInteger(state);
    if (!ReadEntryLine(state, in)) return EntryResult::kEntryMalformed;
    s.lineFourValue = TakeInteger(state);
    for (auto& corner : s.corners) {
        if (!ReadEntryLine(state, in)) return EntryResult::kEntryMalformed;
        TakeRealPair(state, corner[0], corner[1]);
    }
    if (!ReadEntryLine(state, in)) return EntryResult::kEntryMalformed;
    s.textScale = Present(state, 0) ? Real(state, 0) : 0.0;
    state.own.summary = true;
    return EntryResult::kEntryStored;
}

EntryResult ParsePointEntry(SectionParserContext& state, platform::TextFileReader& in, WorkRecordWriter& pointFile) {
    PointRecord& p = state.point;
    State::SheetFields& own = state.own;
    if (!ReadSymbolHead(state, in, p, own.pointNumber, own.pointCode, own.pointX, own.pointY))
        return EntryResult::kEntryMalformed;
    if (!ReadEntryLine(state, in)) return EntryResult::kEntryMalformed;
    p.angle = Present(state, 0) ? Real(state, 0) : 0.0;

    pointFile.appendPoint(p);
    state.own.point = true;
    return EntryResult::kEntryStored;
}

EntryResult ParseLineEntry(SectionParserContext& state, platform::TextFileReader& in, WorkRecordWriter& lineFile) {
    LineHead& head = state.lineHead;
    if (!ReadEntryLine(state, in) || !TakeKeptPair(state, head.number, head.code, state.own.lineNumber,
                                                    state.own.lineCode)) {
        return EntryResult::kEntryMalformed;
    }
    if (!ReadEntryLine(state, in)) return EntryResult::kEntryMalformed;
    TakeString(state, head.name, "name");
    if (!ReadEntryLine(state, in) || !Present(state, 0)) return EntryResult::kEntryMalformed;
    const std::int32_t count = Integer(state, 0);

    if (count < 2) {
        // The point lines of a dropped entry are passed over unread, even
        // when the file ends among them.
        for (std::int32_t i = 0; i < count; ++i) in.readLine(state.line, kLineBufferSize);
        state.own.line = true;
        return EntryResult::kEntryDropped;
    }
    // pointCount is 16 bits on disk; a longer line cannot be stored whole.
    if (count > kMaxLinePoints) return EntryResult::kEntryMalformed;

    head.pointCount = static_cast<std::int16_t>(count);
    lineFile.appendLineHead(head);

    for (std::int32_t i = 0; i < count; ++i) {
        // Nearly every point line has the writer's column form and is read
        // where the reader holds it; others are copied out, and most of
        // those have a plain form read without the field table.
        std::string_view view;
        if (!in.readLineView(view, kLineBufferSize)) return EntryResult::kEntryMalformed;
        std::int64_t thousandths[2];
        if (ReadColumnCoordinates(view, state.vertex.x, state.vertex.y, thousandths)) {
            lineFile.appendColumnVertex(state.vertex, thousandths);
            continue;
        }
        std::memcpy(state.line, view.data(), view.size());
        state.line[view.size()] = '\0';
        if (!ReadPlainCoordinates(state.line, state.vertex.x, state.vertex.y)) {
            CleanAndSplit(state.line, state.fields);
            state.current = state.line;
            if (state.fields.count < 2 || !Present(state, 0) || !Present(state, 1))
                return EntryResult::kEntryMalformed;
            state.vertex.x = Real(state, 0);
            state.vertex.y = Real(state, 1);
        }
        lineFile.appendVertex(state.vertex);
    }
    if (count > state.counts.largestPointCount) state.counts.largestPointCount = count;
    state.own.line = true;
    return EntryResult::kEntryStored;
}

EntryResult ParseTextFigureEntry(SectionParserContext& state, platform::TextFileReader& in,
                                 WorkRecordWriter& textFigureFile) {
    TextFigureRecord& t = state.textFigure;
    State::SheetFields& own = state.own;
    if (!ReadSymbolHead(state, in, t, own.textNumber, own.textCode, own.textX, own.textY))
        return EntryResult::kEntryMalformed;

    // Line 5: kind, vertical flag, then the angle; every further field
    // replaces the angle.
    if (!ReadEntryLine(state, in)) return EntryResult::kEntryMalformed;
    t.textKind = 1;
    t.vertical = 0;
    t.angle = 0.0;
    bool raiseByQuarterHeight = false;
    if (state.fields.count > 0) {
        for (int i = 0; i < state.fields.count && Present(state, i); ++i) {
            if (i == 0) {
                t.textKind = Integer(state, i);
            } else if (i == 1) {
                t.vertical = Integer(state, i);
            } else {
                t.angle = Real(state, i);
            }
        }
        // The writer adds 90 degrees to a vertical text; such a text is set
        // upright and moved up by a quarter of its character height.
        if (t.vertical > 0 && t.angle > 85.0) {
            t.angle = 0.0;
            raiseByQuarterHeight = true;
        }
    }

    // Line 6: height, width, spacing, then extraValue from every further field.
    if (!ReadEntryLine(state, in)) return EntryResult::kEntryMalformed;
    t.height = 0;
    t.width = 0;
    t.spacing = 0;
    t.extraValue = 1;
    if (state.fields.count > 0) {
        std::int32_t* const sizes[] = {&t.height, &t.width, &t.spacing};
        for (int i = 0; i < state.fields.count && Present(state, i); ++i) {
            *(i < 3 ? sizes[i] : &t.extraValue) = Integer(state, i);
        }
        if (raiseByQuarterHeight) t.y = t.y + 0.25 * static_cast<double>(t.height);
    }

    if (!ReadEntryLine(state, in)) return EntryResult::kEntryMalformed;
    TakeString(state, t.text, "text");
    // A carriage return is an ordinary character here, but in a DXF value it
    // ends the line and breaks every group behind it; no Shift JIS character
    // contains the byte, so it can only be a stray line end.
    bool replaced = false;
    for (char* c = t.text; *c != '\0'; ++c) {
        if (*c == '\r') {
            *c = ' ';
            replaced = true;
        }
    }
    if (replaced) {
        Warn(state.warnings, warn::kTextCharReplaced, 0,
             EntryName(state) + ": a carriage return in its text is written as a blank");
    }

    textFigureFile.appendTextFigure(t);
    state.own.text = true;
    return EntryResult::kEntryStored;
}

namespace {

const char* EntryKeyword(EntryKind kind) {
    switch (kind) {
        case EntryKind::kEntrySummary: return "SUMMARY";
        case EntryKind::kEntryPoint: return "POINT";
        case EntryKind::kEntryLine: return "LINE";
        case EntryKind::kEntrySurface: return "SURFACE";
        case EntryKind::kEntryText: return "TEXT";
        case EntryKind::kEntryTextFigure: return "TXTFIG";
        case EntryKind::kEntryNone:
        case EntryKind::kEntryEof: return "";
    }
    return "";
}

// Parses the intermediate text that `in` (open) reads.
IntermediateStatus ParseOpened(SectionParserContext& state, platform::TextFileReader& in, SheetExtents* extents) {
    WorkFileSet work;
    WorkFileMemory* const memory = state.workMemory;
    if (memory != nullptr) memory->clear();
    if (!work.points.open(WorkFilePath(state.workFolder, kPointWorkFileName), memory ? &memory->points() : nullptr) ||
        !work.textFigures.open(WorkFilePath(state.workFolder, kTextFigureWorkFileName),
                               memory ? &memory->textFigures() : nullptr) ||
        !work.lines.open(WorkFilePath(state.workFolder, kLineWorkFileName), memory ? &memory->lines() : nullptr)) {
        in.close();
        work.close();
        return IntermediateStatus::kIntermediateWorkFileFailed;
    }

    state.counts = ParseCounts{};
    if (extents != nullptr) state.extents = *extents;

    bool malformed = false;
    bool reading = true;
    bool summaryRead = false;
    bool interrupted = false;
    std::string_view view;
    while (reading && in.readLineView(view, kLineBufferSize)) {
        // The line ends at its line feed or its first zero byte, whichever
        // comes first.
        std::size_t length = 0;
        while (length < view.size() && view[length] != '\0' && view[length] != '\n') ++length;
        Progress(state.warnings);
        // An interruption ends the parse as a failed write would, so that a
        // long sheet stops within a line of the signal.
        if (platform::InterruptRequested()) {
            interrupted = true;
            break;
        }
        if (length < 2) continue;
        const EntryKind kind = LookupEntryKind(view.substr(0, length));
        if (kind != EntryKind::kEntryNone && kind != EntryKind::kEntryEof) {
            ++state.entryNumber;
            state.entryKeyword = EntryKeyword(kind);
        }
        if (kind == EntryKind::kEntrySummary) summaryRead = true;
        switch (kind) {
            case EntryKind::kEntrySummary:
                // The extents are handed back even from a summary cut short.
                malformed = ParseSummaryEntry(state, in) != EntryResult::kEntryStored;
                CopyExtents(state, extents);
                break;
            case EntryKind::kEntryPoint:
                malformed = ParsePointEntry(state, in, work.points) != EntryResult::kEntryStored;
                if (!malformed) ++state.counts.pointCount;
                break;
            case EntryKind::kEntryLine: {
                const EntryResult result = ParseLineEntry(state, in, work.lines);
                malformed = result == EntryResult::kEntryMalformed;
                if (result == EntryResult::kEntryStored) ++state.counts.lineCount;
                break;
            }
            case EntryKind::kEntryTextFigure:
                malformed = ParseTextFigureEntry(state, in, work.textFigures) != EntryResult::kEntryStored;
                if (!malformed) ++state.counts.textFigureCount;
                break;
            case EntryKind::kEntryEof:
                reading = false;
                break;
            case EntryKind::kEntryNone:
            case EntryKind::kEntrySurface:
            case EntryKind::kEntryText:
                // Lines outside an entry and entries without lines of their
                // own are passed over.
                break;
        }
        if (malformed) reading = false;
    }
    if (malformed) {
        Warn(state.warnings, warn::kEntryMalformed, 0,
             EntryName(state) + " is malformed (a line is missing, or lacks the fields it needs): the sheet is not "
                                "drawn");
    }
    if (!summaryRead && !malformed && !interrupted) {
        Warn(state.warnings, warn::kNoSummary, 0,
             "the intermediate file holds no SUMMARY entry: the sheet keeps the extents and text scale of the "
             "sheet before");
    }
    // A read that fails before the end of the file is no end of the file:
    // what follows the failure is unknown, so the sheet is not drawn.
    const bool readFailed = in.failed();
    in.close();
    const bool written = work.close();

    if (readFailed) {
        RemoveWorkFiles(state.workFolder);
        return IntermediateStatus::kIntermediateReadFailed;
    }
    if (malformed) {
        RemoveWorkFiles(state.workFolder);
        return IntermediateStatus::kIntermediateMalformedEntry;
    }
    if (!written || interrupted) {
        RemoveWorkFiles(state.workFolder);
        return IntermediateStatus::kIntermediateWorkFileFailed;
    }
    const ParseCounts& c = state.counts;
    if (c.pointCount == 0 && c.lineCount == 0 && c.textFigureCount == 0) {
        RemoveWorkFiles(state.workFolder);
        return IntermediateStatus::kIntermediateNothingToDraw;
    }
    return IntermediateStatus::kIntermediateConverted;
}

}  // namespace

namespace {

IntermediateStatus ParseWith(SectionParserContext& state, platform::TextFileReader& in, bool opened,
                             SheetExtents* extents, WarningCollector* warnings) {
    state.own = State::SheetFields{};
    state.readCarriedState = false;
    // The collector is the caller's and serves this one parse only.
    state.warnings = warnings;
    state.entryNumber = 0;
    const IntermediateStatus status = opened ? ParseOpened(state, in, extents) : IntermediateStatus::kIntermediateCannotOpen;
    state.warnings = nullptr;
    // Extents and text scale come from an earlier sheet without a whole
    // SUMMARY entry; a parse that stopped inside an entry (or never began)
    // leaves records that no whole entry explains.
    const bool complete = status == IntermediateStatus::kIntermediateConverted || status == IntermediateStatus::kIntermediateNothingToDraw;
    if (!state.own.summary || !complete) state.readCarriedState = true;
    return status;
}

}  // namespace

IntermediateStatus ParseIntermediateFile(SectionParserContext& state, const char* path, SheetExtents* extents,
                                         WarningCollector* warnings) {
    platform::TextFileReader in;
    const bool opened = path != nullptr && in.open(path);
    return ParseWith(state, in, opened, extents, warnings);
}

IntermediateStatus ParseIntermediateStream(SectionParserContext& state, platform::BytePipe& pipe,
                                           SheetExtents* extents, WarningCollector* warnings) {
    platform::TextFileReader in;
    const bool opened = in.open(pipe);
    const IntermediateStatus status = ParseWith(state, in, opened, extents, warnings);
    // Whatever the parse left unread is not wanted: the writer stops waiting.
    in.close();
    return status;
}

namespace {

// The record of an entry kind after a sheet with such entries: the sheet's,
// but for the kept fields it never set, which keep what `into` held.
template <typename Record>
void TakeRecord(Record& into, const Record& from, bool ownNumber, bool ownCode) {
    const Record before = into;
    into = from;
    if (!ownNumber) into.number = before.number;
    if (!ownCode) into.code = before.code;
}

template <typename Record>
void TakePositionedRecord(Record& into, const Record& from, bool ownNumber, bool ownCode, bool ownX, bool ownY) {
    const Record before = into;
    TakeRecord(into, from, ownNumber, ownCode);
    if (!ownX) into.x = before.x;
    if (!ownY) into.y = before.y;
}

}  // namespace

void TakeSheetState(SectionParserContext& serial, const SectionParserContext& sheet) {
    const State::SheetFields& own = sheet.own;
    if (own.point) {
        TakePositionedRecord(serial.point, sheet.point, own.pointNumber, own.pointCode, own.pointX, own.pointY);
    }
    if (own.line) {
        TakeRecord(serial.lineHead, sheet.lineHead, own.lineNumber, own.lineCode);
        serial.vertex = sheet.vertex;
    }
    if (own.text) {
        TakePositionedRecord(serial.textFigure, sheet.textFigure, own.textNumber, own.textCode, own.textX, own.textY);
    }
    if (own.summary) {
        serial.summary = sheet.summary;
        serial.extents = sheet.extents;
    }
    serial.counts = sheet.counts;
    serial.own = sheet.own;
    serial.readCarriedState = sheet.readCarriedState;
}

const char* DescribeEntryResult(EntryResult result) {
    switch (result) {
        case EntryResult::kEntryStored:
            return "stored";
        case EntryResult::kEntryDropped:
            return "a LINE entry of fewer than 2 points, passed over";
        case EntryResult::kEntryMalformed:
            return "malformed (a line is missing, or lacks the fields it needs)";
    }
    return "unknown status";
}

}  // namespace kelvorin
