/*
 * Compares FormatFixed with the C library's snprintf: a value is formatted by both, and the two
 * strings must be equal to the last character. Fixed, Fixed3, Printf and Printf3 wrap the two
 * sides, and both printf wrappers hand NaNs to NanForm instead of the library. Hand-picked values
 * cover signed zeros, ties, infinities and the ends of the range, while fixed seeds make the
 * random ones repeat from run to run. The padded forms and the locale test also check against
 * written-out text. The locale is shared by the whole process, so the test that changes it must
 * set it back.
 */
#include "platform/Format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "support/ScratchDir.h"

namespace kelvorin::platform {
namespace {

// glibc's printf writes a NaN with its sign ("-nan"), as FormatFixed does;
// the Windows C libraries drop the sign, so NaNs compare with glibc's forms.
std::string NanForm(double value) { return std::signbit(value) ? "-nan" : "nan"; }

std::string Printf(const char* format, double value) {
    if (std::isnan(value)) return NanForm(value);
    // Large enough for the longest finite double: a sign, 309 digits, the point and nine decimals
    // make 320 characters, plus the terminator.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string Fixed(double value, int precision) {
    char buffer[kMaxFixedChars];
    // The length comes from what FormatFixed returns, so the string does not depend on a
    // terminator in the buffer.
    return std::string(buffer, FormatFixed(buffer, value, precision));
}

TEST(FormatTest, MatchesPrintfOnSpecialAndHalfwayValues) {
    // Exact ties must go to the even digit as in printf: 1.0625 at three decimals gives 1.062, and
    // at none 2.5 gives 2 but 3.5 gives 4. A value such as 1.0005 only looks like a tie, since its
    // double lies slightly below and rounds to 1.000.
    const double values[] = {0.0, -0.0, 0.0005, 0.0015, 0.0025, -0.0005, -0.0001, 1.0005, 2.675, 1e-300,
                             123456.789, -98765.4321, 0.125, 0.375, 1.0625, 2.5, 3.5, -2.5,
                             1e15 + 0.5, 4503599627370497.0, 1e20, -1e20, 1.7976931348623157e308,
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::denorm_min()};
    for (double v : values) {
        EXPECT_EQ(Fixed(v, 3), Printf("%.3f", v)) << v;
        EXPECT_EQ(Fixed(v, 0), Printf("%.0f", v)) << v;
    }
    EXPECT_EQ(Fixed(std::nan(""), 3), Printf("%.3f", std::nan("")));
    EXPECT_EQ(Fixed(-std::nan(""), 3), Printf("%.3f", -std::nan("")));
}

TEST(FormatTest, MatchesPrintfOnManyRandomValues) {
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> coordinate(-200000.0, 200000.0);
    std::uniform_int_distribution<long long> thousandths(-200000000, 200000000);
    for (int i = 0; i < 200000; ++i) {
        double v = coordinate(random);
        // ASSERT ends the test at the first mismatch, which keeps a broken formatter from printing
        // thousands of failures.
        ASSERT_EQ(Fixed(v, 3), Printf("%.3f", v)) << v;
        // Values that lie on or next to a halfway point of the third decimal.
        double h = (static_cast<double>(thousandths(random)) + 0.5) / 1000.0;
        ASSERT_EQ(Fixed(h, 3), Printf("%.3f", h)) << h;
        // One step above a tie must round up, however small the excess: 0.0625 gives 0.062, but
        // the next double gives 0.063.
        ASSERT_EQ(Fixed(std::nextafter(h, 1e300), 3), Printf("%.3f", std::nextafter(h, 1e300)));
    }
}

TEST(FormatTest, MatchesPrintfAcrossMagnitudesAndPrecisions) {
    // Random bit patterns cover every exponent the fast path handles and the
    // ones beyond it, at each precision the writers use.
    std::mt19937_64 random(99);
    std::uniform_int_distribution<int> exponent(-60, 60);
    std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
    for (int i = 0; i < 100000; ++i) {
        double v = std::ldexp(mantissa(random), exponent(random));
        for (int precision : {0, 1, 3, 6, 9}) {
            char format[8] = "%.0f";
            // Index 2 is the digit in "%.0f", so this works for one-digit precisions only.
            format[2] = static_cast<char>('0' + precision);
            ASSERT_EQ(Fixed(v, precision), Printf(format, v)) << v << " precision " << precision;
        }
    }
}

TEST(FormatTest, PaddedForms) {
    EXPECT_EQ(FixedString(-1.0, 3, 12), "      -1.000");
    EXPECT_EQ(FixedString(123456789012.5, 3, 12), "123456789012.500");
    EXPECT_EQ(IntString(7, 4, true), "0007");
    // The sign counts towards the width and the zeros follow it.
    EXPECT_EQ(IntString(-7, 4, true), "-007");
    EXPECT_EQ(IntString(12345, 4, true), "12345");
    EXPECT_EQ(IntString(-3, 5), "   -3");
}

TEST(FormatTest, PaddedFixedMatchesPrintfWithAWidth) {
    // The padded form writes the spaces itself, before the digits; the
    // bytes after what it returns are not its result and are not compared.
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int> exponent(-60, 60);
    std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
    const double specials[] = {0.0, -0.0, -0.0004, 999999999.9995, 1e20, -1e300,
                               std::numeric_limits<double>::infinity(), std::nan("")};
    auto check = [](double v, int precision, int width) {
        char format[16];
        // Width 12 and precision 3 give "%12.3f". Width 0 gives "%0.3f", where the 0 is a flag and
        // not a width, so nothing is padded.
        std::snprintf(format, sizeof format, "%%%d.%df", width, precision);
        std::string expected = Printf(format, v);
        // Printf ignores the format for a NaN, so the padding is added here: width 12 gives nine
        // spaces and "nan". The test on the width keeps the unsigned subtraction from wrapping.
        if (std::isnan(v)) expected = std::string(width > 3 ? static_cast<std::size_t>(width) - 3 : 0, ' ') + "nan";
        char buffer[kMaxFixedChars + 8];
        // The filler makes a byte that is counted in the result but was not written show up as an
        // x.
        std::memset(buffer, 'x', sizeof buffer);
        const std::size_t n = FormatFixedPadded(buffer, v, precision, static_cast<std::size_t>(width));
        // Inside a lambda, ASSERT returns from the lambda only, so the loops below go on to the
        // next case.
        ASSERT_EQ(std::string(buffer, n), expected) << v << " precision " << precision << " width " << width;
    };
    for (double v : specials) {
        for (int width : {0, 1, 6, 12, 20}) check(v, 3, width);
    }
    for (int i = 0; i < 50000; ++i) {
        double v = std::ldexp(mantissa(random), exponent(random));
        for (int precision : {0, 3, 6, 9}) {
            for (int width : {0, 5, 12, 24}) check(v, precision, width);
        }
    }
}

TEST(FormatTest, IgnoresTheProcessLocale) {
    // Only a locale with a decimal comma can show a dependence on it.
    const char* found = test::SetCommaLocale();
    if (found == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma is installed (localedef -i de_DE -f UTF-8 de_DE.UTF-8)";
    }
    const std::string fixed = Fixed(1234.5678, 3);
    // Restored before the check, because the other tests' snprintf calls would otherwise write a
    // decimal comma.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(fixed, "1234.568") << found;
}

}  // namespace
}  // namespace kelvorin::platform

