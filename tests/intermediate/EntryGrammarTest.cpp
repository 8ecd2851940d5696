#include "intermediate/EntryGrammar.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "platform/NumberReader.h"
#include "support/ScratchDir.h"

// GCC 12 at -O2 and above reports the concatenations of a literal and a
// temporary std::string in this file as an overlapping memcpy (-Wrestrict,
// GCC bug 105329), which they are not: silenced for this file only.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace kelvorin {
namespace {

// The fields of a line as "[text]" each, "[-]" for an absent field.
std::string Fields(const std::string& line) {
    FieldTable table;
    SplitFields(line.c_str(), table);
    std::string shown;
    for (int i = 0; i < table.count; ++i) {
        if (table.start[i] < 0) {
            EXPECT_EQ(table.end[i], -1);
            shown += "[-]";
        } else {
            shown += "[" + line.substr(table.start[i], table.end[i] - table.start[i] + 1) + "]";
        }
    }
    return shown;
}

TEST(SplitFields, CasesOfTheGrammar) {
    const struct {
        const char* line;
        const char* fields;
    } cases[] = {
        {"1 2", "[1][2]"},
        {"1,2", "[1][2]"},
        {"1, 2", "[1][2]"},
        {"1,,2", "[1][-][2]"},
        {",1", "[-][1]"},
        {"1,", "[1]"},
        {"1 ,2", "[1][-][2]"},
        {"\"a b\",c", "[a b][c]"},
        {"\"\"", "[-]"},
        {"", ""},
        {"   \t ", ""},
        {"\t  100.000  200.000    0 ", "[100.000][200.000][0]"},
        {"10,,20", "[10][-][20]"},
        {"ab\"cd ef", "[ab\"cd][ef]"},      // a quote inside a plain field is ordinary
        {"\"open quote", "[open quote]"},  // a quote without its mate runs to the end
        {"\"a\",b", "[a][b]"},             // the comma only ends the quoted field
        {"\"a\" ,b", "[a][b]"},
        {"\"a\"b", "[a][b]"},
        {",,", "[-][-]"},
        {"1\n2", "[1]"},  // a line feed ends the line
    };
    for (const auto& c : cases) EXPECT_EQ(Fields(c.line), c.fields) << "line <" << c.line << ">";
}

TEST(SplitFields, KeepsTheFirstFiftyFields) {
    std::string line;
    for (int i = 0; i < 60; ++i) line += std::to_string(i) + ",";
    FieldTable table;
    SplitFields(line.c_str(), table);
    ASSERT_EQ(table.count, kMaxFields);
    EXPECT_EQ(line.substr(table.start[49], table.end[49] - table.start[49] + 1), "49");

    // Absent fields count towards the fifty as well.
    SplitFields(std::string(120, ',').c_str(), table);
    EXPECT_EQ(table.count, kMaxFields);
}

TEST(CleanEntryLine, CutsAtLineFeedThenAtHash) {
    const struct {
        const char* line;
        const char* cleaned;
    } cases[] = {
        {"  100.000  200.000    0 # note\n", "  100.000  200.000    0 "},
        {"# remark\n", ""},
        {"\"a#b\"\n", "\"a"},  // a comment starts inside quotes too
        {"abc\ndef#x", "abc"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        char buffer[kLineBufferSize];
        std::strcpy(buffer, c.line);
        CleanEntryLine(buffer);
        EXPECT_STREQ(buffer, c.cleaned);
    }
}

TEST(LookupEntryKind, WholeLineWithoutRegardToCase) {
    using enum EntryKind;
    const struct {
        const char* line;
        EntryKind kind;
    } cases[] = {
        {"SUMMARY", kEntrySummary}, {"summary", kEntrySummary}, {"Summary", kEntrySummary},
        {"POINT", kEntryPoint},     {"LINE", kEntryLine},       {"SURFACE", kEntrySurface},
        {"TEXT", kEntryText},       {"TXTFIG", kEntryTextFigure}, {"TxtFig", kEntryTextFigure},
        {"EOF", kEntryEof},         {"eof", kEntryEof},         {"SUMMARY ", kEntryNone},
        {" SUMMARY", kEntryNone},   {"SUMMARY#x", kEntryNone},  {"SUMMARYX", kEntryNone},
        {"SUMMAR", kEntryNone},     {"", kEntryNone},           {"LINE\r", kEntryNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LookupEntryKind(c.line), c.kind) << "line <" << c.line << ">";
        EXPECT_EQ(LookupEntryKind(std::string_view(c.line)), c.kind) << "view <" << c.line << ">";
    }
}

TEST(FieldConversions, IntegersAsDecimalPrefixes) {
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"0001", 1},        {"2101", 2101},          {"-12", -12},          {"+7", 7},
        {"  42", 42},       {"12abc", 12},           {"abc", 0},            {"", 0},
        {"-", 0},           {"3.9", 3},              {"2147483647", 2147483647},
        {"99999999999999999999", std::numeric_limits<std::int32_t>::max()},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"-99999999999999999999", std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseFieldInteger(c.text), c.value) << "text <" << c.text << ">";
}

