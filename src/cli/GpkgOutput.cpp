/*
 * Turns the replayed entities of each sheet into GeoPackage features, in one file per sheet or one
 * merged file for the run. writeSheet derives the coordinate system from the sheet's zone, opens
 * or reuses a Dataset and replays the work files into a GpkgSink, which builds geometries and
 * passes them to the Dataset. The Dataset creates layers on first use and remembers their codes,
 * from which close writes the styles before it renames the temporary file over the target. A
 * merged Dataset stays open between sheets, so finish must follow the last one.
 */
#include "cli/GpkgOutput.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "cli/GdalSetup.h"
#include "cli/RunReport.h"
#include "dxf/ClassificationCodes.h"
#include "dxf/DxfGroups.h"
#include "intermediate/IntermediateToDxf.h"
#include "intermediate/SectionParser.h"
#include "intermediate/WorkFiles.h"
#include "platform/FileAccess.h"
#include "platform/Interrupt.h"
#include "platform/Paths.h"
#include "platform/TextEncoding.h"

namespace kelvorin::cli {

namespace {

// The geometry kinds a category's features come in; one layer each.
enum class Kind { kLines, kPolygons, kPoints, kLabels };

// The result becomes the second half of a layer's name, after the category and an underscore, so a
// change here renames layers in the output.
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

// A polyline is closed as the DXF writer judges it: last vertex less than
// 0.01 from the first in x and in y.
bool IsClosed(const PolylineEntity& line) {
    // Needs at least one vertex; a single vertex counts as closed, which is why polyline tests the
    // count as well. A last vertex 0.005 off in x and equal in y is closed, one 0.02 off in either
    // direction is not.
    const PolylineVertex& a = line.vertices[0];
    const PolylineVertex& b = line.vertices[line.count - 1];
    return std::fabs(a.x - b.x) < 0.01 && std::fabs(a.y - b.y) < 0.01;
}

// CPLRecode returns a buffer that the caller must release with CPLFree, so the text is copied into
// the string first. A null result gives an empty string.
std::string Utf8FromShiftJis(const char* text) {
    char* recoded = CPLRecode(text, "CP932", CPL_ENC_UTF8);
    std::string out = recoded != nullptr ? recoded : "";
    CPLFree(recoded);
    return out;
}

// Builds the "red,green,blue,alpha" form that the style XML expects. An unknown code and colour
// index 7 both give opaque black, whatever RGB values the table holds for that index.
std::string Rgb(const ClassificationCode* known) {
    if (known == nullptr || known->colourIndex == 7) return "0,0,0,255";
    return std::to_string(known->red) + "," + std::to_string(known->green) + "," + std::to_string(known->blue) +
           ",255";
}

// Works byte by byte, which suits UTF-8 because the bytes of a multi-byte character never equal
// one of these four ASCII characters. The apostrophe is left as it is, so the result belongs only
// in attributes enclosed in double quotes.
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

// The index serves as the symbol's name, and LayerQml puts the same number in the category that
// refers to it. The colour goes into the XML unescaped, so it has to be a plain list of numbers
// such as Rgb returns.
std::string SymbolXml(Kind kind, const std::string& colour, int index) {
    const std::string name = std::to_string(index);
    switch (kind) {
        case Kind::kLines:
            return "<symbol type=\"line\" name=\"" + name +
                   "\" alpha=\"1\"><layer class=\"SimpleLine\" enabled=\"1\"><Option type=\"Map\">"
                   "<Option type=\"QString\" name=\"line_color\" value=\"" +
                   colour + "\"/><Option type=\"QString\" name=\"line_width\" value=\"0.3\"/></Option></layer></symbol>";
        // The fill style is "no", so areas show as outlines and do not hide what lies beneath
        // them.
        case Kind::kPolygons:
            return "<symbol type=\"fill\" name=\"" + name +
                   "\" alpha=\"1\"><layer class=\"SimpleFill\" enabled=\"1\"><Option type=\"Map\">"
                   "<Option type=\"QString\" name=\"style\" value=\"no\"/>"
                   "<Option type=\"QString\" name=\"color\" value=\"" +
                   colour + "\"/>"
                   "<Option type=\"QString\" name=\"outline_color\" value=\"" +
                   colour + "\"/><Option type=\"QString\" name=\"outline_width\" value=\"0.3\"/></Option></layer></symbol>";
        case Kind::kPoints:
            return "<symbol type=\"marker\" name=\"" + name +
                   "\" alpha=\"1\"><layer class=\"SimpleMarker\" enabled=\"1\"><Option type=\"Map\">"
                   "<Option type=\"QString\" name=\"color\" value=\"" +
                   colour + "\"/><Option type=\"QString\" name=\"outline_color\" value=\"" + colour +
                   "\"/><Option type=\"QString\" name=\"size\" value=\"0.8\"/></Option></layer></symbol>";
        // A marker of size 0 keeps the point itself invisible, leaving only the label text on the
        // map.
        case Kind::kLabels:
            return "<symbol type=\"marker\" name=\"" + name +
                   "\" alpha=\"1\"><layer class=\"SimpleMarker\" enabled=\"1\"><Option type=\"Map\">"
                   "<Option type=\"QString\" name=\"size\" value=\"0\"/></Option></layer></symbol>";
    }
    return {};
}

// The QGIS style of one layer: a colour per code as in the DXF template, and
// for labels the text, size and angle of every annotation.
std::string LayerQml(Kind kind, const std::set<int>& codes) {
    std::string categories;
    std::string symbols;
    int index = 0;
    // The set yields its codes once each in ascending order, so the style does not depend on the
    // order in which features arrived. For the codes 20 and 10, category 10 gets symbol 0 and
    // category 20 gets symbol 1. A code missing from the table is labelled with its number alone.
    for (int code : codes) {
        const ClassificationCode* known = FindClassificationCode(code);
        std::string label = std::to_string(code);
        if (known != nullptr) label += std::string(" ") + known->name;
        categories += "<category render=\"true\" symbol=\"" + std::to_string(index) + "\" value=\"" +
                      std::to_string(code) + "\" label=\"" + XmlEscape(label) + "\"/>";
        symbols += SymbolXml(kind, Rgb(known), index);
        ++index;
    }
    // The renderer looks its categories up in the attribute "code", which Dataset::layer creates;
    // renaming that field there would leave features without a matching symbol.
    std::string qml = "<!DOCTYPE qgis PUBLIC 'http://mrcc.com/qgis.dtd' 'SYSTEM'><qgis version=\"3.22\" "
                      "styleCategories=\"Symbology|Labeling\"><renderer-v2 type=\"categorizedSymbol\" attr=\"code\" "
                      "symbollevels=\"0\" enableorderby=\"0\" forceraster=\"0\"><categories>" +
                      categories + "</categories><symbols>" + symbols + "</symbols></renderer-v2>";
    // The fields text, size and angle named in this block must exist in the label layers under
    // exactly these names. The rotation expression negates the angle, so 30 becomes -30; its
    // quotes are written as entities because the expression itself stands inside an XML attribute.
    if (kind == Kind::kLabels) {
        // Sizes are in map units (metres); QGIS turns labels clockwise, the
        // annotations' angles are counter-clockwise.
        qml += "<labeling type=\"simple\"><settings><text-style fieldName=\"text\" fontFamily=\"IPAGothic\" "
               "fontSize=\"2\" fontSizeUnit=\"MapUnit\" textColor=\"0,0,0,255\"/>"
               "<placement placement=\"1\" quadOffset=\"2\" offsetType=\"0\"/>"
               "<rendering obstacle=\"0\" displayAll=\"1\" upsidedownLabels=\"2\"/>"
               "<dd_properties><Option type=\"Map\"><Option type=\"QString\" name=\"name\" value=\"\"/>"
               "<Option type=\"Map\" name=\"properties\">"
               "<Option type=\"Map\" name=\"Size\"><Option type=\"bool\" name=\"active\" value=\"true\"/>"
               "<Option type=\"QString\" name=\"field\" value=\"size\"/><Option type=\"int\" name=\"type\" "
               "value=\"2\"/></Option>"
               "<Option type=\"Map\" name=\"LabelRotation\"><Option type=\"bool\" name=\"active\" value=\"true\"/>"
               "<Option type=\"QString\" name=\"expression\" value=\"-&quot;angle&quot;\"/>"
               "<Option type=\"int\" name=\"type\" value=\"3\"/></Option>"
               "</Option><Option type=\"QString\" name=\"type\" value=\"collection\"/></Option></dd_properties>"
               "</settings></labeling>";
    }
    qml += "</qgis>";
    return qml;
}

}  // namespace

// Picks one of the zone's three codes by datum. writeSheet takes a result of 0 to mean that there
// is no such zone and refuses the sheet.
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

// The comparison is exact and case-sensitive. Any other name, an empty one included, selects
// JGD2011 without an error.
Datum DatumFromName(const std::string& name) {
    if (name == "jgd2000") return Datum::kJgd2000;
    if (name == "tokyo") return Datum::kTokyo;
    return Datum::kJgd2011;
}

// One open GeoPackage: its layers by category and kind, created as features
// arrive, and the codes each layer holds (for its style).
struct GpkgOutput::Dataset {
    GDALDatasetH handle = nullptr;
    OGRSpatialReferenceH srs = nullptr;
    // The final path. Nothing is written there until close renames the finished temporary file.
    std::string target;
    // Non-empty exactly while a temporary file may have to be removed: open sets it and a
    // successful close clears it.
    std::string temporary;
    int epsg = 0;
    bool heights = false;
    std::map<std::pair<CodeCategory, Kind>, OGRLayerH> layers;
    // Filled by feature and read by writeStyles, so a style lists only codes that were met in this
    // file.
    std::map<OGRLayerH, std::pair<Kind, std::set<int>>> codes;
    // Once set it stays set, and close then refuses to put the file into place.
    bool failed = false;
    long long features = 0;  // added so far

