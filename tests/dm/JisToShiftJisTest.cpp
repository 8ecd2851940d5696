#include "dm/JisToShiftJis.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <string>

namespace kelvorin::dm {
namespace {

std::string Convert(const std::string& jis, std::size_t outputSize = kJisBufferSize) {
    std::string out(outputSize + 8, '\x55');
    JisToShiftJis(jis.c_str(), out.data(), outputSize);
    return out;
}

TEST(JisPairToShiftJis, ConvertsTheTableOfCases) {
    struct Case {
        std::uint16_t jis;
        std::uint16_t sjis;
    };
    const Case cases[] = {
        {0x2422, 0x82A0},  // hiragana small a: even row
        {0x3021, 0x889F},  // first kanji of level 1
        {0x5F21, 0xE040},  // first row above the lead-byte gap
        {0x7E7E, 0xEFFC},  // last cell of the last row
        {0x2121, 0x8140},  // ideographic space
        {0x2160, 0x8180},  // odd row, trail byte skips 0x7F
        {0x215F, 0x817E},  // odd row, last trail byte below 0x7F
        {0x5E7E, 0x9FFC},  // last row below the lead-byte gap
        {0x2020, 0x819E},  // blank pair: converted like any other
        {0x938C, 0xFAAC},  // a Shift JIS pair read as JIS: converted unchecked
        {0x9F21, 0x0040},  // the lead byte wraps to 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JisPairToShiftJis(c.jis), c.sjis) << std::hex << c.jis;
    }
}

TEST(JisToShiftJis, ConvertsWholeTexts) {
    // 東京 (JIS 0x456C 0x357E) is Shift JIS 0x938C 0x8B9E.
    std::string out = Convert("\x45\x6C\x35\x7E");
    EXPECT_EQ(std::string(out.c_str()), "\x93\x8C\x8B\x9E");
    EXPECT_EQ(out[4], '\0');

    out = Convert("");
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out[1], '\x55');  // nothing written behind the terminator
}

TEST(JisToShiftJis, OddLengthKeepsTheLastLeadByte) {
    // The last pair is 0x41 and the terminator: lead byte 0x91, trail dropped.
    std::string out = Convert("\x24\x22\x41");
    EXPECT_EQ(std::string(out.c_str()), "\x82\xA0\x91");
    EXPECT_EQ(out[3], '\0');
    EXPECT_EQ(out[4], '\x55');
}

TEST(JisToShiftJis, NeverWritesPastTheOutputBuffer) {
    const std::string jis(600, '\x30');
    std::string out = Convert(jis, 11);
    EXPECT_EQ(out[10], '\0');
    EXPECT_EQ(std::string(out.c_str()).size(), 10u);
    EXPECT_EQ(out.substr(0, 2), "\x88\xAE");
    EXPECT_EQ(out[11], '\x55');

    out = Convert(jis, 10);  // odd room: the last byte is a lone lead byte
    EXPECT_EQ(std::string(out.c_str()).size(), 9u);
    EXPECT_EQ(out[8], '\x88');
    EXPECT_EQ(out[10], '\x55');

    out = Convert(jis, 0);
    EXPECT_EQ(out[0], '\x55');
}

// Every JIS X 0208 code point, taken to Shift JIS by the C library's own
// tables (EUC-JP is JIS with the high bit set on both bytes), must come out of
// the arithmetic the same.
TEST(JisPairToShiftJis, AgreesWithTheLibraryMappingForEveryCodePoint) {
    iconv_t cd = iconv_open("SHIFT_JIS", "EUC-JP");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    int mapped = 0;
    for (unsigned j1 = 0x21; j1 <= 0x7E; ++j1) {
        for (unsigned j2 = 0x21; j2 <= 0x7E; ++j2) {
            char euc[2] = {static_cast<char>(j1 | 0x80), static_cast<char>(j2 | 0x80)};
            char sjis[8] = {};
            char* in = euc;
            char* out = sjis;
            std::size_t inLeft = 2;
            std::size_t outLeft = sizeof sjis;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) continue;
            ASSERT_EQ(sizeof sjis - outLeft, 2u) << std::hex << j1 << ' ' << j2;
            const auto expected = static_cast<std::uint16_t>((static_cast<unsigned char>(sjis[0]) << 8) |
                                                             static_cast<unsigned char>(sjis[1]));
            EXPECT_EQ(JisPairToShiftJis(static_cast<std::uint16_t>((j1 << 8) | j2)), expected)
                << std::hex << j1 << ' ' << j2;
            ++mapped;
        }
    }
    iconv_close(cd);
    // JIS X 0208 assigns 6879 code points; fewer means the table was not there.
    EXPECT_GE(mapped, 6879);
}

}  // namespace
}  // namespace kelvorin::dm
