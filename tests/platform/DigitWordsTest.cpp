#include "platform/DigitWords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <string>

namespace kelvorin::platform {
namespace {

// Words hold a text's first byte lowest, whatever the host's byte order.
TEST(DigitWordsTest, WordsHoldTheFirstByteLowest) {
    const char text[] = "12345678";
    EXPECT_EQ(LoadWord<std::uint64_t>(text), 0x3837363534333231u);
    EXPECT_EQ(LoadWord<std::uint32_t>(text + 4), 0x38373635u);
    EXPECT_EQ(LoadWord<std::uint16_t>(text + 1), 0x3332u);
    char out[9] = {};
    StoreWord(out, std::uint64_t{0x3837363534333231u});
    EXPECT_STREQ(out, "12345678");
    StoreWord(out + 2, std::uint32_t{0x2E2E2E2Eu});
    EXPECT_STREQ(out, "12....78");
}

// Every byte value in every place of the word: only '0' to '9' are digits,
// and no byte changes the answer for another.
TEST(DigitWordsTest, DigitBytesMarksExactlyTheDigits) {
    std::mt19937_64 random(4);
    for (int place = 0; place < 8; ++place) {
        for (int c = 0; c < 256; ++c) {
            const std::uint64_t others = random();
            const std::uint64_t word = (others & ~(std::uint64_t{0xFF} << (8 * place))) |
                                       (static_cast<std::uint64_t>(c) << (8 * place));
            const std::uint64_t marks = DigitBytes(word);
            ASSERT_EQ(OtherBytes(word), ~marks & EachByte(0x80));
            for (int b = 0; b < 8; ++b) {
                const auto byte = static_cast<unsigned char>(word >> (8 * b));
                const bool digit = byte >= '0' && byte <= '9';
                ASSERT_EQ((marks >> (8 * b)) & 0xFF, digit ? 0x80u : 0u) << place << ' ' << c << ' ' << b;
            }
        }
    }
}

// EightDigits writes the digits DigitsValue reads back, on the edges and on
// random numbers below 10^8.
TEST(DigitWordsTest, EightDigitsAndDigitsValueAgree) {
    std::mt19937 random(8);
    std::uint32_t numbers[2000] = {0, 1, 9, 10, 99, 100, 9999, 10000, 12345678, 99999999, 10000000, 90000009};
    for (std::size_t i = 12; i < std::size(numbers); ++i) numbers[i] = random() % 100000000;
    for (std::uint32_t n : numbers) {
        char text[9] = {};
        StoreWord(text, EightDigits(n));
        char expected[9];
        std::snprintf(expected, sizeof expected, "%08u", static_cast<unsigned>(n));
        ASSERT_STREQ(text, expected);
        ASSERT_EQ(DigitsValue(LoadWord<std::uint64_t>(text) ^ EachByte('0')), n) << text;
    }
}

}  // namespace
}  // namespace kelvorin::platform