    // Cleans up after every outcome. The dataset is closed before its file is removed, since an
    // open file cannot be deleted on every platform. After a successful close the handle is null
    // and the temporary name empty, so the finished file is left alone.
    ~Dataset() {
        if (handle != nullptr) GDALClose(handle);
        if (srs != nullptr) OSRDestroySpatialReference(srs);
        if (!temporary.empty()) std::remove(temporary.c_str());
    }

    // The path must end in ".gpkg", because its last five characters are cut off: "DXF/a.gpkg" is
    // written as "DXF/a.partial.gpkg". On false the object may be half open; the caller just
    // destroys it, and the destructor releases what was created.
    bool open(const std::string& path, int epsgCode, bool withHeights) {
        target = path;
        // GDAL wants the extension .gpkg on the temporary file too.
        temporary = path.substr(0, path.size() - 5) + ".partial.gpkg";
        epsg = epsgCode;
        heights = withHeights;
        // Whatever stands at the temporary name (a stale file, a link) goes;
        // GDAL then creates the file anew. A folder there makes the creation fail.
        if (platform::KindOf(temporary) != platform::EntryKind::Directory) std::remove(temporary.c_str());
        GDALDriverH driver = GDALGetDriverByName("GPKG");
        if (driver == nullptr) return false;
        handle = GDALCreate(driver, GdalFileName(temporary).c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        if (handle == nullptr) return false;
        srs = OSRNewSpatialReference(nullptr);
        // EPSG defines these plane systems with northing first. The traditional order makes GDAL
        // read the first coordinate as easting, which matches the x and y that the sink passes on
        // unswapped.
        OSRSetAxisMappingStrategy(srs, OAMS_TRADITIONAL_GIS_ORDER);
        if (OSRImportFromEPSG(srs, epsg) != OGRERR_NONE) return false;
        // One transaction for the whole file: far faster than one per feature.
        GDALDatasetStartTransaction(handle, FALSE);
        return true;
    }

    // Finds the layer of a code's category and kind, or creates it with its fields on first use,
    // so a file has no empty feature layers. Two codes of the same category and kind share one
    // layer. Returns null when creation fails; the failure is not remembered per layer, so the
    // next feature tries again.
    OGRLayerH layer(int code, Kind kind) {
        const CodeCategory category = CategoryOfCode(code);
        auto found = layers.find({category, kind});
        if (found != layers.end()) return found->second;
        const std::string name = std::string(CategoryName(category)) + "_" + KindName(kind);
        OGRwkbGeometryType type = wkbPoint;
        if (kind == Kind::kLines) type = wkbLineString;
        if (kind == Kind::kPolygons) type = wkbPolygon;
        // Only lines and points of the contour and control categories can get a height, and only
        // when heights were asked for. The layer type is fixed at creation, before it is known
        // whether each feature in it has a height.
        if (heights && (kind == Kind::kLines || kind == Kind::kPoints) &&
            (category == CodeCategory::kContour || category == CodeCategory::kControl)) {
            type = OGR_GT_SetZ(type);
        }
        OGRLayerH layerHandle = GDALDatasetCreateLayer(handle, name.c_str(), srs, type, nullptr);
        if (layerHandle == nullptr) {
            failed = true;
            return nullptr;
        }
        auto field = [&](const char* fieldName, OGRFieldType fieldType) {
            OGRFieldDefnH defn = OGR_Fld_Create(fieldName, fieldType);
            OGR_L_CreateField(layerHandle, defn, TRUE);
            OGR_Fld_Destroy(defn);
        };
        field("code", OFTInteger);
        field("category", OFTString);
        field("name", OFTString);
        field("sheet", OFTString);
        // Fields differ by kind, and GpkgSink sets angle, text, size and vertical by name, so this
        // list and the sink have to change together.
        if (kind == Kind::kPoints || kind == Kind::kLabels) field("angle", OFTReal);
        if (kind == Kind::kLabels) {
            field("text", OFTString);
            field("size", OFTReal);
            field("vertical", OFTInteger);
        }
        layers[{category, kind}] = layerHandle;
        codes[layerHandle].first = kind;
        return layerHandle;
    }

    // Adds one feature with its common attributes; takes the geometry.
    OGRFeatureH feature(int code, Kind kind, const std::string& sheet, OGRGeometryH geometry) {
        OGRLayerH layerHandle = layer(code, kind);
        if (layerHandle == nullptr) {
            // The geometry belongs to this method from the call on, so it is freed here when no
            // feature can take it over.
            OGR_G_DestroyGeometry(geometry);
            return nullptr;
        }
        // Noted before the feature is written, so that the layer's style has a category for this
        // code.
        codes[layerHandle].second.insert(code);
        OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(layerHandle));
        OGR_F_SetFieldInteger(f, OGR_F_GetFieldIndex(f, "code"), code);
        OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "category"), CategoryName(CategoryOfCode(code)));
        const ClassificationCode* known = FindClassificationCode(code);
        OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "name"), known != nullptr ? known->name : "");
        OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "sheet"), sheet.c_str());
        // The feature now owns the geometry and frees it with itself. The caller in turn owns the
        // feature until it hands it to add.
        OGR_F_SetGeometryDirectly(f, geometry);
        return f;
    }

    // Takes over the feature and destroys it whether or not the write succeeds. Null is accepted,
    // so polyline can pass on the result of feature unchecked. The counter rises after a failed
    // write too; the error itself is kept in failed.
    void add(OGRFeatureH f, int code, Kind kind) {
        if (f == nullptr) return;
        if (OGR_L_CreateFeature(layer(code, kind), f) != OGRERR_NONE) failed = true;
        OGR_F_Destroy(f);
        ++features;
    }

    // The QGIS styles, then commit, close and rename over the target.
    bool close() {
        writeStyles();
        if (GDALDatasetCommitTransaction(handle) != OGRERR_NONE) failed = true;
        GDALClose(handle);
        // Keeps the destructor from closing the dataset a second time.
        handle = nullptr;
        if (failed) return false;
        // Replaces a file or a link at the target, never what a link points to.
        if (!platform::ReplaceFile(temporary, target)) return false;
        temporary.clear();
        return true;
    }

    void writeStyles() {
        // The table QGIS reads the default style of a layer from.
        char** options = CSLSetNameValue(nullptr, "FID", "id");
        // Created directly rather than through layer, so the table does not appear in codes and
        // gets no style of its own. It has no geometry; the option names its key column "id".
        OGRLayerH styles = GDALDatasetCreateLayer(handle, "layer_styles", nullptr, wkbNone, options);
        CSLDestroy(options);
        if (styles == nullptr) {
            failed = true;
            return;
        }
        const char* text[] = {"f_table_catalog", "f_table_schema", "f_table_name", "f_geometry_column", "styleName",
                              "styleQML",        "styleSLD",       "description",  "owner",             "ui"};
        for (const char* name : text) {
            OGRFieldDefnH defn = OGR_Fld_Create(name, OFTString);
            OGR_L_CreateField(styles, defn, TRUE);
            OGR_Fld_Destroy(defn);
        }
        OGRFieldDefnH useAsDefault = OGR_Fld_Create("useAsDefault", OFTInteger);
        OGR_Fld_SetSubType(useAsDefault, OFSTBoolean);
        OGR_L_CreateField(styles, useAsDefault, TRUE);
        OGR_Fld_Destroy(useAsDefault);
        OGRFieldDefnH updated = OGR_Fld_Create("update_time", OFTDateTime);
        OGR_L_CreateField(styles, updated, TRUE);
        OGR_Fld_Destroy(updated);
        // One row per feature layer, tied to it by table name and geometry column. Both are read
        // back from GDAL, so they match what was really created.
        for (const auto& [layerHandle, content] : codes) {
            const std::string name = OGR_L_GetName(layerHandle);
            const std::string qml = LayerQml(content.first, content.second);
            OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(styles));
            OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "f_table_catalog"), "");
            OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "f_table_schema"), "");
            OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "f_table_name"), name.c_str());
            OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "f_geometry_column"), OGR_L_GetGeometryColumn(layerHandle));
            OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "styleName"), name.c_str());
            OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "styleQML"), qml.c_str());
            OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "styleSLD"), "");
            OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "description"), "colours of the DXF layers");
            OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "owner"), "");
            OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "ui"), "");
            // Marks the row as the style QGIS applies when the layer is loaded.
            OGR_F_SetFieldInteger(f, OGR_F_GetFieldIndex(f, "useAsDefault"), 1);
            // A constant instead of the clock, so this value is the same in every run.
            OGR_F_SetFieldDateTime(f, OGR_F_GetFieldIndex(f, "update_time"), 2000, 1, 1, 0, 0, 0, 0);
            if (OGR_L_CreateFeature(styles, f) != OGRERR_NONE) failed = true;
            OGR_F_Destroy(f);
        }
    }
};

