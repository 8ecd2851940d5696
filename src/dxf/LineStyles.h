// Line styles of the line features: which classification codes draw dashed,
// dotted, dash-dot or double lines, and their dash patterns in millimetres on
// the printed map. Plain data for every output that draws lines (DXF
// linetypes, GIS styles); nothing here knows an output format.
#pragma once

#include <array>
#include <cstddef>

namespace kelvorin {

// The kind of a line style.
enum class LinePattern {
    kSolid,    // one unbroken line
    kDashed,   // dashes and gaps
    kDotted,   // dots and gaps
    kDashDot,  // dashes with one or more dots between them (chain lines)
    kDouble,   // two parallel solid lines
};

// The most elements a dash pattern has.
inline constexpr std::size_t kMaxLineStyleElements = 6;

// The style of one code. Lengths are millimetres on the printed map at the
// sheet's scale: at 1:2500 one millimetre is 2.5 m on the ground, so a
// drawing in metres scales them by the scale denominator / 1000.
struct LineStyle {
    int code;
    LinePattern pattern;
    // A name for the style, upper-case ASCII letters, digits and "_", unique
    // in the table (a style's name in GIS, for example).
    const char* name;
    // One repeat of the pattern, in drawing order from the line's start: a
    // dash (> 0), a gap (< 0, its length negated) or a dot (0), as DXF
    // linetypes count them. Empty (elementCount 0) for solid and double
    // lines.
    std::array<double, kMaxLineStyleElements> elements;
    std::size_t elementCount;
    // The width of the line (of each line of a double line), in mm.
    double width;
    // Double lines: the distance between the two lines' centres, in mm;
    // 0 for every other pattern.
    double doubleSpacing;
    // Why the code draws this way (English).
    const char* reason;
};

// The table, in ascending code order.
const LineStyle* LineStyles(std::size_t* count);
// The style of a code, or nullptr for a code the table does not hold (a
// solid line of the layer's default width).
const LineStyle* FindLineStyle(int code);
// The length of one repeat of a style's pattern in mm (dashes and gaps; a
// dot adds nothing); 0 for a style without a pattern.
double PatternLength(const LineStyle& style);
// The lowercase English name of a pattern kind ("solid", "dashed", ...).
const char* LinePatternName(LinePattern pattern);

}  // namespace kelvorin
