// JIS X 0208 to Shift JIS conversion of two-byte annotation texts.
//
// DM files usually carry two-byte texts as bare JIS code points (two 7-bit
// bytes per character, no escape sequences); the rest of the system works in
// Shift JIS. The conversion is byte arithmetic only, without a table, and for
// every JIS X 0208 code point gives the Shift JIS code of the standard mapping.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvorin::dm {

// Size of the conversion buffer the annotation step hands to JisToShiftJis:
// a converted text holds at most kJisBufferSize - 1 bytes.
inline constexpr std::size_t kJisBufferSize = 512;

// Converts one JIS code j1 * 256 + j2 to the Shift JIS code s1 * 256 + s2.
// Bytes outside 0x21..0x7E are converted by the same arithmetic unchecked
// (all byte arithmetic wraps modulo 256), so a blank pair 0x2020 gives 0x819E.
std::uint16_t JisPairToShiftJis(std::uint16_t jis);

// Converts the zero-terminated text `input` pair by pair into `output`, which
// has room for `outputSize` bytes (terminator included), and terminates it.
// The output has the input's length L. With an odd L the last pair is the last
// byte and the terminator; its lead byte stays as the last output byte. When
// L does not fit, only the first outputSize - 1 bytes are converted; nothing
// is written past the buffer. outputSize 0 writes nothing. Always returns 0.
int JisToShiftJis(const char* input, char* output, std::size_t outputSize);

}  // namespace kelvorin::dm
