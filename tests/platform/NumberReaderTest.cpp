/*
 * Fixes how text is read as numbers: the value, how many bytes were used and the status, under
 * grammars that differ in their blanks, their limits and the forms they accept. Most tests run a
 * table of texts through ReadReal or ReadInteger. The quick scan of short decimals is instead
 * compared with ReadReal on fixed and random texts. The comparison with the C library's strtod
 * needs the "C" locale, so the test that switches the locale must put it back.
 */
#include "platform/NumberReader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <limits>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/ScratchDir.h"

namespace kelvorin::platform {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// The limits at which kDecimalGrammar stops integers, kept in 64 bits because that is the type of
// ReadInteger's value.
constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();

// Gives failed checks a readable status. The switch has no default, so a compiler can warn when a
// status is added without a name; the last return serves values outside the enumeration.
const char* Name(NumberStatus status) {
    switch (status) {
        case NumberStatus::Read: return "Read";
        case NumberStatus::Blank: return "Blank";
        case NumberStatus::NotANumber: return "NotANumber";
        case NumberStatus::OutOfRange: return "OutOfRange";
    }
    return "?";
}

// The atof grammar is glibc's: value, end and range error as its strtod gives
// them in the "C" locale (this process runs in it). The Windows C libraries
// read neither hexadecimal numbers nor infinities and NaNs, so glibc's answers
// are written out beside the texts, and glibc itself is asked where it is the
// C library.
TEST(NumberReaderTest, AtofGrammarReadsAsStrtod) {
    // Each text belongs to the entry of "expected" at the same index, so additions and removals
    // must be made at the same place in both.
    const char* const texts[] = {
        "10", "2500", "9.99", "", "  2500", "\t\n 7", "1:2500", "+12", "-12", "12abc", "abc", ".5", "5.", ".",
        "1e3", "1e", "1e+", "1E-2x", "0x1A", "0x", "0xg", "0x.8p4", "0X1p3", "inf", "-INF", "infinity", "nan",
        "nan(12)", "-nan", "1e400", "-1e400", "1e-400", "00010", "2,500", "+-3", "- 3", "１０", "　2500",
        "0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000001",
        "123456789012345678901234567890", "0x1p99999", "0x1p-99999", "1.7976931348623157e308", "2e-324",
        "0x1P+-21", "0x1p", "0x1.p+",
    };
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    // The end counts bytes from the start of the text, blanks included: "  2500" ends at 6,
    // "12abc" at 2, and text without a number at 0. An incomplete tail is given back: "1e+" is 1
    // with end 1, and "0x" is the 0 before the x. In "0x.8p4" the fraction is one half, times 2^4,
    // hence 8. "2e-324" is less than half the smallest double, so it becomes 0 with a range error.
    const struct {
        double value;
        std::size_t end;
        bool rangeError;
    } expected[] = {
        {10, 2, false}, {2500, 4, false}, {9.9900000000000002, 4, false}, {0.0, 0, false}, {2500, 6, false},
        {7, 4, false}, {1, 1, false}, {12, 3, false}, {-12, 3, false}, {12, 2, false}, {0.0, 0, false},
        {0.5, 2, false}, {5, 2, false}, {0.0, 0, false}, {1000, 3, false}, {1, 1, false}, {1, 1, false},
        {0.01, 4, false}, {26, 4, false}, {0.0, 1, false}, {0.0, 1, false}, {8, 6, false}, {8, 5, false},
        {kInf, 3, false}, {-kInf, 4, false}, {kInf, 8, false}, {kNan, 3, false}, {kNan, 7, false}, {-kNan, 4, false},
        {kInf, 5, true}, {-kInf, 6, true}, {0.0, 6, true}, {10, 5, false}, {2, 1, false}, {0.0, 0, false},
        {0.0, 0, false}, {0.0, 0, false}, {0.0, 0, false}, {0.0, 333, true}, {1.2345678901234568e+29, 30, false},
        {kInf, 9, true}, {0.0, 10, true}, {1.7976931348623157e+308, 22, false}, {0.0, 6, true}, {1, 3, false},
        {1, 3, false}, {1, 4, false},
    };
    // Catches a missing entry, but not two entries in the wrong order.
    static_assert(std::size(texts) == std::size(expected));
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        const char* text = texts[i];
        const auto& want = expected[i];
        const NumberResult<double> got = ReadReal(text, kAtofGrammar);
        // A NaN is unequal even to itself, so it needs a check of its own.
        if (std::isnan(want.value)) {
            EXPECT_TRUE(std::isnan(got.value)) << '"' << text << '"';
        } else {
            EXPECT_EQ(got.value, want.value) << '"' << text << '"';
        }
        // Checked apart from the value, since -0.0 equals 0.0 and a NaN's sign shows in no
        // comparison.
        EXPECT_EQ(std::signbit(got.value), std::signbit(want.value)) << '"' << text << '"';
        EXPECT_EQ(got.end, want.end) << '"' << text << '"';
        EXPECT_EQ(got.status == NumberStatus::OutOfRange, want.rangeError) << '"' << text << '"';
#ifdef __GLIBC__
        char* end = nullptr;
        // strtod sets errno on a range error but never clears it, so an earlier ERANGE would be
        // taken for this text's.
        errno = 0;
        const double library = std::strtod(text, &end);
        // glibc may also report ERANGE for a result that is tiny but not zero. Only an overflow to
        // infinity or an underflow to zero counts as out of range here.
        const bool rangeError = errno == ERANGE && (std::isinf(library) || library == 0.0);
        if (!std::isnan(want.value)) {
            EXPECT_EQ(library, want.value) << '"' << text << '"';
        }
        EXPECT_EQ(std::signbit(library), std::signbit(want.value)) << '"' << text << '"';
        EXPECT_EQ(static_cast<std::size_t>(end - text), want.end) << '"' << text << '"';
        EXPECT_EQ(rangeError, want.rangeError) << '"' << text << '"';
#endif
    }
}