namespace {

// The replay's entities as features of one dataset.
class GpkgSink final : public EntitySink {
public:
    // Keeps references to the dataset and the counts, so both must outlive the sink; the sheet
    // name is stored as its own copy.
    GpkgSink(GpkgOutput::Dataset& data, std::string sheet, EntityCounts& counts)
        : data_(data), sheet_(std::move(sheet)), counts_(counts) {}

    // Once the run is interrupted the sheet's output is discarded, so the
    // rest of its entities are passed over rather than written.
    void polyline(const PolylineEntity& line) override {
        // Checked before any counting, so an empty polyline appears neither in the file nor in the
        // counts.
        if (line.count < 1 || line.vertices == nullptr || platform::InterruptRequested()) return;
        count("POLYLINE", line.code);
        double z = 0.0;
        // ContourElevation is asked only when heights are wanted. Its answer decides between
        // adding points with z and without.
        const bool elevated = data_.heights && ContourElevation(line.code, line.number, &z);
        // Closed lines are areas, except contours, which stay lines a GIS
        // can label and interpolate.
        const bool area = line.count >= 4 && IsClosed(line) && CategoryOfCode(line.code) != CodeCategory::kContour;
        OGRGeometryH path = OGR_G_CreateGeometry(area ? wkbLinearRing : (elevated ? wkbLineString25D : wkbLineString));
        for (int i = 0; i < line.count; ++i) {
            if (elevated) {
                OGR_G_AddPoint(path, line.vertices[i].x, line.vertices[i].y, z);
            } else {
                OGR_G_AddPoint_2D(path, line.vertices[i].x, line.vertices[i].y);
            }
        }
        // A line string needs two points, so a lone vertex is repeated and gives a line of zero
        // length.
        if (line.count == 1) OGR_G_AddPoint_2D(path, line.vertices[0].x, line.vertices[0].y);
        Kind kind = Kind::kLines;
        OGRGeometryH geometry = path;
        if (area) {
            // The DXF closes within 0.01; the ring closes exactly.
            const PolylineVertex& first = line.vertices[0];
            const PolylineVertex& last = line.vertices[line.count - 1];
            // With a last vertex 0.005 from the first, a ring of five vertices gets the first one
            // again as its sixth point. A ring that already closes exactly is left as it is.
            if (first.x != last.x || first.y != last.y) OGR_G_AddPoint_2D(path, first.x, first.y);
            geometry = OGR_G_CreateGeometry(wkbPolygon);
            // The polygon now owns the ring, so path must not be freed or used on its own after
            // this.
            OGR_G_AddGeometryDirectly(geometry, path);
            kind = Kind::kPolygons;
            // The test relies on GEOS; a GDAL built without it reports every polygon as invalid,
            // and all areas would then end up as lines.
            if (!OGR_G_IsValid(geometry)) {
                // A self-crossing outline stays what the DXF has: a line.
                OGRGeometryH ring = OGR_G_Clone(OGR_G_GetGeometryRef(geometry, 0));
                OGR_G_DestroyGeometry(geometry);
                geometry = OGR_G_ForceToLineString(ring);
                kind = Kind::kLines;
            }
        }
        // The same kind must go to both calls, as each uses it to find the layer.
        data_.add(data_.feature(line.code, kind, sheet_, geometry), line.code, kind);
    }

