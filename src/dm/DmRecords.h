// Internals shared by the parts of the DM reader: the record frame of a DM
// file, the column field conversions, the per-sheet frame with its mapping of
// DM coordinate pairs to plane coordinates, the element header, the entry
// lines every element writes, and the reader's status codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "EnumList.h"
#include "Warnings.h"

namespace kelvorin::platform {
class TextFileReader;
class TextWriter;
}  // namespace kelvorin::platform

namespace kelvorin {
class ElementInfoWriter;
}  // namespace kelvorin

namespace kelvorin::dm {

// Results of ConvertDmToIntermediate and of the element steps. The values are
// fixed: the batch run looks at the sign (DmFailed), the run report, tests
// and tools at the number (DmStatusNumber).
#define KELVORIN_DM_STATUSES(X, E)                                                                           \
    X(E, kDmOk, 0)                              /* end of the DM file reached, intermediate file complete */ \
    X(E, kDmIntermediateNotCreated, -2)         /* the intermediate file cannot be created (or written) */   \
    X(E, kDmFileNotOpened, -3)                  /* the DM file cannot be opened */                           \
    X(E, kDmNoFirstRecord, -4)                  /* the DM file has no record 1 */                            \
    X(E, kDmNoSecondRecord, -5)                 /* the DM file has no record 2 */                            \
    X(E, kDmReadFailed, -6)                     /* a read failed other than at the end of the file */        \
    X(E, kDmLineRecordMissing, -7)              /* E1: a following record cannot be read */                  \
    X(E, kDmValueLineRecordMissing, -8)         /* E2: a following record cannot be read */                  \
    X(E, kDmAnnotationTextMissing, -9)          /* E7: the text record cannot be read */                     \
    X(E, kDmAnnotationContinuationMissing, -10) /* E7: a continuation record cannot be read */               \
    X(E, kDmCircleRecordMissing, -11)           /* E3: a following record cannot be read */                  \
    X(E, kDmArcRecordMissing, -12)              /* E4: a following record cannot be read */                  \
    X(E, kDmDirectionRecordMissing, -13)        /* E6: a following record cannot be read */
enum class DmStatus : int { KELVORIN_DM_STATUSES(KELVORIN_ENUMERATOR, DmStatus) };

// The status as the number a report shows and stores.
constexpr int DmStatusNumber(DmStatus status) { return static_cast<int>(status); }

// Whether the status is a failure (every failure is negative).
constexpr bool DmFailed(DmStatus status) { return DmStatusNumber(status) < 0; }

// Every value of the list above, in its order.
inline constexpr DmStatus kDmStatuses[] = {KELVORIN_DM_STATUSES(KELVORIN_ENUM_VALUE, DmStatus)};

// A short English description of a DM reader status ("unknown status" for a
// value that is none of the above).
const char* DmStatusText(DmStatus status);

struct DmElementHeader;

// One record of a DM file: one read of at most 100 characters, the line feed
// counted among them, so a longer line arrives as several records. A NUL byte
// in the line ends the record's text.
inline constexpr int kDmRecordChars = 100;

struct DmRecord {
    // The record's characters, not terminated; never null. A record read by
    // ReadDmRecord points into the reader's buffer and stays valid only
    // until the next read from the same file: an element that reads its
    // following records keeps no more of its own record than the header and
    // the line number.
    const char* text = "";
    int length = 0;
    int line = 0;    // line of the DM file the record comes from, from 1 (0: not counted)
    bool continuation = false;  // a later piece of a line longer than one record

    std::string_view view() const { return {text, static_cast<std::size_t>(length)}; }
};

// The DM file being read with the count of its lines, which numbers the
// records of the warnings, and the sheet's warnings (null: none collected).
struct DmInput {
    platform::TextFileReader& file;
    WarningCollector* warnings = nullptr;
    int nextLine = 1;          // line of the next record
    bool midLine = false;      // the next record continues the current line
    bool sawLineEnd = false;   // a record so far ended with a line feed
    int reportedLine = 0;      // the last line reported as too long
    // Records read so far that start with an element tag (later pieces of a
    // long line not counted): element records, and those taken as an
    // element's following records.
    long long elementRecords = 0;
    // The layer being read: its layer header record ("H "), the layer number
    // and element count that record states, and elementRecords at that record.
    struct Layer {
        int line = 0;  // 0: no layer header record read yet
        std::string number;
        bool countStated = false;
        std::int32_t count = 0;
        long long elementRecordsBefore = 0;
    } layer{};
    // Where the element records' information beyond the intermediate file
    // goes, when the run asks for it (null: nowhere).
    ElementInfoWriter* elements = nullptr;

