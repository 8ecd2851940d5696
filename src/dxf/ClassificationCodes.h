// The classification codes the converter knows: category, layer colour and
// names, from the table in tools/codes/codes.tsv (compiled into
// ClassificationCodeTable.inc by tools/codes/make_code_tables.py, which also
// writes the layers of data/Def/dxfhdr.txt from it).
#pragma once

#include <cstddef>

namespace kelvorin {

// What a code draws; codes not in the table fall in by their hundreds.
enum class CodeCategory {
    kBoundary,    // 11xx administrative boundaries
    kRoad,        // 21xx, 22xx roads and road facilities
    kRailway,     // 23xx
    kBuilding,    // 30xx buildings, 35xx their symbols
    kObject,      // 41xx, 42xx small objects; 61xx, 62xx slopes, fences, land use
    kWater,       // 51xx, 52xx
    kVegetation,  // 63xx
    kContour,     // 71xx
    kTerrain,     // 72xx cliffs, rocks, caves
    kControl,     // 73xx control points and spot heights
    kAnnotation,  // 8xxx annotations and indicator points
    kOther,       // any other code
};

struct ClassificationCode {
    int code;
    CodeCategory category;
    int colourIndex;  // AutoCAD colour index of the code's layer
    unsigned char red, green, blue;
    const char* name;   // Japanese name, UTF-8
    const char* gloss;  // English gloss
};

// The table, in ascending code order.
const ClassificationCode* ClassificationCodes(std::size_t* count);
// The entry of a code, or nullptr when the table does not hold it.
const ClassificationCode* FindClassificationCode(int code);
// The category of any code: the table's, or the one of its hundreds.
CodeCategory CategoryOfCode(int code);
// Lower-case English name of a category ("road", "contour", ...).
const char* CategoryName(CodeCategory category);

}  // namespace kelvorin
