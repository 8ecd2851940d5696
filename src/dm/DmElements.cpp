#include "dm/DmElements.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "dm/CircleArc.h"
#include "dm/DmAnnotation.h"
#include "dm/ElementInfoWriter.h"
#include "platform/Angles.h"
#include "platform/TextFile.h"

namespace kelvorin::dm {

namespace {

// Notes the entry just written for the element work file, when the run
// asks for one.
void NoteEntry(DmInput& dm, InfoEntry kind, const DmElementHeader& header, std::int32_t value, bool hasAngle = false,
               double angle = 0.0) {
    if (dm.elements == nullptr) return;
    ElementInfo info;
    info.kind = header.tag[1] - '0';
    info.serial = header.serial;
    info.hasAngle = hasAngle;
    info.angle = angle;
    dm.elements->entry(kind, header.code, value, info);
}

// Points per coordinate record: 4 with three fields per point, otherwise 6.
int PointsPerRecord(int dimension) { return dimension == 3 ? 4 : 6; }


std::string Columns(int first, int last) { return "columns " + std::to_string(first) + "-" + std::to_string(last); }

// The pair at firstColumn, mapped; checked unless the record is an element
// record, which has been reported as such already.
PlanePoint TakePair(DmInput& dm, const SheetFrame& frame, const DmRecord& record, const DmElementHeader& header,
                    int firstColumn, bool check) {
    return check ? MapCheckedPair(dm, frame, record, header, firstColumn) : MapDmPairAt(frame, record, firstColumn);
}

// Reads `count` records and drops them; failures are not examined, the main
// loop finds the end of the file.
void PassOver(DmInput& dm, int count, const DmElementHeader& header, const DmRecord& element) {
    DmRecord skipped;
    for (int i = 0; i < count; ++i) {
        if (!ReadElementRecord(dm, skipped, header, element, i, count)) return;
    }
}

// A count field that the element needs: blank or no number reads 0, and a
// count of 0 or less reads no record or point.
void CheckCount(DmInput& dm, const DmRecord& record, const DmElementHeader& header, int first, int last,
                const char* what, int value) {
    if (!HoldsNumber(DmField(record, first, last))) {
        dm.warn(warn::kNumberMissing, record, header,
                std::string("the ") + what + " (" + Columns(first, last) + ") holds no number and reads as 0");
    } else if (value <= 0) {
        dm.warn(warn::kCountNotPositive, record, header,
                std::string("the ") + what + " is " + std::to_string(value) + ": the element has no " +
                    (what[0] == 'p' ? "point" : "record"));
    }
}

// E1/E2: the LINE entry, written point by point as the records are read.
DmStatus ConvertLine(const DmRecord& element, DmElementHeader header, bool scaled, const SheetFrame& frame, DmInput& dm,
                platform::TextWriter& out) {
    if (scaled && header.code >= 7100 && header.code <= 7199) {
        // C++ division truncates toward zero, as the value scaling requires.
        header.value = frame.valueFactor < 0 ? header.value / 10 : header.value * frame.valueFactor;
    }
    WriteEntryHead(out, "LINE", header.value, header.code, header.pointCount);
    const int perRecord = PointsPerRecord(header.dimension);
    int written = 0;
    DmRecord coords;
    for (int r = 0; r < header.recordCount; ++r) {
        if (!ReadElementRecord(dm, coords, header, element, r, header.recordCount)) {
            return scaled ? DmStatus::kDmValueLineRecordMissing : DmStatus::kDmLineRecordMissing;
        }
        const int count = std::min(perRecord, header.pointCount - written);
        if (count <= 0) continue;
        WriteRecordPoints(out, dm, frame, coords, header, count, !IsElementRecord(coords));
        written += count;
    }
    if (written < header.pointCount && header.recordCount > 0) {
        dm.warn(warn::kElementCutShort, element, header,
                "the element declares " + std::to_string(header.pointCount) + " points, its " +
                    std::to_string(header.recordCount) + " record(s) hold " + std::to_string(written) +
                    ": the line entry cannot be read back");
    }
    if (header.pointCount == 1) {
        dm.warn(warn::kLineSinglePoint, element, header,
                "the line has a single point: a polyline needs two, and the line is dropped");
    }
    // The section parser drops a line of fewer than two points.
    if (header.pointCount >= 2) NoteEntry(dm, InfoEntry::kLine, header, header.value);
    return DmStatus::kDmOk;
}

// E5: one POINT entry at the element record's own pair.
DmStatus ConvertPoint(const DmRecord& record, const DmElementHeader& header, const SheetFrame& frame, DmInput& dm,
                 platform::TextWriter& out) {
    WriteEntryHead(out, "POINT", header.value, header.code, 1);
    PlanePoint p = TakePair(dm, frame, record, header, 36, true);
    WritePointLine(out, p.x, p.y);
    out.writeFixed(0.0, 3, 9);
    out.put('\n');
    NoteEntry(dm, InfoEntry::kPoint, header, header.value);
    PassOver(dm, header.recordCount, header, record);
    return DmStatus::kDmOk;
}

// E6: points taken two at a time, a POINT entry at the first of each pair
// turned toward the second.
DmStatus ConvertDirections(const DmRecord& element, const DmElementHeader& header, const SheetFrame& frame, DmInput& dm,
                      platform::TextWriter& out) {
    PlanePoint points[kDirectionListSize];
    const int perRecord = PointsPerRecord(header.dimension);
    int taken = 0;
    int kept = 0;
    DmRecord coords;
    for (int r = 0; r < header.recordCount; ++r) {
        if (!ReadElementRecord(dm, coords, header, element, r, header.recordCount)) return DmStatus::kDmDirectionRecordMissing;
        const bool check = !IsElementRecord(coords);
        for (int j = 0; j < perRecord && taken < header.pointCount; ++j, ++taken) {
            // Points beyond the list are counted as taken but dropped; every
            // record of the element is still read.
            if (kept < kDirectionListSize) {
                points[kept++] = TakePair(dm, frame, coords, header, PointColumn(header.dimension, j), check);
            }
        }
    }
    if (taken > kDirectionListSize) {
        dm.warn(warn::kDirectionUnpaired, element, header,
                std::to_string(taken) + " direction points, of which the first " +
                    std::to_string(kDirectionListSize) + " are kept");
    }
    if (kept % 2 != 0) {
        dm.warn(warn::kDirectionUnpaired, element, header,
                std::to_string(kept) + " direction points do not form whole pairs: the last one is dropped");
    }
    for (int k = 0; k + 1 < kept; k += 2) {
        const PlanePoint& p = points[k];
        const PlanePoint& q = points[k + 1];
        double angle = DirectionAngle(q.y - p.y, q.x - p.x) * platform::kDegreesPerRadian;
        WriteEntryHead(out, "POINT", header.value, header.code, 1);
        WritePointLine(out, p.x, p.y);
        out.writeFixed(angle, 3, 9);
        out.put('\n');
        NoteEntry(dm, InfoEntry::kPoint, header, header.value, true, angle);
    }
    return DmStatus::kDmOk;
}

// E3/E4: three points from the first following record, approximated.
DmStatus ConvertCircleArc(const DmRecord& element, const DmElementHeader& header, bool arc, const SheetFrame& frame,
                     DmInput& dm, platform::TextWriter& out) {
    double xs[3] = {};
    double ys[3] = {};
    DmRecord coords;
    for (int r = 0; r < header.recordCount; ++r) {
        if (!ReadElementRecord(dm, coords, header, element, r, header.recordCount)) {
            return arc ? DmStatus::kDmArcRecordMissing : DmStatus::kDmCircleRecordMissing;
        }
        if (r == 0) {
            const bool check = !IsElementRecord(coords);
            for (int j = 0; j < 3; ++j) {
                PlanePoint p = TakePair(dm, frame, coords, header, PointColumn(header.dimension, j), check);
                xs[j] = p.x;
                ys[j] = p.y;
            }
        }
    }
    // Without a record there are no points to draw through.
    if (header.recordCount < 1) return DmStatus::kDmOk;
    double px[kArcMaxPoints];
    double py[kArcMaxPoints];
    int n = 0;
    if (ApproximateCircleArc(arc ? ArcMode::Arc : ArcMode::FullCircle, xs, ys, px, py, &n) != ArcResult::kApproximated) {
        dm.warn(warn::kArcFailed, element, header,
                std::string("the three points of the ") + (arc ? "arc" : "circle") +
                    " lie on one straight line or coincide: no circle passes through them, and it is dropped");
        return DmStatus::kDmOk;
    }
    WriteEntryHead(out, "LINE", header.value, header.code, n);
    for (int i = 0; i < n; ++i) WritePointLine(out, px[i], py[i]);
    if (n >= 2) NoteEntry(dm, InfoEntry::kLine, header, header.value);
    return DmStatus::kDmOk;
}

// The counts each element kind needs.
void CheckCounts(DmInput& dm, const DmRecord& record, const DmElementHeader& header) {
    const char kind = header.tag[1];
    const bool needsPoints = kind == '1' || kind == '2' || kind == '6' || kind == '7';
    const bool needsRecords = kind == '1' || kind == '2' || kind == '3' || kind == '4' || kind == '6';
    if (needsPoints) {
        CheckCount(dm, record, header, 28, 31, kind == '7' ? "character count" : "point count", header.pointCount);
    }
    if (needsRecords) CheckCount(dm, record, header, 32, 35, "record count", header.recordCount);
}

bool IsBlankRecord(const DmRecord& record) {
    return record.view().find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

DmStatus ConvertElementRecord(const DmRecord& record, const SheetFrame& frame, DmInput& dm, platform::TextWriter& out,
                         std::int16_t kanjiCode) {
    DmElementHeader header = ReadElementHeader(record);
    if (dm.elements != nullptr) header.serial = DmFieldInt(record, 7, 12);
    if (header.tag[0] != 'E' || header.tag[1] < '1' || header.tag[1] > '8') {
        // Later pieces of a long line were reported with the line.
        if (!record.continuation && !IsBlankRecord(record)) {
            dm.warn(warn::kUnknownTag, record.line,
                    "a record whose columns 1-2 hold no element tag (E1 to E8) is passed over");
        }
        return DmStatus::kDmOk;
    }
    CheckCounts(dm, record, header);
    switch (header.tag[1]) {
    case '1': return ConvertLine(record, header, false, frame, dm, out);
    case '2': return ConvertLine(record, header, true, frame, dm, out);
    case '3': return ConvertCircleArc(record, header, false, frame, dm, out);
    case '4': return ConvertCircleArc(record, header, true, frame, dm, out);
    case '5': return ConvertPoint(record, header, frame, dm, out);
    case '6': return ConvertDirections(record, header, frame, dm, out);
    case '7': return ConvertAnnotation(record, header, frame, dm, out, kanjiCode);
    default: PassOver(dm, header.recordCount, header, record); return DmStatus::kDmOk;
    }
}

}  // namespace kelvorin::dm
