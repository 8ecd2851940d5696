// DXF entity writers: POLYLINE, POINT, TEXT and LINE.
#pragma once

#include "Records.h"
#include "platform/TextFile.h"

namespace kelvorin {

int WritePolyline(platform::TextWriter& out, int count, const PolylineVertex* vertices, int code, int linetypeIndex);
int WritePolylineRelative(platform::TextWriter& out, int count, const PolylineVertex* vertices, int code,
                          int linetypeIndex);
int WritePoint(platform::TextWriter& out, double x, double y, int code, float angle);
int WritePointRelative(platform::TextWriter& out, double x, double y, int code, float angle);
int WriteText(platform::TextWriter& out, double x, double y, int code, float angle, float height, float width,
              float spacing, int textKind, int vertical, const char* text);
int WriteTextRelative(platform::TextWriter& out, double x, double y, int code, float angle, float height, float width,
                      float spacing, int textKind, int vertical, const char* text);
int WriteLine(platform::TextWriter& out, int code, double x1, double y1, double x2, double y2);

}  // namespace kelvorin
