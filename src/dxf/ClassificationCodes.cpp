/*
 * Looks up classification codes in a constant table built into the program and sorts any code into
 * a category. The category lookup asks the table first and falls back to the code's number range,
 * so every int gets an answer. Nothing here changes after compilation, so calls may come in any
 * order.
 */
#include "dxf/ClassificationCodes.h"

#include <algorithm>
#include <iterator>

namespace kelvorin {

namespace {

// The included rows must stay in ascending code order, because the lookup below is a binary search
// and would miss entries otherwise.
constexpr ClassificationCode kCodes[] = {
#include "dxf/ClassificationCodeTable.inc"
};

}  // namespace

const ClassificationCode* ClassificationCodes(std::size_t* count) {
    if (count != nullptr) *count = std::size(kCodes);
    return kCodes;
}

// The binary search stops at the first entry not below the code, which may be the end or a higher
// code, hence both checks before it is returned.
const ClassificationCode* FindClassificationCode(int code) {
    const ClassificationCode* end = std::end(kCodes);
    const ClassificationCode* it =
        std::lower_bound(std::begin(kCodes), end, code, [](const ClassificationCode& c, int v) { return c.code < v; });
    return it != end && it->code == code ? it : nullptr;
}

CodeCategory CategoryOfCode(int code) {
    if (const ClassificationCode* known = FindClassificationCode(code)) return known->category;
    // Integer division drops the last two digits: an unlisted 2199 gives 21, a road.
    switch (code / 100) {
        case 11:
            return CodeCategory::kBoundary;
        case 21:
        case 22:
            return CodeCategory::kRoad;
        case 23:
            return CodeCategory::kRailway;
        case 30:
        case 35:
            return CodeCategory::kBuilding;
        case 41:
        case 42:
        case 61:
        case 62:
            return CodeCategory::kObject;
        case 51:
        case 52:
            return CodeCategory::kWater;
        case 63:
            return CodeCategory::kVegetation;
        case 71:
            return CodeCategory::kContour;
        case 72:
            return CodeCategory::kTerrain;
        case 73:
            return CodeCategory::kControl;
        default:
            // Annotations span a whole thousand: 8150 gives 81, matches no case above, then 8150 /
            // 1000 is 8.
            return code / 1000 == 8 ? CodeCategory::kAnnotation : CodeCategory::kOther;
    }
}

const char* CategoryName(CodeCategory category) {
    switch (category) {
        case CodeCategory::kBoundary:
            return "boundary";
        case CodeCategory::kRoad:
            return "road";
        case CodeCategory::kRailway:
            return "railway";
        case CodeCategory::kBuilding:
            return "building";
        case CodeCategory::kObject:
            return "object";
        case CodeCategory::kWater:
            return "water";
        case CodeCategory::kVegetation:
            return "vegetation";
        case CodeCategory::kContour:
            return "contour";
        case CodeCategory::kTerrain:
            return "terrain";
        case CodeCategory::kControl:
            return "control";
        case CodeCategory::kAnnotation:
            return "annotation";
        case CodeCategory::kOther:
            break;
    }
    return "other";
}

}  // namespace kelvorin
