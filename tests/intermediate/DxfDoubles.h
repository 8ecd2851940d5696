// Link-time doubles of the DXF layer for the intermediate module's tests:
// every call is recorded with its arguments, and each writes one marker
// line ("HEADER", "POLYLINE", ...) into its stream so that a test can also
// see what reached the output file, and in which order.
#pragma once

#include <string>
#include <vector>

#include "Records.h"
#include "dxf/DxfFrame.h"

namespace kelvorin::test {

struct DxfCall {
    std::string name;
    SheetExtents extents;
    int count = 0;
    std::vector<PolylineVertex> vertices;
    double x = 0.0;
    double y = 0.0;
    int code = 0;
    int linetype = 0;
    float angle = 0.0f;
    float height = 0.0f;
    float width = 0.0f;
    float spacing = 0.0f;
    int textKind = 0;
    int vertical = 0;
    std::string text;
};

std::vector<DxfCall>& DxfCalls();
// Names of the recorded calls, in order.
std::vector<std::string> DxfCallNames();
// Clears the record and makes the head writers succeed again.
void ResetDxfDoubles();
// Result of WriteDxfHeader and WriteDxfHeaderRelative; any other than
// kDxfHeaderWritten writes nothing.
void SetHeaderResult(DxfHeaderStatus result);

}  // namespace kelvorin::test
