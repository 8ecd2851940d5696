#include "dm/DmRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dm/DmTestRecords.h"
#include "platform/Format.h"
#include "platform/NumberReader.h"
#include "platform/TextFile.h"
#include "support/ScratchDir.h"
#include "support/StatusWords.h"

namespace kelvorin::dm {
namespace {

// A record over `text` (at most one record's characters), which must
// outlive it.
DmRecord MakeRecord(const std::string& text) {
    DmRecord r;
    r.text = text.c_str();
    // Only the length is capped at kDmRecordChars; the text behind the pointer is not cut and runs
    // on to the string's own NUL.
    r.length = static_cast<int>(text.size() < kDmRecordChars ? text.size() : kDmRecordChars);
    return r;
}

// Columns count from 1 and both ends are included. The text has nine characters with its line
// feed, so columns 7 to 12 give the three that exist, "00\n", and a field starting at column 10 or
// later is empty.
TEST(DmFieldTest, TakesOnlyTheCharactersThatAreThere) {
    const std::string text = "E1210100\n";
    DmRecord r = MakeRecord(text);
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
    const std::string texts[] = {"", "A", "AB\n"};
    // The strings sit in an array of their own because MakeRecord keeps a pointer: passing
    // literals here would leave the records pointing into temporaries that are already destroyed.
    const DmRecord records[] = {MakeRecord(texts[0]), MakeRecord(texts[1]), MakeRecord(texts[2])};
    for (const DmRecord& r : records) {
        // The pair 1, 0 ends before it starts and so is empty on any record; the other two start
        // past the end of the shorter texts.
        for (auto [first, last] : {std::pair{1, 0}, std::pair{3, 10}, std::pair{200, 300}}) {
            std::string_view field = DmField(r, first, last);
            // Columns 3 to 10 of "AB\n" hold the line feed, so that combination is no empty field
            // and is passed over.
            if (!field.empty()) continue;
            EXPECT_GE(field.data(), r.text) << r.length << ' ' << first;
            // One past the last character is still allowed, as nothing is read through an empty
            // field.
            EXPECT_LE(field.data(), r.text + r.length) << r.length << ' ' << first;
        }
    }
}

struct IntCase {
    const char* text;
    std::int32_t expected;
};

TEST(DmStatusTest, EveryStatusHasWordsOfItsOwn) {
    // Numbers between and beyond the statuses have no words.
    test::ExpectWordsOfTheirOwn(kDmStatuses, DmStatusText, static_cast<DmStatus>(-1));
    EXPECT_STREQ(DmStatusText(static_cast<DmStatus>(-14)), "unknown status");
}

// Reading skips leading white space, takes one sign and stops at the first character that is no
// digit, so "1 2" gives 1 and "- 5" gives 0. Out-of-range values are pinned to the 32-bit limits
// because atoi itself leaves them undefined.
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

// The value is saturated to 32 bits first and cut to 16 afterwards. 32768 is 0x8000 and turns into
// -32768; 65537 is 0x10001 and leaves 1. Cutting 99999999999 directly would give -6145 instead of
// -1.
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
        // 0.0 and -0.0 compare equal, so the sign needs its own check: "-0" keeps its minus while
        // "-." has no digits and gives plain zero.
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
    // Digits and the point are listed twice so that more of the fields look like numbers. The size
    // less one below keeps the closing NUL from being drawn.
    const char alphabet[] = " +-.0123456789.0123456789eE\tx";
    for (int i = 0; i < 200000; ++i) {
        std::string field;
        const int length = static_cast<int>(random() % 19);
        for (int c = 0; c < length; ++c) field += alphabet[random() % (sizeof alphabet - 1)];
        const double general = platform::ReadReal(field, platform::kDecimalGrammar).value;
        const double got = ParseDmReal(field);
        // Comparing bytes also tells -0.0 from 0.0, which == would not.
        ASSERT_EQ(std::memcmp(&got, &general, sizeof got), 0) << "<" << field << ">";
    }
    // Fifteen nines lie below 2^53 and are exact in a double; sixteen nines lie above it and have
    // to be rounded. The other rows cover signs, a point at either end and numbers that break off.
    for (const char* field : {"  12345", "-123.45", "+0.001", "   -0", "1234567.", ".5", "-.25", "999999999999999",
                              "9999999999999999", "1.23456789012345", "12.5x", "12.5e", "12.5e3", "1..2"}) {
        const double general = platform::ReadReal(field, platform::kDecimalGrammar).value;
        const double got = ParseDmReal(field);
        EXPECT_EQ(std::memcmp(&got, &general, sizeof got), 0) << field;
    }
}

// The one-pass reading of plain fields (spaces, a sign, digits to the end)
// gives what the general readings give: the value of ParseDmInt and
// ParseDmReal, and a number for HoldsNumber; every other field is left to
// the general readings.
TEST(PlainFieldTest, AgreesWithTheGeneralReadings) {
    // Where plain is false the last two columns are only filler and are not compared. Seven digits
    // are accepted and eight refused; a tab, a trailing space or a line feed also makes a field
    // not plain.
    const struct {
        const char* text;
        bool plain;
        std::uint32_t digits;
        bool negative;
    } cases[] = {
        {"     14", true, 14, false},  {"-42000", true, 42000, true},   {"+7", true, 7, false},
        {"0000000", true, 0, false},   {"9999999", true, 9999999, false}, {"     -0", true, 0, true},
        {"5", true, 5, false},         {"  -1234", true, 1234, true},   {"", false, 0, false},
        {"   ", false, 0, false},      {"12 ", false, 0, false},        {"1.5", false, 0, false},
        {"- 5", false, 0, false},      {"--5", false, 0, false},        {"+-5", false, 0, false},
        {"\t5", false, 0, false},      {"12345678", false, 0, false},   {"5-", false, 0, false},
        {"1e3", false, 0, false},      {"-", false, 0, false},          {" 1 2", false, 0, false},
        {"\n", false, 0, false},       {"  12\n", false, 0, false},     {"1\x80", false, 0, false},
    };
    for (const auto& c : cases) {
        PlainField field;
        EXPECT_EQ(ReadPlainField(c.text, field), c.plain) << '"' << c.text << '"';
        if (c.plain) {
            EXPECT_EQ(field.digits, c.digits) << '"' << c.text << '"';
            EXPECT_EQ(field.negative, c.negative) << '"' << c.text << '"';
        }
    }

    // Generated fields, most of them close to the plain form.
    std::mt19937 random(1313);
    const char others[] = " +-.e\t\nx0\xb5";
    int plainCount = 0;
    for (int i = 0; i < 300000; ++i) {
        // Each field gets up to four spaces, a sign one time in three and up to seven digits;
        // about one in six then has one or two stray characters put in anywhere.
        std::string text(random() % 5, ' ');
        if (random() % 3 == 0) text += "+-"[random() % 2];
        for (std::uint32_t d = random() % 8; d > 0; --d) text += static_cast<char>('0' + random() % 10);
        for (std::uint32_t k = random() % 6 == 0 ? 1 + random() % 2 : 0; k > 0; --k) {
            // The size plus one allows a place after the last character and keeps the modulo from
            // being zero when the text is empty.
            text.insert(random() % (text.size() + 1), 1, others[random() % (sizeof others - 1)]);
        }
        const auto integer = platform::ReadInteger(text, platform::kDecimalGrammar);
        const auto real = platform::ReadReal(text, platform::kDecimalGrammar);
        const bool holds = real.status != platform::NumberStatus::Blank &&
                           real.status != platform::NumberStatus::NotANumber;
        PlainField field;
        if (ReadPlainField(text, field)) {
            ++plainCount;
            ASSERT_TRUE(holds) << '"' << text << '"';
            // The minus is applied to the double, not to the integer, so "-0" becomes -0.0 as in
            // the general reading.
            const double value = field.negative ? -static_cast<double>(field.digits) : field.digits;
            ASSERT_EQ(std::memcmp(&value, &real.value, sizeof value), 0) << '"' << text << '"';
            // The digits are unsigned, so they are widened before the sign is applied; negating
            // 1234 in 32 bits would wrap to 4294966062.
            ASSERT_EQ(field.negative ? -static_cast<std::int64_t>(field.digits) : field.digits, integer.value)
                << '"' << text << '"';
        }
        const double got = ParseDmReal(text);
        ASSERT_EQ(std::memcmp(&got, &real.value, sizeof got), 0) << '"' << text << '"';
        ASSERT_EQ(ParseDmInt(text), static_cast<std::int32_t>(integer.value)) << '"' << text << '"';
        ASSERT_EQ(HoldsNumber(text), holds) << '"' << text << '"';
    }
    EXPECT_GT(plainCount, 100000);  // the quick path is what the comparison covers
}

// strtod would take "inf", "nan" and "0x10" as numbers; here they give 0. The exponent cannot be
// judged alone: "0.001e310" is a valid 1e307, and a zero mantissa stays zero under any exponent.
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



// Twelve is a minimum width, so 1e9 takes 14 characters and is not cut. 31000.0625 lies exactly
// between two results and goes to the even digit, .062; a tiny negative value keeps its minus as
// -0.000.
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

// Whole coordinates below 10^7 take a one-pass form; on values of every
// kind (mapped DM coordinates of the usual units, both zeros, values next to
// the form's limits, random bit patterns) the lines are those of the
// general formatting.
TEST(PointLineTest, MatchesTheGeneralFormattingOnGeneratedValues) {
    const double inf = std::numeric_limits<double>::infinity();
    // 9999999 is the last whole value below the limit of the one-pass form. The values around 2^31
    // and 2^32 would expose a conversion to 32 bits made before the range is checked.
    std::vector<double> values = {0.0,        -0.0,       1.0,        -1.0,       9999999.0, -9999999.0,
                                  10000000.0, -10000000.0, 9999999.5, -9999998.5, 0.5,       -0.25,
                                  1e-300,     -1e-300,    inf,        -inf,       std::nan(""), 4294967296.0,
                                  2147483648.0, -2147483649.0};
    std::mt19937_64 random(4242);
    const double divisors[] = {1.0, 1.0, 1.0, 2.0, 4.0, 10.0, 1000.0 / 3.0, 1000.0};
    for (int i = 0; i < 100000; ++i) {
        const double divisor = divisors[random() % std::size(divisors)];
        // The remainder is made signed before the subtraction, which would otherwise wrap for
        // every value below the offset.
        const double corner = static_cast<double>(static_cast<std::int64_t>(random() % 2000001) - 1000000);
        const double field = static_cast<double>(static_cast<std::int64_t>(random() % 19999999) - 9999999);
        values.push_back(field / divisor + corner);
        values.push_back(static_cast<double>(static_cast<std::int64_t>(random() % 40000001) - 20000000));
        std::uint64_t bits = random();
        double any = 0.0;
        std::memcpy(&any, &bits, sizeof any);
        values.push_back(any);
        // An integer below 2^53 is exact in a double and the scaling only moves its exponent, so
        // this yields fractions of many lengths.
        values.push_back(std::ldexp(static_cast<double>(random() % (std::uint64_t{1} << 53)),
                                    -static_cast<int>(random() % 60)));
    }
    // Values are taken in pairs, so the starting list needs an even count for each value to be
    // used; the loop above adds four per round.
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
        platform::StringTextWriter out;
        WritePointLine(out, values[i], values[i + 1]);
        const std::string expected =
            platform::FixedString(values[i], 3, 12) + platform::FixedString(values[i + 1], 3, 12) + "    0\r\n";
        ASSERT_EQ(out.str(), expected) << values[i] << ' ' << values[i + 1];
    }
}

