/*
 * Stands in for the DXF line writer: each call appends its code and end points to one file-wide
 * list, which the test functions return, empty or format. The list grows until it is cleared, so
 * tests must clear it between drawings.
 */
#include "DxfDoubles.h"

#include "dxf/DxfEntities.h"
#include "dxf/DxfFrame.h"
#include "platform/Format.h"

namespace kelvorin {

namespace {
std::vector<test::RecordedLine> gLines;
}  // namespace

int WriteLine(const DxfOutputState&, platform::TextWriter& out, int code, double x1, double y1, double x2, double y2) {
    gLines.push_back({code, x1, y1, x2, y2});
    out.write("LINE\n");
    return 0;
}


namespace test {

const std::vector<RecordedLine>& RecordedLines() { return gLines; }
void ClearRecordedLines() { gLines.clear(); }

std::string Describe(const RecordedLine& line) {
    using platform::FixedString;
    return FixedString(line.x1, 3) + "," + FixedString(line.y1, 3) + " " + FixedString(line.x2, 3) + "," +
           FixedString(line.y2, 3);
}

}  // namespace test
}  // namespace kelvorin
