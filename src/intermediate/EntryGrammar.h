// Grammar of the intermediate drawing file: the entry-line cleaner, the field
// splitter, the keyword lookup and the conversions of a field's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelvorin {

// Most fields one line can hold; further fields of a line are ignored.
inline constexpr int kMaxFields = 50;
// Size of the buffer through which every line is read: one read delivers at
// most 127 characters.
inline constexpr int kLineBufferSize = 128;
// Size of the scratch buffer that receives the text of one field.
inline constexpr int kFieldTextSize = 128;

// The fields of one line: for field i (0-based) the positions of its first
// and its last character (both inclusive), or -1 in both for an absent field.
// Only the first `count` pairs carry meaning.
struct FieldTable {
    std::int32_t count = 0;
    std::int32_t start[kMaxFields] = {};
    std::int32_t end[kMaxFields] = {};
};

// Kinds of entry that a keyword line opens.
enum class EntryKind : int {
    kEntryNone = 0,        // no keyword: the line is skipped
    kEntrySummary = 1,     // "SUMMARY": sheet summary, 9 lines
    kEntryPoint = 2,       // "POINT": map symbol, 5 lines
    kEntryLine = 3,        // "LINE": line feature, 3 + n lines
    kEntrySurface = 4,     // "SURFACE": no entry lines defined
    kEntryText = 5,        // "TEXT": no entry lines defined
    kEntryTextFigure = 6,  // "TXTFIG": annotation, 7 lines
    kEntryEof = 7,         // "EOF": ends the reading of the file
};

// Cuts a zero-terminated line in place at its first line feed, then at its
// first "#" (a comment, also inside double quotes).
void CleanEntryLine(char* line);

// Splits a cleaned, zero-terminated line into fields. Fields are separated by
// blanks (space, tab) or a comma; a double quote opens a quoted field that
// runs to the next double quote; a comma that follows no field, or an empty
// pair of double quotes, records an absent field. A line with more than
// kMaxFields fields keeps the first kMaxFields.
void SplitFields(const char* line, FieldTable& fields);

// CleanEntryLine followed by SplitFields, in one pass over the line.
void CleanAndSplit(char* line, FieldTable& fields);
// The same for a line that is not zero-terminated (a view of a reader's
// buffer), left as it is: the fields are those of its bytes up to the first
// zero byte, line feed or "#".
void CleanAndSplit(std::string_view line, FieldTable& fields);

// The kind of entry that a keyword line opens, comparing the whole line (its
// line feed already removed) with the keywords, ASCII letters without regard
// to case; kEntryNone for any other line.
EntryKind LookupEntryKind(const char* line);
// The same for the whole of `line`.
EntryKind LookupEntryKind(std::string_view line);

// True when field `index` exists (index below count) and is not absent.
bool FieldPresent(const FieldTable& fields, int index);

// Copies the text of field `index` of `line` into `text` (kFieldTextSize
// bytes), zero-terminated; an absent or missing field gives "".
void FieldText(const char* line, const FieldTable& fields, int index, char* text);

// The field conversions, platform::ReadInteger and ReadReal with the decimal
// grammar. Decimal integer: optional leading white space, an optional sign, digits up
// to the first character that is no digit; 0 without leading digits. Values
// beyond the 32-bit range saturate.
std::int32_t ParseFieldInteger(const char* text);

// Decimal real: optional leading white space, an optional sign, digits, an
// optional decimal point with digits, an optional exponent; it stops at the
// first character that does not fit; 0 without a number. The decimal point is
// always ".", whatever the process locale. Overflow gives an infinity,
// underflow zero, as the C library's conversion does.
double ParseFieldReal(const char* text);

// The conversions above applied to field `index` of `line` in place, without
// copying its text; 0 for an absent or missing field.
std::int32_t FieldInteger(const char* line, const FieldTable& fields, int index);
double FieldReal(const char* line, const FieldTable& fields, int index);

// Reads fields 1 and 2 of an uncleaned line as reals, for the point lines
// of LINE entries, when the line has the plain form the DM reader writes:
// its first two fields consist of digits, signs and decimal points only and
// are separated by blanks. Returns true with x and y exactly as cleaning,
// splitting and the field conversions give them, or false (x and y
// untouched) when the line needs that general reading.
bool ReadPlainCoordinates(const char* line, double& x, double& y);
// The same for a line in the writer's exact form only: two "%12.3f"
// columns, the second beginning with a blank, followed by a blank, a line
// feed or a zero byte, read column by column. Returns false (x and y
// untouched) for any other line, which ReadPlainCoordinates then reads.
// With `thousandths` (two values), also each column's digits as a signed
// integer, x = thousandths[0] / 1000.0 (0 for "-0.000", which reads as -0.0).
bool ReadColumnCoordinates(std::string_view line, double& x, double& y, std::int64_t* thousandths = nullptr);

// Copies a zero-terminated Shift JIS string into a character field of
// `fieldSize` bytes. A string that does not fit is cut after the last whole
// character that leaves room for the terminating zero, so no two-byte
// character is ever split.
void CopyFieldString(const char* text, char* field, std::size_t fieldSize);

}  // namespace kelvorin
