#include "dxf/LineStyles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace kelvorin::test {
namespace {

std::vector<double> Elements(const LineStyle& s) {
    return std::vector<double>(s.elements.begin(), s.elements.begin() + static_cast<std::ptrdiff_t>(s.elementCount));
}

// Every entry is well formed for its kind: a dashed pattern of dashes and
// gaps, a dotted one of dots and gaps, a chain of both dashes and dots,
// each element followed by a gap; solid and double lines without elements,
// and only double lines with a spacing.
TEST(LineStylesTest, EveryEntryFitsItsPattern) {
    std::size_t count = 0;
    const LineStyle* styles = LineStyles(&count);
    ASSERT_GT(count, 0u);
    std::set<std::string> names;
    std::set<std::vector<double>> patterns;
    for (std::size_t i = 0; i < count; ++i) {
        const LineStyle& s = styles[i];
        SCOPED_TRACE(s.code);
        if (i > 0) {
            EXPECT_LT(styles[i - 1].code, s.code) << "ascending codes";
        }
        EXPECT_TRUE(names.insert(s.name).second) << "unique name " << s.name;
        for (const char* c = s.name; *c != '\0'; ++c) {
            EXPECT_TRUE((*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_') << s.name;
        }
        EXPECT_GT(std::strlen(s.reason), 20u);
        EXPECT_GT(s.width, 0.0);
        ASSERT_LE(s.elementCount, kMaxLineStyleElements);
        const std::vector<double> e = Elements(s);
        const bool patterned = s.pattern != LinePattern::kSolid && s.pattern != LinePattern::kDouble;
        EXPECT_EQ(!e.empty(), patterned);
        EXPECT_EQ(s.doubleSpacing > 0.0, s.pattern == LinePattern::kDouble);
        if (!patterned) continue;
        EXPECT_TRUE(patterns.insert(e).second) << "each pattern differs from the others";
        ASSERT_EQ(e.size() % 2, 0u);
        bool dash = false;
        bool dot = false;
        for (std::size_t k = 0; k < e.size(); k += 2) {
            EXPECT_GE(e[k], 0.0) << "a dash or dot at " << k;
            EXPECT_LE(e[k + 1], -0.3) << "a visible gap after element " << k;
            if (e[k] > 0.0) {
                EXPECT_GE(e[k], 0.5);
                dash = true;
            } else {
                dot = true;
            }
        }
        EXPECT_EQ(dash, s.pattern != LinePattern::kDotted);
        EXPECT_EQ(dot, s.pattern != LinePattern::kDashed);
        EXPECT_GT(PatternLength(s), 0.0);
    }
}

// The codes a map reader tells apart by their line, and their kinds; codes
// outside the table draw solid.
TEST(LineStylesTest, CoversTheCodesThatAreNotSolid) {
    struct Case {
        int code;
        LinePattern pattern;
    } cases[] = {
        {1101, LinePattern::kDashDot}, {1103, LinePattern::kDashDot}, {1104, LinePattern::kDashDot},
        {1106, LinePattern::kDashDot}, {2103, LinePattern::kDashed},  {2106, LinePattern::kDashed},
        {6130, LinePattern::kDashDot}, {6140, LinePattern::kDouble},  {6301, LinePattern::kDotted},
        {7103, LinePattern::kDashed},  {7201, LinePattern::kSolid},   {7211, LinePattern::kSolid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const LineStyle* s = FindLineStyle(c.code);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->code, c.code);
        EXPECT_EQ(s->pattern, c.pattern);
    }
    for (int code : {0, 1100, 2101, 3001, 7101, 7102, 99999, -1103}) {
        EXPECT_EQ(FindLineStyle(code), nullptr) << code;
    }
    EXPECT_DOUBLE_EQ(PatternLength(*FindLineStyle(1101)), 4.0 + 3 * 0.7);
    EXPECT_STREQ(LinePatternName(LinePattern::kDashDot), "dash-dot");
    EXPECT_STREQ(LinePatternName(LinePattern::kDouble), "double");
}

}  // namespace
}  // namespace kelvorin::test
