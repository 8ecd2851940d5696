#include "intermediate/EntryGrammar.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/DigitWords.h"
#include "platform/NumberReader.h"

namespace kelvorin {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// First byte of a two-byte Shift JIS character.
bool IsShiftJisLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

struct KeywordRow {
    const char* keyword;
    EntryKind kind;
};

constexpr KeywordRow kKeywords[] = {
    {"SUMMARY", EntryKind::kEntrySummary}, {"POINT", EntryKind::kEntryPoint},
    {"LINE", EntryKind::kEntryLine},       {"SURFACE", EntryKind::kEntrySurface},
    {"TEXT", EntryKind::kEntryText},       {"TXTFIG", EntryKind::kEntryTextFigure},
    {"EOF", EntryKind::kEntryEof},
};

bool EqualIgnoringAsciiCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (FoldCase(*a) != FoldCase(*b)) return false;
        if (*a == '\0') return true;
    }
}

}  // namespace

void CleanEntryLine(char* line) {
    // Cutting at the first line feed and then at the first "#" is cutting at
    // whichever of the two comes first.
    line[std::strcspn(line, "\n#")] = '\0';
}

namespace {

// Cuts `length` at the first `stop` byte among the line's first `length`.
std::size_t CutAt(const char* line, std::size_t length, char stop) {
    const void* found = std::memchr(line, stop, length);
    return found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - line) : length;
}

// Splits the first `len` characters of a line that holds no line feed there.
void SplitLine(const char* line, int len, FieldTable& fields) {
    fields.count = 0;

    auto record = [&fields](int first, int last) {
        fields.start[fields.count] = first;
        fields.end[fields.count] = last;
        ++fields.count;
    };

    int pos = 0;
    while (pos < len && IsBlank(line[pos])) ++pos;
    bool afterQuote = false;
    while (pos < len && fields.count < kMaxFields) {
        int next = 0;
        const char c = line[pos];
        if (c == '"') {
            int close = pos + 1;
            while (close < len && line[close] != '"') ++close;
            if (close == pos + 1) {
                record(-1, -1);
            } else {
                record(pos + 1, close - 1);
            }
            afterQuote = true;
            next = close + 1;
        } else if (c == ',') {
            // A comma right behind a quoted field only ends that field.
            if (!afterQuote) record(-1, -1);
            afterQuote = false;
            next = pos + 1;
        } else {
            int stop = pos;
            while (stop < len && !IsBlank(line[stop]) && line[stop] != ',') ++stop;
            record(pos, stop - 1);
            afterQuote = false;
            // The blank or comma that ended the field goes with it.
            next = stop + 1;
        }
        if (next >= len) break;
        pos = next;
        while (pos < len && IsBlank(line[pos])) ++pos;
    }
}

}  // namespace

void SplitFields(const char* line, FieldTable& fields) {
    // The line ends at its zero byte or at a line feed, whichever comes first.
    SplitLine(line, static_cast<int>(CutAt(line, std::strlen(line), '\n')), fields);
}

void CleanAndSplit(char* line, FieldTable& fields) {
    // Entry lines are short: one loop finds the first zero byte, line feed
    // or "#", whichever comes first, where three library scans would each
    // pay their start-up cost.
    std::size_t length = 0;
    while (line[length] != '\0' && line[length] != '\n' && line[length] != '#') ++length;
    line[length] = '\0';
    SplitLine(line, static_cast<int>(length), fields);
}

void CleanAndSplit(std::string_view line, FieldTable& fields) {
    std::size_t length = 0;
    while (length < line.size() && line[length] != '\0' && line[length] != '\n' && line[length] != '#') ++length;
    SplitLine(line.data(), static_cast<int>(length), fields);
}

EntryKind LookupEntryKind(std::string_view line) {
    for (const KeywordRow& row : kKeywords) {
        const std::size_t size = std::strlen(row.keyword);
        if (line.size() != size) continue;
        std::size_t i = 0;
        while (i < size && FoldCase(line[i]) == FoldCase(row.keyword[i])) ++i;
        if (i == size) return row.kind;
    }
    return EntryKind::kEntryNone;
}

EntryKind LookupEntryKind(const char* line) {
    for (const KeywordRow& row : kKeywords) {
        if (EqualIgnoringAsciiCase(line, row.keyword)) return row.kind;
    }
    return EntryKind::kEntryNone;
}

bool FieldPresent(const FieldTable& fields, int index) {
    return index >= 0 && index < fields.count && index < kMaxFields && fields.start[index] >= 0 &&
           fields.end[index] >= fields.start[index];
}