// The decimal grammar takes no hexadecimal, infinity or NaN: such text reads
// as its decimal prefix, or as no number.
TEST(NumberReaderTest, DecimalGrammarReadsPlainDecimalsOnly) {
    // The exponent alone does not decide the range: "0.001e310" is 1e307 and fits, "100000e-330"
    // is 1e-325 and does not, and "0.00e999" is zero whatever its exponent. The exponent of
    // "-1e99999999999" does not fit 32 bits, yet it must give minus infinity and use all 14 bytes.
    // In "  -12.5e1x" two blanks and seven bytes of number make the end 9.
    const struct {
        const char* text;
        double value;
        std::size_t end;
        NumberStatus status;
    } cases[] = {
        {"100.000", 100.0, 7, NumberStatus::Read},
        {"  -12.5e1x", -125.0, 9, NumberStatus::Read},
        {"0x10", 0.0, 1, NumberStatus::Read},
        {"inf", 0.0, 0, NumberStatus::NotANumber},
        {"-nan", 0.0, 0, NumberStatus::NotANumber},
        {"", 0.0, 0, NumberStatus::Blank},
        {" \t\r\n", 0.0, 0, NumberStatus::Blank},
        {"-", 0.0, 0, NumberStatus::NotANumber},
        {" .", 0.0, 0, NumberStatus::NotANumber},
        {"1e999", kInf, 5, NumberStatus::OutOfRange},
        {"-1e99999999999", -kInf, 14, NumberStatus::OutOfRange},
        {"0.001e310", 1e307, 9, NumberStatus::Read},
        {"100000e-330", 0.0, 11, NumberStatus::OutOfRange},
        {"0.00e999", 0.0, 8, NumberStatus::Read},
    };
    for (const auto& c : cases) {
        const NumberResult<double> got = ReadReal(c.text);
        EXPECT_EQ(got.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(got.end, c.end) << '"' << c.text << '"';
        EXPECT_STREQ(Name(got.status), Name(c.status)) << '"' << c.text << '"';
    }
    // The table cannot show these signs, as its check of the value takes -0.0 and 0.0 for equal. A
    // negative number too small for a double keeps its sign.
    EXPECT_TRUE(std::signbit(ReadReal("-1e-999").value));
    EXPECT_TRUE(std::signbit(ReadReal("-0.0").value));
}

TEST(NumberReaderTest, IntegersSaturateAtTheGrammarsLimits) {
    // The last two fields are the smallest and the largest value ReadInteger may return. A number
    // beyond them gives the nearer limit and OutOfRange.
    const NumberGrammar wide{NumberBlanks::CSpace, false, false, std::numeric_limits<std::int64_t>::min(),
                             std::numeric_limits<std::int64_t>::max()};
    const NumberGrammar unsigned8{NumberBlanks::CSpace, false, false, 0, 255};
    // An overflow does not stop the scan: "-99999999999999999999" ends at 21, after its last
    // digit. "-2147483648" is still Read, though its digits without the sign exceed the 32-bit
    // maximum. With limits 0 and 255, "256" gives 255 and "-1" gives 0, both OutOfRange, while
    // "-0" is in range. "12.9" stops at the point and is a good 12.
    const struct {
        const char* text;
        // A reference, so the grammars have to outlive the table; the two local ones are declared
        // before it for that reason.
        const NumberGrammar& grammar;
        std::int64_t value;
        std::size_t end;
        NumberStatus status;
    } cases[] = {
        {"0001", kDecimalGrammar, 1, 4, NumberStatus::Read},
        {" +42x", kDecimalGrammar, 42, 4, NumberStatus::Read},
        {"2147483647", kDecimalGrammar, kMax32, 10, NumberStatus::Read},
        {"2147483648", kDecimalGrammar, kMax32, 10, NumberStatus::OutOfRange},
        {"-2147483648", kDecimalGrammar, kMin32, 11, NumberStatus::Read},
        {"-99999999999999999999", kDecimalGrammar, kMin32, 21, NumberStatus::OutOfRange},
        {"12.9", kDecimalGrammar, 12, 2, NumberStatus::Read},
        {"", kDecimalGrammar, 0, 0, NumberStatus::Blank},
        {"   ", kDecimalGrammar, 0, 0, NumberStatus::Blank},
        {"+", kDecimalGrammar, 0, 0, NumberStatus::NotANumber},
        {"x1", kDecimalGrammar, 0, 0, NumberStatus::NotANumber},
        {"9223372036854775807", wide, std::numeric_limits<std::int64_t>::max(), 19, NumberStatus::Read},
        {"-9223372036854775809", wide, std::numeric_limits<std::int64_t>::min(), 20, NumberStatus::OutOfRange},
        {"256", unsigned8, 255, 3, NumberStatus::OutOfRange},
        {"-1", unsigned8, 0, 2, NumberStatus::OutOfRange},
        {"-0", unsigned8, 0, 2, NumberStatus::Read},
    };
    for (const auto& c : cases) {
        const NumberResult<std::int64_t> got = ReadInteger(c.text, c.grammar);
        EXPECT_EQ(got.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(got.end, c.end) << '"' << c.text << '"';
        EXPECT_STREQ(Name(got.status), Name(c.status)) << '"' << c.text << '"';
    }
}

TEST(NumberReaderTest, BlanksAreAGrammarChoice) {
    const NumberGrammar spaceAndTab{NumberBlanks::SpaceAndTab};
    const NumberGrammar none{NumberBlanks::None};
    EXPECT_EQ(ReadReal("\v\f\r\n 2.5").value, 2.5);
    // A newline that the grammar does not take as a blank is ordinary text, so the answer is
    // NotANumber even though a number follows.
    EXPECT_EQ(ReadReal("\n2.5", spaceAndTab).status, NumberStatus::NotANumber);
    EXPECT_EQ(ReadReal(" \t2.5", spaceAndTab).value, 2.5);
    EXPECT_EQ(ReadInteger(" 7", none).status, NumberStatus::NotANumber);
    EXPECT_EQ(ReadInteger("7", none).value, 7);
    // A full-width blank (Shift JIS 0x8140) is never a blank.
    EXPECT_EQ(ReadReal("\x81\x40" "2500").status, NumberStatus::NotANumber);
}

TEST(NumberReaderTest, DecimalPointWhateverTheLocale) {
    // The locale has to be installed on the machine; without it the test has nothing to show and
    // is skipped.
    if (test::SetCommaLocale() == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
    const double value = ReadReal("2500.5", kAtofGrammar).value;
    // The comma ends the number in this locale too, so "2500,5" reads as 2500.
    const double comma = ReadReal("2500,5", kAtofGrammar).value;
    // Both texts are read before this line and checked after it, so the locale is back to "C" by
    // the time anything is compared or another test runs.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(value, 2500.5);
    EXPECT_EQ(comma, 2500.0);
}

// The quick reading of short decimals, on a bounded text and on a
// zero-terminated one, against the general reader: where it takes a text, it
// gives the bits ReadReal gives.
TEST(NumberReaderTest, ShortDecimalsReadAsReadReal) {
    // These texts must be taken. The comparison below accepts a refusal, so a reader that refused
    // everything would pass it. Fifteen nines lie below 2^53, so a double holds them exactly.
    for (const char* text : {"0", "-0", "+7", "5.", ".5", "-.25", "  12.500", "999999999999999", "0.1 x"}) {
        double value = 0.0;
        EXPECT_TRUE(ReadShortDecimal(text, value)) << '"' << text << '"';
    }
    // Whether these are taken is left open; they only have to agree with ReadReal if they are.
    // They sit around the edges: no digits at all, an exponent, a second point, and 15, 16 or more
    // digits.
    const char* const fixed[] = {"0",     "-0",    "+7",    "5.",        ".5",        "-.25",     ".",
                                 "-",     "+",     "",      "  12.500",  "1e5",       "1.5.2",    "0.1",
                                 "999999999999999", "9999999999999999", "1234567.89012345", "123456789012.3456",
                                 "-0.000", "00000000000000012", "12a",  "1 2"};
    // The seed is fixed and the generator's sequence is set by the standard, so a failing text
    // comes up again on the next run.
    std::mt19937 random(23);
    std::vector<std::string> texts(std::begin(fixed), std::end(fixed));
    // Digits make up 40 of the 45 characters, so many of the texts are numbers or begin with one.
    // The pick leaves out the terminating zero.
    const char alphabet[] = "0123456789012345678901234567890123456789.-+ e";
    for (int i = 0; i < 100000; ++i) {
        std::string text;
        // Lengths run from 0 to 18, which covers the empty text and numbers of more than 15
        // digits.
        const auto length = random() % 19;
        for (std::uint32_t j = 0; j < length; ++j) text += alphabet[random() % (sizeof alphabet - 1)];
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        const NumberResult<double> general = ReadReal(text);
        // A mark to show that a refused text leaves the output alone; the else branch checks it.
        double quick = -1.0;
        if (ReadShortDecimal(text, quick)) {
            ASSERT_EQ(general.status, NumberStatus::Read) << '"' << text << '"';
            // The sign comes first because the comparison of values would let 0.0 pass for -0.0.
            ASSERT_EQ(std::signbit(quick), std::signbit(general.value)) << '"' << text << '"';
            ASSERT_EQ(quick, general.value) << '"' << text << '"';
        } else {
            ASSERT_EQ(quick, -1.0) << '"' << text << '"';  // untouched
        }
        // Without the spaces in front, the zero-terminated scan stops where
        // the bounded one does, with the same value.
        const std::string trimmed = text.substr(std::min(text.find_first_not_of(' '), text.size()));
        double bounded = -1.0;
        double zero = -1.0;
        const char* boundedEnd = ScanShortDecimal(trimmed.data(), trimmed.data() + trimmed.size(), bounded);
        // With kUntilZero there is no end to compare against, so the scan relies on the
        // terminating zero that c_str() guarantees.
        const char* zeroEnd = ScanShortDecimal(trimmed.c_str(), kUntilZero, zero);
        // Both scans run over the same buffer, so their results can be compared as pointers.
        ASSERT_EQ(boundedEnd, zeroEnd) << '"' << text << '"';
        // Both outputs started at the same -1.0, so this also fails if only one of the scans
        // stored a value, unless that value is itself -1.
        ASSERT_EQ(bounded, zero) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace kelvorin::platform
