// Record types shared by several subsystems. No state lives here.
#pragma once

#include <map>
#include <string>

namespace kelvorin {

// Drawing extents of a sheet in plane rectangular coordinates (x becomes
// DXF group 10, y group 20).
struct SheetExtents {
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
};

// One vertex of a line feature; the vertex record of the line work file and
// the element of the vertex arrays handed to the polyline writers.
struct PolylineVertex {
    double x = 0.0;
    double y = 0.0;
};
static_assert(sizeof(PolylineVertex) == 16);

// The entities of one output by DXF type and by layer, top-level entities
// only (a POLYLINE's VERTEX and SEQEND belong to it), as the output's writer
// counted them while it wrote.
struct EntityCounts {
    std::map<std::string, int> byType;
    std::map<std::string, int> byLayer;
};

// The geodetic datum of the plane rectangular coordinates a GIS output is
// written in.
enum class Datum : int {
    Jgd2011,
    Jgd2000,
    Tokyo,
};

}  // namespace kelvorin
