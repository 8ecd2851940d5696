// Differential fuzz target for the number reader: any text is read by the
// reader and by the C library's strtod and strtol (base 10, "C" locale), and
// the two must agree on the grammar they share: the value to the bit, where
// the number ends, and whether it was out of range. The decimal grammar must
// agree with strtod wherever the text holds a plain decimal, and read any
// other form as its decimal prefix or as no number. Aborts on a difference.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/NumberReader.h"

namespace {

using kelvorin::platform::kAtofGrammar;
using kelvorin::platform::kDecimalGrammar;
using kelvorin::platform::NumberBlanks;
using kelvorin::platform::NumberGrammar;
using kelvorin::platform::NumberResult;
using kelvorin::platform::NumberStatus;
using kelvorin::platform::ReadInteger;
using kelvorin::platform::ReadReal;

// Longer texts only repeat what shorter ones exercise (long digit strings
// need a few hundred characters to pass the double's range).
constexpr std::size_t kMaxInput = 4096;

[[noreturn]] void Fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "number reader differs from the C library (%s) on \"%s\"\n", what, text.c_str());
    std::abort();
}

bool SameDouble(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void CheckReal(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const double expected = std::strtod(text.c_str(), &end);
    const bool rangeError = errno == ERANGE && (std::isinf(expected) || expected == 0.0);
    const auto consumed = static_cast<std::size_t>(end - text.c_str());

    const NumberResult<double> atof = ReadReal(text, kAtofGrammar);
    if (!SameDouble(atof.value, expected)) Fail("real value", text);
    if (atof.end != consumed) Fail("real end", text);
    if ((atof.status == NumberStatus::OutOfRange) != rangeError) Fail("real range", text);

    // Where the number proper starts, after the blanks and the sign.
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    const std::size_t lead = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const bool hex = consumed > i + 1 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X');
    const bool decimal = consumed > 0 && !hex && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.');

    const NumberResult<double> plain = ReadReal(text, kDecimalGrammar);
    // The quick path, where it takes the text, gives what the full reading gives.
    double quick = 0.0;
    if (kelvorin::platform::ReadShortDecimal(text, quick) && !SameDouble(quick, plain.value)) Fail("quick path", text);
    // The scan to a text's end and the scan to its terminating zero stop at
    // the same place with the same value, up to the first zero byte.
    const std::size_t zero = std::min(text.find('\0'), text.size());
    double bounded = 0.0;
    double terminated = 0.0;
    const char* const boundedEnd = kelvorin::platform::ScanShortDecimal(text.data(), text.data() + zero, bounded);
    const char* const terminatedEnd =
        kelvorin::platform::ScanShortDecimal(text.c_str(), kelvorin::platform::kUntilZero, terminated);
    if (boundedEnd != terminatedEnd || !SameDouble(bounded, terminated)) Fail("short decimal scans", text);
    if (decimal) {
        if (!SameDouble(plain.value, expected) || plain.end != consumed) Fail("decimal real", text);
    } else if (hex) {
        // "0x..." is the decimal number 0 followed by other text.
        if (plain.value != 0.0 || plain.end != i + 1 || plain.status != NumberStatus::Read) Fail("decimal 0x", text);
    } else {
        const NumberStatus none = lead == text.size() ? NumberStatus::Blank : NumberStatus::NotANumber;
        if (plain.value != 0.0 || plain.end != 0 || plain.status != none) Fail("decimal no number", text);
    }

    // Blanks limited to space and tab read the same whenever the text starts
    // with no other blank.
    const NumberGrammar spaceAndTab{NumberBlanks::SpaceAndTab, true, true};
    std::size_t k = 0;
    while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
    if (k == text.size() || !IsCSpace(text[k])) {
        const NumberResult<double> narrow = ReadReal(text, spaceAndTab);
        if (!SameDouble(narrow.value, atof.value) || narrow.end != atof.end) Fail("space and tab", text);
    }
}

void CheckInteger(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const long long expected = std::strtoll(text.c_str(), &end, 10);
    const bool rangeError = errno == ERANGE;
    const auto consumed = static_cast<std::size_t>(end - text.c_str());

    const NumberGrammar wide{NumberBlanks::CSpace, false, false, std::numeric_limits<long long>::min(),
                             std::numeric_limits<long long>::max()};
    const NumberResult<std::int64_t> got = ReadInteger(text, wide);
    if (got.value != expected) Fail("integer value", text);
    if (got.end != consumed) Fail("integer end", text);
    if ((got.status == NumberStatus::OutOfRange) != rangeError) Fail("integer range", text);

    // Saturated at 32 bits: strtoll's value kept within the range.
    const NumberResult<std::int64_t> narrow = ReadInteger(text, kDecimalGrammar);
    const long long clamped = expected < INT32_MIN ? INT32_MIN : expected > INT32_MAX ? INT32_MAX : expected;
    if (narrow.value != clamped || narrow.end != consumed) Fail("32-bit integer", text);
    if ((narrow.status == NumberStatus::OutOfRange) != (rangeError || clamped != expected)) Fail("32-bit range", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) return 0;
    // The C functions read up to the first NUL byte; so does the reader here.
    const char* const bytes = reinterpret_cast<const char*>(data);
    const std::string text(bytes, static_cast<std::size_t>(std::find(bytes, bytes + size, '\0') - bytes));
    CheckReal(text);
    CheckInteger(text);
    return 0;
}
