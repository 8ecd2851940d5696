#include "dm/DmRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Format.h"
#include "platform/NumberReader.h"
#include "platform/TextFile.h"
#include "support/ScratchDir.h"

namespace kelvorin::dm {
namespace {

DmRecord MakeRecord(const std::string& text) {
    DmRecord r;
    text.copy(r.text, kDmRecordChars);
    r.length = static_cast<int>(text.size() < kDmRecordChars ? text.size() : kDmRecordChars);
    return r;
}

TEST(DmFieldTest, TakesOnlyTheCharactersThatAreThere) {
    DmRecord r = MakeRecord("E1210100\n");
    EXPECT_EQ(DmField(r, 1, 2), "E1");
    EXPECT_EQ(DmField(r, 3, 6), "2101");
    EXPECT_EQ(DmField(r, 7, 12), "00\n");
    EXPECT_EQ(DmField(r, 10, 20), "");
    EXPECT_EQ(DmField(r, 9, 9), "\n");
    EXPECT_EQ(DmField(r, 11, 20), "");
    EXPECT_EQ(DmField(r, 200, 300), "");
}

TEST(DmFieldTest, EmptyFieldsPointIntoTheRecord) {
    // Callers copy from a field's data whatever its size; an empty field
    // must never hand out a null pointer, also for an empty record.
    const DmRecord records[] = {MakeRecord(""), MakeRecord("A"), MakeRecord("AB\n")};
    for (const DmRecord& r : records) {
        for (auto [first, last] : {std::pair{1, 0}, std::pair{3, 10}, std::pair{200, 300}}) {
            std::string_view field = DmField(r, first, last);
            if (!field.empty()) continue;
            EXPECT_GE(field.data(), r.text) << r.length << ' ' << first;
            EXPECT_LE(field.data(), r.text + r.length) << r.length << ' ' << first;
        }
    }
}

struct IntCase {
    const char* text;
    std::int32_t expected;
};

TEST(DmStatusTest, EveryStatusHasWordsOfItsOwn) {
    std::set<std::string> seen;
    for (DmStatus status : kDmStatuses) {
        const std::string words = DmStatusText(status);
        EXPECT_NE(words, "unknown status") << DmStatusNumber(status);
        EXPECT_TRUE(seen.insert(words).second) << DmStatusNumber(status) << ": " << words;
    }
    // Numbers between and beyond the statuses have no words.
    EXPECT_STREQ(DmStatusText(static_cast<DmStatus>(-1)), "unknown status");
    EXPECT_STREQ(DmStatusText(static_cast<DmStatus>(-14)), "unknown status");
}

TEST(ParseDmIntTest, ConvertsAsAtoiWithSaturation) {
    const IntCase cases[] = {
        {"", 0},           {"   ", 0},        {"12", 12},          {"  -50", -50},
        {"+7x", 7},        {"0001", 1},       {"\t\n\v\f\r 9", 9}, {"- 5", 0},
        {"1 2", 1},        {"abc", 0},        {"2147483647", 2147483647},
        {"2147483648", std::numeric_limits<std::int32_t>::max()},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"-99999999999999999999", std::numeric_limits<std::int32_t>::min()},
    };
    for (const IntCase& c : cases) EXPECT_EQ(ParseDmInt(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ParseDmIntTest, SixteenBitFieldsKeepTheLowBits) {
    EXPECT_EQ(ParseDmInt16("32767"), 32767);
    EXPECT_EQ(ParseDmInt16("32768"), -32768);
    EXPECT_EQ(ParseDmInt16("65537"), 1);
    EXPECT_EQ(ParseDmInt16("-1"), -1);
    EXPECT_EQ(ParseDmInt16("99999999999"), -1);  // saturates at 2147483647 = 0x7FFFFFFF
}

TEST(ParseDmRealTest, MatchesStrtodOnItsGrammar) {
    // The values (sign of zero included) are glibc's strtod; other C
    // libraries differ on texts without digits ("-." is -0.0 with mingw's),
    // so the values are written out and compared with the C library itself
    // only where it is glibc.
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"", 0.0},           {"  ", 0.0},       {"1", 1.0},           {"-50000", -50000.0},
        {" 123.5", 123.5},   {"+.5", 0.5},      {"5.", 5.0},          {".", 0.0},
        {"-.", 0.0},         {"1e3", 1000.0},   {"1E+3", 1000.0},     {"2.5e-2", 2.5e-2},
        {"1e", 1.0},         {"1e+", 1.0},      {"1.5e2x", 150.0},    {"7x", 7.0},
        {"0.1", 0.1},        {"1234567", 1234567.0},                  {"0.30000000000000004", 0.30000000000000004},
        {"9.999999999999999e22", 9.999999999999999e22},               {"\n3.25", 3.25},
        {"1e-320", 1e-320},  {"-0", -0.0},      {"00012.50", 12.5},
    };
    for (const auto& c : cases) {
        const double got = ParseDmReal(c.text);
        EXPECT_EQ(got, c.expected) << '"' << c.text << '"';
        EXPECT_EQ(std::signbit(got), std::signbit(c.expected)) << '"' << c.text << '"';
#ifdef __GLIBC__
        const double library = std::strtod(c.text, nullptr);
        EXPECT_EQ(library, c.expected) << '"' << c.text << '"';
        EXPECT_EQ(std::signbit(library), std::signbit(c.expected)) << '"' << c.text << '"';
#endif
    }
}

// The one-pass reading of plain fields and the general reading agree bit for
// bit (the sign of zero included) on fields of every shape.
TEST(ParseDmRealTest, PlainFieldsReadAsTheGeneralReadingReadsThem) {
    std::mt19937 random(77);
    const char alphabet[] = " +-.0123456789.0123456789eE\tx";
    for (int i = 0; i < 200000; ++i) {
        std::string field;
        const int length = static_cast<int>(random() % 19);
        for (int c = 0; c < length; ++c) field += alphabet[random() % (sizeof alphabet - 1)];
        const double general = platform::ReadReal(field, platform::kDecimalGrammar).value;
        const double got = ParseDmReal(field);
        ASSERT_EQ(std::memcmp(&got, &general, sizeof got), 0) << "<" << field << ">";
    }
    for (const char* field : {"  12345", "-123.45", "+0.001", "   -0", "1234567.", ".5", "-.25", "999999999999999",
                              "9999999999999999", "1.23456789012345", "12.5x", "12.5e", "12.5e3", "1..2"}) {
        const double general = platform::ReadReal(field, platform::kDecimalGrammar).value;
        const double got = ParseDmReal(field);
        EXPECT_EQ(std::memcmp(&got, &general, sizeof got), 0) << field;
    }
}

TEST(ParseDmRealTest, RefusesFormsOutsideTheGrammarAndSaturatesExponents) {
    EXPECT_EQ(ParseDmReal("inf"), 0.0);
    EXPECT_EQ(ParseDmReal("nan"), 0.0);
    EXPECT_EQ(ParseDmReal("0x10"), 0.0);
    EXPECT_EQ(ParseDmReal("1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(ParseDmReal("-1e999"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(ParseDmReal("1e99999999999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(ParseDmReal("0.00e999"), 0.0);
    EXPECT_EQ(ParseDmReal("1e-999"), 0.0);
    EXPECT_TRUE(std::signbit(ParseDmReal("-1e-999")));
    EXPECT_EQ(ParseDmReal("0.001e310"), 1e307);
}



TEST(PointLineTest, WritesTwoRightAlignedCoordinatesAndAZero) {
    platform::StringTextWriter out;
    WritePointLine(out, -8000.0, 31000.0625);
    WritePointLine(out, 1e9, -1e-9);
    WritePointLine(out, 123456789012.5, 0.0);
    EXPECT_EQ(out.str(),
              "   -8000.000   31000.062    0\r\n"
              "1000000000.000      -0.000    0\r\n"
              "123456789012.500       0.000    0\r\n");
}

}  // namespace
}  // namespace kelvorin::dm
