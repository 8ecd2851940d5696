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

namespace kelvorin::platform {
namespace {

std::string Printf(const char* format, double value) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string Fixed(double value, int precision) {
    char buffer[kMaxFixedChars];
    return std::string(buffer, FormatFixed(buffer, value, precision));
}

TEST(FormatTest, MatchesPrintfOnSpecialAndHalfwayValues) {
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
        ASSERT_EQ(Fixed(v, 3), Printf("%.3f", v)) << v;
        // Values that lie on or next to a halfway point of the third decimal.
        double h = (static_cast<double>(thousandths(random)) + 0.5) / 1000.0;
        ASSERT_EQ(Fixed(h, 3), Printf("%.3f", h)) << h;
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
            format[2] = static_cast<char>('0' + precision);
            ASSERT_EQ(Fixed(v, precision), Printf(format, v)) << v << " precision " << precision;
        }
    }
}

TEST(FormatTest, PaddedForms) {
    EXPECT_EQ(FixedString(-1.0, 3, 12), "      -1.000");
    EXPECT_EQ(FixedString(123456789012.5, 3, 12), "123456789012.500");
    EXPECT_EQ(IntString(7, 4, true), "0007");
    EXPECT_EQ(IntString(-7, 4, true), "-007");
    EXPECT_EQ(IntString(12345, 4, true), "12345");
    EXPECT_EQ(IntString(-3, 5), "   -3");
}

TEST(FormatTest, IgnoresTheProcessLocale) {
    // A locale with a decimal comma, where one is installed.
    const char* names[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C.UTF-8"};
    for (const char* name : names) {
        if (std::setlocale(LC_ALL, name) != nullptr) break;
    }
    EXPECT_EQ(Fixed(1234.5678, 3), "1234.568");
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace kelvorin::platform

namespace kelvorin::platform {
namespace {

// What the C library's atof gives in the "C" locale.
double CLibraryAtof(const char* text) {
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "C");
    const double value = std::atof(text);
    std::setlocale(LC_NUMERIC, saved.c_str());
    return value;
}

TEST(ReadLeadingNumberTest, ReadsAsTheCLibraryDoes) {
    const char* const texts[] = {
        "10", "2500", "9.99", "", "  2500", "\t\n 7", "1:2500", "+12", "-12", "12abc", "abc", ".5", "5.", ".",
        "1e3", "1e", "1e+", "1E-2x", "0x1A", "0x", "0xg", "0x.8p4", "0X1p3", "inf", "-INF", "infinity", "nan",
        "1e400", "-1e400", "1e-400", "00010", "2,500", "+-3", "- 3", "１０",
    };
    for (const char* text : texts) {
        const double expected = CLibraryAtof(text);
        const double actual = ReadLeadingNumber(text);
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(actual)) << '"' << text << '"';
        } else {
            EXPECT_EQ(actual, expected) << '"' << text << '"';
        }
    }
}

TEST(ReadLeadingNumberTest, FullWidthDigitsReadAsZero) {
    EXPECT_EQ(ReadLeadingNumber("２５００"), 0.0);
    EXPECT_EQ(ReadLeadingNumber("　2500"), 0.0);  // a full-width blank is not skipped
}

TEST(ReadLeadingNumberTest, DecimalPointWhateverTheLocale) {
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale installed";
    const double value = ReadLeadingNumber("2500.5");
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(value, 2500.5);
}

}  // namespace
}  // namespace kelvorin::platform

namespace kelvorin::platform {
namespace {

std::string Printf3(double v) {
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
        v = std::ldexp(std::frexp(v, &ignored), static_cast<int>(next() % 110) - 60);
        ASSERT_EQ(Fixed3(v), Printf3(v)) << v;
        ++checked;
    }
    EXPECT_GT(checked, 400000);
}

}  // namespace
}  // namespace kelvorin::platform
