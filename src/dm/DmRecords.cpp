#include "dm/DmRecords.h"

#include <cstring>
#include <cmath>
#include <string>

#include "platform/Format.h"
#include "platform/NumberReader.h"
#include "platform/TextFile.h"

namespace kelvorin::dm {

const char* DmStatusText(DmStatus status) {
    switch (status) {
    case kDmOk: return "converted";
    case kDmIntermediateNotCreated: return "the intermediate file cannot be created or written";
    case kDmFileNotOpened: return "the DM file cannot be opened";
    case kDmNoFirstRecord: return "the DM file has no first record";
    case kDmNoSecondRecord: return "the DM file has no second record";
    case kDmReadFailed: return "reading the DM file failed";
    case kDmLineRecordMissing: return "a record of an E1 line element cannot be read";
    case kDmValueLineRecordMissing: return "a record of an E2 line element cannot be read";
    case kDmAnnotationTextMissing: return "the text record of an E7 annotation cannot be read";
    case kDmAnnotationContinuationMissing: return "a continuation record of an E7 annotation cannot be read";
    case kDmCircleRecordMissing: return "a record of an E3 circle element cannot be read";
    case kDmArcRecordMissing: return "a record of an E4 arc element cannot be read";
    case kDmDirectionRecordMissing: return "a record of an E6 direction element cannot be read";
    default: return "unknown status";
    }
}

bool ReadDmRecord(platform::TextFileReader& in, DmRecord& record) {
    int stored = 0;
    bool ok = in.readLine(record.text, kDmRecordChars + 1, &stored);
    // A NUL byte ends the record's text; the bytes after it up to the line
    // feed are consumed with the read but are not part of the record.
    const void* nul = std::memchr(record.text, '\0', static_cast<std::size_t>(stored));
    record.length = nul == nullptr ? stored : static_cast<int>(static_cast<const char*>(nul) - record.text);
    return ok;
}

bool ReadDmRecord(DmInput& in, DmRecord& record) {
    int stored = 0;
    const bool ok = in.file.readLine(record.text, kDmRecordChars + 1, &stored);
    const void* nul = std::memchr(record.text, '\0', static_cast<std::size_t>(stored));
    record.length = nul == nullptr ? stored : static_cast<int>(static_cast<const char*>(nul) - record.text);
    record.line = in.nextLine;
    record.continuation = in.midLine;
    if (!ok) return false;
    Progress(in.warnings);
    if (record.continuation && in.reportedLine != record.line) {
        in.reportedLine = record.line;
        in.warn(warn::kLineTooLong, record.line,
                "line " + std::to_string(record.line) + " is longer than " + std::to_string(kDmRecordChars) +
                    " characters and is read as several records");
    }
    if (record.text[stored - 1] == '\n') {
        ++in.nextLine;
        in.midLine = false;
        in.sawLineEnd = true;
    } else {
        // A full record without its line feed: the line goes on in the
        // next record (at the end of the file there is none).
        in.midLine = stored == kDmRecordChars;
    }
    return true;
}

void DmInput::warn(const char* kind, const DmRecord& at, const DmElementHeader& element, std::string message) {
    if (warnings != nullptr) warnings->add(kind, at.line, element.tag, element.code, std::move(message));
}

std::string_view DmField(const DmRecord& record, int firstColumn, int lastColumn) {
    if (firstColumn < 1) firstColumn = 1;
    if (lastColumn > record.length) lastColumn = record.length;
    // An empty field still points into the record, so that callers may copy
    // from it (memcpy of zero bytes from a null pointer is undefined).
    if (firstColumn > lastColumn) return {record.text + record.length, 0};
    return {record.text + firstColumn - 1, static_cast<std::size_t>(lastColumn - firstColumn + 1)};
}

std::int32_t ParseDmInt(std::string_view text) {
    return static_cast<std::int32_t>(platform::ReadInteger(text, platform::kDecimalGrammar).value);
}

std::int16_t ParseDmInt16(std::string_view text) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(ParseDmInt(text))));
}

double ParseDmReal(std::string_view text) {
    double value = 0.0;
    if (platform::ReadShortDecimal(text, value)) return value;
    return platform::ReadReal(text, platform::kDecimalGrammar).value;
}

bool HoldsNumber(std::string_view text) {
    const platform::NumberStatus status = platform::ReadReal(text, platform::kDecimalGrammar).status;
    return status != platform::NumberStatus::Blank && status != platform::NumberStatus::NotANumber;
}

void ReadSheetRecord1(const DmRecord& record, SheetFrame& frame) {
    std::string_view name = DmField(record, 3, 10);
    // A record 1 shorter than 10 characters would carry its line feed into the
    // name and break the one-line sheet name of the SUMMARY entry.
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.remove_suffix(1);
    std::memset(frame.sheetName, 0, sizeof frame.sheetName);
    std::memcpy(frame.sheetName, name.data(), name.size());
    int zone = ParseDmInt(name.substr(0, 2));
    frame.zone = zone < 1 ? 9 : zone;
    int n = DmFieldInt(record, 66, 67);
    frame.searchLimit = 3 * (n < 1 ? 0 : n) + 3;
}

