#include "intermediate/EntryGrammar.h"

#include <cstdint>
#include <cstring>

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
    {"SUMMARY", kEntrySummary}, {"POINT", kEntryPoint}, {"LINE", kEntryLine}, {"SURFACE", kEntrySurface},
    {"TEXT", kEntryText},       {"TXTFIG", kEntryTextFigure}, {"EOF", kEntryEof},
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

EntryKind LookupEntryKind(const char* line) {
    for (const KeywordRow& row : kKeywords) {
        if (EqualIgnoringAsciiCase(line, row.keyword)) return row.kind;
    }
    return kEntryNone;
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

// The usual field of a point line, read in the pass that finds its end: an
// optional sign, at most 15 digits with an optional point among or after
// them, ended by a blank, a line feed or the end of the line. Such a field
// is a plain field, and its value is what ParseReal gives for it: the exact
// integer of its digits over an exact power of ten, rounded once by the
// division. Returns the field's end, or null for any other form.
const char* ReadShortField(const char* p, double& value) {
    const bool negative = *p == '-';
    if (negative || *p == '+') ++p;
    std::uint64_t mantissa = 0;
    const char* const digits = p;
    // Unsigned arithmetic wraps on runs too long to keep; those are refused below.
    while (IsDigit(*p)) mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
    long count = p - digits;
    long fraction = 0;
    if (*p == '.') {
        const char* const first = ++p;
        while (IsDigit(*p)) mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
        fraction = p - first;
        count += fraction;
    }
    if (count == 0 || count > 15 || !(IsBlank(*p) || *p == '\n' || *p == '\0')) return nullptr;
    double result = static_cast<double>(mantissa);
    if (fraction > 0) result /= platform::detail::kExactPowersOfTen[fraction];
    value = negative ? -result : result;
    return p;
}

}  // namespace

bool ReadPlainCoordinates(const char* line, double& x, double& y) {
    // The writer's form ("%12.3f" twice) is read in one pass; every other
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
