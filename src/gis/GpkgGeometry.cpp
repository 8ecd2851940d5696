#include "gis/GpkgGeometry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace kelvorin::gis {

namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// ISO well-known binary geometry types; a Z geometry adds 1000.
constexpr std::uint32_t kWkbPoint = 1;
constexpr std::uint32_t kWkbLineString = 2;
constexpr std::uint32_t kWkbPolygon = 3;
constexpr std::uint32_t kWkbZ = 1000;

template <typename T>
void Put(std::vector<unsigned char>& out, T value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// The header: magic, version 0, flags (envelope kind in bits 1-3, the byte
// order in bit 0), srs_id; `envelope`: 0 none, 1 xy, 2 xyz, whose bounds
// follow (PutEnvelope, and for xyz the z range).
void PutHeader(std::vector<unsigned char>& out, int srsId, int envelope) {
    out.clear();
    out.push_back('G');
    out.push_back('P');
    out.push_back(0);
    out.push_back(static_cast<unsigned char>((envelope << 1) | (kLittleEndian ? 1 : 0)));
    Put<std::int32_t>(out, srsId);
}

void PutWkbStart(std::vector<unsigned char>& out, std::uint32_t type) {
    out.push_back(kLittleEndian ? 1 : 0);
    Put<std::uint32_t>(out, type);
}

Envelope EnvelopeOf(const PolylineVertex* vertices, int count) {
    Envelope e{vertices[0].x, vertices[0].x, vertices[0].y, vertices[0].y};
    for (int i = 1; i < count; ++i) {
        e.minX = std::min(e.minX, vertices[i].x);
        e.maxX = std::max(e.maxX, vertices[i].x);
        e.minY = std::min(e.minY, vertices[i].y);
        e.maxY = std::max(e.maxY, vertices[i].y);
    }
    return e;
}

void PutEnvelope(std::vector<unsigned char>& out, const Envelope& e) {
    Put(out, e.minX);
    Put(out, e.maxX);
    Put(out, e.minY);
    Put(out, e.maxY);
}

// The sign of the turn a -> b -> c (+1 left, -1 right), or 0 where the
// rounding error of the double arithmetic could change it (collinear
// points among them). The bound is that of the plain floating-point
// determinant with a wide margin.
int Orientation(const PolylineVertex& a, const PolylineVertex& b, const PolylineVertex& c) {
    const double left = (b.x - a.x) * (c.y - a.y);
    const double right = (b.y - a.y) * (c.x - a.x);
    const double det = left - right;
    const double bound = 1e-14 * (std::fabs(left) + std::fabs(right));
    if (det > bound) return 1;
    if (det < -bound) return -1;
    return 0;
}

// Whether segments ab and cd certainly have no point in common.
bool CertainlyApart(const PolylineVertex& a, const PolylineVertex& b, const PolylineVertex& c,
                    const PolylineVertex& d) {
    const int o1 = Orientation(a, b, c);
    const int o2 = Orientation(a, b, d);
    if (o1 != 0 && o1 == o2) return true;
    const int o3 = Orientation(c, d, a);
    const int o4 = Orientation(c, d, b);
    return o3 != 0 && o3 == o4;
}

}  // namespace

Envelope EncodePoint(std::vector<unsigned char>& out, int srsId, double x, double y, bool hasZ, double z) {
    PutHeader(out, srsId, 0);
    PutWkbStart(out, kWkbPoint + (hasZ ? kWkbZ : 0));
    Put(out, x);
    Put(out, y);
    if (hasZ) Put(out, z);
    return Envelope{x, x, y, y};
}

Envelope EncodeLineString(std::vector<unsigned char>& out, int srsId, const PolylineVertex* vertices, int count,
                          bool hasZ, double z) {
    const Envelope e = EnvelopeOf(vertices, count);
    PutHeader(out, srsId, hasZ ? 2 : 1);
    PutEnvelope(out, e);
    if (hasZ) {
        Put(out, z);
        Put(out, z);
    }
    PutWkbStart(out, kWkbLineString + (hasZ ? kWkbZ : 0));
    const int points = count == 1 ? 2 : count;
    Put<std::uint32_t>(out, static_cast<std::uint32_t>(points));
    for (int i = 0; i < points; ++i) {
        const PolylineVertex& v = vertices[i < count ? i : 0];
        Put(out, v.x);
        Put(out, v.y);
        if (hasZ) Put(out, z);
    }
    return e;
}

Envelope EncodePolygon(std::vector<unsigned char>& out, int srsId, const PolylineVertex* vertices, int count) {
    const Envelope e = EnvelopeOf(vertices, count);
    const PolylineVertex& first = vertices[0];
    const PolylineVertex& last = vertices[count - 1];
    const bool closeIt = first.x != last.x || first.y != last.y;
    PutHeader(out, srsId, 1);
    PutEnvelope(out, e);
    PutWkbStart(out, kWkbPolygon);
    Put<std::uint32_t>(out, 1);
    Put<std::uint32_t>(out, static_cast<std::uint32_t>(count + (closeIt ? 1 : 0)));
    for (int i = 0; i < count; ++i) {
        Put(out, vertices[i].x);
        Put(out, vertices[i].y);
    }
    if (closeIt) {
        Put(out, first.x);
        Put(out, first.y);
    }
    return e;
}

std::size_t GeometryHeaderSize(const std::vector<unsigned char>& value) {
    const int envelope = (value[3] >> 1) & 7;
    return 8 + (envelope == 1 ? 32 : envelope == 2 ? 48 : 0);
}

bool IsCertainlySimpleRing(const PolylineVertex* ring, int count, int maxVertices) {
    if (count < 3 || count > maxVertices) return false;
    const PolylineVertex& first = ring[0];
    const PolylineVertex& last = ring[count - 1];
    // The corners; the closing segment runs from the last corner to the first.
    const int corners = (first.x == last.x && first.y == last.y) ? count - 1 : count;
    if (corners < 3) return false;
    auto at = [ring, corners](int i) -> const PolylineVertex& { return ring[i % corners]; };
    // Neighbouring segments turn at their shared corner: they meet there only.
    for (int i = 0; i < corners; ++i) {
        if (Orientation(at(i), at(i + 1), at(i + 2)) == 0) return false;
    }
    for (int i = 0; i < corners; ++i) {
        for (int j = i + 2; j < corners; ++j) {
            if (i == 0 && j == corners - 1) continue;  // neighbours across the closing corner
            if (!CertainlyApart(at(i), at(i + 1), at(j), at(j + 1))) return false;
        }
    }
    return true;
}

}  // namespace kelvorin::gis
