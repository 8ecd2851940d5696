// The element step through whole conversions of small sheets whose corner is
// (0, 0) with unit value 1000 (or as given), so DM units are plane units.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "dm/DmReader.h"
#include "dm/DmRecords.h"
#include "platform/Paths.h"
#include "dm/DmTestRecords.h"
#include "support/ScratchDir.h"

namespace kelvorin {
namespace {

using test::Elem;
using test::Fields;
using test::Rec;
using test::Right;

std::string Head(const char* keyword, const char* numberAndCode, int count) {
    return std::string(keyword) + "\r\n" + numberAndCode + "\r\n\"\"\r\n" + std::to_string(count) + "\r\n";
}

std::string Pt(const char* xy) { return std::string(xy) + "    0\r\n"; }

class DmElementsTest : public test::ScratchDirTest {
protected:
    std::string Body(const std::vector<std::string>& elements, const std::string& unit = "",
                     std::int16_t scaleOverride = 0) {
        std::vector<std::string> records = {Rec({{3, "09LD0000"}}), Rec({{45, unit}}), "third", "H "};
        records.insert(records.end(), elements.begin(), elements.end());
        std::string bytes;
        for (const std::string& r : records) bytes += r + "\r\n";
        PutFile("DM/T.SHI", bytes);
        std::string dmPath = platform::MakePath(PathOf("DM"), "T.SHI");
        const dm::DmStatus status = ConvertDmToIntermediate(dmPath.c_str(), PathOf("ZavTmp").c_str(), 1, scaleOverride);
        EXPECT_EQ(status, dm::DmStatus::kDmOk) << dm::DmStatusText(status);
        std::string out = FileBytes("ZavTmp");
        platform::RemoveFile(PathOf("ZavTmp"));
        std::size_t start = out.find("2500\r\n");
        if (start == std::string::npos || out.size() < start + 11 || out.substr(out.size() - 5) != "EOF\r\n") {
            ADD_FAILURE() << "not a complete intermediate file:\n" << out;
            return out;
        }
        return out.substr(start + 6, out.size() - 5 - start - 6);
    }
};

TEST_F(DmElementsTest, LinePointsComeFromAsManyRecordsAsDeclared) {
    // Six points from the first record, two from the second.
    const std::string six = Fields({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    EXPECT_EQ(Body({Elem("E1", 2101, 2, 8, 2), six, Fields({13, 14, 15, 16})}),
              Head("LINE", "0 2101", 8) + Pt("       2.000       1.000") + Pt("       4.000       3.000") +
                  Pt("       6.000       5.000") + Pt("       8.000       7.000") + Pt("      10.000       9.000") +
                  Pt("      12.000      11.000") + Pt("      14.000      13.000") + Pt("      16.000      15.000"));
    // Five points: all from the first record, the second is still read (an
    // element after it would otherwise be lost).
    std::string body = Body({Elem("E1", 2101, 2, 5, 2), six, Elem("E1", 2101, 2, 1, 1), Fields({0, 0})});
    EXPECT_EQ(body.find("LINE"), body.rfind("LINE")) << body;
    const std::string last = Pt("      10.000       9.000");
    EXPECT_EQ(body.substr(body.size() - last.size()), last);
    // Count 0: no point lines, records read all the same.
    EXPECT_EQ(Body({Elem("E1", 2101, 2, 0, 1), six}), Head("LINE", "0 2101", 0));
    // More points declared than the records hold: the count as declared and
    // only the points that are there.
    body = Body({Elem("E1", 2101, 2, 10, 1), six});
    const std::string head = Head("LINE", "0 2101", 10);
    EXPECT_EQ(body.substr(0, head.size()), head);
    EXPECT_EQ(body.size(), head.size() + 6 * last.size());
}

TEST_F(DmElementsTest, ThreeDimensionalRecordsHoldFourPoints) {
    const std::string rec = Fields({1, 2, 99, 3, 4, 99, 5, 6, 99, 7, 8, 99});
    EXPECT_EQ(Body({Elem("E1", 2101, 3, 8, 2), rec, rec}),
              Head("LINE", "0 2101", 8) + Pt("       2.000       1.000") + Pt("       4.000       3.000") +
                  Pt("       6.000       5.000") + Pt("       8.000       7.000") + Pt("       2.000       1.000") +
                  Pt("       4.000       3.000") + Pt("       6.000       5.000") + Pt("       8.000       7.000"));
}

TEST_F(DmElementsTest, ValueRuleAndE2Scaling) {
    struct Case {
        const char* tag;
        int code;
        long long value;
        const char* unit;
        std::int16_t scaleOverride;
        const char* numberAndCode;
    };
    const Case cases[] = {
        {"E2", 7105, 1234, "  1", 0, "123 7105"},    {"E2", 7105, 1234, "500", 0, "1234 7105"},
        {"E2", 7105, -1239, "  1", 0, "-123 7105"},  {"E2", 7105, 1234, "500", 999, "123400 7105"},
        {"E1", 7105, 1234, "  1", 0, "1234 7105"},   {"E2", 7150, 1234, "  1", 0, "0 7150"},
        {"E1", 2101, 1234, "", 0, "0 2101"},         {"E1", 7312, 55, "", 0, "55 7312"},
        {"E1", 7313, 55, "", 0, "0 7313"},           {"E1", 7100, 55, "", 0, "0 7100"},
        {"E1", 7101, 55, "", 0, "55 7101"},          {"E1", 7107, 55, "", 0, "55 7107"},
        {"E1", 7108, 55, "", 0, "0 7108"},           {"E1", 7301, 55, "", 0, "55 7301"},
        {"E1", 12, 0, "", 0, "0 0012"},              {"E1", -5, 0, "", 0, "0 -005"},
    };
    for (const Case& c : cases) {
        std::string body = Body({Elem(c.tag, c.code, 2, 0, 0, c.value)}, c.unit, c.scaleOverride);
        EXPECT_EQ(body, Head("LINE", c.numberAndCode, 0)) << c.tag << ' ' << c.code << ' ' << c.unit;
    }
}

TEST_F(DmElementsTest, PointTakesItsOwnPairAndPassesOverItsRecords) {
    std::string point = Rec({{1, "E5"}, {3, "7301"}, {32, "   2"}, {36, "    150"}, {43, "    250"}, {50, "    777"}});
    EXPECT_EQ(Body({point, Elem("E1", 2101, 2, 0, 0), Elem("E1", 2101, 2, 0, 0)}),
              Head("POINT", "777 7301", 1) + Pt("     250.000     150.000") + "    0.000\r\n");
}

TEST_F(DmElementsTest, DirectionMarksPairTheirPoints) {
    // Pairs along +x, -x, -y, +y and toward (4, -3); a fifth odd point is dropped.
    std::string marks = Body({Elem("E6", 6301, 2, 11, 2), Fields({0, 0, 0, 5, 0, 0, 0, -5, 0, 0, -2, 0}),
                              Fields({0, 0, 1, 0, 0, 0, -3, 4, 9, 9})});
    const char* expected[] = {"    0.000", "  180.000", "  -90.000", "   90.000", "  -36.870"};
    std::string want;
    for (const char* angle : expected) {
        want += Head("POINT", "0 6301", 1) + Pt("       0.000       0.000") + angle + "\r\n";
    }
    EXPECT_EQ(marks, want);
    EXPECT_EQ(Body({Elem("E6", 6301, 2, 1, 1), Fields({3, 3})}), "");
}

TEST_F(DmElementsTest, DirectionListKeepsTheFirst512Points) {
    // 600 points in 100 records: 256 marks from the first 512 points, and the
    // element after them is still found.
    std::vector<std::string> records = {Elem("E6", 6301, 2, 600, 100)};
    for (int r = 0; r < 100; ++r) records.push_back(Fields({r, 0, r, 1, r, 0, r, 1, r, 0, r, 1}));
    records.push_back(Elem("E1", 2101, 2, 0, 0));
    std::string body = Body(records);
    std::size_t marks = 0;
    for (std::size_t at = body.find("POINT"); at != std::string::npos; at = body.find("POINT", at + 1)) ++marks;
    EXPECT_EQ(marks, 256u);
    EXPECT_NE(body.find("       0.000      85.000"), std::string::npos) << "point 511 lies in record 86";
    EXPECT_EQ(body.find("      86.000"), std::string::npos);
    const std::string line = Head("LINE", "0 2101", 0);
    EXPECT_EQ(body.substr(body.size() - line.size()), line);
}

TEST_F(DmElementsTest, CircleAndArcWithoutUsablePoints) {
    // A record count below 1 gives no entry, and no record is taken from the
    // element; collinear points give none and the conversion goes on.
    const std::string after = Head("LINE", "0 2101", 0);
    EXPECT_EQ(Body({Elem("E3", 2110, 2, 3, 0), Elem("E1", 2101, 2, 0, 0)}), after);
    EXPECT_EQ(Body({Elem("E4", 2110, 2, 3, -1), Elem("E1", 2101, 2, 0, 0)}), after);
    EXPECT_EQ(Body({Elem("E3", 2110, 2, 3, 1), Fields({0, 0, 1, 1, 2, 2}), Elem("E1", 2101, 2, 0, 0)}), after);
}

TEST_F(DmElementsTest, PassedOverAndUnknownRecords) {
    const std::string line = Elem("E1", 2101, 2, 0, 0);
    // E8 passes over three records; after E9 the very next record is an element again.
    EXPECT_EQ(Body({Elem("E8", 1, 2, 0, 3), line, line, line, Elem("E9", 1, 2, 0, 3), line, "", "x", "E", line}),
              Head("LINE", "0 2101", 0) + Head("LINE", "0 2101", 0));
}

}  // namespace
}  // namespace kelvorin
