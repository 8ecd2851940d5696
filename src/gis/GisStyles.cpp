/*
 * Builds QGIS style XML as plain strings. LayerQml() walks a layer's codes and gives each a
 * category and a symbol that share an index; SymbolXml() picks the drawing for the layer's kind,
 * from LineLayers() for lines and outlines or MarkerLayers() for points, and those assemble their
 * parts with Option() and Property(). Sizes start as millimetres on the printed map, or as metres
 * at the symbol library's scale, and become map units on the way. The layer names made here also
 * tell the Shapefile output which files are its own.
 */
#include "gis/GisStyles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "dxf/LineStyles.h"

namespace kelvorin::gis {

namespace {

// Has to hold each category a layer can have: AllLayerNames() is built from this list, and the
// Shapefile output takes a file whose layer is not named there for the user's, so it would not
// remove that layer once it is outdated.
constexpr CodeCategory kCategories[] = {
    CodeCategory::kBoundary, CodeCategory::kRoad,    CodeCategory::kRailway,    CodeCategory::kBuilding,
    CodeCategory::kObject,   CodeCategory::kWater,   CodeCategory::kVegetation, CodeCategory::kContour,
    CodeCategory::kTerrain,  CodeCategory::kControl, CodeCategory::kAnnotation, CodeCategory::kOther,
};
constexpr Kind kKinds[] = {Kind::kLines, Kind::kPolygons, Kind::kPoints, Kind::kLabels};

// The symbol library's sizes are those of a 1:2500 map.
constexpr double kSymbolLibraryScale = 2500.0;
// Lines the line-style table does not name, and the strokes of the
// symbols: 0.1 mm on the printed map.
constexpr double kDefaultLineWidthMm = 0.1;
// A code without a symbol: a dot of 0.5 mm.
constexpr double kDotMm = 0.5;

const char* CategoryWords(CodeCategory category) {
    switch (category) {
        case CodeCategory::kBoundary:
            return "行政界";
        case CodeCategory::kRoad:
            return "道路";
        case CodeCategory::kRailway:
            return "鉄道";
        case CodeCategory::kBuilding:
            return "建物";
        case CodeCategory::kObject:
            return "小物体・斜面・土地利用";
        case CodeCategory::kWater:
            return "水部";
        case CodeCategory::kVegetation:
            return "植生";
        case CodeCategory::kContour:
            return "等高線";
        case CodeCategory::kTerrain:
            return "変形地";
        case CodeCategory::kControl:
            return "基準点・標高点";
        case CodeCategory::kAnnotation:
            return "注記・指示点";
        case CodeCategory::kOther:
            return "その他";
    }
    // Reached only with a value outside the enumeration; without a default label a compiler can
    // point out a category added later.
    return "";
}

const char* KindWords(Kind kind) {
    switch (kind) {
        case Kind::kLines:
            return "線";
        case Kind::kPolygons:
            return "面（DM の面要素 E1）";
        case Kind::kPoints:
            return "点（地図記号）";
        case Kind::kLabels:
            return "注記の文字列";
    }
    return "";
}

// Six significant digits without trailing zeros: 2.0 gives "2", 1.25 gives "1.25" and 1234567
// gives "1.23457e+06". The longest result is well within the buffer.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// The code's colour as "red,green,blue": the template's, black for colour 7
// and for a code the table does not name.
std::string RgbTriple(const ClassificationCode* known) {
    // The null test comes first, as a code missing from the table has no colour index to look at.
    if (known == nullptr || known->colourIndex == 7) return "0,0,0";
    return std::to_string(known->red) + "," + std::to_string(known->green) + "," + std::to_string(known->blue);
}

std::string Rgb(const ClassificationCode* known) { return RgbTriple(known) + ",255"; }

// The CSS form, for the colour written into a symbol's SVG; the QGIS options take the form of
// Rgb(), whose fourth number is the opacity.
std::string SvgColour(const ClassificationCode* known) { return "rgb(" + RgbTriple(known) + ")"; }

// The results stand between double quotes, so an apostrophe may stay as it is. The bytes of a
// multi-byte UTF-8 character are all above 127 and pass through unchanged.
std::string XmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Turns each three bytes into four characters of six bits and pads the last group with '='. "Ma"
// gives "TWE=": its 16 bits fill two characters and part of a third. An empty input gives an empty
// string.
std::string Base64(const std::string& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size, since size - 2 would wrap round for an input of fewer than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // Without the casts a byte above 127 could be sign-extended and overwrite the bits of its
        // neighbours.
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        // One byte left over gives two characters and "==", two bytes give three characters and
        // "=".
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Only the value is escaped, so the name has to be free of XML's special characters.
std::string Option(const char* name, const std::string& value) {
    return std::string("<Option type=\"QString\" name=\"") + name + "\" value=\"" + XmlEscape(value) + "\"/>";
}

// A data-defined property from an expression.
std::string Property(const char* name, const std::string& expression) {
    // Type 3 marks an expression; a property read straight from a field has type 2, as the label
    // size in LayerQml() does. The quotes round field names in the expression are escaped by
    // Option().
    return std::string("<Option type=\"Map\" name=\"") + name +
           "\"><Option type=\"bool\" name=\"active\" value=\"true\"/>" + Option("expression", expression) +
           "<Option type=\"int\" name=\"type\" value=\"3\"/></Option>";
}

// The data-defined properties of a symbol layer; the labelling's element
// is named dd_properties.
std::string Properties(const std::string& properties, const std::string& element = "data_defined_properties") {
    return "<" + element + "><Option type=\"Map\">" + Option("name", "") +
           "<Option type=\"Map\" name=\"properties\">" + properties + "</Option>" + Option("type", "collection") +
           "</Option></" + element + ">";
}

// One SimpleLine layer of a line or an outline.
std::string LineLayer(const std::string& colour, double width, const std::string& dashes, bool roundCaps,
                      double offset) {
    // Width, offset and dashes must already be in map units: nothing is scaled here. With flat
    // caps a dash is drawn at just its own length.
    std::string options = Option("line_color", colour) + Option("line_width", Number(width)) +
                          Option("line_width_unit", "MapUnit") + Option("line_style", "solid") +
                          Option("capstyle", roundCaps ? "round" : "flat") + Option("joinstyle", "round") +
                          Option("offset", Number(offset)) + Option("offset_unit", "MapUnit");
    // The custom dash takes the place of the solid style above; a pattern without elements leaves
    // the line unbroken.
    if (!dashes.empty()) {
        options += Option("use_custom_dash", "1") + Option("customdash", dashes) + Option("customdash_unit", "MapUnit");
    }
    return "<layer class=\"SimpleLine\" enabled=\"1\" pass=\"0\" locked=\"0\"><Option type=\"Map\">" + options +
           "</Option></layer>";
}

// The layers that draw a code's line: its pattern from the line-style
// table, at the printed width; a plain thin line for any other code.
std::string LineLayers(int code, const std::string& colour, double factor) {
    const LineStyle* style = FindLineStyle(code);
    // At 1:2500 the factor is 2.5, so 0.1 mm becomes 0.25 m.
    if (style == nullptr) return LineLayer(colour, kDefaultLineWidthMm * factor, "", false, 0.0);
    const double width = style->width * factor;
    if (style->pattern == LinePattern::kDouble) {
        // Two parallel lines, each half the spacing from the true one: a spacing of 1 mm at 1:2500
        // is 2.5 m, so they run at offsets of 1.25 and -1.25.
        const double half = style->doubleSpacing * factor / 2.0;
        return LineLayer(colour, width, "", false, half) + LineLayer(colour, width, "", false, -half);
    }
    // QGIS dash patterns alternate dash and gap lengths; a dot is a dash as
    // long as the line is wide, drawn with round caps.
    std::string dashes;
    bool dots = false;
    // An element's sign is dropped and its place decides: first a dash, then a gap, and so on, so
    // the table's elements must alternate that way. Elements 3, -1, 0, -1 with a width of 0.1 at
    // 1:2500 give "7.5;2.5;0.25;2.5". One dot is enough to give the whole line round caps.
    for (std::size_t i = 0; i < style->elementCount; ++i) {
        const double element = style->elements[i];
        double length = std::fabs(element) * factor;
        if (element == 0.0) {
            length = width;
            dots = true;
        }
        if (!dashes.empty()) dashes += ";";
        dashes += Number(length);
    }
    return LineLayer(colour, width, dashes, dots, 0.0);
}

std::string MarkerLayers(int code, const ClassificationCode* known, const std::string& colour, double scale,
                         const SymbolLibrary* symbols) {
    // No library, one that is not available and a code without a symbol all end in the dot below.
    // FindSymbol() is asked only once the library is known to be available.
    const int index = symbols != nullptr && SymbolLibraryAvailable(*symbols) ? FindSymbol(*symbols, code) : -1;
    if (index < 0) {
        return "<layer class=\"SimpleMarker\" enabled=\"1\" pass=\"0\" locked=\"0\"><Option type=\"Map\">" +
               Option("name", "circle") + Option("color", colour) + Option("outline_color", colour) +
               Option("outline_width", "0") + Option("size", Number(kDotMm * scale / 1000.0)) +
               Option("size_unit", "MapUnit") + "</Option></layer>";
    }
    // The extent is in metres at 1:2500 and is scaled so that the printed size stays the same: 6.5
    // is 6.5 m at 1:2500 and 13 m at 1:5000, both 2.6 mm on paper. The strokes grow with the
    // drawing and so keep their printed width too. A point without an angle has a null there,
    // which coalesce turns into 0.
    double extent = 0.0;
    const std::string svg = SymbolSvg(symbols->symbols[static_cast<std::size_t>(index)], SvgColour(known), &extent);
    // QGIS turns markers clockwise; DM angles are counter-clockwise.
    return "<layer class=\"SvgMarker\" enabled=\"1\" pass=\"0\" locked=\"0\"><Option type=\"Map\">" +
           Option("name", "base64:" + Base64(svg)) + Option("size", Number(extent * scale / kSymbolLibraryScale)) +
           Option("size_unit", "MapUnit") + Option("scale_method", "diameter") + Option("color", colour) +
           Option("outline_color", colour) + Option("outline_width", "0") + Option("angle", "0") + "</Option>" +
           Properties(Property("angle", "-coalesce(\"angle\", 0)")) + "</layer>";
}

std::string SymbolXml(Kind kind, int code, double scale, const SymbolLibrary* symbols, int index) {
    const ClassificationCode* known = FindClassificationCode(code);
    const std::string colour = Rgb(known);
    // Metres on the ground for one millimetre on the map: 2.5 at 1:2500.
    const double factor = scale / 1000.0;
    const std::string name = std::to_string(index);
    switch (kind) {
        case Kind::kLines:
            return "<symbol type=\"line\" name=\"" + name + "\" alpha=\"1\">" + LineLayers(code, colour, factor) +
                   "</symbol>";
        case Kind::kPolygons: {
            // The area is outlined in its code's line; no fill hides what
            // lies inside it.
            std::string outline = LineLayers(code, colour, factor);
            // The fill layer draws nothing; the geometry generator turns the area's boundary into
            // a line, so that dashed and double patterns work on outlines as they do on lines. The
            // inner symbol's name holds its parent's index and its layer's place counted from 0:
            // "@3@1" is the second layer of symbol 3, so it depends on the order of the two
            // layers.
            return "<symbol type=\"fill\" name=\"" + name +
                   "\" alpha=\"1\"><layer class=\"SimpleFill\" enabled=\"1\" pass=\"0\" locked=\"0\"><Option "
                   "type=\"Map\">" +
                   Option("style", "no") + Option("color", colour) + Option("outline_style", "no") +
                   "</Option></layer><layer class=\"GeometryGenerator\" enabled=\"1\" pass=\"0\" locked=\"0\"><Option "
                   "type=\"Map\">" +
                   Option("SymbolType", "Line") + Option("geometryModifier", "boundary($geometry)") +
                   "</Option><symbol type=\"line\" name=\"@" + name + "@1\" alpha=\"1\">" + outline +
                   "</symbol></layer></symbol>";
        }
        case Kind::kPoints:
            return "<symbol type=\"marker\" name=\"" + name + "\" alpha=\"1\">" +
                   MarkerLayers(code, known, colour, scale, symbols) + "</symbol>";
        case Kind::kLabels:
            // A marker of size 0 shows nothing at the label's point; the text itself comes from
            // the labelling part of LayerQml().
            return "<symbol type=\"marker\" name=\"" + name +
                   "\" alpha=\"1\"><layer class=\"SimpleMarker\" enabled=\"1\"><Option type=\"Map\">" +
                   Option("size", "0") + "</Option></layer></symbol>";
    }
    return {};
}

}  // namespace

// These words end up in table and file names, so changing one makes the Shapefile layers of
// earlier runs look like the user's files.
const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::kLines:
            return "lines";
        case Kind::kPolygons:
            return "polygons";
        case Kind::kPoints:
            return "points";
        case Kind::kLabels:
            return "labels";
    }
    return "";
}

