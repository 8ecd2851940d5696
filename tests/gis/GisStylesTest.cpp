// The stored QGIS styles: each line code's pattern at the sheet's scale,
// each point code's mark from the symbol library turned by its angle, the
// vertical labels, and the layers' Japanese descriptions.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gis/GisStyles.h"
#include "stroke/SymbolLibrary.h"
#include "support/ScratchDir.h"

namespace kelvorin::gis {
namespace {

// The XML of the category symbol named `index` (the codes' order).
std::string SymbolOf(const std::string& qml, int index) {
    const std::string start = "<symbol type=";
    std::size_t at = qml.find("<symbols>");
    for (int i = 0; i <= index; ++i) at = qml.find(start, at + 1);
    return qml.substr(at, qml.find("</symbol>", at) - at);
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(GisStylesTest, EachLineCodeDrawsItsPatternAtTheSheetsScale) {
    struct Case {
        int code;
        double scale;
        const char* dashes;  // "" for an unbroken line
        const char* width;
        int lines;           // SimpleLine layers
    };
    const Case cases[] = {
        {2103, 2500, "2.5;1.25", "0.375", 1},                     // footpath: dashed
        {2103, 500, "0.5;0.25", "0.075", 1},                      // the same at 1:500
        {6301, 2500, "0.375;1.25", "0.375", 1},                   // vegetation boundary: dotted
        {1106, 2500, "3.75;1.25;0.5;1.25", "0.5", 1},             // district boundary: chain
        {7103, 2500, "5;1.25", "0.25", 1},                        // supplementary contour
        {6140, 2500, "", "0.25", 2},                              // wall: double
        {7201, 2500, "", "0.375", 1},                             // earth cliff: solid
        {2101, 2500, "", "0.25", 1},                              // road edge: not in the table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string symbol = SymbolOf(LayerQml(Kind::kLines, {c.code}, c.scale, nullptr), 0);
        EXPECT_EQ(Count(symbol, "class=\"SimpleLine\""), static_cast<std::size_t>(c.lines));
        if (*c.dashes != '\0') {
            EXPECT_NE(symbol.find("name=\"customdash\" value=\"" + std::string(c.dashes) + "\""), std::string::npos)
                << symbol;
        } else {
            EXPECT_EQ(symbol.find("use_custom_dash"), std::string::npos) << symbol;
        }
        EXPECT_NE(symbol.find("name=\"line_width\" value=\"" + std::string(c.width) + "\""), std::string::npos) << symbol;
    }
    // A wall's two lines lie either side of its centre line.
    const std::string wall = SymbolOf(LayerQml(Kind::kLines, {6140}, 2500, nullptr), 0);
    EXPECT_NE(wall.find("name=\"offset\" value=\"0.375\""), std::string::npos);
    EXPECT_NE(wall.find("name=\"offset\" value=\"-0.375\""), std::string::npos);
    // An area's outline takes its code's line.
    const std::string area = SymbolOf(LayerQml(Kind::kPolygons, {6301}, 2500, nullptr), 0);
    EXPECT_NE(area.find("name=\"customdash\" value=\"0.375;1.25\""), std::string::npos);
    EXPECT_NE(area.find("name=\"style\" value=\"no\""), std::string::npos);
}

TEST(GisStylesTest, PointsDrawTheirLibrarySymbolTurnedByTheirAngleOrADot) {
    SymbolLibrary library;
    LoadSymbolLibrary(library, test::SourcePath("data/Def").string());
    ASSERT_TRUE(SymbolLibraryAvailable(library));
    // 7301 has a symbol in the library, 9999 none.
    const std::string qml = LayerQml(Kind::kPoints, {7301, 9999}, 5000, &library);
    const std::string marked = SymbolOf(qml, 0);
    EXPECT_NE(marked.find("class=\"SvgMarker\""), std::string::npos);
    EXPECT_NE(marked.find("value=\"base64:PHN2Zy"), std::string::npos) << "an embedded SVG document";
    EXPECT_NE(marked.find("<Option type=\"Map\" name=\"angle\"><Option type=\"bool\" name=\"active\" value=\"true\"/>"
                          "<Option type=\"QString\" name=\"expression\" value=\"-coalesce(&quot;angle&quot;, 0)\"/>"),
              std::string::npos)
        << marked;
    // Twice its size at 1:2500: the triangle of radius 2.2 m, its dot and
    // the stroke width around it.
    double extent = 0.0;
    SymbolSvg(library.symbols[static_cast<std::size_t>(FindSymbol(library, 7301))], "rgb(0,0,0)", &extent);
    EXPECT_NEAR(extent, 2 * (2.2 + 0.25), 1e-6);
    char size[64];
    std::snprintf(size, sizeof size, "name=\"size\" value=\"%.6g\"", extent * 2);
    EXPECT_NE(marked.find(size), std::string::npos) << marked;
    const std::string dot = SymbolOf(qml, 1);
    EXPECT_NE(dot.find("class=\"SimpleMarker\""), std::string::npos);
    EXPECT_NE(dot.find("name=\"name\" value=\"circle\""), std::string::npos);
    // Without a library every point is a dot.
    EXPECT_EQ(LayerQml(Kind::kPoints, {7301}, 2500, nullptr).find("SvgMarker"), std::string::npos);
    FreeSymbolLibrary(library);
}

TEST(GisStylesTest, SymbolSvgKeepsEveryStrokeWithTheMapsYUp) {
    const Symbol symbol = {{{0.0f, 0.0f}, {1.0f, 2.0f}}, {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}}};
    double extent = 0.0;
    const std::string svg = SymbolSvg(symbol, "rgb(1,2,3)", &extent);
    EXPECT_EQ(Count(svg, "<polyline"), 2u);
    EXPECT_NE(svg.find("points=\"0,0 1,-2\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("viewBox=\"-2.25 -2.25 4.5 4.5\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("stroke=\"rgb(1,2,3)\""), std::string::npos);
}

TEST(GisStylesTest, LabelsAreSetVerticallyByTheirVerticalField) {
    const std::string qml = LayerQml(Kind::kLabels, {8131}, 2500, nullptr);
    EXPECT_NE(qml.find("<Option type=\"Map\" name=\"TextOrientation\"><Option type=\"bool\" name=\"active\" "
                       "value=\"true\"/><Option type=\"QString\" name=\"expression\" value=\"CASE WHEN "
                       "&quot;vertical&quot; = 1 THEN 'vertical' ELSE 'horizontal' END\"/>"),
              std::string::npos)
        << qml;
    EXPECT_NE(qml.find("fieldName=\"text\""), std::string::npos);
    EXPECT_NE(qml.find("<dd_properties>"), std::string::npos);
}

TEST(GisStylesTest, EveryLayerHasAJapaneseDescription) {
    EXPECT_EQ(AllLayerNames().size(), 48u);
    EXPECT_EQ(LayerTableName(CodeCategory::kRoad, Kind::kLines), "road_lines");
    EXPECT_EQ(LayerDescription(CodeCategory::kRoad, Kind::kLines), "道路の線");
    EXPECT_EQ(LayerDescription(CodeCategory::kBuilding, Kind::kPolygons), "建物の面（DM の面要素 E1）");
    std::set<std::string> names(AllLayerNames().begin(), AllLayerNames().end());
    EXPECT_EQ(names.size(), 48u);
}

}  // namespace
}  // namespace kelvorin::gis
