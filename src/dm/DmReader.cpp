#include "dm/DmReader.h"

#include <cmath>
#include <memory>
#include <string>

#include "dm/DmElements.h"
#include "dm/DmRecords.h"
#include "dm/JisToShiftJis.h"
#include "dm/ElementInfoWriter.h"
#include "platform/Interrupt.h"
#include "platform/TextFile.h"

namespace kelvorin {

namespace {

using dm::DmInput;
using dm::DmRecord;
using dm::SheetFrame;

void WriteCornerLine(platform::TextWriter& out, double x, double y) {
    out.writeFixed(x, 3, 12);
    out.writeFixed(y, 3, 12);
    out.put('\n');
}

void WriteSummary(platform::TextWriter& out, const SheetFrame& frame) {
    out.write("SUMMARY\n");
    out.write(frame.sheetName);
    out.write("\n800 600\n");
    dm::WriteIntLine(out, frame.zone);
    out.write("0\n");
    WriteCornerLine(out, frame.lowerLeftX, frame.lowerLeftY);
    WriteCornerLine(out, frame.upperRightX, frame.lowerLeftY);
    WriteCornerLine(out, frame.upperRightX, frame.upperRightY);
    WriteCornerLine(out, frame.lowerLeftX, frame.upperRightY);
    out.write("2500\n");
}

// The sheet's corners of record 2 place every point of the sheet: a corner
// field that holds no number (read as 0) or reads as infinite is reported.
void CheckCorners(DmInput& in, const DmRecord& record) {
    for (int first = 1; first <= 22; first += 7) {
        const std::string_view field = dm::DmField(record, first, first + 6);
        const std::string where = "the corner field at columns " + std::to_string(first) + "-" +
                                  std::to_string(first + 6) + " of record 2";
        if (!dm::HoldsNumber(field)) {
            in.warn(warn::kNumberMissing, record.line, where + " holds no number and reads as 0");
        } else if (std::isinf(dm::ParseDmReal(field))) {
            in.warn(warn::kNumberInfinite, record.line, where + " reads as infinite");
        }
    }
}

// The file ended before the header search met a layer header record ("H "):
// the sheet holds no layer at all, so its header is cut.
void ReportCutHeader(DmInput& in, const SheetFrame& frame, int lastLine, int searched) {
    const int stated = (frame.searchLimit - 3) / 3;
    in.warn(warn::kSheetTruncated, lastLine,
            "the file ends inside its header, before any layer header record (\"H \"): record 1 states " +
                std::to_string(stated) + " further header record(s) after record 3, the file holds " +
                std::to_string(searched));
}

// The sheet title (record 1 columns 11-30, two-byte characters coded as the
// annotations are) and the scale denominator (columns 39-46).
SheetInfo ReadSheetInfo(const DmRecord& record, std::int16_t kanjiCode) {
    SheetInfo sheet;
    std::string title(dm::DmField(record, 11, 30));
    while (!title.empty() && (title.back() == ' ' || title.back() == '\n' || title.back() == '\r')) title.pop_back();
    if (kanjiCode < 1) {
        char converted[dm::kJisBufferSize];
        dm::JisToShiftJis(title.c_str(), converted, sizeof converted);
        title = converted;
    }
    // A title padded with two-byte blanks ends at its last character.
    while (title.size() >= 2 && title.compare(title.size() - 2, 2, "\x81\x40") == 0) title.resize(title.size() - 2);
    sheet.title = title;
    sheet.scale = dm::DmFieldInt(record, 39, 46);
    return sheet;
}

// Reads the records after the header (and the element records among them)
// into the intermediate file; returns the conversion's status.
dm::DmStatus ConvertRecords(DmInput& in, platform::TextFileWriter& out, std::int16_t kanjiCode, std::int16_t scaleOverride) {
    DmRecord record;
    if (!dm::ReadDmRecord(in, record)) return dm::DmStatus::kDmNoFirstRecord;
    SheetFrame frame;
    dm::ReadSheetRecord1(record, frame);
    if (in.elements != nullptr) in.elements->sheet(ReadSheetInfo(record, kanjiCode));
    if (!dm::ReadDmRecord(in, record)) return dm::DmStatus::kDmNoSecondRecord;
    dm::ReadSheetRecord2(record, scaleOverride, frame);
    CheckCorners(in, record);
    WriteSummary(out, frame);

    // Record 3 carries nothing this reader needs. The header search then ends
    // at the first "H " record among the next searchLimit records; at the end
    // of the file its remaining reads simply yield nothing.
    int lastLine = record.line;
    if (dm::ReadDmRecord(in, record)) lastLine = record.line;
    bool headerEnded = false;
    bool found = false;
    int firstSearched = 0;
    int searched = 0;
    for (int i = 0; i < frame.searchLimit; ++i) {
        if (!dm::ReadDmRecord(in, record)) {
            headerEnded = true;  // every later read fails as well
            break;
        }
        if (searched++ == 0) firstSearched = record.line;
        lastLine = record.line;
        if (dm::IsHRecord(record)) {
            found = true;
            dm::OpenLayer(in, record);
            break;
        }
    }
    if (!found && searched > 0) {
        in.warn(warn::kNoHeaderRecord, firstSearched,
                "the header search found no \"H \" record among the " + std::to_string(searched) +
                    " records after record 3; elements among them are not converted");
    }
    // A file without line ends is read in records that do not match its
    // lines (reported as such), so no count can be judged in it.
    if (headerEnded && in.file.atEnd() && in.sawLineEnd) ReportCutHeader(in, frame, lastLine, searched);

    while (dm::ReadDmRecord(in, record)) {
        // Once the run is interrupted the intermediate file fails anyway:
        // the rest of the sheet is not read.
        if (platform::InterruptRequested()) return dm::DmStatus::kDmIntermediateNotCreated;
        if (dm::IsHRecord(record)) {
            dm::OpenLayer(in, record);
            continue;
        }
        const dm::DmStatus status = dm::ConvertElementRecord(record, frame, in, out, kanjiCode);
        if (dm::DmFailed(status)) return status;
    }
    if (!in.file.atEnd()) return dm::DmStatus::kDmReadFailed;
    if (in.sawLineEnd) dm::CheckLastLayer(in);
    out.write("EOF\n");
    return dm::DmStatus::kDmOk;
}

}  // namespace

dm::DmStatus ConvertDmToIntermediate(const char* dmPath, const char* intermediatePath, std::int16_t kanjiCode,
                            std::int16_t scaleOverride, WarningCollector* warnings) {
    return ConvertDmWithElementInfo(dmPath, intermediatePath, nullptr, kanjiCode, scaleOverride, warnings);
}

namespace {

dm::DmStatus ConvertDm(const char* dmPath, const char* intermediatePath, const char* elementInfoPath,
                       std::int16_t kanjiCode, std::int16_t scaleOverride, WarningCollector* warnings,
                       platform::BytePipe* stream) {
    if (dmPath == nullptr || intermediatePath == nullptr) return dm::DmStatus::kDmIntermediateNotCreated;
    platform::TextFileWriter out;
    const bool opened = stream != nullptr ? out.openStreaming(intermediatePath, *stream) : out.open(intermediatePath);
    if (!opened) return dm::DmStatus::kDmIntermediateNotCreated;
    // The element information belongs to the intermediate data: a file that
    // cannot be made fails the sheet as the intermediate file would.
    std::unique_ptr<ElementInfoWriter> elements;
    if (elementInfoPath != nullptr) {
        elements = std::make_unique<ElementInfoWriter>();
        if (!elements->open(elementInfoPath)) {
            out.close();
            return dm::DmStatus::kDmIntermediateNotCreated;
        }
    }
    platform::TextFileReader in;
    if (!in.open(dmPath)) {
        out.close();
        if (elements) elements->close();
        return dm::DmStatus::kDmFileNotOpened;
    }
    DmInput input{in, warnings};
    input.elements = elements.get();
    dm::DmStatus status = ConvertRecords(input, out, kanjiCode, scaleOverride);
    if (status != dm::DmStatus::kDmNoFirstRecord && !input.sawLineEnd && in.atEnd()) {
        input.warn(warn::kNoLineEnds, 1,
                   "the DM file has no line end at all: it is read as records of 100 characters, which do not "
                   "match its records");
    }
    in.close();
    // A complete file that could not be written out (disk full) is no
    // success: the batch run must not convert a truncated intermediate file.
    if (!out.close() && status == dm::DmStatus::kDmOk) status = dm::DmStatus::kDmIntermediateNotCreated;
    if (elements && !elements->close() && status == dm::DmStatus::kDmOk) status = dm::DmStatus::kDmIntermediateNotCreated;
    return status;
}

}  // namespace

dm::DmStatus ConvertDmWithElementInfo(const char* dmPath, const char* intermediatePath, const char* elementInfoPath,
                                      std::int16_t kanjiCode, std::int16_t scaleOverride, WarningCollector* warnings,
                                      platform::BytePipe* stream) {
    const dm::DmStatus status =
        ConvertDm(dmPath, intermediatePath, elementInfoPath, kanjiCode, scaleOverride, warnings, stream);
    if (stream != nullptr) stream->closeWriter();
    return status;
}

}  // namespace kelvorin
