#include "dxf/LineStyles.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kelvorin {

namespace {

// The patterns follow the printed large-scale map: administrative boundaries
// are chain lines whose rank shows in the length of their dashes and the
// number of dots between them, so that the rank reads in black and white
// too; ways too narrow to draw at their width and things below ground are
// broken lines; boundaries of land cover are dotted. Each pattern differs
// from every other one in its elements alone, since DXF linetypes have no
// width. Gaps around a dot are at least 0.5 mm, and no dash is shorter
// than 0.5 mm, so the pattern still shows on a print at the sheet's scale.
constexpr LineStyle kStyles[] = {
    {1101, LinePattern::kDashDot, "DM_PREFECTURE_BOUNDARY", {4.0, -0.7, 0.0, -0.7, 0.0, -0.7}, 6, 0.4, 0.0,
     "the highest boundary: the longest dashes with two dots between them (a two-dot chain), the broadest boundary "
     "line"},
    {1103, LinePattern::kDashDot, "DM_CITY_BOUNDARY", {3.0, -0.7, 0.0, -0.7}, 4, 0.3, 0.0,
     "one rank below the prefecture: long dashes with one dot between them (a one-dot chain)"},
    {1104, LinePattern::kDashDot, "DM_TOWN_BOUNDARY", {2.0, -0.5, 0.0, -0.5, 0.0, -0.5}, 6, 0.25, 0.0,
     "a two-dot chain like the prefecture's, with dashes half as long and a thinner line, so the two never read "
     "alike"},
    {1106, LinePattern::kDashDot, "DM_DISTRICT_BOUNDARY", {1.5, -0.5, 0.0, -0.5}, 4, 0.2, 0.0,
     "the lowest boundary: a one-dot chain with the shortest boundary dashes, half those of the city boundary"},
    {2103, LinePattern::kDashed, "DM_FOOTPATH", {1.0, -0.5}, 2, 0.15, 0.0,
     "a path too narrow to draw by its two edges: one thin broken line of short dashes"},
    {2106, LinePattern::kDashed, "DM_GARDEN_PATH", {0.5, -0.3}, 2, 0.1, 0.0,
     "a path inside a garden or park: finer and shorter dashes than a footpath, of less importance"},
    {2219, LinePattern::kDashed, "DM_ROAD_TUNNEL", {1.5, -1.0}, 2, 0.15, 0.0,
     "a road below ground: its edges broken with long gaps, as hidden things are drawn"},
    {6130, LinePattern::kDashDot, "DM_FENCE", {0.6, -0.5, 0.0, -0.5}, 4, 0.1, 0.0,
     "the printed fence is a thin line with a mark every few millimetres; a linetype cannot draw the mark, so short "
     "dashes with a dot between them stand for it"},
    {6140, LinePattern::kDouble, "DM_WALL", {}, 0, 0.1, 0.3,
     "a wall has a thickness of its own: two thin lines close together, told from a fence's single line"},
    {6301, LinePattern::kDotted, "DM_VEGETATION_BOUNDARY", {0.0, -0.5}, 2, 0.15, 0.0,
     "a boundary of land cover, not of anything built: a dotted line, which the printed map keeps for such limits"},
    {7103, LinePattern::kDashed, "DM_SUPPLEMENTARY_CONTOUR", {2.0, -0.5}, 2, 0.1, 0.0,
     "contours at half the interval, drawn only where the terrain needs them: long dashes beside the solid "
     "contours"},
    {7201, LinePattern::kSolid, "DM_EARTH_CLIFF", {}, 0, 0.15, 0.0,
     "the line is the cliff's top edge, which the printed map draws solid; the hachures hanging from it lie beside "
     "the line and are not part of a line pattern"},
    {7211, LinePattern::kSolid, "DM_ROCK_CLIFF", {}, 0, 0.15, 0.0,
     "as the earth cliff: the solid top edge, with the rock hachures drawn beside it on the printed map"},
};

}  // namespace

const LineStyle* LineStyles(std::size_t* count) {
    if (count != nullptr) *count = std::size(kStyles);
    return kStyles;
}

const LineStyle* FindLineStyle(int code) {
    const LineStyle* end = std::end(kStyles);
    const LineStyle* it =
        std::lower_bound(std::begin(kStyles), end, code, [](const LineStyle& s, int v) { return s.code < v; });
    return it != end && it->code == code ? it : nullptr;
}

double PatternLength(const LineStyle& style) {
    double length = 0.0;
    for (std::size_t i = 0; i < style.elementCount && i < kMaxLineStyleElements; ++i) {
        length += std::fabs(style.elements[i]);
    }
    return length;
}

const char* LinePatternName(LinePattern pattern) {
    switch (pattern) {
        case LinePattern::kSolid:
            return "solid";
        case LinePattern::kDashed:
            return "dashed";
        case LinePattern::kDotted:
            return "dotted";
        case LinePattern::kDashDot:
            return "dash-dot";
        case LinePattern::kDouble:
            return "double";
    }
    return "solid";
}

}  // namespace kelvorin
