/*
 * Turns each replayed entity into one call of a DXF writer, chosen by two settings: whether
 * heights are wanted and whether coordinates are relative. Lines and points first ask the
 * code-range helpers for a height; if there is none, they take the flat form. Text has no height
 * path.
 */
#include "intermediate/EntitySink.h"

#include "dxf/DxfEntities.h"

namespace kelvorin {

// On false the output is left untouched, so callers use it only after true.
bool ContourElevation(int code, std::int32_t number, double* elevation) {
    if (code < 7101 || code > 7107) return false;
    // The reader has already scaled E2 contour values to metres.
    *elevation = static_cast<double>(number);
    return true;
}

bool PointHeight(int code, std::int32_t number, double* height) {
    if (code < 7301 || code > 7312) return false;
    // Control points and spot heights record their height in tenths of a
    // metre: 579 is the 57.9 of the label beside the point.
    *height = static_cast<double>(number) / 10.0;
    return true;
}

void DxfEntitySink::polyline(const PolylineEntity& line) {
    Progress(dxf_.warnings);
    double elevation = 0.0;
    // The height test comes first because the elevated writer serves both modes through its last
    // argument. With heights off, a contour such as 7101 is written flat and its number is
    // dropped.
    if (dxf_.heights && ContourElevation(line.code, line.number, &elevation)) {
        WriteElevatedPolyline(dxf_, out_, line.count, line.vertices, line.code, line.linetypeIndex, elevation, relative_);
    } else if (relative_) {
        WritePolylineRelative(dxf_, out_, line.count, line.vertices, line.code, line.linetypeIndex);
    } else {
        WritePolyline(dxf_, out_, line.count, line.vertices, line.code, line.linetypeIndex);
    }
}

void DxfEntitySink::text(const TextEntity& t) {
    Progress(dxf_.warnings);
    if (relative_) {
        WriteTextRelative(dxf_, out_, t.x, t.y, t.code, t.angle, t.height, t.width, t.spacing, t.textKind, t.vertical,
                          t.text);
    } else {
        WriteText(dxf_, out_, t.x, t.y, t.code, t.angle, t.height, t.width, t.spacing, t.textKind, t.vertical, t.text);
    }
}

void DxfEntitySink::point(const PointEntity& p) {
    Progress(dxf_.warnings);
    double z = 0.0;
    // Code 7312 with number 579 gives z 57.9, while 7313 falls through to the flat forms.
    if (dxf_.heights && PointHeight(p.code, p.number, &z)) {
        WriteElevatedPoint(dxf_, out_, p.x, p.y, z, p.code, p.angle, relative_);
    } else if (relative_) {
        WritePointRelative(dxf_, out_, p.x, p.y, p.code, p.angle);
    } else {
        WritePoint(dxf_, out_, p.x, p.y, p.code, p.angle);
    }
}

}  // namespace kelvorin
