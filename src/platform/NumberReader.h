// The one reader of C numbers: the grammar of the C library's strtol (base
// 10) and strtod in the "C" locale, with its variants as parameters. The DM
// reader's column fields, the intermediate file's fields and the scale text
// of the front ends all read through here. No result depends on the process
// locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace kelvorin::platform {

// Which characters are skipped in front of a number.
enum class NumberBlanks {
    CSpace,       // space, tab, LF, VT, FF, CR: isspace in the "C" locale
    SpaceAndTab,  // space and tab only
    None,         // the number must start at the first character
};

struct NumberGrammar {
    NumberBlanks blanks = NumberBlanks::CSpace;
    // Reals only: "0x" hexadecimal forms with an optional binary exponent
    // ("0x1.8p3"), and "inf", "infinity", "nan", "nan(...)" in any case.
    bool hexadecimal = false;
    bool infinityAndNan = false;
    // Integers only: the value saturates at these limits (minimum <= 0 <=
    // maximum) instead of overflowing.
    std::int64_t minimum = std::numeric_limits<std::int32_t>::min();
    std::int64_t maximum = std::numeric_limits<std::int32_t>::max();
};

// Plain decimals, integers saturated at the 32-bit range: the DM fields and
// the intermediate file's fields.
inline constexpr NumberGrammar kDecimalGrammar{};
// All that the C library's atof takes: the scale texts typed by users.
inline constexpr NumberGrammar kAtofGrammar{NumberBlanks::CSpace, true, true};

// What a reading found.
enum class NumberStatus {
    Read,        // a number was read and fits
    Blank,       // the text is empty or holds blanks only; value 0
    NotANumber,  // after the blanks the text does not begin with a number; value 0
    OutOfRange,  // a number beyond the range: an integer saturated at the
                 // grammar's limits, a real overflowed to an infinity or
                 // underflowed to zero (both signed)
};

template <typename T>
struct NumberResult {
    T value = 0;
    NumberStatus status = NumberStatus::Blank;
    // Characters consumed, leading blanks and the sign included, as strtod's
    // end pointer tells; 0 when no number was read.
    std::size_t end = 0;
};

// Blanks, an optional sign, decimal digits up to the first other character.
NumberResult<std::int64_t> ReadInteger(std::string_view text, const NumberGrammar& grammar = kDecimalGrammar);

namespace detail {
inline constexpr double kExactPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
}  // namespace detail

// The text ends at a pointer; ScanShortDecimal also takes kUntilZero for a
// zero-terminated text, whose zero byte stops the scan as any non-digit does.
inline constexpr struct UntilZero {
} kUntilZero;
constexpr bool Before(const char* p, const char* end) { return p < end; }
constexpr bool Before(const char*, UntilZero) { return true; }

// The one reading of a short decimal, shared by the quick paths of the
// coordinate readers (millions of fields a sheet; a loop of a few compares
// per digit instead of the general reader's grammar): an optional sign, then
// at most 15 digits with an optional decimal point among or after them.
// Gives the value ReadReal gives for those characters with the decimal
// grammar (the exact integer of the digits over an exact power of ten,
// correctly rounded by the one division) and where they end; null, with value
// untouched, when there is no digit or more than 15. What may follow is the
// caller's to check.
template <typename End>
[[gnu::always_inline]] inline const char* ScanShortDecimal(const char* p, End end, double& value) {
    bool negative = false;
    if (Before(p, end) && (*p == '-' || *p == '+')) negative = *p++ == '-';
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fraction = 0;
    for (; Before(p, end) && *p >= '0' && *p <= '9' && digits < 16; ++p, ++digits) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    }
    if (Before(p, end) && *p == '.') {
        for (++p; Before(p, end) && *p >= '0' && *p <= '9' && digits + fraction < 16; ++p, ++fraction) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        }
    }
    if (digits + fraction == 0 || digits + fraction > 15) return nullptr;
    double result = static_cast<double>(mantissa);
    if (fraction > 0) result /= detail::kExactPowersOfTen[fraction];
    value = negative ? -result : result;
    return p;
}

// The quick path for the usual coordinate field: spaces, then a short
// decimal as ScanShortDecimal reads it, then the end of the text or a
// character that is no digit, point or exponent letter. Gives the value
// ReadReal gives with the decimal grammar and true; false, with value
// untouched, for every other text, which ReadReal then reads.
inline bool ReadShortDecimal(std::string_view text, double& value) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && *p == ' ') ++p;
    double read = 0.0;
    p = ScanShortDecimal(p, end, read);
    if (p == nullptr) return false;
    if (p < end && ((*p >= '0' && *p <= '9') || *p == 'e' || *p == 'E' || *p == '.')) return false;
    value = read;
    return true;
}

// Blanks, an optional sign, then the longest prefix that forms a decimal
// number (digits, an optional point with digits, an optional exponent "e"
// with an optional sign and digits), or a form the grammar allows besides.
// Correctly rounded; the decimal point is always ".".
NumberResult<double> ReadReal(std::string_view text, const NumberGrammar& grammar = kDecimalGrammar);

}  // namespace kelvorin::platform
