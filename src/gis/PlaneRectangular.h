// The coordinate reference systems of the plane rectangular coordinates a
// sheet is drawn in: one EPSG code per zone and geodetic datum.
#pragma once

#include "Records.h"

namespace kelvorin::gis {

// EPSG codes of the plane rectangular system of zone 1..19 in JGD2011,
// JGD2000 and the Tokyo datum; 0 for any other zone.
struct ZoneEpsg {
    int jgd2011 = 0;
    int jgd2000 = 0;
    int tokyo = 0;
};
ZoneEpsg ZoneEpsgCodes(int zone);

// The EPSG code of plane rectangular zone 1-19 on a datum (JGD2011 6669-6687,
// JGD2000 2443-2461, Tokyo 30161-30179); 0 for any other zone.
int PlaneRectangularEpsg(Datum datum, int zone);

}  // namespace kelvorin::gis
