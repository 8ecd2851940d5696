#include "dxf/DxfEntities.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "dxf/DxfFrame.h"
#include "dxf/DxfGroups.h"
#include "stroke/KanjiFont.h"
#include "stroke/SymbolLibrary.h"

namespace kelvorin {

namespace {

constexpr const char* kLinetypes[] = {"CONTINUOUS", "CENTER1", "PHANTOM1", "DASHED3", "DASHED1"};

// The longest annotation the stroke font draws, in characters.
constexpr std::size_t kMaxStrokeChars = 256;

// The colour group of POLYLINE, POINT and LINE entities: 7, or the layer's
// colour with layer styles.
const char* EntityColour(const DxfOutputState& state) { return state.layerStyles ? "256" : "7"; }

const char* LinetypeName(int index) {
    if (index == 9) return kLinetypes[4];
    if (index < 0 || index > 4) return kLinetypes[0];
    return kLinetypes[index];
}

struct Point {
    double x;
    double y;
};

Point ToRelative(const DxfOutputState& s, double x, double y) {
    return {(x - s.originX) * s.relativeFactor, (y - s.originY) * s.relativeFactor};
}

// With an elevation, the POLYLINE carries it as its own z (10, 20, 30 with
// x and y 0) and every VERTEX as its z as well: CAD programs read the
// former, GDAL only the latter (as 2.5D geometry), ezdxf both.
void WritePolylineIn(const DxfOutputState& state, platform::TextWriter& out, int count, const PolylineVertex* vertices, int code,
                     int linetypeIndex, bool relative, const double* elevation = nullptr) {
    // Nothing to draw: a POLYLINE without VERTEX entities is refused by
    // readers, so none is written.
    if (count < 1 || vertices == nullptr) return;
    const PolylineVertex& first = vertices[0];
    const PolylineVertex& last = vertices[count - 1];
    // Decided on the coordinates as given, so the relative form closes the
    // same polylines as the absolute one.
    bool closed = std::fabs(last.x - first.x) < 0.01 && std::fabs(last.y - first.y) < 0.01;
    LayerName layer(code);
    // The POLYLINE's own groups go out in one piece (with an elevation they
    // hold one real of any length and two zeros, well within the capacity).
    GroupBytes polyline;
    polyline.group(0, "POLYLINE");
    polyline.group(8, layer.view());
    polyline.group(6, LinetypeName(linetypeIndex));
    polyline.group(62, EntityColour(state));
    polyline.group(66, "1");
    if (elevation != nullptr) {
        polyline.realGroup(10, 0.0);
        polyline.realGroup(20, 0.0);
        polyline.realGroup(30, *elevation);
    }
    if (closed) polyline.group(70, "1");
    WriteGroupBytes(out, polyline);
    if (state.tally != nullptr) state.tally->add("POLYLINE", code);
    // The groups around a VERTEX's coordinates are the same for all of them:
    // they are formatted once, and each vertex goes into the output buffer
    // in one piece.
    GroupBytes head;
    head.group(0, "VERTEX");
    head.group(8, layer.view());
    GroupBytes tail;
    if (elevation != nullptr) tail.realGroup(30, *elevation);
    const std::size_t room = head.size() + 2 * kRealGroupRoom + tail.size();
    for (int i = 0; i < count; ++i) {
        Point p{vertices[i].x, vertices[i].y};
        if (relative) p = ToRelative(state, p.x, p.y);
        char* const start = out.reserve(room);
        if (start == nullptr) {
            // Only for a buffer smaller than one vertex: group by group.
            WriteGroupBytes(out, head);
            WriteRealGroup(out, 10, p.x);
            WriteRealGroup(out, 20, p.y);
            WriteGroupBytes(out, tail);
            continue;
        }
        char* end = head.put(start);
        end = PutRealGroup(end, 10, p.x);
        end = PutRealGroup(end, 20, p.y);
        end = tail.put(end);
        out.commit(static_cast<std::size_t>(end - start));
    }
    WriteGroup(out, 0, "SEQEND");
    WriteGroup(out, 8, layer.view());
}

// The groups of a LINE entity before its coordinates.
GroupBytes LineEntityHead(const DxfOutputState& state, int code) {
    GroupBytes head;
    head.group(0, "LINE");
    head.group(8, LayerName(code).view());
    head.group(6, "CONTINUOUS");
    head.group(62, EntityColour(state));
    return head;
}

// The value lines of the end point of the LINE written last, for a LINE
// that starts where it ended (the next segment of a stroke): its start
// groups take those bytes instead of formatting the same numbers again.
class LineEnd {
public:
    // True when (x, y) is the kept end point, bit for bit (0.0 and -0.0 are
    // written differently).
    bool startsAt(double x, double y) const {
        return held_ && std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(x_) &&
               std::bit_cast<std::uint64_t>(y) == std::bit_cast<std::uint64_t>(y_);
    }
    // The groups 10 and 20 of the kept point; returns their end.
    char* putStart(char* p) const {
        p = PutGroup(p, 10, std::string_view(text_, xSize_));
        return PutGroup(p, 20, std::string_view(text_ + yAt_, ySize_));
    }
    // Keeps the point of the groups 11 (at x11) and 21 (at y21, ending at
    // end) just formatted: the bytes from the first value to the second
    // value's end, in one copy.
    void keep(double x, double y, const char* x11, const char* y21, const char* end) {
        const char* const from = x11 + kCodeLineSize;
        const auto size = static_cast<std::size_t>(end - 2 - from);
        xSize_ = static_cast<std::size_t>(y21 - 2 - from);
        yAt_ = static_cast<std::size_t>(y21 + kCodeLineSize - from);
        ySize_ = size - yAt_;
        // Usually a copy of constant size, which needs no call; the bytes
        // beyond the values lie in the room reserved for the entity.
        if (size <= kShortCopy) {
            std::memcpy(text_, from, kShortCopy);
        } else {
            std::memcpy(text_, from, size);
        }
        x_ = x;
        y_ = y;
        held_ = true;
    }
    void forget() { held_ = false; }

private:
    static constexpr std::size_t kShortCopy = 48;
    bool held_ = false;
    double x_ = 0.0;
    double y_ = 0.0;
    std::size_t xSize_ = 0;
    std::size_t yAt_ = 0;
    std::size_t ySize_ = 0;
    // Two values with the groups between them.
    char text_[kRealGroupRoom + platform::kMaxFixedChars];
};

// A LINE entity from its head groups and its end points, in one piece. With
// `last`, a start point equal to the end point kept there takes its bytes,
// and the new end point is kept.
void WriteLineAfter(platform::TextWriter& out, const GroupBytes& head, double x1, double y1, double x2, double y2,
                    LineEnd* last = nullptr) {
    char* const start = out.reserve(head.size() + 4 * kRealGroupRoom);
    if (start == nullptr) {
        // Only for a buffer smaller than one entity: group by group.
        WriteGroupBytes(out, head);
        WriteRealGroup(out, 10, x1);
        WriteRealGroup(out, 20, y1);
        WriteRealGroup(out, 11, x2);
        WriteRealGroup(out, 21, y2);
        if (last != nullptr) last->forget();
        return;
    }
    char* end = head.put(start);
    if (last != nullptr && last->startsAt(x1, y1)) {
        end = last->putStart(end);
    } else {
        end = PutRealGroup(end, 10, x1);
        end = PutRealGroup(end, 20, y1);
    }
    char* const x11 = end;
    end = PutRealGroup(end, 11, x2);
    char* const y21 = end;
    end = PutRealGroup(end, 21, y2);
    if (last != nullptr) last->keep(x2, y2, x11, y21, end);
    out.commit(static_cast<std::size_t>(end - start));
}

// Turns the segments of a stroke drawing into LINE entities on one layer.
// What the drawing could not draw (strokes with points that are not finite
// numbers included, which the renderers leave out) goes to the sheet's
// warnings as warnings of the entity's code.
class LineEntitySink final : public SegmentSink {
public:
    LineEntitySink(const DxfOutputState& state, platform::TextWriter& out, int code, const char* entity)
        : state_(state), out_(out), code_(code), entity_(entity), head_(LineEntityHead(state, code)) {}
    // Hands what the drawing reported to the sheet's warnings; called once,
    // after the drawing.
    void report() {
        if (state_.warnings == nullptr) return;
        for (Warning w : drawn_.warnings()) {
            w.tag = entity_;
            w.code = code_;
            w.hasCode = true;
            state_.warnings->add(std::move(w));
        }
    }
    // Every segment is a LINE on the same layer: its head groups are made
    // once, and a segment that goes on from the last one (as the segments of
    // a stroke do) takes its start point's bytes from that one's end.
    void segment(const Segment& s) override {
        WriteLineAfter(out_, head_, s.x1, s.y1, s.x2, s.y2, &lastEnd_);
        if (state_.tally != nullptr) state_.tally->add("LINE", code_);
    }
    // Where the stroke drawing reports; null when nobody listens.
    WarningCollector* warnings() { return state_.warnings != nullptr ? &drawn_ : nullptr; }

private:
    const DxfOutputState& state_;
    platform::TextWriter& out_;
    int code_;
    const char* entity_;
    WarningCollector drawn_;
    GroupBytes head_;
    LineEnd lastEnd_;
};

void WritePointAt(const DxfOutputState& state, platform::TextWriter& out, double x, double y, int code, float angle,
                  double symbolScale, const double* z = nullptr) {
    if (state.symbolStyle >= 1) {
        // A symbol the library cannot draw is left out.
        if (state.strokes == nullptr) return;
        LineEntitySink lines(state, out, code, "POINT");
        // Nothing drawn is no fault of the output: a code with neither its
        // symbol nor the fallback has been warned about by the drawing, and
        // the front ends refuse a run with strokes before it starts when the
        // library is unavailable.
        static_cast<void>(
            DrawSymbolStrokes(state.strokes->symbols, lines, code, x, y, angle, symbolScale, lines.warnings()));
        lines.report();
        return;
    }
    LayerName layer(code);
    if (state.tally != nullptr) state.tally->add("POINT", code);
    WriteGroup(out, 0, "POINT");
    WriteGroup(out, 8, layer.view());
    WriteGroup(out, 62, EntityColour(state));
    WriteRealGroup(out, 10, x);
    WriteRealGroup(out, 20, y);
    if (z != nullptr) WriteRealGroup(out, 30, *z);
}

void DrawTextAt(const DxfOutputState& state, platform::TextWriter& out, double x, double y, int code, float angle, float height, float width,
                float spacing, int textKind, int vertical, const char* text) {
    std::size_t length = std::strlen(text);
    int direction = vertical > 0 ? 1 : 0;
    int alignment = vertical > 0 ? 7 : 1;
    if (state.strokes == nullptr) return;
    const KanjiFont& font = state.strokes->font;
    LineEntitySink lines(state, out, code, "TXTFIG");
    // The stroke font refuses only what is left out on purpose: an empty
    // text (or a lone odd byte), a text longer than it draws (not handed
    // over), or any text when the font is unavailable, which the front ends
    // refuse before a run with strokes starts. So its result is not needed.
    if (textKind == 1) {
        // Two-byte characters as they are; an odd last byte is not drawn.
        std::size_t count = length / 2;
        if (count > kMaxStrokeChars) return;
        static_cast<void>(DrawTextStrokes(font, lines, x, y, static_cast<int>(count), text, height, width, spacing,
                                          angle, direction, alignment, lines.warnings()));
        lines.report();
        return;
    }
    // Every single byte becomes one full-width character.
    if (length > kMaxStrokeChars) return;
    char fullWidth[2 * kMaxStrokeChars + 1];
    ToFullWidth(text, fullWidth, sizeof fullWidth);
    static_cast<void>(DrawTextStrokes(font, lines, x, y, static_cast<int>(length), fullWidth, height, width, spacing,
                                      angle, direction, alignment, lines.warnings()));
    lines.report();
}

void WriteTextEntity(const DxfOutputState& state, platform::TextWriter& out, double x, double y, int code, float angle, double height,
                     const char* text) {
    LayerName layer(code);
    if (state.tally != nullptr) state.tally->add("TEXT", code);
    WriteGroup(out, 0, "TEXT");
    WriteGroup(out, 8, layer.view());
    if (state.layerStyles) WriteGroup(out, 7, "KST32B");
    WriteRealGroup(out, 10, x);
    WriteRealGroup(out, 20, y);
    WriteRealGroup(out, 40, height);
    WriteGroup(out, 41, "1");
    WriteRealGroup(out, 50, angle);
    WriteGroup(out, 1, text);
}

}  // namespace

void WritePolyline(const DxfOutputState& state, platform::TextWriter& out, int count, const PolylineVertex* vertices, int code, int linetypeIndex) {
    WritePolylineIn(state, out, count, vertices, code, linetypeIndex, false);
}

void WritePolylineRelative(const DxfOutputState& state, platform::TextWriter& out, int count, const PolylineVertex* vertices, int code,
                           int linetypeIndex) {
    WritePolylineIn(state, out, count, vertices, code, linetypeIndex, true);
}

void WriteElevatedPolyline(const DxfOutputState& state, platform::TextWriter& out, int count,
                           const PolylineVertex* vertices, int code, int linetypeIndex, double elevation, bool relative) {
    if (relative) elevation *= state.relativeFactor;
    WritePolylineIn(state, out, count, vertices, code, linetypeIndex, relative, &elevation);
}

void WriteElevatedPoint(const DxfOutputState& state, platform::TextWriter& out, double x, double y, double z, int code,
                        float angle, bool relative) {
    if (relative) {
        const Point p = ToRelative(state, x, y);
        const double scaled = z * state.relativeFactor;
        WritePointAt(state, out, p.x, p.y, code, angle, state.symbolScale, &scaled);
    } else {
        WritePointAt(state, out, x, y, code, angle, 1.0, &z);
    }
}

void WritePoint(const DxfOutputState& state, platform::TextWriter& out, double x, double y, int code, float angle) {
    // Plane coordinates are metres, as the symbols are.
    WritePointAt(state, out, x, y, code, angle, 1.0);
}

void WritePointRelative(const DxfOutputState& state, platform::TextWriter& out, double x, double y, int code, float angle) {
    Point p = ToRelative(state, x, y);
    WritePointAt(state, out, p.x, p.y, code, angle, state.symbolScale);
}

void WriteText(const DxfOutputState& state, platform::TextWriter& out, double x, double y, int code, float angle, float height, float width,
               float spacing, int textKind, int vertical, const char* text) {
    if (text == nullptr) text = "";
    if (state.annotationStyle >= 1) {
        DrawTextAt(state, out, x, y, code, angle, height, width, spacing, textKind, vertical, text);
    } else {
        WriteTextEntity(state, out, x, y, code, angle, height, text);
    }
}

void WriteTextRelative(const DxfOutputState& state, platform::TextWriter& out, double x, double y, int code, float angle, float height, float width,
                       float spacing, int textKind, int vertical, const char* text) {
    if (text == nullptr) text = "";
    const DxfOutputState& s = state;
    Point p = ToRelative(state, x, y);
    if (s.annotationStyle >= 1) {
        // The stroke font takes single-precision sizes.
        DrawTextAt(state, out, p.x, p.y, code, angle, static_cast<float>(height * s.relativeFactor),
                   static_cast<float>(width * s.relativeFactor), static_cast<float>(spacing * s.relativeFactor),
                   textKind, vertical, text);
    } else {
        WriteTextEntity(state, out, p.x, p.y, code, angle, static_cast<double>(height) * s.relativeFactor, text);
    }
}

void WriteLine(const DxfOutputState& state, platform::TextWriter& out, int code, double x1, double y1, double x2, double y2) {
    WriteLineAfter(out, LineEntityHead(state, code), x1, y1, x2, y2);
    if (state.tally != nullptr) state.tally->add("LINE", code);
}

}  // namespace kelvorin
