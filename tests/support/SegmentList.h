// A segment sink that keeps what the stroke renderers draw, for tests.
#pragma once

#include <string>
#include <vector>

#include "platform/Format.h"
#include "stroke/StrokeSink.h"

namespace kelvorin::test {

class SegmentList final : public SegmentSink {
public:
    void segment(const Segment& s) override { segments.push_back(s); }
    std::vector<Segment> segments;
};

// "x1,y1 x2,y2" with three decimals, as a DXF file shows the values.
inline std::string Describe(const Segment& s) {
    using platform::FixedString;
    return FixedString(s.x1, 3) + "," + FixedString(s.y1, 3) + " " + FixedString(s.x2, 3) + "," +
           FixedString(s.y2, 3);
}

inline std::vector<std::string> Describe(const std::vector<Segment>& segments) {
    std::vector<std::string> out;
    for (const Segment& s : segments) out.push_back(Describe(s));
    return out;
}

}  // namespace kelvorin::test
