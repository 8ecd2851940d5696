#include "dm/DmElements.h"

#include "dm/CircleArc.h"
#include "dm/DmAnnotation.h"
#include "platform/Angles.h"
#include "platform/TextFile.h"

namespace kelvorin::dm {

namespace {

// Points per coordinate record: 4 with three fields per point, otherwise 6.
int PointsPerRecord(int dimension) { return dimension == 3 ? 4 : 6; }

// First column of point j's first field.
int PointColumn(int dimension, int j) { return 1 + 7 * dimension * j; }

// Reads `count` records and drops them; failures are not examined, the main
// loop finds the end of the file.
void PassOver(platform::TextFileReader& dm, int count) {
    DmRecord skipped;
    for (int i = 0; i < count; ++i) ReadDmRecord(dm, skipped);
}

// E1/E2: the LINE entry, written point by point as the records are read.
int ConvertLine(DmElementHeader header, bool scaled, const SheetFrame& frame, platform::TextFileReader& dm,
                platform::TextWriter& out) {
    if (scaled && header.code >= 7100 && header.code <= 7199) {
        // C++ division truncates toward zero, as the value scaling requires.
        header.value = frame.valueFactor < 0 ? header.value / 10 : header.value * frame.valueFactor;
    }
    WriteEntryHead(out, "LINE", header.value, header.code);
    WriteIntLine(out, header.pointCount);
    const int perRecord = PointsPerRecord(header.dimension);
    int written = 0;
    DmRecord coords;
    for (int r = 0; r < header.recordCount; ++r) {
        if (!ReadDmRecord(dm, coords)) return scaled ? kDmValueLineRecordMissing : kDmLineRecordMissing;
        for (int j = 0; j < perRecord && written < header.pointCount; ++j, ++written) {
            PlanePoint p = MapDmPairAt(frame, coords, PointColumn(header.dimension, j));
            WritePointLine(out, p.x, p.y);
        }
    }
    return kDmOk;
}

// E5: one POINT entry at the element record's own pair.
int ConvertPoint(const DmRecord& record, const DmElementHeader& header, const SheetFrame& frame,
                 platform::TextFileReader& dm, platform::TextWriter& out) {
    WriteEntryHead(out, "POINT", header.value, header.code);
    WriteIntLine(out, 1);
    PlanePoint p = MapDmPairAt(frame, record, 36);
    WritePointLine(out, p.x, p.y);
    out.writeFixed(0.0, 3, 9);
    out.put('\n');
    PassOver(dm, header.recordCount);
    return kDmOk;
}

// E6: points taken two at a time, a POINT entry at the first of each pair
// turned toward the second.
int ConvertDirections(const DmElementHeader& header, const SheetFrame& frame, platform::TextFileReader& dm,
                      platform::TextWriter& out) {
    PlanePoint points[kDirectionListSize];
    const int perRecord = PointsPerRecord(header.dimension);
    int taken = 0;
    int kept = 0;
    DmRecord coords;
    for (int r = 0; r < header.recordCount; ++r) {
        if (!ReadDmRecord(dm, coords)) return kDmDirectionRecordMissing;
        for (int j = 0; j < perRecord && taken < header.pointCount; ++j, ++taken) {
            // Points beyond the list are counted as taken but dropped; every
            // record of the element is still read.
            if (kept < kDirectionListSize) points[kept++] = MapDmPairAt(frame, coords, PointColumn(header.dimension, j));
        }
    }
    for (int k = 0; k + 1 < kept; k += 2) {
        const PlanePoint& p = points[k];
        const PlanePoint& q = points[k + 1];
        double angle = DirectionAngle(q.y - p.y, q.x - p.x) * platform::kDegreesPerRadian;
        WriteEntryHead(out, "POINT", header.value, header.code);
        WriteIntLine(out, 1);
        WritePointLine(out, p.x, p.y);
        out.writeFixed(angle, 3, 9);
        out.put('\n');
    }
    return kDmOk;
}

// E3/E4: three points from the first following record, approximated.
int ConvertCircleArc(const DmElementHeader& header, bool arc, const SheetFrame& frame, platform::TextFileReader& dm,
                     platform::TextWriter& out) {
    double xs[3] = {};
    double ys[3] = {};
    DmRecord coords;
    for (int r = 0; r < header.recordCount; ++r) {
        if (!ReadDmRecord(dm, coords)) return arc ? kDmArcRecordMissing : kDmCircleRecordMissing;
        if (r == 0) {
            for (int j = 0; j < 3; ++j) {
                PlanePoint p = MapDmPairAt(frame, coords, PointColumn(header.dimension, j));
                xs[j] = p.x;
                ys[j] = p.y;
            }
        }
    }
    // Without a record there are no points to draw through.
    if (header.recordCount < 1) return kDmOk;
    double px[kArcMaxPoints];
    double py[kArcMaxPoints];
    int n = 0;
    if (ApproximateCircleArc(arc ? ArcMode::Arc : ArcMode::FullCircle, xs, ys, px, py, &n) != 0) return kDmOk;
    WriteEntryHead(out, "LINE", header.value, header.code);
    WriteIntLine(out, n);
    for (int i = 0; i < n; ++i) WritePointLine(out, px[i], py[i]);
    return kDmOk;
}

}  // namespace

int ConvertElementRecord(const DmRecord& record, const SheetFrame& frame, platform::TextFileReader& dm,
                         platform::TextWriter& out, std::int16_t kanjiCode) {
    const DmElementHeader header = ReadElementHeader(record);
    if (header.tag[0] != 'E' || header.tag[1] < '1' || header.tag[1] > '8') return kDmOk;
    switch (header.tag[1]) {
    case '1': return ConvertLine(header, false, frame, dm, out);
    case '2': return ConvertLine(header, true, frame, dm, out);
    case '3': return ConvertCircleArc(header, false, frame, dm, out);
    case '4': return ConvertCircleArc(header, true, frame, dm, out);
    case '5': return ConvertPoint(record, header, frame, dm, out);
    case '6': return ConvertDirections(header, frame, dm, out);
    case '7': return ConvertAnnotation(record, header, frame, dm, out, kanjiCode);
    default: PassOver(dm, header.recordCount); return kDmOk;
    }
}

}  // namespace kelvorin::dm