    // Reports a warning of the element whose record is given.
    void warn(const char* kind, const DmRecord& at, const DmElementHeader& element, std::string message);
    // Reports a warning of no element.
    void warn(const char* kind, int line, std::string message) { Warn(warnings, kind, line, std::move(message)); }
};

// Reads the next record and numbers it; reports a line read in pieces (once
// per line). False when nothing could be read (end of file or a read error;
// the file's atEnd()/failed() tell which); the record is then empty.
bool ReadDmRecord(DmInput& in, DmRecord& record);

// Columns firstColumn..lastColumn (1-based, inclusive) of the record; only the
// characters that are there, possibly the line feed, possibly none. The view
// always points into the record, also when it is empty.
std::string_view DmField(const DmRecord& record, int firstColumn, int lastColumn);

// The field conversions, platform::ReadInteger and ReadReal with the decimal
// grammar. Integer conversion as atoi: leading white space (space, tab, CR,
// LF, VT, FF) is skipped, then an optional sign and decimal digits up to the first other
// character; no digits read 0. Values beyond the 32-bit range saturate.
std::int32_t ParseDmInt(std::string_view text);
// The same, kept to the low 16 bits (two's complement) for 16-bit fields.
std::int16_t ParseDmInt16(std::string_view text);
// Real conversion: leading white space skipped, then an optional sign,
// digits, an optional decimal point with digits and an optional exponent
// ("e"/"E", optional sign, digits), up to the first character that does not
// fit; no number reads 0.0. Correctly rounded; no inf, nan or hexadecimal
// forms; an exponent too large gives +-infinity, too small +-0.0.
double ParseDmReal(std::string_view text);

inline std::int32_t DmFieldInt(const DmRecord& r, int first, int last) { return ParseDmInt(DmField(r, first, last)); }
inline std::int16_t DmFieldInt16(const DmRecord& r, int first, int last) {
    return ParseDmInt16(DmField(r, first, last));
}
inline double DmFieldReal(const DmRecord& r, int first, int last) { return ParseDmReal(DmField(r, first, last)); }

// Whether a field holds a number for the conversions above: after leading
// white space an optional sign, then a digit, or a decimal point and a
// digit. A field that does not reads as 0.
bool HoldsNumber(std::string_view field);

// A field of the plain form that nearly every field has: spaces, a sign
// right before the digits or none, and digits up to the field's end, at most
// 7 characters in all. Its value is (negative ? -digits : digits) for
// ParseDmInt and ParseDmReal (-0.0 for a negative zero), and it holds a
// number.
struct PlainField {
    std::uint32_t digits = 0;
    bool negative = false;
};

// Reads a field of the plain form in one pass; false, with `field` untouched,
// for any other text (longer, empty, other blanks, a point, an exponent,
// characters after the digits), which the general conversions then read.
bool ReadPlainField(std::string_view text, PlainField& field);

// The per-sheet values of records 1 and 2, filled before the first element
// record and only read afterwards.
struct SheetFrame {
    char sheetName[9] = {};       // record 1 columns 3-10, without a line feed or CR at its end
    int zone = 9;                 // integer of the name's first two characters; 9 when below 1
    int searchLimit = 3;          // 3 * n + 3, n from record 1 columns 66-67 (0 when below 1)
    double lowerLeftY = 0.0;      // record 2 columns 1-7
    double lowerLeftX = 0.0;      // record 2 columns 8-14
    double upperRightY = 0.0;     // record 2 columns 15-21
    double upperRightX = 0.0;     // record 2 columns 22-28
    std::int16_t unitValue = 1000;  // record 2 columns 45-47; 1000 when below 1 or 999
    double divisor = 1.0;         // 1000.0 / unitValue
    std::int16_t valueFactor = 1;   // E2 value scaling: -1 (divide by ten), 1 or 100
};

// The plane rectangular zone of a sheet: the integer of its name's first two
// characters (record 1 columns 3-4, read as ParseDmInt reads), 9 when that is
// below 1. The one rule for every part that needs a sheet's zone.
int SheetZone(std::string_view sheetName);

// Takes sheetName, zone and searchLimit from record 1.
void ReadSheetRecord1(const DmRecord& record, SheetFrame& frame);
// Takes the corners and unitValue from record 2 and computes divisor and
// valueFactor; scaleOverride (when not 0) replaces unitValue in choosing
// valueFactor only.
void ReadSheetRecord2(const DmRecord& record, std::int16_t scaleOverride, SheetFrame& frame);

struct PlanePoint {
    double x = 0.0;
    double y = 0.0;
};

// A DM coordinate pair (first field y, second field x, DM units from the
// lower-left corner) as a plane point.
inline PlanePoint MapDmPair(const SheetFrame& frame, double first, double second) {
    // Division by 1 is exact: the usual unit skips the two divisions.
    if (frame.divisor == 1.0) return {second + frame.lowerLeftX, first + frame.lowerLeftY};
    return {second / frame.divisor + frame.lowerLeftX, first / frame.divisor + frame.lowerLeftY};
}
// The pair whose first 7-character field starts at firstColumn, mapped.
inline PlanePoint MapDmPairAt(const SheetFrame& frame, const DmRecord& record, int firstColumn) {
    return MapDmPair(frame, DmFieldReal(record, firstColumn, firstColumn + 6),
                     DmFieldReal(record, firstColumn + 7, firstColumn + 13));
}

// The common fields of an element record, read from every record that
// reaches the element step.
struct DmElementHeader {
    char tag[3] = {};              // columns 1-2: "E1" .. "E8", anything else is no element
    std::int16_t code = 0;         // columns 3-6: classification code
    int dimension = 0;             // column 21: 7-character fields per point in coordinate records
    std::int16_t pointCount = 0;   // columns 28-31: points (annotations: characters)
    std::int16_t recordCount = 0;  // columns 32-35: records that follow and belong to the element
    std::int32_t value = 0;        // columns 50-56, after KeepsElementValue
    std::int32_t serial = 0;       // columns 7-12, read only when the element information is written
};

// Whether an element of this code keeps its numeric value: 7101-7107 and
// 7301-7312. Every other code writes 0.
constexpr bool KeepsElementValue(std::int16_t code) {
    return (code >= 7101 && code <= 7107) || (code >= 7301 && code <= 7312);
}

// First column of point j's first field in a coordinate record with
// `dimension` 7-character fields per point.
inline int PointColumn(int dimension, int j) { return 1 + 7 * dimension * j; }

// Reads the header fields and applies the value rule.
DmElementHeader ReadElementHeader(const DmRecord& record);

// Whether the record starts with an element tag ("E1" to "E8"): where an
// element's following record is expected, the sign that the element's count
// claims more records than it has.
inline bool IsElementRecord(const DmRecord& record) {
    return record.length >= 2 && record.text[0] == 'E' && record.text[1] >= '1' && record.text[1] <= '8';
}

// Reads following record `index` (from 0) of the `declared` records of the
// element whose record is `element`. Reports the end of the file there, and a
// record with an element tag, which is taken as the element's all the same.
// False when nothing could be read.
bool ReadElementRecord(DmInput& dm, DmRecord& record, const DmElementHeader& header, const DmRecord& element,
                       int index, int declared);

// The pair at firstColumn mapped as MapDmPairAt does, with each field checked:
// a field that is blank or holds no number (read as 0), or that reads as
// infinite, is reported against the record and the element.
PlanePoint MapCheckedPair(DmInput& dm, const SheetFrame& frame, const DmRecord& record,
                          const DmElementHeader& header, int firstColumn);

// Whether the record's columns 1-2 are "H " (records the reader ignores).
inline bool IsHRecord(const DmRecord& record) {
    return record.length >= 2 && record.text[0] == 'H' && record.text[1] == ' ';
}

// Opens the layer of a layer header record ("H "): columns 3-4 the layer
// number, columns 5-10 the number of elements in the layer (not stated when
// the field holds no number).
void OpenLayer(DmInput& dm, const DmRecord& record);
// At the end of the file: reports the last layer when it holds fewer
// elements than its header record states.
void CheckLastLayer(DmInput& dm);

// Entry lines of the intermediate file. The head: the keyword line (a
// keyword of this reader, at most 32 characters), line 1 "%ld %04d" with
// value and code, line 2 the empty quoted name, line 3 "%d" with the count
// of points that follow.
void WriteEntryHead(platform::TextWriter& out, std::string_view keyword, std::int32_t value, std::int16_t code,
                    long long count);
// A point line "%12.3lf%12.3lf%5d" with x, y and 0.
void WritePointLine(platform::TextWriter& out, double x, double y);
// The point lines of the first `count` points of a coordinate record (point
// j's pair at PointColumn(header.dimension, j)), each pair mapped as
// MapCheckedPair maps it when `check` is set, else as MapDmPairAt does.
void WriteRecordPoints(platform::TextWriter& out, DmInput& dm, const SheetFrame& frame, const DmRecord& record,
                       const DmElementHeader& header, int count, bool check);
// A line "%d" with one integer.
void WriteIntLine(platform::TextWriter& out, long long value);

}  // namespace kelvorin::dm