void ReadSheetRecord2(const DmRecord& record, std::int16_t scaleOverride, SheetFrame& frame) {
    frame.lowerLeftY = DmFieldReal(record, 1, 7);
    frame.lowerLeftX = DmFieldReal(record, 8, 14);
    frame.upperRightY = DmFieldReal(record, 15, 21);
    frame.upperRightX = DmFieldReal(record, 22, 28);
    std::int16_t unit = DmFieldInt16(record, 45, 47);
    frame.unitValue = unit < 1 || unit == 999 ? std::int16_t{1000} : unit;
    frame.divisor = 1000.0 / frame.unitValue;
    std::int16_t chosen = scaleOverride != 0 ? scaleOverride : frame.unitValue;
    frame.valueFactor = chosen == 1 ? std::int16_t{-1} : chosen == 999 ? std::int16_t{100} : std::int16_t{1};
}

DmElementHeader ReadElementHeader(const DmRecord& record) {
    DmElementHeader header;
    std::string_view tag = DmField(record, 1, 2);
    std::memcpy(header.tag, tag.data(), tag.size());
    header.code = DmFieldInt16(record, 3, 6);
    header.dimension = DmFieldInt(record, 21, 21);
    header.pointCount = DmFieldInt16(record, 28, 31);
    header.recordCount = DmFieldInt16(record, 32, 35);
    header.value = KeepsElementValue(header.code) ? DmFieldInt(record, 50, 56) : 0;
    return header;
}

bool ReadElementRecord(DmInput& dm, DmRecord& record, const DmElementHeader& header, const DmRecord& element,
                       int index, int declared) {
    if (!ReadDmRecord(dm, record)) {
        if (dm.file.atEnd()) {
            dm.warn(warn::kElementCutShort, element, header,
                    "the file ends after " + std::to_string(index) + " of the " + std::to_string(declared) +
                        " records the element declares");
        }
        return false;
    }
    if (IsElementRecord(record)) {
        dm.warn(warn::kElementCutShort, element, header,
                "record " + std::to_string(record.line) + " is an element record where record " +
                    std::to_string(index + 1) + " of the element's " + std::to_string(declared) +
                    " was expected: its record count is too large, and the records after it are taken as its own");
    }
    return true;
}

namespace {

std::string FieldColumns(int first) {
    return "the coordinate field at columns " + std::to_string(first) + "-" + std::to_string(first + 6);
}

double CheckedCoordinate(DmInput& dm, const DmRecord& record, const DmElementHeader& header, int first) {
    const std::string_view field = DmField(record, first, first + 6);
    double plain = 0.0;
    if (platform::ReadShortDecimal(field, plain)) return plain;
    // One reading gives the value and whether the field held a number.
    const platform::NumberResult<double> read = platform::ReadReal(field, platform::kDecimalGrammar);
    const double value = read.value;
    if (read.status == platform::NumberStatus::Blank || read.status == platform::NumberStatus::NotANumber) {
        const bool blank = field.find_first_not_of(" \t\r\n") == std::string_view::npos;
        dm.warn(warn::kNumberMissing, record, header,
                FieldColumns(first) + (blank ? " is blank" : " holds no number") + " and reads as 0");
    } else if (std::isinf(value)) {
        dm.warn(warn::kNumberInfinite, record, header, FieldColumns(first) + " reads as infinite");
    }
    return value;
}

}  // namespace

PlanePoint MapCheckedPair(DmInput& dm, const SheetFrame& frame, const DmRecord& record,
                          const DmElementHeader& header, int firstColumn) {
    const double first = CheckedCoordinate(dm, record, header, firstColumn);
    const double second = CheckedCoordinate(dm, record, header, firstColumn + 7);
    return MapDmPair(frame, first, second);
}

void WriteEntryHead(platform::TextWriter& out, std::string_view keyword, std::int32_t value, std::int16_t code) {
    out.write(keyword);
    out.put('\n');
    out.writeInt(value);
    out.put(' ');
    out.writeInt(code, 4, true);
    out.write("\n\"\"\n");
}

namespace {

// Appends value as "%12.3f" at line + used; returns the new used count.
std::size_t AppendCoordinate(char* line, std::size_t used, double value) {
    return used + platform::FormatFixedPadded(line + used, value, 3, 12);
}

}  // namespace

void WritePointLine(platform::TextWriter& out, double x, double y) {
    // Built whole in the output buffer, line end included: point lines are
    // most of what the reader writes.
    constexpr std::size_t kLongest = 2 * platform::kMaxFixedChars + 8;
    if (char* line = out.reserve(kLongest)) {
        std::size_t used = AppendCoordinate(line, 0, x);
        used = AppendCoordinate(line, used, y);
        std::memcpy(line + used, "    0\r\n", 7);
        out.commit(used + 7);
        return;
    }
    char line[kLongest];
    std::size_t used = AppendCoordinate(line, 0, x);
    used = AppendCoordinate(line, used, y);
    std::memcpy(line + used, "    0\n", 6);
    out.write(std::string_view(line, used + 6));
}

void WriteIntLine(platform::TextWriter& out, long long value) {
    out.writeInt(value);
    out.put('\n');
}

}  // namespace kelvorin::dm
