/*
 * Derives each EPSG code by adding the zone to a fixed base per datum: zone 9 gives 6677, 2451 and
 * 30169, and an invalid zone gives 0.
 */
#include "gis/PlaneRectangular.h"

namespace kelvorin::gis {

ZoneEpsg ZoneEpsgCodes(int zone) {
    if (zone < 1 || zone > 19) return {};
    return {6668 + zone, 2442 + zone, 30160 + zone};
}

int PlaneRectangularEpsg(Datum datum, int zone) {
    const ZoneEpsg codes = ZoneEpsgCodes(zone);
    switch (datum) {
        case Datum::Jgd2011:
            return codes.jgd2011;
        case Datum::Jgd2000:
            return codes.jgd2000;
        case Datum::Tokyo:
            return codes.tokyo;
    }
    return 0;
}

}  // namespace kelvorin::gis
