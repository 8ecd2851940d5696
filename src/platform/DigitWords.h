// Decimal digits eight at a time in one machine word, for the readers and
// writers that handle millions of numbers per sheet: the DM reader's fields
// and point lines, the section parser's point lines and the "%.3f" of the DXF
// groups (docs/benchmarks.md, "DM reader stage" and "Section parser and replay
// stages", has what each saves).
//
// One byte-order rule for all of them: a word of text holds its first byte in
// its lowest byte, on every host. LoadWord and StoreWord are the only way text
// enters or leaves such a word; they swap the bytes on a big-endian host.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kelvorin::platform {

namespace detail {
template <typename Word>
[[gnu::always_inline]] inline Word LittleEndian(Word word) {
    static_assert(std::is_unsigned_v<Word>);
    if constexpr (std::endian::native == std::endian::little || sizeof(Word) == 1) {
        return word;
    } else if constexpr (sizeof(Word) == 2) {
        return __builtin_bswap16(word);
    } else if constexpr (sizeof(Word) == 4) {
        return __builtin_bswap32(word);
    } else {
        static_assert(sizeof(Word) == 8);
        return __builtin_bswap64(word);
    }
}
}  // namespace detail

// The sizeof(Word) bytes at p as a word, the first byte lowest.
template <typename Word>
[[gnu::always_inline]] inline Word LoadWord(const char* p) {
    Word word;
    std::memcpy(&word, p, sizeof word);
    return detail::LittleEndian(word);
}

// Writes the word's bytes at p, its lowest byte first.
template <typename Word>
[[gnu::always_inline]] inline void StoreWord(char* p, Word word) {
    word = detail::LittleEndian(word);
    std::memcpy(p, &word, sizeof word);
}

// The byte c in each of the eight bytes of a word.
constexpr std::uint64_t EachByte(unsigned char c) { return 0x0101010101010101ULL * c; }

// The high bit of every byte of `word` that is no ASCII digit, all other bits
// clear. A byte is a digit when its low 7 bits less '0' (the XOR) stay below
// 10 and its bit 7 is clear: adding 0x76 to the low 7 bits carries into bit 7
// exactly for the values 10 and above, never into the next byte.
[[gnu::always_inline]] constexpr std::uint64_t OtherBytes(std::uint64_t word) {
    const std::uint64_t offsets = word ^ EachByte('0');
    return (((offsets & EachByte(0x7F)) + EachByte(0x76)) | offsets) & EachByte(0x80);
}

// The high bit of every byte of `word` that is an ASCII digit, all other bits
// clear.
[[gnu::always_inline]] constexpr std::uint64_t DigitBytes(std::uint64_t word) {
    return ~OtherBytes(word) & EachByte(0x80);
}

// The number that eight digit values (each byte 0 to 9) spell, the lowest
// byte the most significant digit; a zero byte counts as a leading zero. Pairs,
// fours and the eight are joined in three multiplications.
[[gnu::always_inline]] constexpr std::uint32_t DigitsValue(std::uint64_t values) {
    values = values * 10 + (values >> 8);
    values = (((values & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
              (((values >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
             32;
    return static_cast<std::uint32_t>(values);
}

// The eight decimal digits of n (below 10^8), zero-padded, as ASCII bytes of
// a word, the most significant digit lowest: the two halves of four digits are
// split into pairs and the pairs into digits, all lanes at once, each division
// a multiplication by a reciprocal that is exact in these ranges.
[[gnu::always_inline]] constexpr std::uint64_t EightDigits(std::uint32_t n) {
    std::uint64_t v = (n / 10000) | (std::uint64_t{n % 10000} << 32);
    const std::uint64_t hundreds = ((v * 10486) >> 20) & 0x0000007F0000007FULL;
    v = hundreds | ((v - hundreds * 100) << 16);
    const std::uint64_t tens = ((v * 103) >> 10) & 0x000F000F000F000FULL;
    v = tens | ((v - tens * 10) << 8);
    return v + EachByte('0');
}

}  // namespace kelvorin::platform
