#include "gis/PlaneRectangular.h"

namespace kelvorin::gis {

ZoneEpsg ZoneEpsgCodes(int zone) {
    if (zone < 1 || zone > 19) return {};
    return {6668 + zone, 2442 + zone, 30160 + zone};
}

int PlaneRectangularEpsg(Datum datum, int zone) {
    const ZoneEpsg codes = ZoneEpsgCodes(zone);
    switch (datum) {
        case Datum::kJgd2011:
            return codes.jgd2011;
        case Datum::kJgd2000:
            return codes.jgd2000;
        case Datum::kTokyo:
            return codes.tokyo;
    }
    return 0;
}

Datum DatumFromName(const std::string& name) {
    if (name == "jgd2000") return Datum::kJgd2000;
    if (name == "tokyo") return Datum::kTokyo;
    return Datum::kJgd2011;
}

}  // namespace kelvorin::gis