// GpkgOutput puts this name into its SQL without escaping it, so both parts have to stay plain
// letters and underscores.
std::string LayerTableName(CodeCategory category, Kind kind) {
    return std::string(CategoryName(category)) + "_" + KindName(kind);
}

std::string LayerDescription(CodeCategory category, Kind kind) {
    return std::string(CategoryWords(category)) + "の" + KindWords(kind);
}

const std::vector<std::string>& AllLayerNames() {
    // Built on the first call, twelve categories by four kinds, 48 names; the reference stays
    // valid until the program ends. Names of layers a run leaves empty are there as well.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (CodeCategory category : kCategories) {
            for (Kind kind : kKinds) all.push_back(LayerTableName(category, kind));
        }
        return all;
    }();
    return names;
}

// The drawing is a square round the origin, as wide as the farthest coordinate on either axis
// needs, so the feature's position stays at the centre when the marker is sized and turned. With a
// farthest coordinate of 3 and a stroke of 0.25, half the side is 3.25, the extent 6.5 and the
// view box "-3.25 -3.25 6.5 6.5". A symbol without points gives an empty drawing 0.5 wide. extent
// must not be null.
std::string SymbolSvg(const Symbol& symbol, const std::string& colour, double* extent) {
    double reach = 0.0;
    for (const SymbolStroke& stroke : symbol) {
        for (const SymbolPoint& p : stroke) reach = std::max({reach, std::fabs(double{p.x}), std::fabs(double{p.y})});
    }
    const double stroke = kDefaultLineWidthMm * kSymbolLibraryScale / 1000.0;
    // Half a stroke would just hold a line at the edge; a whole one leaves some room round it.
    const double half = reach + stroke;
    *extent = 2.0 * half;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(2 * half) + "\" height=\"" +
                      Number(2 * half) + "\" viewBox=\"" + Number(-half) + " " + Number(-half) + " " +
                      Number(2 * half) + " " + Number(2 * half) + "\"><g fill=\"none\" stroke=\"" + colour +
                      "\" stroke-width=\"" + Number(stroke) + "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">";
    for (const SymbolStroke& s : symbol) {
        if (s.empty()) continue;
        svg += "<polyline points=\"";
        for (std::size_t i = 0; i < s.size(); ++i) {
            // In the coordinates below, adding 0.0 to x and subtracting y from 0.0 keep a zero
            // from being printed as "-0".
            if (i > 0) svg += ' ';
            // SVG's y runs down, the map's up.
            svg += Number(s[i].x + 0.0) + "," + Number(0.0 - s[i].y);
        }
        svg += "\"/>";
    }
    return svg + "</g></svg>";
}

