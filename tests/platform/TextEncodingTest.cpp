#include "platform/TextEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvorin::platform {
namespace {

struct Case {
    const char* input;
    const char* expected;
};

TEST(TextEncodingTest, ShiftJisBecomesUtf8AndOnlyBadBytesAreEscaped) {
    const Case cases[] = {
        {"", ""},
        {"AB-12 x", "AB-12 x"},
        {"\\~", "\\~"},                                        // backslash and tilde, not yen and overline
        {"\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},      // 日本
        {"\x82\xA0\x81\x40", "\xE3\x81\x82\xE3\x80\x80"},      // あ and the ideographic space
        {"\xB1\xDF", "\xEF\xBD\xB1\xEF\xBE\x9F"},              // half-width katakana
        {"\x87\x40", "\xE2\x91\xA0"},                          // a vendor extension: ①
        {"A\x93", "A\\x93"},                                   // a lead byte cut at the end
        {"\x93\x7F\x93\xFA", "\\x93\x7F\xE6\x97\xA5"},         // a lead byte without a trail byte, then 日
        {"\x93\x20Z", "\\x93 Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShiftJisToUtf8(c.input), c.expected) << c.input;
    }
}

TEST(TextEncodingTest, InvalidUtf8BytesAreEscapedOneByOne) {
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"\xE6\x97\xA5\xE6\x9C\xAC.SHI", "\xE6\x97\xA5\xE6\x9C\xAC.SHI"},  // valid UTF-8 kept
        {"\xF0\x9F\x97\xBE", "\xF0\x9F\x97\xBE"},                            // four bytes
        {"a\xFF" "b", "a\\xFFb"},
        {"\xC0\xAF", "\\xC0\\xAF"},                  // overlong
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},         // a surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // above U+10FFFF
        {"\xE6\x97", "\\xE6\\x97"},                  // cut at the end
        {"\x93\xFA", "\\x93\\xFA"},                  // Shift JIS is not UTF-8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeInvalidUtf8(c.input), c.expected) << c.input;
    }
}

TEST(TextEncodingTest, SystemNamesKeepAsciiAndGiveValidUtf8) {
    EXPECT_EQ(SystemTextToUtf8("DM/A01.SHI"), "DM/A01.SHI");
#ifndef _WIN32
    EXPECT_EQ(SystemTextToUtf8("\xE6\x97\xA5.SHI"), "\xE6\x97\xA5.SHI");
    EXPECT_EQ(SystemTextToUtf8("\x93\xFA.SHI"), "\\x93\\xFA.SHI");
#endif
}

}  // namespace
}  // namespace kelvorin::platform