TEST(FieldConversions, RealsAsDecimalPrefixes) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"100.000", 100.0},  {"-12345.678", -12345.678}, {"+2.5", 2.5},    {" 1.5", 1.5},
        {".5", 0.5},         {"5.", 5.0},                {"1e3", 1000.0},  {"1.5E-2", 0.015},
        {"1e", 1.0},         {"1e+", 1.0},               {"2.5x", 2.5},    {"1.2.3", 1.2},
        {"abc", 0.0},        {"", 0.0},                  {".", 0.0},       {"-", 0.0},
        {"inf", 0.0},        {"nan", 0.0},               {"0x10", 0.0},    {"1e-400", 0.0},
        {"0.1", 0.1},        {"90.000", 90.0},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseFieldReal(c.text), c.value) << "text <" << c.text << ">";
    EXPECT_EQ(ParseFieldReal("1e400"), HUGE_VAL);
    EXPECT_EQ(ParseFieldReal("-1e400"), -HUGE_VAL);
    EXPECT_EQ(ParseFieldReal("0.01e311"), HUGE_VAL);
    EXPECT_EQ(ParseFieldReal("100000e-330"), 0.0);
}

TEST(FieldConversions, RealsIgnoreTheProcessLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    if (test::SetCommaLocale() == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    EXPECT_EQ(ParseFieldReal("12.5"), 12.5);
    EXPECT_EQ(ParseFieldReal("12,5"), 12.0);
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(CopyFieldString, CutsOnAWholeShiftJisCharacter) {
    char field[8];
    CopyFieldString("short", field, sizeof field);
    EXPECT_STREQ(field, "short");
    CopyFieldString("1234567", field, sizeof field);
    EXPECT_STREQ(field, "1234567");
    CopyFieldString("123456789", field, sizeof field);
    EXPECT_STREQ(field, "1234567");
    // Three two-byte characters fit in 6 bytes; the fourth would leave no
    // room for the terminator and is dropped whole.
    CopyFieldString("\x93\x8c\x8b\x9e\x93\x73\x92\x6e", field, sizeof field);
    EXPECT_STREQ(field, "\x93\x8c\x8b\x9e\x93\x73");
    CopyFieldString("A\x93\x8c\x8b\x9e\x93\x73\x92\x6e", field, sizeof field);
    EXPECT_STREQ(field, "A\x93\x8c\x8b\x9e\x93\x73");
    // Half-width katakana are one byte each.
    CopyFieldString("\xb1\xb2\xb3\xb4\xb5\xb6\xb7\xb8", field, sizeof field);
    EXPECT_STREQ(field, "\xb1\xb2\xb3\xb4\xb5\xb6\xb7");
}

}  // namespace
}  // namespace kelvorin

namespace kelvorin {
namespace {

TEST(FieldConversions, InPlaceConversionsMatchTheFieldText) {
    const char* lines[] = {
        "  100.000  200.000    0", "\"1 2\",\" 3\" 4\"5 -7e2,+.5", "12\"5 \"  \" 0x1F 1e 99999999999999999999",
        "\t-0.000,,1.23456789012345678901e5", "\r12 \v3",
    };
    for (const char* line : lines) {
        FieldTable table;
        SplitFields(line, table);
        for (int i = 0; i < table.count; ++i) {
            char text[kFieldTextSize];
            FieldText(line, table, i, text);
            EXPECT_EQ(FieldInteger(line, table, i), ParseFieldInteger(text)) << line << " field " << i;
            const double inPlace = FieldReal(line, table, i);
            const double copied = ParseFieldReal(text);
            EXPECT_EQ(std::signbit(inPlace), std::signbit(copied)) << line << " field " << i;
            EXPECT_EQ(inPlace, copied) << line << " field " << i;
        }
    }
}

TEST(FieldConversions, ShortDecimalsAgreeWithTheCLibrary) {
    // The quick path for short decimals must give the correctly rounded
    // double, as strtod does (this process runs in the "C" locale).
    unsigned state = 12345;
    auto next = [&state] { return state = state * 1103515245u + 12345u; };
    for (int i = 0; i < 200000; ++i) {
        char text[64];
        const int decimals = static_cast<int>(next() % 8);
        const long long whole = static_cast<long long>(next() % 100000000) - 50000000;
        std::snprintf(text, sizeof text, "%lld.%0*u", whole, decimals > 0 ? decimals : 1,
                      next() % 100000000 % (decimals > 0 ? static_cast<unsigned>(std::pow(10, decimals)) : 10u));
        ASSERT_EQ(ParseFieldReal(text), std::strtod(text, nullptr)) << text;
    }
}

}  // namespace
}  // namespace kelvorin

