#include "dm/JisToShiftJis.h"

#include <cstring>

namespace kelvorin::dm {

std::uint16_t JisPairToShiftJis(std::uint16_t jis) {
    const unsigned j1 = (jis >> 8) & 0xFFu;
    const unsigned j2 = jis & 0xFFu;

    // Odd rows take the lower half of the Shift JIS trail range, even rows
    // the upper half; 0x7F is never a trail byte, so the range skips it.
    unsigned s2 = (j2 + ((j1 & 1u) != 0 ? 0x1Fu : 0x7Du)) & 0xFFu;
    if (s2 >= 0x7Fu) s2 = (s2 + 1u) & 0xFFu;

    // Two JIS rows share one lead byte. The division truncates toward zero,
    // so the blank row 0x20 still gives lead byte 0x81; lead bytes skip the
    // one-byte katakana range 0xA0..0xDF.
    const int q = (static_cast<int>(j1) - 0x21) / 2;
    unsigned s1 = static_cast<unsigned>(q + 0x81) & 0xFFu;
    if (s1 > 0x9Fu) s1 = (s1 + 0x40u) & 0xFFu;

    return static_cast<std::uint16_t>((s1 << 8) | s2);
}

int JisToShiftJis(const char* input, char* output, std::size_t outputSize) {
    if (outputSize == 0) return 0;
    std::size_t length = std::strlen(input);
    if (length > outputSize - 1) length = outputSize - 1;

    for (std::size_t k = 0; 2 * k < length; ++k) {
        const auto j1 = static_cast<unsigned char>(input[2 * k]);
        // With an odd length the second byte of the last pair is the
        // terminator (or, for a cut text, the byte after the cut, which is
        // overwritten below all the same).
        const auto j2 = static_cast<unsigned char>(input[2 * k + 1]);
        const std::uint16_t sjis = JisPairToShiftJis(static_cast<std::uint16_t>((j1 << 8) | j2));
        output[2 * k] = static_cast<char>(sjis >> 8);
        if (2 * k + 1 < length) output[2 * k + 1] = static_cast<char>(sjis & 0xFFu);
    }
    output[length] = '\0';
    return 0;
}

}  // namespace kelvorin::dm
