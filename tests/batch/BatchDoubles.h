// Recording stand-ins for the conversion steps the batch run calls.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Records.h"

namespace kelvorin::test {

struct BatchDoubles {
    std::vector<std::string> calls;             // one line per call, in order
    std::map<std::string, int> dmResults;       // by DM path; default 0
    std::map<std::string, SheetExtents> sheets; // extents a conversion reports, by base name
    std::map<std::string, int> dxfResults;      // by base name; default 1 (a piece is written only on success)
    std::string interruptInDxf;                 // base name whose DXF conversion SIGTERM cuts short
    bool headerFails = false;
};

BatchDoubles& Doubles();
void ResetDoubles();

}  // namespace kelvorin::test
