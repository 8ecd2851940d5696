/*
 * Stands in for the functions that write DXF output, so a test can check what its caller asked for
 * without real DXF being produced. The functions in namespace kelvorin pass their arguments
 * through the Record helpers into one file-wide list, which tests read through DxfCalls or
 * DxfCallNames. That list and the header result outlive a single test, so ResetDxfDoubles has to
 * run between tests that must not see each other's calls. The output state argument is ignored
 * throughout, so nothing recorded depends on it.
 */
#include "DxfDoubles.h"

#include "dxf/DxfEntities.h"
#include "dxf/DxfFrame.h"

namespace kelvorin::test {

namespace {

std::vector<DxfCall> calls;
DxfHeaderStatus headerResult = DxfHeaderStatus::kDxfHeaderWritten;

// Appends a fresh entry and returns it for the caller to fill in; fields left alone keep the
// defaults of DxfCall. The reference points into the vector, so it must be used before the next
// Record call, which may reallocate the storage. A null stream records the call without a marker
// line.
DxfCall& Record(platform::TextWriter* out, const char* name) {
    if (out != nullptr) {
        out->write(name);
        out->write("\n");
    }
    calls.push_back(DxfCall{});
    calls.back().name = name;
    return calls.back();
}

void RecordPolyline(platform::TextWriter& out, const char* name, int count, const PolylineVertex* vertices, int code,
                    int linetype) {
    DxfCall& call = Record(&out, name);
    call.count = count;
    // Copies the vertices, so the caller may reuse its buffer afterwards. The array must hold at
    // least count elements, and count must not be negative.
    call.vertices.assign(vertices, vertices + count);
    call.code = code;
    call.linetype = linetype;
}

void RecordPoint(platform::TextWriter& out, const char* name, double x, double y, int code, float angle) {
    DxfCall& call = Record(&out, name);
    call.x = x;
    call.y = y;
    call.code = code;
    call.angle = angle;
}

void RecordText(platform::TextWriter& out, const char* name, double x, double y, int code, float angle, float height,
                float width, float spacing, int textKind, int vertical, const char* text) {
    DxfCall& call = Record(&out, name);
    call.x = x;
    call.y = y;
    call.code = code;
    call.angle = angle;
    call.height = height;
    call.width = width;
    call.spacing = spacing;
    call.textKind = textKind;
    call.vertical = vertical;
    // Copies up to the terminating zero, so text must not be null.
    call.text = text;
}

}  // namespace

// Hands out the live list, not a copy: a later call or a reset changes what the holder of the
// reference sees.
std::vector<DxfCall>& DxfCalls() { return calls; }

std::vector<std::string> DxfCallNames() {
    std::vector<std::string> names;
    for (const DxfCall& call : calls) names.push_back(call.name);
    return names;
}

void ResetDxfDoubles() {
    calls.clear();
    headerResult = DxfHeaderStatus::kDxfHeaderWritten;
}

void SetHeaderResult(DxfHeaderStatus result) { headerResult = result; }

}  // namespace kelvorin::test

namespace kelvorin {


void SetRelativeFrame(DxfOutputState&, double minX, double minY) {
    // Has no stream to write to, so this call shows up in the list but leaves no marker in the
    // output.
    test::DxfCall& call = test::Record(nullptr, "SetRelativeFrame");
    call.x = minX;
    call.y = minY;
}

DxfHeaderStatus WriteDxfHeader(const DxfOutputState&, platform::TextWriter& out, const SheetExtents& extents) {
    // Returns before Record, so a failing header leaves neither a marker nor an entry in the list.
    if (test::headerResult != DxfHeaderStatus::kDxfHeaderWritten) return test::headerResult;
    test::Record(&out, "HEADER").extents = extents;
    return DxfHeaderStatus::kDxfHeaderWritten;
}

DxfHeaderStatus WriteDxfHeaderRelative(const DxfOutputState&, platform::TextWriter& out, const SheetExtents& extents) {
    if (test::headerResult != DxfHeaderStatus::kDxfHeaderWritten) return test::headerResult;
    test::Record(&out, "HEADER_RELATIVE").extents = extents;
    return DxfHeaderStatus::kDxfHeaderWritten;
}

void WriteDxfTrailer(platform::TextWriter& out) {
    test::Record(&out, "TRAILER");
}

void WritePolyline(const DxfOutputState&, platform::TextWriter& out, int count, const PolylineVertex* vertices, int code, int linetypeIndex) {
    test::RecordPolyline(out, "POLYLINE", count, vertices, code, linetypeIndex);
}

void WritePolylineRelative(const DxfOutputState&, platform::TextWriter& out, int count, const PolylineVertex* vertices, int code,
                           int linetypeIndex) {
    test::RecordPolyline(out, "POLYLINE_RELATIVE", count, vertices, code, linetypeIndex);
}

void WriteElevatedPolyline(const DxfOutputState&, platform::TextWriter& out, int count, const PolylineVertex* vertices,
                           int code, int linetypeIndex, double, bool relative) {
    // The unnamed double is dropped, so a test cannot check it here; the relative flag survives
    // only in the name, true giving POLYLINE_ELEVATED_RELATIVE.
    test::RecordPolyline(out, relative ? "POLYLINE_ELEVATED_RELATIVE" : "POLYLINE_ELEVATED", count, vertices, code,
                         linetypeIndex);
}

void WriteElevatedPoint(const DxfOutputState&, platform::TextWriter& out, double x, double y, double, int code,
                        float angle, bool relative) {
    // As with the elevated polyline, the unnamed double goes unrecorded and the flag only picks
    // the name.
    test::RecordPoint(out, relative ? "POINT_ELEVATED_RELATIVE" : "POINT_ELEVATED", x, y, code, angle);
}

void WritePoint(const DxfOutputState&, platform::TextWriter& out, double x, double y, int code, float angle) {
    test::RecordPoint(out, "POINT", x, y, code, angle);
}

void WritePointRelative(const DxfOutputState&, platform::TextWriter& out, double x, double y, int code, float angle) {
    test::RecordPoint(out, "POINT_RELATIVE", x, y, code, angle);
}

void WriteText(const DxfOutputState&, platform::TextWriter& out, double x, double y, int code, float angle, float height, float width,
               float spacing, int textKind, int vertical, const char* text) {
    test::RecordText(out, "TEXT", x, y, code, angle, height, width, spacing, textKind, vertical, text);
}

void WriteTextRelative(const DxfOutputState&, platform::TextWriter& out, double x, double y, int code, float angle, float height, float width,
                       float spacing, int textKind, int vertical, const char* text) {
    test::RecordText(out, "TEXT_RELATIVE", x, y, code, angle, height, width, spacing, textKind, vertical, text);
}

}  // namespace kelvorin
