#include "app/ScaleText.h"

#include <charconv>
#include <cmath>

namespace kelvorin {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

double ReadLeadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    double value = 0.0;
    std::chars_format format = std::chars_format::general;
    // from_chars takes hexadecimal digits without their "0x".
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X') &&
        (IsHexDigit(first[2]) || (first[2] == '.' && last - first > 3 && IsHexDigit(first[3])))) {
        first += 2;
        format = std::chars_format::hex;
    }
    // A leading sign was taken above; from_chars must not see a second one.
    if (first < last && *first == '-') return 0.0;
    const std::from_chars_result result = std::from_chars(first, last, value, format);
    if (result.ec == std::errc::invalid_argument) return 0.0;
    // Out of range: atof gives HUGE_VAL or a value near zero; from_chars
    // leaves value unchanged, so take the limits it stands for.
    if (result.ec == std::errc::result_out_of_range) {
        // Decide by the exponent's sign whether it overflowed or underflowed.
        std::string_view digits(first, static_cast<std::size_t>(result.ptr - first));
        const std::size_t e = digits.find_first_of(format == std::chars_format::hex ? "pP" : "eE");
        const bool tiny = e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
        value = tiny ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

}  // namespace kelvorin