namespace kelvorin {
namespace {

TEST(CleanAndSplit, SameAsCleaningThenSplitting) {
    // The view form reads the line's bytes without a terminator: the lines
    // are given with bytes behind them that must not count.
    const std::string lines[] = {"  1.0  2.0    0 # note\n", "a,b#c,d\n", "\"x#y\" z", "1\n2#3", "", "#", "  \t\n",
                                 std::string("1 2\0 3", 7)};
    for (const std::string& line : lines) {
        char one[kLineBufferSize];
        char two[kLineBufferSize];
        std::snprintf(one, sizeof one, "%s", line.c_str());
        std::snprintf(two, sizeof two, "%s", line.c_str());
        const std::string trailed = line + " 9 9";
        FieldTable a;
        FieldTable b;
        FieldTable c;
        CleanEntryLine(one);
        SplitFields(one, a);
        CleanAndSplit(two, b);
        CleanAndSplit(std::string_view(trailed).substr(0, line.size()), c);
        EXPECT_STREQ(one, two) << line;
        ASSERT_EQ(a.count, b.count) << line;
        ASSERT_EQ(a.count, c.count) << line;
        for (int i = 0; i < a.count; ++i) {
            EXPECT_EQ(a.start[i], b.start[i]) << line;
            EXPECT_EQ(a.end[i], b.end[i]) << line;
            EXPECT_EQ(a.start[i], c.start[i]) << line;
            EXPECT_EQ(a.end[i], c.end[i]) << line;
        }
    }
}

}  // namespace
}  // namespace kelvorin

