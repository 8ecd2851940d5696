#include "dm/DmRecords.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/DigitWords.h"
#include "platform/Format.h"
#include "platform/NumberReader.h"
#include "platform/TextFile.h"

namespace kelvorin::dm {

const char* DmStatusText(DmStatus status) {
    switch (status) {
    case DmStatus::kDmOk: return "converted";
    case DmStatus::kDmIntermediateNotCreated: return "the intermediate file cannot be created or written";
    case DmStatus::kDmFileNotOpened: return "the DM file cannot be opened";
    case DmStatus::kDmNoFirstRecord: return "the DM file has no first record";
    case DmStatus::kDmNoSecondRecord: return "the DM file has no second record";
    case DmStatus::kDmReadFailed: return "reading the DM file failed";
    case DmStatus::kDmLineRecordMissing: return "a record of an E1 line element cannot be read";
    case DmStatus::kDmValueLineRecordMissing: return "a record of an E2 line element cannot be read";
    case DmStatus::kDmAnnotationTextMissing: return "the text record of an E7 annotation cannot be read";
    case DmStatus::kDmAnnotationContinuationMissing: return "a continuation record of an E7 annotation cannot be read";
    case DmStatus::kDmCircleRecordMissing: return "a record of an E3 circle element cannot be read";
    case DmStatus::kDmArcRecordMissing: return "a record of an E4 arc element cannot be read";
    case DmStatus::kDmDirectionRecordMissing: return "a record of an E6 direction element cannot be read";
    }
    return "unknown status";
}

bool ReadDmRecord(DmInput& in, DmRecord& record) {
    std::string_view read;
    const bool ok = in.file.readLineView(read, kDmRecordChars + 1);
    record.line = in.nextLine;
    record.continuation = in.midLine;
    if (!ok) {
        record.text = "";
        record.length = 0;
        return false;
    }
    // A NUL byte ends the record's text; the bytes after it up to the line
    // feed are consumed with the read but are not part of the record.
    const void* nul = std::memchr(read.data(), '\0', read.size());
    record.text = read.data();
    record.length = static_cast<int>(nul == nullptr ? read.size() : static_cast<std::size_t>(static_cast<const char*>(nul) - read.data()));
    Progress(in.warnings);
    if (!record.continuation && IsElementRecord(record)) ++in.elementRecords;
    if (record.continuation && in.reportedLine != record.line) {
        in.reportedLine = record.line;
        in.warn(warn::kLineTooLong, record.line,
                "line " + std::to_string(record.line) + " is longer than " + std::to_string(kDmRecordChars) +
                    " characters and is read as several records");
    }
    if (read.back() == '\n') {
        ++in.nextLine;
        in.midLine = false;
        in.sawLineEnd = true;
    } else {
        // A full record without its line feed: the line goes on in the
        // next record (at the end of the file there is none).
        in.midLine = read.size() == kDmRecordChars;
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

namespace {

// The n bytes at p (sizeof(Word) to 2 * sizeof(Word) of them) from two
// overlapping loads; the overlap holds the same bytes in both.
template <typename Word>
[[gnu::always_inline]] inline std::uint64_t LoadEnds(const char* p, std::size_t n) {
    const Word low = platform::LoadWord<Word>(p);
    const Word high = platform::LoadWord<Word>(p + n - sizeof high);
    return low | std::uint64_t{high} << (8 * (n - sizeof high));
}

// The field's bytes (1 to 7 of them) as a word, the first byte lowest; the
// bytes above the field are 0. Reads no byte outside the field.
[[gnu::always_inline]] inline std::uint64_t LoadField(const char* p, std::size_t n) {
    if (n >= 4) return LoadEnds<std::uint32_t>(p, n);
    if (n >= 2) return LoadEnds<std::uint16_t>(p, n);
    return static_cast<unsigned char>(p[0]);
}

using platform::EachByte;

// The low 16 bits of a value (two's complement), for 16-bit fields.
std::int16_t LowBits(std::int32_t value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

// ReadPlainField on the n bytes at p (1 to 7), inline for the coordinate
// pairs, where n is a constant. Word operations instead of a loop per
// character, because a sheet holds millions of such fields (docs/benchmarks.md,
// "DM reader stage": with the other changes there, the reader went from about
// 0.55 to 0.34 s per 100 MB).
[[gnu::always_inline]] inline bool ReadPlainBytes(const char* p, std::size_t n, PlainField& field) {
    // All bytes are looked at at once: the high bit of each byte of `other`
    // marks a byte of the field that is no digit.
    const std::uint64_t bytes = (std::uint64_t{1} << (8 * n)) - 1;
    const std::uint64_t high = EachByte(0x80) & bytes;
    const std::uint64_t word = LoadField(p, n);
    const std::uint64_t values = (word ^ EachByte('0')) & bytes;  // a digit byte holds its value 0-9
    const std::uint64_t other = platform::OtherBytes(word) & high;
    const std::uint64_t digits = high & ~other;
    if (digits == 0) return false;
    // The digits must run to the field's end: every byte below the first
    // digit, and no byte above it, is another character.
    const std::uint64_t first = digits & (~digits + 1);
    if (other != ((first - 1) & high)) return false;
    // Below the first digit: spaces, the byte right before it may be a sign.
    const std::uint64_t leadBytes = (first >> 7) - 1;
    const std::uint64_t lead = word & leadBytes;
    const std::uint64_t spaces = EachByte(' ') & leadBytes;
    bool negative = false;
    if (lead != spaces) {
        const auto sign = static_cast<unsigned char>(lead >> (std::bit_width(leadBytes) - 8));
        if ((sign != '-' && sign != '+') || (lead & (leadBytes >> 8)) != (spaces >> 8)) return false;
        negative = sign == '-';
    }
    // The digit values moved up so that the last one is in the top byte; the
    // bytes below them are leading zeros.
    field.digits = platform::DigitsValue((values & ((digits >> 7) * 0xff)) << (8 * (8 - n)));
    field.negative = negative;
    return true;
}

}  // namespace

bool ReadPlainField(std::string_view text, PlainField& field) {
    return !text.empty() && text.size() <= 7 && ReadPlainBytes(text.data(), text.size(), field);
}

std::int32_t ParseDmInt(std::string_view text) {
    PlainField plain;
    if (ReadPlainField(text, plain)) {
        const auto magnitude = static_cast<std::int32_t>(plain.digits);
        return plain.negative ? -magnitude : magnitude;
    }
    return static_cast<std::int32_t>(platform::ReadInteger(text, platform::kDecimalGrammar).value);
}

std::int16_t ParseDmInt16(std::string_view text) { return LowBits(ParseDmInt(text)); }

namespace {

double PlainValue(const PlainField& plain) {
    const auto magnitude = static_cast<double>(plain.digits);
    return plain.negative ? -magnitude : magnitude;
}

}  // namespace

double ParseDmReal(std::string_view text) {
    PlainField plain;
    if (ReadPlainField(text, plain)) return PlainValue(plain);
    double value = 0.0;
    if (platform::ReadShortDecimal(text, value)) return value;
    return platform::ReadReal(text, platform::kDecimalGrammar).value;
}

bool HoldsNumber(std::string_view text) {
    PlainField plain;
    if (ReadPlainField(text, plain)) return true;
    const platform::NumberStatus status = platform::ReadReal(text, platform::kDecimalGrammar).status;
    return status != platform::NumberStatus::Blank && status != platform::NumberStatus::NotANumber;
}

int SheetZone(std::string_view sheetName) {
    const int zone = ParseDmInt(sheetName.substr(0, 2));
    return zone < 1 ? 9 : zone;
}

void ReadSheetRecord1(const DmRecord& record, SheetFrame& frame) {
    std::string_view name = DmField(record, 3, 10);
    // A record 1 shorter than 10 characters would carry its line feed into the
    // name and break the one-line sheet name of the SUMMARY entry.
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.remove_suffix(1);
    std::memset(frame.sheetName, 0, sizeof frame.sheetName);
    std::memcpy(frame.sheetName, name.data(), name.size());
    frame.zone = SheetZone(name);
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

namespace {

// DmFieldInt of a header field, the plain form of a field that lies whole in
// the record read inline (its width is a constant here).
template <int First, int Last>
std::int32_t HeaderInt(const DmRecord& record) {
    PlainField plain;
    if (record.length >= Last && ReadPlainBytes(record.text + First - 1, Last - First + 1, plain)) {
        const auto magnitude = static_cast<std::int32_t>(plain.digits);
        return plain.negative ? -magnitude : magnitude;
    }
    return DmFieldInt(record, First, Last);
}

}  // namespace

DmElementHeader ReadElementHeader(const DmRecord& record) {
    DmElementHeader header;
    std::string_view tag = DmField(record, 1, 2);
    std::memcpy(header.tag, tag.data(), tag.size());
    header.code = LowBits(HeaderInt<3, 6>(record));
    header.dimension = HeaderInt<21, 21>(record);
    header.pointCount = LowBits(HeaderInt<28, 31>(record));
    header.recordCount = LowBits(HeaderInt<32, 35>(record));
    header.value = KeepsElementValue(header.code) ? HeaderInt<50, 56>(record) : 0;
    return header;
}

namespace {

std::string LayerName(const DmInput& dm) {
    return "layer " + (dm.layer.number.empty() ? std::string("without number") : dm.layer.number);
}

// " (layer N)" for the layer being read, when there is one.
std::string LayerWords(const DmInput& dm) { return dm.layer.line == 0 ? std::string() : " (" + LayerName(dm) + ")"; }

}  // namespace

void OpenLayer(DmInput& dm, const DmRecord& record) {
    std::string_view number = DmField(record, 3, 4);
    while (!number.empty() && number.front() == ' ') number.remove_prefix(1);
    while (!number.empty() && (number.back() == ' ' || number.back() == '\n' || number.back() == '\r')) {
        number.remove_suffix(1);
    }
    const std::string_view count = DmField(record, 5, 10);
    dm.layer.line = record.line;
    dm.layer.number = std::string(number);
    dm.layer.countStated = HoldsNumber(count);
    dm.layer.count = dm.layer.countStated ? ParseDmInt(count) : 0;
    dm.layer.elementRecordsBefore = dm.elementRecords;
}

void CheckLastLayer(DmInput& dm) {
    if (dm.layer.line == 0 || !dm.layer.countStated) return;
    const long long read = dm.elementRecords - dm.layer.elementRecordsBefore;
    if (read >= dm.layer.count) return;
    dm.warn(warn::kSheetTruncated, dm.layer.line,
            "the file ends early: the layer header record of " + LayerName(dm) + " states " +
                std::to_string(dm.layer.count) + " elements, the file holds " + std::to_string(read) +
                " of them; the missing elements are not converted");
}

bool ReadElementRecord(DmInput& dm, DmRecord& record, const DmElementHeader& header, const DmRecord& element,
                       int index, int declared) {
    if (!ReadDmRecord(dm, record)) {
        if (dm.file.atEnd()) {
            dm.warn(warn::kSheetTruncated, element, header,
                    "the file ends after " + std::to_string(index) + " of the " + std::to_string(declared) +
                        " records the element declares" + LayerWords(dm));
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
    PlainField plainField;
    if (ReadPlainField(field, plainField)) return PlainValue(plainField);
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

namespace {

// The usual pair: both fields whole in the record and plain, mapped; false
// for any other pair, which the general readings then take.
[[gnu::always_inline]] inline bool MapPlainPair(const SheetFrame& frame, const DmRecord& record, int firstColumn,
                                                PlanePoint& point) {
    if (firstColumn < 1 || firstColumn + 13 > record.length) return false;
    const char* at = record.text + firstColumn - 1;
    PlainField first;
    PlainField second;
    if (!ReadPlainBytes(at, 7, first) || !ReadPlainBytes(at + 7, 7, second)) return false;
    point = MapDmPair(frame, PlainValue(first), PlainValue(second));
    return true;
}

}  // namespace

PlanePoint MapCheckedPair(DmInput& dm, const SheetFrame& frame, const DmRecord& record,
                          const DmElementHeader& header, int firstColumn) {
    PlanePoint plain;
    if (MapPlainPair(frame, record, firstColumn, plain)) return plain;
    const double first = CheckedCoordinate(dm, record, header, firstColumn);
    const double second = CheckedCoordinate(dm, record, header, firstColumn + 7);
    return MapDmPair(frame, first, second);
}

namespace {

// Appends "%0*d" of value at out; returns the number of bytes.
std::size_t FormatZeroPadded(char* out, long long value, std::size_t width) {
    char digits[24];
    std::size_t n = platform::FormatInt(digits, value);
    std::size_t used = 0;
    const char* from = digits;
    if (digits[0] == '-') {
        out[used++] = '-';
        ++from;
    }
    for (std::size_t i = n; i < width; ++i) out[used++] = '0';
    const std::size_t rest = n - static_cast<std::size_t>(from - digits);
    std::memcpy(out + used, from, rest);
    return used + rest;
}

}  // namespace

void WriteEntryHead(platform::TextWriter& out, std::string_view keyword, std::int32_t value, std::int16_t code,
                    long long count) {
    // The four lines are built whole in the output buffer: one entry head
    // comes with every element.
    constexpr std::size_t kLongest = 96;
    char local[kLongest];
    char* const reserved = out.reserve(kLongest);
    char* const head = reserved != nullptr ? reserved : local;
    if (keyword.size() > 32) keyword = keyword.substr(0, 32);
    std::size_t used = keyword.size();
    std::memcpy(head, keyword.data(), used);
    std::memcpy(head + used, "\r\n", 2);
    used += 2;
    used += platform::FormatInt(head + used, value);
    head[used++] = ' ';
    used += FormatZeroPadded(head + used, code, 4);
    std::memcpy(head + used, "\r\n\"\"\r\n", 6);
    used += 6;
    used += platform::FormatInt(head + used, count);
    std::memcpy(head + used, "\r\n", 2);
    if (reserved != nullptr) {
        out.commit(used + 2);
    } else {
        out.writeRaw(local, used + 2);
    }
}

namespace {

// "%12.3f" of a whole number below 10^7 in magnitude, given as its
// magnitude and sign, written as the 12 bytes at out: eight columns of
// blanks, sign and digits, then ".000". Without a double or snprintf, because
// nearly every point line of the usual unit takes it (docs/benchmarks.md, "DM
// reader stage").
[[gnu::always_inline]] inline void FormatWholeNumber(char* out, std::uint32_t magnitude, bool negative) {
    std::uint64_t digits = platform::EightDigits(magnitude);
    // The leading zeros but the units digit become blanks; below 10^7 there
    // is at least one, and the last of them takes the sign.
    const int zeros = std::countr_zero((digits ^ EachByte('0')) | (std::uint64_t{1} << 56)) / 8;
    const std::uint64_t blanks = (std::uint64_t{1} << (8 * zeros)) - 1;
    digits = (digits & ~blanks) | (EachByte(' ') & blanks);
    if (negative) {
        const int sign = 8 * (zeros - 1);
        digits = (digits & ~(std::uint64_t{0xff} << sign)) | (std::uint64_t{'-'} << sign);
    }
    platform::StoreWord(out, digits);
    std::memcpy(out + 8, ".000", 4);
}

// The same for a double that holds a whole number below 10^7 in magnitude,
// the usual plane coordinate (the sign of -0.0 kept); false, with nothing
// written, for any other value.
[[gnu::always_inline]] inline bool FormatWholeCoordinate(char* out, double value) {
    if (!(std::fabs(value) < 1e7)) return false;  // NaN fails as well
    const auto whole = static_cast<std::int32_t>(value);
    if (static_cast<double>(whole) != value) return false;
    FormatWholeNumber(out, static_cast<std::uint32_t>(whole < 0 ? -whole : whole), std::signbit(value));
    return true;
}

// Appends value as "%12.3f" at line + used; returns the new used count.
[[gnu::always_inline]] inline std::size_t AppendCoordinate(char* line, std::size_t used, double value) {
    if (FormatWholeCoordinate(line + used, value)) return used + 12;
    return used + platform::FormatFixedPadded(line + used, value, 3, 12);
}

}  // namespace

namespace {

[[gnu::always_inline]] inline void PutPointLine(platform::TextWriter& out, double x, double y) {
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

}  // namespace

void WritePointLine(platform::TextWriter& out, double x, double y) { PutPointLine(out, x, y); }

namespace {

// A corner that is a whole number below 10^9 in magnitude, and not -0.0,
// as an integer: with whole units added to it the plane coordinate is the
// exact sum, and a zero sum is +0.0 as the double sum gives it.
bool WholeCorner(double corner, std::int64_t& whole) {
    if (!(std::fabs(corner) < 1e9) || (corner == 0.0 && std::signbit(corner))) return false;
    whole = static_cast<std::int64_t>(corner);
    return static_cast<double>(whole) == corner;
}

constexpr std::size_t kWholePointLine = 31;  // two "%12.3f", "    0", CR LF

// The point line of a plain pair when the unit divides by 1 and the corners
// are whole: the coordinates are the integer sums, formatted without going
// through doubles. False when the pair or the sums do not fit that form.
[[gnu::always_inline]] inline bool PutWholePointLine(platform::TextWriter& out, const DmRecord& record, int firstColumn,
                                                     std::int64_t cornerX, std::int64_t cornerY) {
    if (firstColumn < 1 || firstColumn + 13 > record.length) return false;
    const char* at = record.text + firstColumn - 1;
    PlainField first;
    PlainField second;
    if (!ReadPlainBytes(at, 7, first) || !ReadPlainBytes(at + 7, 7, second)) return false;
    const std::int64_t x = (second.negative ? -std::int64_t{second.digits} : std::int64_t{second.digits}) + cornerX;
    const std::int64_t y = (first.negative ? -std::int64_t{first.digits} : std::int64_t{first.digits}) + cornerY;
    if (x <= -10000000 || x >= 10000000 || y <= -10000000 || y >= 10000000) return false;
    char* line = out.reserve(kWholePointLine);
    if (line == nullptr) return false;
    FormatWholeNumber(line, static_cast<std::uint32_t>(x < 0 ? -x : x), x < 0);
    FormatWholeNumber(line + 12, static_cast<std::uint32_t>(y < 0 ? -y : y), y < 0);
    std::memcpy(line + 24, "    0\r\n", 7);
    out.commit(kWholePointLine);
    return true;
}

}  // namespace

void WriteRecordPoints(platform::TextWriter& out, DmInput& dm, const SheetFrame& frame, const DmRecord& record,
                       const DmElementHeader& header, int count, bool check) {
    std::int64_t cornerX = 0;
    std::int64_t cornerY = 0;
    const bool whole = frame.divisor == 1.0 && WholeCorner(frame.lowerLeftX, cornerX) &&
                       WholeCorner(frame.lowerLeftY, cornerY);
    for (int j = 0; j < count; ++j) {
        const int column = PointColumn(header.dimension, j);
        if (whole && PutWholePointLine(out, record, column, cornerX, cornerY)) continue;
        PlanePoint point;
        if (!MapPlainPair(frame, record, column, point)) {
            point = check ? MapCheckedPair(dm, frame, record, header, column) : MapDmPairAt(frame, record, column);
        }
        PutPointLine(out, point.x, point.y);
    }
}

void WriteIntLine(platform::TextWriter& out, long long value) {
    out.writeInt(value);
    out.put('\n');
}

}  // namespace kelvorin::dm
