// GeoPackage geometry values built straight from the replay's coordinates:
// the binary header (magic "GP", version 0, flags, srs_id, envelope) and the
// ISO well-known binary after it, in the machine's byte order, as GDAL
// writes them (a point has no envelope, a 3D geometry a 3D one). And the
// cheap test that tells most outlines apart as simple rings before the
// geometry library is asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Records.h"

namespace kelvorin::gis {

// The envelope of a geometry in x and y.
struct Envelope {
    double minX = 0.0;
    double maxX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;
};

// Each writes the whole value into `out` (replacing what it held) and
// returns the geometry's envelope. With `hasZ`, every vertex gets z.
Envelope EncodePoint(std::vector<unsigned char>& out, int srsId, double x, double y, bool hasZ, double z);
// count >= 1; a single vertex is written twice (a line needs two points).
Envelope EncodeLineString(std::vector<unsigned char>& out, int srsId, const PolylineVertex* vertices, int count,
                          bool hasZ, double z);
// One exterior ring of `count` vertices, closed exactly: the first vertex is
// added at the end unless the last equals it.
Envelope EncodePolygon(std::vector<unsigned char>& out, int srsId, const PolylineVertex* vertices, int count);

// The length of the header of a value written above: its ISO WKB follows.
std::size_t GeometryHeaderSize(const std::vector<unsigned char>& value);

// Whether the closed ring (last vertex equal to the first, `count` of them
// with that repeat) is certainly simple: at least three distinct corners, no
// vertex repeated, no two segments that meet except neighbours at their
// shared vertex, and no neighbours folding back along each other, with every
// orientation decided beyond the rounding error of its arithmetic. False
// means "not known": the caller asks the geometry library. Rings of more
// than `maxVertices` vertices are not examined (false).
bool IsCertainlySimpleRing(const PolylineVertex* ring, int count, int maxVertices = 64);

}  // namespace kelvorin::gis
