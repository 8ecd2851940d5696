// What the stroke renderers draw into: straight segments in final drawing
// coordinates, one at a time, in drawing order. The renderers know nothing
// of the output format; the DXF entity writers turn each segment into a
// LINE entity, tests collect them.
#pragma once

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

}  // namespace kelvorin
