#include "dxf/DxfGroups.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/TextFile.h"

namespace kelvorin {
namespace {

// Code lines come from a table for the codes 0 to 999 and from the general
// formatter for any other code; both must give "%3d" and CR LF.
TEST(DxfGroups, CodeLinesAreRightAlignedInThreeColumns) {
    for (int code : {0, 1, 5, 9, 10, 62, 99, 100, 370, 999, 1000, 1071, -1, -42}) {
        SCOPED_TRACE(code);
        char expected[32];
        std::snprintf(expected, sizeof expected, "%3d\r\nV\r\n", code);
        platform::StringTextWriter out;
        WriteGroup(out, code, "V");
        EXPECT_EQ(out.str(), expected);
    }
}

TEST(DxfGroups, RealValuesWithThreeDecimals) {
    for (double value : {0.0, 12345.6789, -0.5, -0.0004, 0.0005, 1e15, -7990.005}) {
        SCOPED_TRACE(value);
        char expected[64];
        std::snprintf(expected, sizeof expected, " 10\r\n%.3f\r\n", value);
        platform::StringTextWriter out;
        WriteRealGroup(out, 10, value);
        EXPECT_EQ(out.str(), expected);
    }
}

// GroupBytes holds groups up to its capacity with the bytes WriteGroup and
// WriteRealGroup give; one group more aborts where the check is built in.
TEST(DxfGroups, GroupBytesFillsToItsCapacityAndNoFurther) {
    GroupBytes groups;
    platform::StringTextWriter expected;
    groups.realGroup(10, -1e12 - 0.5);
    WriteRealGroup(expected, 10, -1e12 - 0.5);
    const std::size_t left = GroupBytes::kCapacity - kRealGroupRoom;
    const std::string value(left - kCodeLineSize - 2, 'x');
    groups.group(1, value);
    WriteGroup(expected, 1, value);
    EXPECT_EQ(std::string(groups.data(), groups.size()), expected.str());

    if (!kCheckGroupBytes) GTEST_SKIP() << "this build does not check GroupBytes";
    GroupBytes full;
    full.group(1, std::string(GroupBytes::kCapacity - kCodeLineSize - 2, 'x'));
    EXPECT_DEATH(full.group(0, ""), "does not fit");
    GroupBytes almost;
    almost.group(1, std::string(GroupBytes::kCapacity - kRealGroupRoom - kCodeLineSize - 1, 'x'));
    EXPECT_DEATH(almost.realGroup(10, 0.0), "does not fit");
}

}  // namespace
}  // namespace kelvorin
