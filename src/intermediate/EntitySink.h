// Where the work-file replay hands its entities: the DXF entity writers, or
// any other output (the command line's GeoPackage writer). One call per
// stored entry, lines first, then annotations, then points.
#pragma once

#include <cstdint>

#include "Records.h"
#include "dxf/DxfFrame.h"
#include "platform/TextFile.h"

namespace kelvorin {

// One stored LINE entry; the vertices live until the call returns.
struct PolylineEntity {
    int count = 0;
    const PolylineVertex* vertices = nullptr;
    int code = 0;
    int linetypeIndex = 0;
    std::int32_t number = 0;  // the element's value (a contour's height)
};

// One stored TXTFIG entry, sizes already times the summary's text scale.
struct TextEntity {
    double x = 0.0;
    double y = 0.0;
    int code = 0;
    float angle = 0.0f;
    float height = 0.0f;
    float width = 0.0f;
    float spacing = 0.0f;
    int textKind = 0;
    int vertical = 0;
    const char* text = "";  // Shift JIS, zero-terminated
    std::int32_t number = 0;
};

// One stored POINT entry.
struct PointEntity {
    double x = 0.0;
    double y = 0.0;
    int code = 0;
    float angle = 0.0f;
    std::int32_t number = 0;  // the element's value (a spot height's)
};

class EntitySink {
public:
    virtual ~EntitySink() = default;
    virtual void polyline(const PolylineEntity& line) = 0;
    virtual void text(const TextEntity& text) = 0;
    virtual void point(const PointEntity& point) = 0;
};

// The height an entity carries, from its code and its element's value:
// contours (7101-7107) carry metres, control points and spot heights
// (7301-7312) tenths of a metre. False for every other code.
bool ContourElevation(int code, std::int32_t number, double* elevation);
bool PointHeight(int code, std::int32_t number, double* height);

// The DXF entity writers as a sink: the absolute forms, or the relative ones
// of mode 3. With the state's heights, contours are written with their
// elevation and control points and spot heights with their z.
class DxfEntitySink final : public EntitySink {
public:
    DxfEntitySink(const DxfOutputState& dxf, platform::TextWriter& out, bool relative)
        : dxf_(dxf), out_(out), relative_(relative) {}
    void polyline(const PolylineEntity& line) override;
    void text(const TextEntity& text) override;
    void point(const PointEntity& point) override;

private:
    const DxfOutputState& dxf_;
    platform::TextWriter& out_;
    bool relative_;
};

}  // namespace kelvorin
