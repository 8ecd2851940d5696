#include "platform/Format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kelvorin::platform {

namespace {

__extension__ typedef unsigned __int128 Uint128;

constexpr std::uint64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
constexpr int kFastPrecisionLimit = 6;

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

// Exact "%.*f" for finite values below 2^40 in magnitude: the double is
// m / 2^s with integers m and s, so value * 10^p = m * 10^p / 2^s is split
// into an integer quotient and an exact remainder, and the quotient is
// rounded half to even on that remainder, as glibc rounds. Returns 0 when the
// value is outside the fast range.
std::size_t FormatFixedFast(char* out, double value, int precision) {
    if (precision < 0 || precision > kFastPrecisionLimit) return 0;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int shift = 1074;  // subnormals and zero: mantissa / 2^1074
    if (biased != 0) {
        mantissa |= std::uint64_t{1} << 52;
        shift = 1075 - biased;
    }
    if (shift < 13) return 0;  // |value| >= 2^40, or not finite

    std::uint64_t quotient = 0;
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

    // Written backwards: fraction digits, point, integer digits, sign.
    char text[32];
    char* const end = text + sizeof text;
    char* p = end;
    std::uint64_t whole = quotient;
    if (precision == 3) {
        // The common case, with a constant divisor the compiler turns into a
        // multiplication.
        whole = quotient / 1000;
        unsigned fraction = static_cast<unsigned>(quotient - whole * 1000);
        p -= 3;
        p[0] = static_cast<char>('0' + fraction / 100);
        std::memcpy(p + 1, kDigitPairs.text + 2 * (fraction % 100), 2);
    } else {
        for (int i = 0; i < precision; ++i) {
            *--p = static_cast<char>('0' + whole % 10);
            whole /= 10;
        }
    }
    if (precision > 0) *--p = '.';
    while (whole >= 100) {
        std::uint64_t pair = whole % 100;
        whole /= 100;
        p -= 2;
        std::memcpy(p, kDigitPairs.text + 2 * pair, 2);
    }
    if (whole >= 10) {
        p -= 2;
        std::memcpy(p, kDigitPairs.text + 2 * whole, 2);
    } else {
        *--p = static_cast<char>('0' + whole);
    }
    if (negative) *--p = '-';
    const std::size_t length = static_cast<std::size_t>(end - p);
    std::memcpy(out, p, length);
    return length;
}

}  // namespace

std::size_t FormatFixed(char* out, double value, int precision) {
    if (std::isfinite(value)) {
        std::size_t n = FormatFixedFast(out, value, precision);
        if (n > 0) return n;
    }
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