// scale must be above 0; the caller puts 2500 in for an unknown one. symbols may be null, which
// makes each point a dot.
std::string LayerQml(Kind kind, const std::set<int>& codes, double scale, const SymbolLibrary* symbols) {
    std::string categories;
    std::string symbolsXml;
    int index = 0;
    // A category finds its symbol by the index alone, so both strings must grow in the same turn
    // of the loop. The set gives the codes in ascending order, which is also the order of the
    // legend.
    for (int code : codes) {
        const ClassificationCode* known = FindClassificationCode(code);
        std::string label = std::to_string(code);
        if (known != nullptr) label += std::string(" ") + known->name;
        categories += "<category render=\"true\" symbol=\"" + std::to_string(index) + "\" value=\"" +
                      std::to_string(code) + "\" label=\"" + XmlEscape(label) + "\"/>";
        symbolsXml += SymbolXml(kind, code, scale, symbols, index);
        ++index;
    }
    // The renderer matches the field "code" against the category values. This field and those the
    // labels use have the same names in a GeoPackage and a Shapefile, so one style serves both.
    std::string qml = "<!DOCTYPE qgis PUBLIC 'http://mrcc.com/qgis.dtd' 'SYSTEM'><qgis version=\"3.22\" "
                      "styleCategories=\"Symbology|Labeling\"><renderer-v2 type=\"categorizedSymbol\" attr=\"code\" "
                      "symbollevels=\"0\" enableorderby=\"0\" forceraster=\"0\"><categories>" +
                      categories + "</categories><symbols>" + symbolsXml + "</symbols></renderer-v2>";
    // The font size and orientation in the text style are stand-by values that the properties
    // override for each feature. The rotation needs no coalesce, as GisSink gives each label an
    // angle, which it does not do for each point.
    if (kind == Kind::kLabels) {
        // Sizes are in map units (metres); QGIS turns labels clockwise, the
        // annotations' angles are counter-clockwise. A vertical annotation
        // is set in a vertical column.
        qml += "<labeling type=\"simple\"><settings><text-style fieldName=\"text\" fontFamily=\"IPAGothic\" "
               "fontSize=\"2\" fontSizeUnit=\"MapUnit\" textColor=\"0,0,0,255\" textOrientation=\"horizontal\"/>"
               "<placement placement=\"1\" quadOffset=\"2\" offsetType=\"0\"/>"
               "<rendering obstacle=\"0\" displayAll=\"1\" upsidedownLabels=\"2\"/>" +
               Properties("<Option type=\"Map\" name=\"Size\"><Option type=\"bool\" name=\"active\" value=\"true\"/>" +
                          Option("field", "size") + "<Option type=\"int\" name=\"type\" value=\"2\"/></Option>" +
                          Property("LabelRotation", "-\"angle\"") +
                          Property("TextOrientation",
                                   "CASE WHEN \"vertical\" = 1 THEN 'vertical' ELSE 'horizontal' END"),
                          "dd_properties") +
               "</settings></labeling>";
    }
    qml += "</qgis>";
    return qml;
}

}  // namespace kelvorin::gis
