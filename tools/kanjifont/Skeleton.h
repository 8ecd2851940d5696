// Raster-to-stroke machinery of the kanji stroke font generator: a binary
// image of a glyph's ink becomes centre-line polylines.
#pragma once

#include <cstdint>
#include <vector>

namespace kanjifont {

// Binary or small-valued image, y upward: row 0 is the bottom row.
struct Image {
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> v;

    Image() = default;
    Image(int width, int height) : w(width), h(height), v(static_cast<std::size_t>(width) * height, 0) {}
    bool on(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && v[static_cast<std::size_t>(y) * w + x] != 0; }
    std::uint8_t& at(int x, int y) { return v[static_cast<std::size_t>(y) * w + x]; }
};

struct Pt {
    double x;
    double y;
};
using Polyline = std::vector<Pt>;

// One-pixel skeleton by two-subiteration parallel thinning (Zhang-Suen)
// followed by a pass that removes the corner pixels it leaves on diagonal
// runs, so that every interior skeleton pixel has exactly two neighbours.
Image Thin(const Image& ink);

// Distance of every ink pixel to the nearest background pixel, in pixels
// (3-4 chamfer metric divided by 3); background is 0.
std::vector<float> DistanceTransform(const Image& ink);

// Fills background holes of fewer than maxArea pixels (not connected to the
// image border); the outline rasteriser leaves such pinholes where strokes
// meet at acute angles and they would become tiny loops in the skeleton.
void FillSmallHoles(Image& ink, int maxArea);

// 8-connected components of the ink: label per pixel (-1 background) and
// the number of components.
int LabelComponents(const Image& ink, std::vector<int>& label);

struct TraceParams {
    double spurPx = 12.0;       // spurs (end to junction) shorter than this are removed
    double mergePx = 10.0;      // junctions closer than this become one
    double joinAngleDeg = 40.0; // branches that run on within this angle of straight are joined
    double directionPx = 16.0;  // arc length over which a branch's direction at a junction is taken
    double simplifyPx = 2.0;    // Douglas-Peucker tolerance
    bool extendEnds = true;     // free ends run on by the local half stroke width
};

// Traces a one-pixel skeleton into strokes: junction clusters and
// end points become graph nodes, pixel runs between them edges; short
// junction-junction edges are collapsed, spurs pruned, branches that continue
// each other joined into long strokes, then smoothed and simplified.
// dist (may be empty) is the distance transform of the ink, used to extend
// free ends to the ink's end. Points are pixel centres in image coordinates.
std::vector<Polyline> TraceSkeleton(const Image& skel, const std::vector<float>& dist, const TraceParams& params);

// Concentric outlines of a filled region (a skeleton of a dot is a dot):
// the boundaries of the region shrunk by firstPx, firstPx + stepPx, ...
std::vector<Polyline> RingFill(const Image& region, double firstPx, double stepPx, double simplifyPx);

// Douglas-Peucker simplification of an open polyline.
Polyline Simplify(const Polyline& line, double tolerance);

}  // namespace kanjifont
