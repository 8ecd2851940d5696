// The GeoPackage geometry values and the simple-ring test, against GDAL:
// the values must be what GDAL's OGR geometries export (ISO WKB after the
// header, the envelope GDAL computes), and a ring called simple must be a
// valid polygon for GEOS.
#include <gtest/gtest.h>
#include <cpl_error.h>
#include <ogr_api.h>

#include <cstring>
#include <random>
#include <vector>

#include "gis/GpkgGeometry.h"

namespace kelvorin::gis {
namespace {

std::vector<unsigned char> IsoWkb(OGRGeometryH geometry) {
    std::vector<unsigned char> wkb(static_cast<std::size_t>(OGR_G_WkbSize(geometry)));
    EXPECT_EQ(OGR_G_ExportToIsoWkb(geometry, wkbNDR, wkb.data()), OGRERR_NONE);
    return wkb;
}

double Read(const std::vector<unsigned char>& value, std::size_t at) {
    double d = 0.0;
    std::memcpy(&d, value.data() + at, sizeof d);
    return d;
}

// The header says "GP", version 0, little-endian, the envelope kind and the
// srs_id; the rest is the geometry's ISO WKB.
void ExpectValue(const std::vector<unsigned char>& value, int envelopeKind, OGRGeometryH expected) {
    ASSERT_GE(value.size(), 8u);
    EXPECT_EQ(value[0], 'G');
    EXPECT_EQ(value[1], 'P');
    EXPECT_EQ(value[2], 0);
    EXPECT_EQ(value[3], (envelopeKind << 1) | 1);
    std::int32_t srs = 0;
    std::memcpy(&srs, value.data() + 4, 4);
    EXPECT_EQ(srs, 6677);
    const std::size_t header = 8 + (envelopeKind == 0 ? 0 : envelopeKind == 1 ? 32 : 48);
    EXPECT_EQ(GeometryHeaderSize(value), header);
    if (envelopeKind > 0) {
        OGREnvelope3D e;
        OGR_G_GetEnvelope3D(expected, &e);
        EXPECT_EQ(Read(value, 8), e.MinX);
        EXPECT_EQ(Read(value, 16), e.MaxX);
        EXPECT_EQ(Read(value, 24), e.MinY);
        EXPECT_EQ(Read(value, 32), e.MaxY);
        if (envelopeKind == 2) {
            EXPECT_EQ(Read(value, 40), e.MinZ);
            EXPECT_EQ(Read(value, 48), e.MaxZ);
        }
    }
    EXPECT_EQ(std::vector<unsigned char>(value.begin() + static_cast<long>(header), value.end()), IsoWkb(expected));
}

TEST(GpkgGeometryTest, ValuesAreTheHeaderAndTheIsoWkbOfGdalsGeometries) {
    std::vector<unsigned char> value;
    const PolylineVertex open[] = {{-19000.5, -40000.25}, {-18990.0, -39990.0}, {-18980.0, -40010.0}};
    const PolylineVertex nearlyClosed[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0.005, 0.004}};
    const PolylineVertex closed[] = {{0, 0}, {10, 0}, {10, 10}, {0, 0}};

    // A 2D point has no envelope; a 3D one neither, but z in its WKB.
    OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
    OGR_G_SetPoint_2D(point, 0, -19000.5, -40000.25);
    const Envelope e = EncodePoint(value, 6677, -19000.5, -40000.25, false, 0.0);
    ExpectValue(value, 0, point);
    EXPECT_EQ(e.minX, -19000.5);
    EXPECT_EQ(e.maxY, -40000.25);
    OGR_G_DestroyGeometry(point);
    point = OGR_G_CreateGeometry(wkbPoint25D);
    OGR_G_SetPoint(point, 0, 1.0, 2.0, 57.9);
    EncodePoint(value, 6677, 1.0, 2.0, true, 57.9);
    ExpectValue(value, 0, point);
    OGR_G_DestroyGeometry(point);

    // Lines: 2D with an xy envelope, 3D with an xyz one; a single vertex
    // becomes a line of two equal points, both at the height.
    struct LineCase {
        const PolylineVertex* vertices;
        int count;
        bool hasZ;
    };
    for (const LineCase& c : {LineCase{open, 3, false}, LineCase{open, 3, true}, LineCase{open, 1, false},
                              LineCase{open, 1, true}, LineCase{nearlyClosed, 5, false}}) {
        OGRGeometryH line = OGR_G_CreateGeometry(c.hasZ ? wkbLineString25D : wkbLineString);
        for (int i = 0; i < (c.count == 1 ? 2 : c.count); ++i) {
            const PolylineVertex& v = c.vertices[c.count == 1 ? 0 : i];
            if (c.hasZ) {
                OGR_G_AddPoint(line, v.x, v.y, 40.0);
            } else {
                OGR_G_AddPoint_2D(line, v.x, v.y);
            }
        }
        const Envelope got = EncodeLineString(value, 6677, c.vertices, c.count, c.hasZ, 40.0);
        SCOPED_TRACE(testing::Message() << c.count << " vertices, z " << c.hasZ);
        ExpectValue(value, c.hasZ ? 2 : 1, line);
        OGREnvelope want;
        OGR_G_GetEnvelope(line, &want);
        EXPECT_EQ(got.minX, want.MinX);
        EXPECT_EQ(got.maxX, want.MaxX);
        EXPECT_EQ(got.minY, want.MinY);
        EXPECT_EQ(got.maxY, want.MaxY);
        OGR_G_DestroyGeometry(line);
    }

