/*
 * Checks that ReadLeadingNumber reads a number from the start of a text as atof does in the "C"
 * locale. A helper runs atof under that locale as the reference, and further tests fix the results
 * for full-width digits and for a locale with a decimal comma.
 */
#include "app/ScaleText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kelvorin {
namespace {

// What the C library's atof gives in the "C" locale.
double CLibraryAtof(const char* text) {
    // A later setlocale call may overwrite the text this one returns, so the name is copied before
    // the locale changes.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "C");
    const double value = std::atof(text);
    std::setlocale(LC_NUMERIC, saved.c_str());
    return value;
}

TEST(ScaleTextTest, ReadsAsTheCLibraryDoes) {
    const char* const texts[] = {
        "10", "2500", "9.99", "", "  2500", "\t\n 7", "1:2500", "+12", "-12", "12abc", "abc", ".5", "5.", ".",
        "1e3", "1e", "1e+", "1E-2x", "0x1A", "0x", "0xg", "0x.8p4", "0X1p3", "inf", "-INF", "infinity", "nan",
        "1e400", "-1e400", "1e-400", "00010", "2,500", "+-3", "- 3", "１０",
    };
    for (const char* text : texts) {
        const double expected = CLibraryAtof(text);
        const double actual = ReadLeadingNumber(text);
        // NaN compares unequal even to itself, so EXPECT_EQ would fail on a correct result.
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(actual)) << '"' << text << '"';
        } else {
            EXPECT_EQ(actual, expected) << '"' << text << '"';
        }
    }
}

TEST(ScaleTextTest, FullWidthDigitsReadAsZero) {
    EXPECT_EQ(ReadLeadingNumber("２５００"), 0.0);
    EXPECT_EQ(ReadLeadingNumber("　2500"), 0.0);  // a full-width blank is not skipped
}

TEST(ScaleTextTest, DecimalPointWhateverTheLocale) {
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale installed";
    const double value = ReadLeadingNumber("2500.5");
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(value, 2500.5);
}

}  // namespace
}  // namespace kelvorin
