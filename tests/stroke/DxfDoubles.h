// Test double of the DXF layer for the stroke module: WriteLine records each
// call instead of writing DXF groups.
#pragma once

#include <string>
#include <vector>

namespace kelvorin::test {

struct RecordedLine {
    int code;
    double x1;
    double y1;
    double x2;
    double y2;
};

// The lines written since the last ClearRecordedLines.
const std::vector<RecordedLine>& RecordedLines();
void ClearRecordedLines();

// "x1,y1 x2,y2" with three decimals, as the DXF file would show the values.
std::string Describe(const RecordedLine& line);

}  // namespace kelvorin::test
