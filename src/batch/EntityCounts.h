// The entities an output holds, counted by type and by layer for the run's
// record of each sheet.
#pragma once

#include <map>
#include <string>

namespace kelvorin {

// DXF entities of one output, top-level entities only (a POLYLINE's VERTEX
// and SEQEND belong to it); a GeoPackage counts its features as the DXF run
// would write them.
struct EntityCounts {
    std::map<std::string, int> byType;
    std::map<std::string, int> byLayer;
};

}  // namespace kelvorin
