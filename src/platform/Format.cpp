#include "platform/Format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace kelvorin::platform {

std::size_t FormatFixed(char* out, double value, int precision) {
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

namespace kelvorin::platform {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double ParseDecimal(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    const char* start = p;
    bool digits = false;
    while (IsDigit(*p)) ++p, digits = true;
    if (*p == '.') {
        ++p;
        while (IsDigit(*p)) ++p, digits = true;
    }
    if (!digits) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (IsDigit(*e)) {
            while (IsDigit(*e)) ++e;
            p = e;
        }
    }
    double value = 0.0;
    std::from_chars(start, p, value);  // out-of-range values come back as the nearest limit
    return negative ? -value : value;
}

}  // namespace kelvorin::platform