    void text(const TextEntity& t) override {
        if (platform::InterruptRequested()) return;
        count("TEXT", t.code);
        OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(point, 0, t.x, t.y);
        OGRFeatureH f = data_.feature(t.code, Kind::kLabels, sheet_, point);
        // No layer could be created; feature has already freed the point and the failed flag is
        // set, so nothing is left to do.
        if (f == nullptr) return;
        // The annotation's bytes are CP932, while GeoPackage text is UTF-8.
        const std::string text = Utf8FromShiftJis(t.text);
        OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "text"), text.c_str());
        OGR_F_SetFieldDouble(f, OGR_F_GetFieldIndex(f, "size"), t.height);
        OGR_F_SetFieldDouble(f, OGR_F_GetFieldIndex(f, "angle"), t.angle);
        // Any positive value is stored as 1; zero and negative values become 0.
        OGR_F_SetFieldInteger(f, OGR_F_GetFieldIndex(f, "vertical"), t.vertical > 0 ? 1 : 0);
        data_.add(f, t.code, Kind::kLabels);
    }

    void point(const PointEntity& p) override {
        if (platform::InterruptRequested()) return;
        count("POINT", p.code);
        double z = 0.0;
        // The height is looked up by code and point number. A point without one is written in 2D
        // even when heights are on.
        const bool elevated = data_.heights && PointHeight(p.code, p.number, &z);
        OGRGeometryH point = OGR_G_CreateGeometry(elevated ? wkbPoint25D : wkbPoint);
        if (elevated) {
            OGR_G_SetPoint(point, 0, p.x, p.y, z);
        } else {
            OGR_G_SetPoint_2D(point, 0, p.x, p.y);
        }
        OGRFeatureH f = data_.feature(p.code, Kind::kPoints, sheet_, point);
        if (f == nullptr) return;
        OGR_F_SetFieldDouble(f, OGR_F_GetFieldIndex(f, "angle"), p.angle);
        data_.add(f, p.code, Kind::kPoints);
    }

