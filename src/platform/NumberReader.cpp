#include "platform/NumberReader.h"

#include <charconv>
#include <cmath>

namespace kelvorin::platform {

namespace {

bool IsBlank(char c, NumberBlanks blanks) {
    switch (blanks) {
        case NumberBlanks::CSpace:
            return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
        case NumberBlanks::SpaceAndTab:
            return c == ' ' || c == '\t';
        case NumberBlanks::None:
            break;
    }
    return false;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Blanks, then an optional sign: the position after them, and the sign.
struct Lead {
    const char* p;
    bool hasSign;
    bool negative;
};

Lead SkipBlanksAndSign(const char* p, const char* end, NumberBlanks blanks) {
    while (p < end && IsBlank(*p, blanks)) ++p;
    if (p < end && (*p == '+' || *p == '-')) return {p + 1, true, *p == '-'};
    return {p, false, false};
}

// The status of a text without a number: blanks alone are a blank field.
NumberStatus NoNumber(const Lead& lead, const char* end) {
    return lead.p == end && !lead.hasSign ? NumberStatus::Blank : NumberStatus::NotANumber;
}

// The end of an exponent at p ("e" or "p", as `marker` says, an optional
// sign and at least one digit); p itself when there is none.
const char* SkipExponent(const char* p, const char* end, char marker) {
    if (p == end || (*p | 0x20) != marker) return p;
    const char* q = p + 1;
    if (q < end && (*q == '+' || *q == '-')) ++q;
    if (q == end || !IsDigit(*q)) return p;
    while (q < end && IsDigit(*q)) ++q;
    return q;
}

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Whether a number that the conversion found out of range lies above the
// range (an infinity) rather than below it (zero): the order of magnitude
// of its first significant digit, in digits of the base (10, or 16 with a
// binary exponent), plus the exponent, is positive.
bool Overflows(const char* first, const char* last, bool hex) {
    long long integerDigits = 0;  // significant digits before the point
    long long leadingZeros = 0;   // zeros after the point before the first significant digit
    bool significant = false;
    bool fraction = false;
    const char* p = first;
    for (; p < last; ++p) {
        if (*p == '.' && !fraction) {
            fraction = true;
            continue;
        }
        if (!(hex ? IsHexDigit(*p) : IsDigit(*p))) break;
        if (*p != '0') significant = true;
        if (!fraction && significant) ++integerDigits;
        if (fraction && !significant) ++leadingZeros;
    }
    if (!significant) return false;
    long long exponent = 0;
    if (p < last && (hex ? (*p == 'p' || *p == 'P') : (*p == 'e' || *p == 'E'))) {
        ++p;
        bool negative = false;
        if (p < last && (*p == '+' || *p == '-')) negative = *p++ == '-';
        for (; p < last && IsDigit(*p); ++p) {
            if (exponent < 1000000000) exponent = exponent * 10 + (*p - '0');
        }
        if (negative) exponent = -exponent;
    }
    const long long digitBits = hex ? 4 : 1;
    const long long order = integerDigits > 0 ? (integerDigits - 1) * digitBits : -(leadingZeros + 1) * digitBits;
    return order + exponent > 0;
}

// Hands the text of a number to the C++ library's exact conversion.
NumberResult<double> Convert(const char* start, const char* first, const char* last, bool negative,
                             std::chars_format format) {
    NumberResult<double> result;
    double value = 0.0;
    const auto [stop, error] = std::from_chars(first, last, value, format);
    if (error == std::errc::invalid_argument) {
        result.status = NumberStatus::NotANumber;
        return result;
    }
    result.status = NumberStatus::Read;
    if (error == std::errc::result_out_of_range) {
        // from_chars leaves the value alone; take the limit it stands for.
        value = Overflows(first, stop, format == std::chars_format::hex) ? HUGE_VAL : 0.0;
        result.status = NumberStatus::OutOfRange;
    }
    result.value = negative ? -value : value;
    result.end = static_cast<std::size_t>(stop - start);
    return result;
}

}  // namespace

NumberResult<std::int64_t> ReadInteger(std::string_view text, const NumberGrammar& grammar) {
    NumberResult<std::int64_t> result;
    const char* const start = text.data();
    const char* const end = start + text.size();
    const Lead lead = SkipBlanksAndSign(start, end, grammar.blanks);
    const bool negative = lead.negative;
    const char* p = lead.p;
    if (p == end || !IsDigit(*p)) {
        result.status = NoNumber(lead, end);
        return result;
    }
    // The magnitude is gathered up to the limit on the number's side of zero;
    // further digits change nothing.
    const std::uint64_t limit = negative ? static_cast<std::uint64_t>(-(grammar.minimum + 1)) + 1
                                         : static_cast<std::uint64_t>(grammar.maximum);
    std::uint64_t magnitude = 0;
    bool saturated = false;
    for (; p < end && IsDigit(*p); ++p) {
        const auto digit = static_cast<std::uint64_t>(*p - '0');
        if (saturated) continue;
        if (magnitude > limit / 10 || (magnitude == limit / 10 && digit > limit % 10)) {
            saturated = true;
            magnitude = limit;
        } else {
            magnitude = magnitude * 10 + digit;
        }
    }
    result.value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    result.status = saturated ? NumberStatus::OutOfRange : NumberStatus::Read;
    result.end = static_cast<std::size_t>(p - start);
    return result;
}

NumberResult<double> ReadReal(std::string_view text, const NumberGrammar& grammar) {
    NumberResult<double> result;
    const char* const start = text.data();
    const char* const end = start + text.size();
    const Lead lead = SkipBlanksAndSign(start, end, grammar.blanks);
    const char* const first = lead.p;
    const bool negative = lead.negative;
    if (first == end) {
        result.status = NoNumber(lead, end);
        return result;
    }

    // from_chars takes hexadecimal digits without their "0x". The form's end
    // is found here: the library's conversion takes "p+-3" as an exponent,
    // where strtod ends the number before the "p".
    if (grammar.hexadecimal && end - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X') &&
        (IsHexDigit(first[2]) || (first[2] == '.' && end - first > 3 && IsHexDigit(first[3])))) {
        const char* q = first + 2;
        while (q < end && IsHexDigit(*q)) ++q;
        if (q < end && *q == '.') {
            ++q;
            while (q < end && IsHexDigit(*q)) ++q;
        }
        return Convert(start, first + 2, SkipExponent(q, end, 'p'), negative, std::chars_format::hex);
    }
    if (grammar.infinityAndNan && (*first == 'i' || *first == 'I' || *first == 'n' || *first == 'N')) {
        return Convert(start, first, end, negative, std::chars_format::general);
    }

    // The decimal form, scanned here so that its end is known; the digits are
    // gathered into an integer mantissa on the way (at most 19 fit in 64 bits,
    // and only 15 or fewer are used).
    const char* p = first;
    std::uint64_t mantissa = 0;
    std::size_t integerDigits = 0;
    std::size_t fractionDigits = 0;
    for (; p < end && IsDigit(*p); ++p, ++integerDigits) {
        if (integerDigits < 19) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    if (p < end && *p == '.') {
        const char* q = p + 1;
        for (; q < end && IsDigit(*q); ++q, ++fractionDigits) {
            if (integerDigits + fractionDigits < 19) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q - '0');
        }
        if (integerDigits > 0 || fractionDigits > 0) p = q;
    }
    if (integerDigits == 0 && fractionDigits == 0) {
        result.status = NumberStatus::NotANumber;
        return result;
    }
    const char* const numberEnd = SkipExponent(p, end, 'e');
    // Most fields are short decimals: an exact integer mantissa of at most 15
    // digits divided by an exact power of ten is correctly rounded by the one
    // IEEE division.
    if (numberEnd == p && integerDigits + fractionDigits <= 15) {
        double value = static_cast<double>(mantissa);
        if (fractionDigits > 0) value /= kExactPowersOfTen[fractionDigits];
        result.value = negative ? -value : value;
        result.status = NumberStatus::Read;
        result.end = static_cast<std::size_t>(numberEnd - start);
        return result;
    }
    return Convert(start, first, numberEnd, negative, std::chars_format::general);
}

}  // namespace kelvorin::platform
