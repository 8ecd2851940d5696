// The layers of the GIS output and their QGIS styles: names and Japanese
// descriptions of the layers, and for each the QML text that draws it as the
// printed map does (each line code's pattern from the line-style table, each
// point code's mark from the symbol library, labels in the annotation's size,
// angle and direction). Standard library only, so the styles are testable
// without GDAL.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "dxf/ClassificationCodes.h"
#include "stroke/SymbolLibrary.h"

namespace kelvorin::gis {

// The geometry kinds a category's features come in; one layer each.
enum class Kind { kLines, kPolygons, kPoints, kLabels };

const char* KindName(Kind kind);
// "<category>_<kind>" ("road_lines", "annotation_labels").
std::string LayerTableName(CodeCategory category, Kind kind);
// What the layer holds, in Japanese ("道路の線").
std::string LayerDescription(CodeCategory category, Kind kind);
// The names of every layer the output can write.
const std::vector<std::string>& AllLayerNames();

// The QGIS style of one layer holding `codes`, for a map of 1:scale: a
// category per code with the colour of the DXF template; lines and outlines
// in the code's pattern at its printed width; points as the code's symbol
// (an SVG marker, turned by the feature's angle), or a dot when the library
// has none; labels with the text's size, angle and, data-defined from
// `vertical`, its vertical or horizontal setting. Lengths are map units
// (metres): millimetres on the printed map times scale / 1000.
std::string LayerQml(Kind kind, const std::set<int>& codes, double scale, const SymbolLibrary* symbols);

// The symbol as an SVG document, the point's position at its centre, one
// unit a metre at the library's 1:2500; *extent gets the document's width
// and height in those units.
std::string SymbolSvg(const Symbol& symbol, const std::string& colour, double* extent);

}  // namespace kelvorin::gis