    // A polygon's ring is closed exactly: the first vertex is added unless
    // the last already equals it.
    struct RingCase {
        const PolylineVertex* vertices;
        int count;
    };
    for (const RingCase& c : {RingCase{nearlyClosed, 5}, RingCase{closed, 4}}) {
        OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
        for (int i = 0; i < c.count; ++i) OGR_G_AddPoint_2D(ring, c.vertices[i].x, c.vertices[i].y);
        OGR_G_CloseRings(ring);
        OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
        OGR_G_AddGeometryDirectly(polygon, ring);
        EncodePolygon(value, 6677, c.vertices, c.count);
        SCOPED_TRACE(testing::Message() << c.count << " vertices");
        ExpectValue(value, 1, polygon);
        OGR_G_DestroyGeometry(polygon);
    }
}

TEST(GpkgGeometryTest, SimpleRingsAreTheOutlinesThatAreCertainlySimple) {
    struct Case {
        const char* what;
        std::vector<PolylineVertex> ring;
        bool simple;
    };
    const Case cases[] = {
        {"square, closed", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, true},
        {"square, closing gap below 0.01", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0.005, 0.005}}, true},
        {"triangle", {{0, 0}, {10, 0}, {5, 8}, {0, 0}}, true},
        {"concave L", {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}, {0, 0}}, true},
        {"plane rectangular coordinates", {{-19959.0, -40498.0}, {-19940.5, -40498.0}, {-19940.5, -40480.25},
                                           {-19959.0, -40480.25}, {-19959.0, -40498.0}}, true},
        {"bow tie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}}, false},
        {"two rings touching at a corner", {{0, 0}, {5, 5}, {10, 0}, {10, 10}, {5, 5}, {0, 10}, {0, 0}}, false},
        {"vertex on another edge", {{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}, {0, 0}}, false},
        {"spike folding back", {{0, 0}, {10, 0}, {10, 10}, {10, 5}, {0, 10}, {0, 0}}, false},
        {"repeated vertex", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, false},
        {"three collinear corners", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, false},
        {"all on one line", {{0, 0}, {5, 0}, {10, 0}, {0, 0}}, false},
        {"two corners", {{0, 0}, {10, 0}, {0, 0}}, false},
        {"not a number", {{0, 0}, {10, 0}, {10, std::numeric_limits<double>::quiet_NaN()}, {0, 10}, {0, 0}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsCertainlySimpleRing(c.ring.data(), static_cast<int>(c.ring.size())), c.simple) << c.what;
    }
    // Longer rings are left to the geometry library.
    std::vector<PolylineVertex> circle;
    for (int i = 0; i < 65; ++i) circle.push_back({std::cos(i * 0.0966), std::sin(i * 0.0966)});
    circle.push_back(circle.front());
    EXPECT_FALSE(IsCertainlySimpleRing(circle.data(), static_cast<int>(circle.size())));
    EXPECT_TRUE(IsCertainlySimpleRing(circle.data(), static_cast<int>(circle.size()), 100));
}

// Random outlines of 4 to 12 corners around a centre, many self-crossing,
// some with nearly collinear or nearly touching corners: whatever the test
// calls simple GEOS finds valid, and it decides most of the simple ones.
TEST(GpkgGeometryTest, WhatTheRingTestCallsSimpleGeosFindsValid) {
    CPLPushErrorHandler(CPLQuietErrorHandler);  // GEOS reports each crossing
    std::mt19937 random(2500);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int simple = 0;
    int valid = 0;
    for (int n = 0; n < 20000; ++n) {
        const int corners = 4 + static_cast<int>(unit(random) * 9);
        const bool sorted = unit(random) < 0.5;  // star-shaped, so simple
        std::vector<double> angles;
        for (int i = 0; i < corners; ++i) angles.push_back(unit(random) * 6.283185307179586);
        if (sorted) std::sort(angles.begin(), angles.end());
        std::vector<PolylineVertex> ring;
        for (double a : angles) {
            const double r = unit(random) < 0.1 ? 1.0 : 0.2 + unit(random);
            // Snapped to a coarse grid now and then: collinear and touching
            // corners.
            double x = -19000.0 + 10.0 * r * std::cos(a);
            double y = -40000.0 + 10.0 * r * std::sin(a);
            if (unit(random) < 0.3) {
                x = std::round(x);
                y = std::round(y);
            }
            ring.push_back({x, y});
        }
        ring.push_back(ring.front());
        OGRGeometryH shape = OGR_G_CreateGeometry(wkbLinearRing);
        for (const PolylineVertex& v : ring) OGR_G_AddPoint_2D(shape, v.x, v.y);
        OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
        OGR_G_AddGeometryDirectly(polygon, shape);
        const bool geosValid = OGR_G_IsValid(polygon) != 0;
        OGR_G_DestroyGeometry(polygon);
        const bool certain = IsCertainlySimpleRing(ring.data(), static_cast<int>(ring.size()));
        if (certain) {
            ASSERT_TRUE(geosValid) << "case " << n;
            ++simple;
        }
        if (geosValid) ++valid;
    }
    CPLPopErrorHandler();
    EXPECT_GT(simple, valid * 8 / 10) << simple << " of " << valid << " valid rings decided";
}

}  // namespace
}  // namespace kelvorin::gis
