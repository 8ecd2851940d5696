#include "dm/JisToShiftJis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/ScratchDir.h"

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
// tables (EUC-JP is JIS with the high bit set on both bytes; the rows are
// committed, see ReadCodeTable), must come out of the arithmetic the same.
TEST(JisPairToShiftJis, AgreesWithTheLibraryMappingForEveryCodePoint) {
    const auto table = test::ReadCodeTable("jis-to-sjis.txt");
    for (const auto& [jis, sjis] : table) {
        EXPECT_EQ(JisPairToShiftJis(static_cast<std::uint16_t>(jis)), sjis) << std::hex << jis;
    }
    // JIS X 0208 assigns 6879 code points; fewer means the table was not there.
    EXPECT_GE(table.size(), 6879u);
}

}  // namespace
}  // namespace kelvorin::dm