namespace kelvorin {
namespace {

// The general reading of a point line: clean, split, fields 1 and 2.
bool ReadCoordinatesGenerally(const std::string& text, double& x, double& y) {
    char line[kLineBufferSize];
    std::snprintf(line, sizeof line, "%s", text.c_str());
    FieldTable table;
    CleanAndSplit(line, table);
    if (table.count < 2 || !FieldPresent(table, 0) || !FieldPresent(table, 1)) return false;
    x = FieldReal(line, table, 0);
    y = FieldReal(line, table, 1);
    return true;
}

TEST(ReadPlainCoordinates, AgreesWithTheGeneralReading) {
    const char* lines[] = {
        "   -7990.000  -49995.000    0\n", "1 2", "1\t2\n", "1 2,3", "1 2#c", "+5 5+3 x", "1-2 .5.", "- 7",
        "1e3 2", "1 2e3", "1,2", "\"1\" 2", "1", "1 ", "1\n2", "  ", "1 #2", "12345678901234567890 1",
    };
    for (const char* line : lines) {
        double x = 7.0;
        double y = 7.0;
        double gx = 0.0;
        double gy = 0.0;
        const bool general = ReadCoordinatesGenerally(line, gx, gy);
        if (ReadPlainCoordinates(line, x, y)) {
            EXPECT_TRUE(general) << line;
            EXPECT_EQ(x, gx) << line;
            EXPECT_EQ(y, gy) << line;
        } else {
            EXPECT_EQ(x, 7.0) << line;
        }
    }
    // Random lines over the characters that matter to either reading.
    const char alphabet[] = "0123456789 \t.-+e,#\"x\n";
    unsigned state = 99;
    int quick = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string line;
        const int length = static_cast<int>((state = state * 1103515245u + 12345u) >> 16) % 24;
        for (int j = 0; j < length; ++j) {
            state = state * 1103515245u + 12345u;
            const unsigned pick = (state >> 16) % 100;
            // Mostly digits and blanks, so that plain lines are common.
            line += pick < 50 ? static_cast<char>('0' + pick % 10) : pick < 70 ? ' ' : alphabet[pick % (sizeof alphabet - 1)];
        }
        double x = 0.0;
        double y = 0.0;
        double gx = 0.0;
        double gy = 0.0;
        if (ReadPlainCoordinates(line.c_str(), x, y)) {
            ++quick;
            ASSERT_TRUE(ReadCoordinatesGenerally(line, gx, gy)) << "<" << line << ">";
            ASSERT_EQ(x, gx) << "<" << line << ">";
            ASSERT_EQ(y, gy) << "<" << line << ">";
        }
    }
    EXPECT_GT(quick, 10000);
}

TEST(ReadPlainCoordinates, WritersColumnFormAgreesWithTheGeneralReading) {
    // The point lines as the DM reader writes them ("%12.3f%12.3f%5d"), with
    // values from zero and negative zero to widths that overflow a column
    // and merge with the next field, and more digits than a short decimal
    // holds.
    std::uint64_t state = 0x2545F4914F6CDD1Du;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    const double scales[] = {1.0, 1e3, 1e5, 1e7, 1e9, 1e13};
    int columns = 0;
    for (int i = 0; i < 300000; ++i) {
        double v[2];
        for (double& c : v) {
            const double scale = scales[next() % (sizeof scales / sizeof scales[0])];
            c = (static_cast<double>(next() % 2000001) - 1000000.0) / 1e6 * scale;
            if (next() % 50 == 0) c = next() % 2 == 0 ? 0.0 : -0.0;
        }
        char line[kLineBufferSize];
        std::snprintf(line, sizeof line, "%12.3f%12.3f%5d\n", v[0], v[1], static_cast<int>(next() % 3));
        std::size_t size = std::strlen(line);
        // Every third line has one byte changed, or is cut, so that the
        // column reading meets near misses: a sign, point or digit out of
        // place, a zero byte, a line end right after the columns.
        const char changes[] = " -+.09x\t#,\n";
        if (i % 3 == 1) {
            line[next() % 26] = changes[next() % (sizeof changes)];
        } else if (i % 3 == 2) {
            size = 20 + next() % 8;
            line[size] = '\0';
        }
        double gx = 0.0;
        double gy = 0.0;
        const bool general = ReadCoordinatesGenerally(line, gx, gy);
        // A quick reading that takes the line gives the general values, signs
        // included; one that refuses it leaves x and y alone.
        auto check = [&](bool taken, double x, double y) {
            if (!taken) return x == 7.0 && y == 7.0;
            return general && x == gx && y == gy && std::signbit(x) == std::signbit(gx) &&
                   std::signbit(y) == std::signbit(gy);
        };
        double x = 7.0;
        double y = 7.0;
        const bool column = ReadColumnCoordinates(std::string_view(line, size), x, y);
        ASSERT_TRUE(check(column, x, y)) << "columns: " << line;
        columns += column ? 1 : 0;
        x = 7.0;
        y = 7.0;
        const bool plain = ReadPlainCoordinates(line, x, y);
        ASSERT_TRUE(check(plain, x, y)) << "plain: " << line;
    }
    // Most unchanged lines fit the columns.
    EXPECT_GT(columns, 60000);
}

TEST(FieldConversions, AgreeWithTheGeneralReaders) {
    // Fields of signs, digits and points, split as entry lines are: the
    // in-place conversions give what the platform's readers give for the
    // field's text, saturation and the short forms' quick paths included.
    const char alphabet[] = "0123456789+-. ,";
    unsigned state = 4242;
    for (int i = 0; i < 200000; ++i) {
        std::string line;
        const int length = static_cast<int>((state = state * 1103515245u + 12345u) >> 16) % 28;
        for (int j = 0; j < length; ++j) {
            state = state * 1103515245u + 12345u;
            const unsigned pick = (state >> 16) % 100;
            line += pick < 60 ? static_cast<char>('0' + pick % 10) : alphabet[pick % (sizeof alphabet - 1)];
        }
        FieldTable table;
        SplitFields(line.c_str(), table);
        for (int f = 0; f < table.count; ++f) {
            char text[kFieldTextSize];
            FieldText(line.c_str(), table, f, text);
            ASSERT_EQ(FieldInteger(line.c_str(), table, f),
                      static_cast<std::int32_t>(platform::ReadInteger(text).value))
                << "<" << line << "> field " << f;
            const double real = FieldReal(line.c_str(), table, f);
            const double general = platform::ReadReal(text).value;
            ASSERT_EQ(real, general) << "<" << line << "> field " << f;
            ASSERT_EQ(std::signbit(real), std::signbit(general)) << "<" << line << "> field " << f;
        }
    }
}

}  // namespace
}  // namespace kelvorin
