// Where the work-file replay hands its entities: the DXF entity writers, or
// any other output (the GeoPackage writer). One call per stored entry, lines
// first, then annotations, then points. When the run asks for the element
// information (SectionParserContext's elementInfo), each entity also points
// at what the DM says of its element, and a sink may take a split
// annotation as one.
#pragma once

#include <cstdint>

#include "Records.h"
#include "dxf/DxfFrame.h"
#include "intermediate/ElementInfo.h"
#include "platform/TextFile.h"

namespace kelvorin {

// One stored LINE entry; the vertices live until the call returns.
struct PolylineEntity {
    int count = 0;
    const PolylineVertex* vertices = nullptr;
    int code = 0;
    int linetypeIndex = 0;
    std::int32_t number = 0;  // the element's value (a contour's height)
    // The element's information; null without it. Valid during the call.
    const ElementInfo* element = nullptr;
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
    // The angle in double precision: with the element information the DM's
    // own (element->angle), otherwise as the intermediate file holds it.
    double exactAngle = 0.0;
    // Which text entry of its annotation this is: 0, or 1 for the second
    // entry of a split one (whose position is where its first character
    // stands). A sink that takes whole annotations gets only entry 0, with
    // the whole text in `text` and the first entry's position.
    int piece = 0;
    const ElementInfo* element = nullptr;
};

// One stored POINT entry.
struct PointEntity {
    double x = 0.0;
    double y = 0.0;
    int code = 0;
    float angle = 0.0f;
    std::int32_t number = 0;  // the element's value (a spot height's)
    double exactAngle = 0.0;  // as TextEntity's; element->hasAngle tells whether the DM gives one
    const ElementInfo* element = nullptr;
};

class EntitySink {
public:
    virtual ~EntitySink() = default;
    virtual void polyline(const PolylineEntity& line) = 0;
    virtual void text(const TextEntity& text) = 0;
    virtual void point(const PointEntity& point) = 0;
    // With the element information: the sheet, before its first entity.
    virtual void sheet(const SheetInfo&) {}
    // With the element information: true to take each split annotation as
    // one text (its whole text at its first entry's place) rather than as
    // the entries the DXF writers draw.
    virtual bool wholeAnnotations() const { return false; }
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
    // Joined annotations take each split annotation whole.
    bool wholeAnnotations() const override { return dxf_.joinAnnotations && dxf_.annotationStyle == 0; }

private:
    const DxfOutputState& dxf_;
    platform::TextWriter& out_;
    bool relative_;
};

}  // namespace kelvorin