void FieldText(const char* line, const FieldTable& fields, int index, char* text) {
    text[0] = '\0';
    if (!FieldPresent(fields, index)) return;
    std::size_t length = static_cast<std::size_t>(fields.end[index] - fields.start[index] + 1);
    if (length > kFieldTextSize - 1) length = kFieldTextSize - 1;
    std::memcpy(text, line + fields.start[index], length);
    text[length] = '\0';
}

namespace {

std::int32_t ParseInteger(const char* p, const char* end) {
    // A field of at most 9 digits after an optional sign cannot saturate:
    // its value is the digits' own, as the general reading gives it.
    if (end - p <= 10) {
        const char* q = p;
        const bool negative = q < end && *q == '-';
        if (q < end && (negative || *q == '+')) ++q;
        if (q < end && end - q <= 9) {
            std::int32_t value = 0;
            for (; q < end && IsDigit(*q); ++q) value = value * 10 + (*q - '0');
            if (q == end) return negative ? -value : value;
        }
    }
    return static_cast<std::int32_t>(
        platform::ReadInteger({p, static_cast<std::size_t>(end - p)}, platform::kDecimalGrammar).value);
}

double ParseReal(const char* p, const char* end) {
    double value = 0.0;
    if (platform::ReadShortDecimal({p, static_cast<std::size_t>(end - p)}, value)) return value;
    return platform::ReadReal({p, static_cast<std::size_t>(end - p)}, platform::kDecimalGrammar).value;
}

// The span of a present field; the characters that end a field (a blank, a
// comma, a double quote, the end of the line) end a number as well, so the
// conversions can read the line in place.
bool FieldSpan(const char* line, const FieldTable& fields, int index, const char*& first, const char*& last) {
    if (!FieldPresent(fields, index)) return false;
    first = line + fields.start[index];
    last = line + fields.end[index] + 1;
    return true;
}

}  // namespace

std::int32_t ParseFieldInteger(const char* text) { return ParseInteger(text, text + std::strlen(text)); }

double ParseFieldReal(const char* text) { return ParseReal(text, text + std::strlen(text)); }

std::int32_t FieldInteger(const char* line, const FieldTable& fields, int index) {
    const char* first = nullptr;
    const char* last = nullptr;
    return FieldSpan(line, fields, index, first, last) ? ParseInteger(first, last) : 0;
}

double FieldReal(const char* line, const FieldTable& fields, int index) {
    const char* first = nullptr;
    const char* last = nullptr;
    return FieldSpan(line, fields, index, first, last) ? ParseReal(first, last) : 0.0;
}

namespace {

bool IsPlainNumberChar(char c) { return IsDigit(c) || c == '.' || c == '-' || c == '+'; }

// A run of plain number characters from p, ended by a blank, a line feed or
// the end of the line; null when another character comes first or the run
// is empty.
const char* PlainField(const char* p) {
    const char* q = p;
    while (IsPlainNumberChar(*q)) ++q;
    if (q == p) return nullptr;
    return IsBlank(*q) || *q == '\n' || *q == '\0' ? q : nullptr;
}

}  // namespace

namespace {

// The usual field of a point line, read in the pass that finds its end: a
// short decimal (platform::ScanShortDecimal) ended by a blank, a line feed or
// the end of the line. Such a field is a plain field, and its value is what
// ParseReal gives for it. Returns the field's end, or null for any other form.
const char* ReadShortField(const char* p, double& value) {
    double read = 0.0;
    p = platform::ScanShortDecimal(p, platform::kUntilZero, read);
    if (p == nullptr || !(IsBlank(*p) || *p == '\n' || *p == '\0')) return nullptr;
    value = read;
    return p;
}

}  // namespace

