#include "intermediate/EntryGrammar.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace kelvorin {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// White space as the C library's number conversions skip it in the "C" locale.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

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
    const std::size_t length = CutAt(line, CutAt(line, std::strlen(line), '\n'), '#');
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
    while (p < end && IsSpace(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // Accumulate towards the sign so that the most negative value fits.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; p < end && IsDigit(*p); ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > kLimit) magnitude = kLimit;
    }
    if (negative) return static_cast<std::int32_t>(-magnitude);
    return magnitude >= kLimit ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(magnitude);
}

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double ParseReal(const char* p, const char* end) {
    while (p < end && IsSpace(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';

    // Quick path for what the writer puts in every coordinate: at most 15
    // digits and no exponent. Mantissa and power of ten are both exact, so
    // the one division rounds correctly, as the general conversion does.
    {
        const char* q = p;
        std::uint64_t mantissa = 0;
        int digits = 0;
        int fractionDigits = 0;
        for (; q < end && IsDigit(*q) && digits < 16; ++q, ++digits) mantissa = mantissa * 10 + (*q - '0');
        if (q < end && *q == '.') {
            for (++q; q < end && IsDigit(*q) && digits < 16; ++q, ++digits, ++fractionDigits) {
                mantissa = mantissa * 10 + (*q - '0');
            }
        }
        const bool more = q < end && (IsDigit(*q) || *q == 'e' || *q == 'E');
        if (digits > 0 && digits <= 15 && !more) {
            const double value = static_cast<double>(mantissa) / kExactPowersOfTen[fractionDigits];
            return negative ? -value : value;
        }
    }

    // The general case: find the longest prefix that forms a decimal number,
    // and where its first significant digit stands relative to the decimal
    // point, so that a result out of range can be told apart as overflow or
    // underflow.
    const char* begin = p;
    long long integerDigits = 0;  // significant digits before the point
    long long leadingZeros = 0;   // zeros after the point before the first significant digit
    bool seenSignificant = false;
    bool anyDigit = false;
    for (; p < end && IsDigit(*p); ++p) {
        anyDigit = true;
        if (*p != '0') seenSignificant = true;
        if (seenSignificant) ++integerDigits;
    }
    if (p < end && *p == '.') {
        for (++p; p < end && IsDigit(*p); ++p) {
            anyDigit = true;
            if (*p != '0') seenSignificant = true;
            if (!seenSignificant) ++leadingZeros;
        }
    }
    if (!anyDigit) return 0.0;
    long long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool negativeExponent = false;
        if (q < end && (*q == '+' || *q == '-')) negativeExponent = *q++ == '-';
        if (q < end && IsDigit(*q)) {
            for (; q < end && IsDigit(*q); ++q) {
                if (exponent < 1000000000) exponent = exponent * 10 + (*q - '0');
            }
            if (negativeExponent) exponent = -exponent;
            p = q;
        }
    }

    double value = 0.0;
    const auto [stop, error] = std::from_chars(begin, p, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range || stop != p) {
        if (!seenSignificant) {
            value = 0.0;
        } else {
            const long long magnitude = integerDigits > 0 ? integerDigits - 1 + exponent : -leadingZeros - 1 + exponent;
            value = magnitude > 0 ? HUGE_VAL : 0.0;
        }
    }
    return negative ? -value : value;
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

bool ReadPlainCoordinates(const char* line, double& x, double& y) {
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