namespace kelvorin::platform {
namespace {

std::string Printf3(double v) {
    if (std::isnan(v)) return NanForm(v);
    char buffer[400];
    int n = std::snprintf(buffer, sizeof buffer, "%.3f", v);
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string Fixed3(double v) {
    char buffer[platform::kMaxFixedChars];
    return std::string(buffer, FormatFixed(buffer, v, 3));
}

TEST(FormatFixedThreeDecimalsTest, MatchesPrintfOnEdgeValues) {
    const double cases[] = {0.0, -0.0, 1e-300, -1e-300, 4.9e-324, -0.0004, -0.0005, 0.0005, 0.0625, 0.1875, -0.0625,
                            2.5e-4, 0.001, 0.9995, 1.0005, 999.9995, -7999.5, 12345.6785, 1e15 - 0.5, 1e15, -1e15,
                            9.999999999999998e14, 123456789.0125, 0.3125, 2.0625, 1e20, -1e300,
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::denorm_min()};
    for (double v : cases) EXPECT_EQ(Fixed3(v), Printf3(v)) << v;
}

TEST(FormatFixedThreeDecimalsTest, MatchesPrintfOnManyValues) {
    // Exact ties (k + 0.5 thousandths with a dyadic value), their neighbours
    // one ulp away, decimal thousandths, and random magnitudes.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    int checked = 0;
    for (int k = -20000; k <= 20000; ++k) {
        // For k = 62 the first form is 125 / 2000 = 0.0625, an exact tie. The third is a tie for
        // every odd k, being 62.5 thousandths times k.
        for (double v : {(2.0 * k + 1) / 2000.0, k / 1000.0, k * 0.0625, k * 0.0078125 + 30000.0}) {
            for (double w : {v, std::nextafter(v, 1e300), std::nextafter(v, -1e300)}) {
                ASSERT_EQ(Fixed3(w), Printf3(w)) << w;
                ++checked;
            }
        }
    }
    for (int i = 0; i < 200000; ++i) {
        std::uint64_t bits = next();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        // Keep magnitudes where the fast path works, with all mantissas.
        int ignored = 0;
        // For finite nonzero bits frexp leaves a magnitude in [0.5, 1), and the new exponent runs
        // from -60 to 49. Infinities and NaNs pass through both calls and are compared too.
        v = std::ldexp(std::frexp(v, &ignored), static_cast<int>(next() % 110) - 60);
        ASSERT_EQ(Fixed3(v), Printf3(v)) << v;
        ++checked;
    }
    // The loops make 480012 + 200000 checks, so this fails if one of them is cut short.
    EXPECT_GT(checked, 400000);
}

}  // namespace
}  // namespace kelvorin::platform