namespace {

using platform::EachByte;

// The integer part of a "%12.3f" column, its first 8 characters taken as a
// word (platform::LoadWord): blanks, an optional minus and at least one digit,
// right-aligned. False for any other bytes; otherwise the digits' value and
// the sign, with a few word operations instead of a loop per character.
bool ReadColumnInteger(std::uint64_t word, std::uint64_t& value, bool& negative) {
    const std::uint64_t high = EachByte(0x80);
    const std::uint64_t digits = platform::DigitBytes(word);
    // The last character (the word's top byte) is a digit, and the digits run
    // down from it to the first byte that is none.
    if ((digits >> 63) == 0) return false;
    const std::uint64_t others = ~digits & high;
    const int lead = others == 0 ? 0 : 8 - std::countl_zero(others) / 8;  // bytes before the digits, 0 to 7
    if (digits != ((high << (8 * lead)) & high)) return false;
    // The bytes before the digits: blanks, the last of them perhaps a minus.
    negative = false;
    if (lead > 0) {
        const std::uint64_t leadMask = (std::uint64_t{1} << (8 * lead)) - 1;
        const std::uint64_t blanks = EachByte(0x20) & leadMask;
        const std::uint64_t minus = blanks ^ (std::uint64_t{0x20 ^ 0x2D} << (8 * (lead - 1)));
        const std::uint64_t front = word & leadMask;
        if (front == minus) {
            negative = true;
        } else if (front != blanks) {
            return false;
        }
    }
    // The digits' values, zero in the bytes before them (leading zeros); the
    // first byte is the highest digit.
    value = platform::DigitsValue((word ^ EachByte('0')) & (digits >> 7) * 0xFF);
    return true;
}

// One "%12.3f" column at p (12 characters): an integer part as above, a
// point and three digits. The value is what ReadReal gives for the field.
// `thousandths` is the value's digits as a signed integer (0 for -0.000).
bool ReadColumn(const char* p, double& value, std::int64_t& thousandths) {
    if (p[8] != '.' || !IsDigit(p[9]) || !IsDigit(p[10]) || !IsDigit(p[11])) return false;
    const auto word = platform::LoadWord<std::uint64_t>(p);
    std::uint64_t whole = 0;
    bool negative = false;
    if (!ReadColumnInteger(word, whole, negative)) return false;
    const std::uint64_t mantissa = whole * 1000 + static_cast<unsigned>((p[9] - '0') * 100 + (p[10] - '0') * 10 + (p[11] - '0'));
    const double result = static_cast<double>(mantissa) / 1e3;
    value = negative ? -result : result;
    thousandths = negative ? -static_cast<std::int64_t>(mantissa) : static_cast<std::int64_t>(mantissa);
    return true;
}

}  // namespace

// The quick readings of point lines exist because a sheet's LINE entries hold
// millions of them (docs/benchmarks.md, "Section parser and replay stages":
// with the other changes there, the parser went from about 0.55 to 0.35 s
// per 100 MB).
bool ReadColumnCoordinates(std::string_view line, double& x, double& y, std::int64_t* thousandths) {
    // Two "%12.3f" columns, the second beginning with a blank, then a blank
    // or the line's end. Such a line is a plain line of two short decimals,
    // and each column's value is the integer of its digits over 1000, as the
    // plain reading gives it.
    if (line.size() < 25 || line[12] != ' ') return false;
    const char end = line[24];
    if (!IsBlank(end) && end != '\n' && end != '\0') return false;
    double first = 0.0;
    double second = 0.0;
    std::int64_t whole[2] = {};
    if (!ReadColumn(line.data(), first, whole[0]) || !ReadColumn(line.data() + 12, second, whole[1])) return false;
    x = first;
    y = second;
    if (thousandths != nullptr) {
        thousandths[0] = whole[0];
        thousandths[1] = whole[1];
    }
    return true;
}

bool ReadPlainCoordinates(const char* line, double& x, double& y) {
    // The usual form of short decimals is read in one pass; every other
    // line takes the plain reading below, which gives the same values for
    // the lines the quick reading takes.
    {
        const char* p = line;
        while (IsBlank(*p)) ++p;
        double first = 0.0;
        const char* q = ReadShortField(p, first);
        if (q != nullptr && IsBlank(*q)) {
            while (IsBlank(*q)) ++q;
            double second = 0.0;
            if (ReadShortField(q, second) != nullptr) {
                x = first;
                y = second;
                return true;
            }
        }
    }
    // Within this alphabet a field is a maximal run of non-blank characters,
    // as the splitter finds it; what follows field 2 cannot change fields 1
    // and 2 (a "#" there only cuts a comment).
    const char* p = line;
    while (IsBlank(*p)) ++p;
    const char* firstEnd = PlainField(p);
    if (firstEnd == nullptr || !IsBlank(*firstEnd)) return false;
    const char* q = firstEnd;
    while (IsBlank(*q)) ++q;
    const char* secondEnd = PlainField(q);
    if (secondEnd == nullptr) return false;
    x = ParseReal(p, firstEnd);
    y = ParseReal(q, secondEnd);
    return true;
}

void CopyFieldString(const char* text, char* field, std::size_t fieldSize) {
    if (fieldSize == 0) return;
    std::size_t length = std::strlen(text);
    if (length >= fieldSize) {
        std::size_t cut = 0;
        while (cut < length) {
            const std::size_t step = IsShiftJisLeadByte(static_cast<unsigned char>(text[cut])) ? 2 : 1;
            if (cut + step > fieldSize - 1) break;
            cut += step;
        }
        length = cut;
    }
    std::memcpy(field, text, length);
    field[length] = '\0';
}

}  // namespace kelvorin
