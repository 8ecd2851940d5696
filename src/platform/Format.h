// Locale-independent number formatting with the exact bytes of printf.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvorin::platform {

// Room for any "%.*f" of a double with a precision up to 20, sign included.
inline constexpr std::size_t kMaxFixedChars = 340;

// Writes printf("%.*f", precision, value) into out (which has room for
// kMaxFixedChars) and returns the number of bytes; no terminator. Correctly
// rounded as glibc's printf (round half to even on the exact binary value),
// "-0.000" for tiny negatives, "inf"/"-inf"/"nan"/"-nan" as printf writes them.
std::size_t FormatFixed(char* out, double value, int precision);

// Writes printf("%*.*f", width, precision, value) into out (which has room
// for the larger of width and kMaxFixedChars) and returns the number of bytes; no terminator.
std::size_t FormatFixedPadded(char* out, double value, int precision, std::size_t width);

// Writes printf("%lld", value) into out (room for 21 bytes); returns the count.
std::size_t FormatInt(char* out, long long value);

// Convenience forms for messages and tests: "%*.*f" and "%*d" / "%0*d".
std::string FixedString(double value, int precision, int width = 0);
std::string IntString(long long value, int width = 0, bool zeroPad = false);

}  // namespace kelvorin::platform
