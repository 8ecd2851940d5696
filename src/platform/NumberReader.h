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

// Blanks, an optional sign, then the longest prefix that forms a decimal
// number (digits, an optional point with digits, an optional exponent "e"
// with an optional sign and digits), or a form the grammar allows besides.
// Correctly rounded; the decimal point is always ".".
NumberResult<double> ReadReal(std::string_view text, const NumberGrammar& grammar = kDecimalGrammar);

}  // namespace kelvorin::platform
