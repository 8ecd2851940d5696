#include "platform/Format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/DigitWords.h"

namespace kelvorin::platform {

namespace {

__extension__ typedef unsigned __int128 Uint128;

constexpr int kFastPrecisionLimit = 6;
// 10^0 to 10^19.
constexpr std::uint64_t kPowersOfTen[] = {1,
                                          10,
                                          100,
                                          1000,
                                          10000,
                                          100000,
                                          1000000,
                                          10000000,
                                          100000000,
                                          1000000000,
                                          10000000000,
                                          100000000000,
                                          1000000000000,
                                          10000000000000,
                                          100000000000000,
                                          1000000000000000,
                                          10000000000000000,
                                          100000000000000000,
                                          1000000000000000000,
                                          10000000000000000000u};

// Two decimal digits per entry: "00", "01", ..., "99".
constexpr auto kDigitPairs = [] {
    struct Table {
        char text[200];
    } table{};
    for (int i = 0; i < 100; ++i) {
        table.text[2 * i] = static_cast<char>('0' + i / 10);
        table.text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return table;
}();

// The quick "%.*f" below exists because the DXF groups of a sheet hold
// millions of reals (docs/benchmarks.md, "Section parser and replay stages":
// with the other changes there, the replay's user time fell from 0.31 to
// 0.19 s per 100 MB).
//
// Exact "%.*f" for finite values below 2^40 in magnitude: the double is
// m / 2^s with integers m and s, so value * 10^p = m * 10^p / 2^s is split
// into an integer quotient and an exact remainder, and the quotient is
// rounded half to even on that remainder, as glibc rounds. Returns false when
// the value is outside the fast range.
bool ScaleFixedFast(double value, int precision, bool& negative, std::uint64_t& quotient) {
    if (precision < 0 || precision > kFastPrecisionLimit) return false;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int shift = 1074;  // subnormals and zero: mantissa / 2^1074
    if (biased != 0) {
        mantissa |= std::uint64_t{1} << 52;
        shift = 1075 - biased;
    }
    if (shift < 13) return false;  // |value| >= 2^40, or not finite

    quotient = 0;
    if (precision <= 3 && shift < 64) {
        // mantissa * 10^p stays below 2^63 here: 64-bit arithmetic suffices.
        std::uint64_t scaled = mantissa * kPowersOfTen[precision];
        std::uint64_t q = scaled >> shift;
        std::uint64_t remainder = scaled & ((std::uint64_t{1} << shift) - 1);
        std::uint64_t half = std::uint64_t{1} << (shift - 1);
        if (remainder > half || (remainder == half && (q & 1) != 0)) ++q;
        quotient = q;
    } else if (shift < 128) {
        Uint128 scaled = static_cast<Uint128>(mantissa) * kPowersOfTen[precision];
        Uint128 q = scaled >> shift;
        Uint128 remainder = scaled - (q << shift);
        Uint128 half = static_cast<Uint128>(1) << (shift - 1);
        if (remainder > half || (remainder == half && (q & 1) != 0)) ++q;
        quotient = static_cast<std::uint64_t>(q);
    }
    return true;
}

// Decimal digits of n (at least one), without a loop: the bit width times
// log10(2), rounded down, is the count or the count less one. Zero counts
// as 1, which has one digit; the powers of ten above 1 are even, so the
// low bit changes no other comparison.
int IntegerDigits(std::uint64_t n) {
    const int guess = (std::bit_width(n | 1) * 1233) >> 12;
    return guess + ((n | 1) >= kPowersOfTen[guess] ? 1 : 0);
}

// Writes the decimal digits of n backwards, ending at p, two at a time;
// returns the first digit's position.
template <typename Unsigned>
char* WriteDigitsBackwards(char* p, Unsigned n) {
    while (n >= 100) {
        const auto pair = static_cast<unsigned>(n % 100);
        n /= 100;
        p -= 2;
        std::memcpy(p, kDigitPairs.text + 2 * pair, 2);
    }
    if (n >= 10) {
        p -= 2;
        std::memcpy(p, kDigitPairs.text + 2 * n, 2);
    } else {
        *--p = static_cast<char>('0' + n);
    }
    return p;
}

// Three decimals of a quotient below 10^16 written with whole words: the
// integer digits and the fraction go out as the bytes of one or two digit
// words, and the point with the three fraction digits as a word of four
// over the fraction's place. The words reach up to 3 bytes past the number,
// which the callers' room holds. Returns the number's end.
char* WriteThreeDecimalsWords(char* p, std::uint64_t quotient) {
    std::uint64_t word = 0;
    int count = 8;  // digits of `word` written
    if (quotient >= 100000000) {
        // The digits above the last eight, right-aligned in their word.
        const int top = IntegerDigits(quotient) - 8;
        const std::uint64_t high = EightDigits(static_cast<std::uint32_t>(quotient / 100000000)) >> (8 * (8 - top));
        StoreWord(p, high);
        p += top;
        word = EightDigits(static_cast<std::uint32_t>(quotient % 100000000));
    } else {
        // The digit count from the word itself: its leading zero digits are
        // its low bytes equal to '0'; at least "0.000" is written.
        word = EightDigits(static_cast<std::uint32_t>(quotient));
        const std::uint64_t zeros = word - EachByte('0');
        count = zeros == 0 ? 4 : std::max(8 - std::countr_zero(zeros) / 8, 4);
    }
    StoreWord(p, word >> (8 * (8 - count)));
    StoreWord(p + count - 3, static_cast<std::uint32_t>('.' | ((word >> 40) << 8)));
    return p + count + 1;
}

// Writes a scaled value straight into out, right-aligned in `width` columns
// with spaces before it; the digits go backwards from their known end:
// fraction digits, point, integer digits, sign.
std::size_t WriteFixedFast(char* out, bool negative, std::uint64_t quotient, int precision, std::size_t width) {
    if (precision == 3 && quotient < kPowersOfTen[16] && width + 3 <= kMaxFixedChars) {
        char* p = out;
        if (width > 0) {
            // The padding comes first, so the length is counted up front;
            // at least "0.000" has four digits.
            const std::size_t length =
                static_cast<std::size_t>(negative) + static_cast<std::size_t>(std::max(IntegerDigits(quotient), 4)) + 1;
            if (width > length) {
                std::memset(p, ' ', width - length);
                p += width - length;
            }
        }
        *p = '-';
        p += negative ? 1 : 0;
        return static_cast<std::size_t>(WriteThreeDecimalsWords(p, quotient) - out);
    }
    std::uint64_t whole = precision == 3 ? quotient / 1000 : quotient / kPowersOfTen[precision];
    std::size_t length = static_cast<std::size_t>(negative) + static_cast<std::size_t>(IntegerDigits(whole)) +
                         (precision > 0 ? static_cast<std::size_t>(precision) + 1 : 0);
    if (width > length) {
        std::memset(out, ' ', width - length);
        length = width;
    }
    char* p = out + length;
    if (precision == 3) {
        unsigned fraction = static_cast<unsigned>(quotient - whole * 1000);
        p -= 3;
        p[0] = static_cast<char>('0' + fraction / 100);
        std::memcpy(p + 1, kDigitPairs.text + 2 * (fraction % 100), 2);
    } else {
        std::uint64_t rest = quotient;
        for (int i = 0; i < precision; ++i) {
            *--p = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
    }
    if (precision > 0) *--p = '.';
    // Most integer parts fit 32 bits, whose divisions are cheaper.
    p = whole <= 0xFFFFFFFFu ? WriteDigitsBackwards(p, static_cast<std::uint32_t>(whole)) : WriteDigitsBackwards(p, whole);
    if (negative) *--p = '-';
    return length;
}

}  // namespace

std::size_t FormatFixed(char* out, double value, int precision) {
    bool negative = false;
    std::uint64_t quotient = 0;
    if (ScaleFixedFast(value, precision, negative, quotient)) return WriteFixedFast(out, negative, quotient, precision, 0);
    if (std::isnan(value)) {
        // glibc prints the sign bit of a NaN.
        const char* text = std::signbit(value) ? "-nan" : "nan";
        std::size_t n = std::strlen(text);
        std::memcpy(out, text, n);
        return n;
    }
    // std::to_chars in fixed form with a precision is exact (it works on the
    // binary value, not on a rounded intermediate), so it gives printf's
    // digits without consulting the locale.
    auto result = std::to_chars(out, out + kMaxFixedChars, value, std::chars_format::fixed, precision);
    return static_cast<std::size_t>(result.ptr - out);
}

std::size_t FormatFixedPadded(char* out, double value, int precision, std::size_t width) {
    bool negative = false;
    std::uint64_t quotient = 0;
    if (ScaleFixedFast(value, precision, negative, quotient)) {
        return WriteFixedFast(out, negative, quotient, precision, width);
    }
    char text[kMaxFixedChars];
    const std::size_t n = FormatFixed(text, value, precision);
    const std::size_t fill = width > n ? width - n : 0;
    std::memset(out, ' ', fill);
    std::memcpy(out + fill, text, n);
    return fill + n;
}

std::size_t FormatInt(char* out, long long value) {
    auto result = std::to_chars(out, out + 21, value);
    return static_cast<std::size_t>(result.ptr - out);
}

namespace {

std::string Pad(const char* digits, std::size_t n, int width, bool zeroPad) {
    std::string text(digits, n);
    if (width <= 0 || text.size() >= static_cast<std::size_t>(width)) return text;
    std::size_t fill = static_cast<std::size_t>(width) - text.size();
    if (zeroPad) {
        std::size_t at = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
        text.insert(at, fill, '0');
    } else {
        text.insert(0, fill, ' ');
    }
    return text;
}

}  // namespace

std::string FixedString(double value, int precision, int width) {
    char buffer[kMaxFixedChars];
    return Pad(buffer, FormatFixed(buffer, value, precision), width, false);
}

std::string IntString(long long value, int width, bool zeroPad) {
    char buffer[24];
    return Pad(buffer, FormatInt(buffer, value), width, zeroPad);
}

}  // namespace kelvorin::platform
