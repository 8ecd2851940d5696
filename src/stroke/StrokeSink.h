// What the stroke renderers draw into: straight segments in final drawing
// coordinates, one at a time, in drawing order. The renderers know nothing
// of the output format; the DXF entity writers turn each segment into a
// LINE entity, tests collect them.
#pragma once

#include <cmath>

namespace kelvorin {

struct Segment {
    double x1;
    double y1;
    double x2;
    double y2;
};

class SegmentSink {
public:
    virtual void segment(const Segment& s) = 0;

protected:
    ~SegmentSink() = default;
};

// Draws one stroke, the polyline through its `count` points, into the sink;
// `pointAt(i, x, y)` gives point i in drawing coordinates. A stroke with a
// point that is not a finite number (from damaged stroke data or a position
// or size out of range) is not drawn at all, so that no LINE holds nan or
// inf. False when the stroke was left out for it.
template <typename PointAt>
bool DrawStroke(SegmentSink& sink, int count, PointAt pointAt) {
    // A stroke of up to kKeptPoints points (every glyph stroke, most symbol
    // strokes) has its points computed once and kept for the segments.
    constexpr int kKeptPoints = 256;
    if (count <= kKeptPoints) {
        double xs[kKeptPoints];
        double ys[kKeptPoints];
        for (int i = 0; i < count; ++i) {
            pointAt(i, xs[i], ys[i]);
            if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) return false;
        }
        for (int i = 1; i < count; ++i) sink.segment({xs[i - 1], ys[i - 1], xs[i], ys[i]});
        return true;
    }
    double x = 0.0;
    double y = 0.0;
    for (int i = 0; i < count; ++i) {
        pointAt(i, x, y);
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
    }
    double previousX = 0.0;
    double previousY = 0.0;
    for (int i = 0; i < count; ++i) {
        pointAt(i, x, y);
        if (i > 0) sink.segment({previousX, previousY, x, y});
        previousX = x;
        previousY = y;
    }
    return true;
}

// The words of the warning for strokes left out by DrawStroke.
inline constexpr const char* kStrokeNotFiniteMessage =
    "a stroke point is not a finite number (a position, a size or a point of the stroke data is not); the stroke "
    "holding it is not drawn";

}  // namespace kelvorin