// The point lines of a coordinate record, generated with plain and other
// fields under whole and other corners and units, are those of the general
// path: each field read on its own, divided by the unit's divisor, the
// corner added, each coordinate formatted as "%12.3f".
TEST(PointLineTest, RecordPointsMatchTheGeneralPath) {
    // The reader is left unopened because the record is handed over directly.
    platform::TextFileReader unopened;
    DmInput input{unopened, nullptr};
    DmElementHeader header;  // no tag: nothing is reported against it
    header.dimension = 2;
    // A corner of -0.0 shows in the output: a field of "-0" plus -0.0 prints -0.000, but with a
    // corner of 0.0 it prints 0.000.
    const double corners[] = {0.0, -0.0, -20000.0, 42000.0, 0.5, -1234.25, 999999999.0, 1e9, -9999999.0, 5e6};
    const double divisors[] = {1.0, 1.0, 1.0, 2.0, 1000.0 / 3.0};
    const char* const odd[] = {"  -0   ", "      ", " 1.5   ", "     -0", "9999999", "-9999999", "  12 34", "1e3    "};
    std::mt19937_64 random(99);
    for (int round = 0; round < 20000; ++round) {
        SheetFrame frame;
        frame.lowerLeftX = corners[random() % std::size(corners)];
        frame.lowerLeftY = corners[random() % std::size(corners)];
        frame.divisor = divisors[random() % std::size(divisors)];
        std::string text;
        for (int field = 0; field < 12; ++field) {
            if (random() % 8 == 0) {
                std::string other = odd[random() % std::size(odd)];
                // Brings each text to the seven columns of a field: the six blanks get one more,
                // and "-9999999" loses its last digit.
                other.resize(7, ' ');
                text += other;
            } else {
                const std::int64_t range = random() % 2 == 0 ? 10000 : 9999999;
                text += test::Right(static_cast<std::int64_t>(random() % (2 * range + 1)) - range, 7);
            }
        }
        // A cut may fall inside a field, leaving part of a number, and the fields after it are
        // empty and read as 0, which puts their points on the corner.
        text.resize(random() % 4 == 0 ? random() % text.size() : text.size());  // a short record now and then
        text += "\n";
        const DmRecord record = MakeRecord(text);
        platform::StringTextWriter out;
        // The last argument alternates between rounds while the expected text is built without it,
        // so both settings must give the same lines.
        WriteRecordPoints(out, input, frame, record, header, 6, round % 2 == 0);
        std::string expected;
        for (int j = 0; j < 6; ++j) {
            const int column = PointColumn(2, j);
            // The record holds y before x, while the printed line has x first. Dividing before
            // adding the corner matters, since another order could round differently.
            const double y = DmFieldReal(record, column, column + 6) / frame.divisor + frame.lowerLeftY;
            const double x = DmFieldReal(record, column + 7, column + 13) / frame.divisor + frame.lowerLeftX;
            expected += platform::FixedString(x, 3, 12) + platform::FixedString(y, 3, 12) + "    0\r\n";
        }
        ASSERT_EQ(out.str(), expected) << text << " corners " << frame.lowerLeftX << ' ' << frame.lowerLeftY
                                       << " divisor " << frame.divisor;
    }
}

}  // namespace
}  // namespace kelvorin::dm