private:
    // Counts entities as the DXF names them, before their geometry is built: a closed outline
    // stored as a polygon still counts as a POLYLINE. An entity whose write fails later is counted
    // as well.
    void count(const char* type, int code) {
        ++counts_.byType[type];
        ++counts_.byLayer[std::string(LayerName(code).view())];
    }

    GpkgOutput::Dataset& data_;
    std::string sheet_;
    EntityCounts& counts_;
};

}  // namespace

GpkgOutput::GpkgOutput(std::string directory, bool merged, Datum datum, bool heights)
    : directory_(std::move(directory)), merged_(merged), datum_(datum), heights_(heights) {
    // Runs before the drivers are registered, so that whatever it sets is already in place when
    // they load.
    ConfigureGdal();
    GDALAllRegister();
}

// Matters when finish was not called: the merged dataset is dropped and its temporary file
// removed, so an earlier merged file stays.
GpkgOutput::~GpkgOutput() { delete open_; }

// Converts one sheet whose work files are ready and removes those files on every path. With one
// file per sheet, that file is finished on return; in a merged run the sheet is only added, and
// finish writes the file.
IntermediateStatus GpkgOutput::writeSheet(SectionParserContext& parser, std::int32_t, const char* baseName) {
    const SummaryRecord& summary = parser.summary;
    const int epsg = PlaneRectangularEpsg(datum_, summary.zone);
    // Every early return before the replay goes through this, so the work files do not stay
    // behind.
    auto fail = [this, &parser](const std::string& message) {
        lastError_ = message;
        RemoveWorkFiles(parser.workFolder);
        return kIntermediateOutputFailed;
    };
    if (epsg == 0) return fail("plane rectangular zone " + std::to_string(summary.zone) + " does not exist");
    // Each code is listed once, in the order in which the sheets first used it.
    if (std::find(epsgCodes_.begin(), epsgCodes_.end(), epsg) == epsgCodes_.end()) epsgCodes_.push_back(epsg);

    // Stays unopened in a merged run, where its destructor has nothing to do. Otherwise every
    // return without a successful close discards the temporary file through it.
    Dataset single;
    Dataset* data = &single;
    if (merged_) {
        if (open_ == nullptr) {
            open_ = new Dataset;
            if (!open_->open(platform::InDirectory(directory_, platform::MakePath("DXF", "DMmap1.gpkg")), epsg,
                             heights_)) {
                // Resetting the pointer lets the next sheet try to create the file again.
                delete open_;
                open_ = nullptr;
                return fail("DXF/DMmap1.gpkg cannot be created");
            }
        }
        // The first sheet opened fixes the system for the whole file. If it lies in zone 9, a
        // later sheet in zone 10 is refused before anything of it is added, and the merged file
        // remains usable.
        if (open_->epsg != epsg) {
            return fail("the sheet lies in zone " + std::to_string(summary.zone) +
                        ", the merged GeoPackage's other sheets in another one");
        }
        data = open_;
    } else if (!single.open(platform::InDirectory(directory_, platform::MakePath("DXF", std::string(baseName) + ".gpkg")),
                            epsg, heights_)) {
        return fail(platform::MakePath("DXF", std::string(baseName) + ".gpkg") + " cannot be created");
    }
    // The counts are for this sheet alone, also in a merged run.
    counts_ = EntityCounts{};
    // A merged dataset already holds earlier sheets, so only the difference shows what this one
    // added. With 500 before and 520 after a failed replay, 20 features are stuck in the file and
    // it is given up; with 500 after, it goes on.
    const long long featuresBefore = data->features;
    // The sheet field is text, so UTF-8, whatever the file name's encoding.
    GpkgSink sink(*data, platform::SystemTextToUtf8(baseName), counts_);
    const IntermediateStatus replayed = ReplayWorkFiles(parser, sink);
    RemoveWorkFiles(parser.workFolder);
    // An interrupted sheet fails as a DXF sheet does when its writer stops:
    // its file is not renamed into place, and the run ends after it.
    if (platform::InterruptRequested()) return kIntermediateOutputFailed;
    if (replayed != kIntermediateConverted) {
        // Part of a failed sheet in the merged file cannot be taken out again:
        // the merged file is then not written, and an earlier one stays.
        if (merged_ && data->features != featuresBefore) {
            data->failed = true;
            lastError_ = platform::MakePath("DXF", "DMmap1.gpkg") + " not written: sheet " + baseName +
                         " failed after part of it went in";
        }
        return replayed;
    }
    // In a merged run the flag may come from an earlier sheet; from then on every further sheet
    // ends here as failed.
    if (data->failed) return fail("a feature cannot be written");
    if (!merged_ && !single.close()) return fail(single.target + " cannot be written");
    // Counted only when the sheet went in completely. A count of 0 tells finish that there is
    // nothing worth writing.
    if (merged_) ++mergedSheets_;
    return kIntermediateConverted;
}

// Call once after the last sheet of a merged run. Without an open dataset, as when each sheet has
// its own file, it reports that nothing was converted. The conditions below are tested in order,
// and close, which does the writing, runs only when the first two do not apply.
MergedOutcome::Result GpkgOutput::finish() {
    using Result = MergedOutcome::Result;
    if (open_ == nullptr) return Result::NothingConverted;
    // An interrupted run, or one in which no sheet went in, leaves an earlier
    // merged file as it was; the temporary file goes with the dataset.
    const Result result = platform::InterruptRequested() ? Result::Interrupted
                          : mergedSheets_ == 0           ? Result::NothingConverted
                          : open_->close()               ? Result::Written
                                                         : Result::NotWritten;
    // Removes the temporary file unless close has renamed it. The null pointer keeps the
    // destructor from deleting the dataset again.
    delete open_;
    open_ = nullptr;
    return result;
}

}  // namespace kelvorin::cli
