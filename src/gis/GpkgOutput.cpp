#include "gis/GpkgOutput.h"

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

#include "dxf/ClassificationCodes.h"
#include "dxf/DxfGroups.h"
#include "dxf/LineStyles.h"
#include "gis/GisStyles.h"
#include "intermediate/ElementInfo.h"
#include "intermediate/IntermediateToDxf.h"
#include "intermediate/SectionParser.h"
#include "intermediate/WorkFiles.h"
#include "gis/GdalSetup.h"
#include "platform/BinaryFile.h"
#include "platform/FileAccess.h"
#include "platform/Folders.h"
#include "platform/Interrupt.h"
#include "platform/Paths.h"
#include "platform/TemporaryName.h"
#include "platform/TextEncoding.h"
#include "platform/TempFolder.h"

namespace kelvorin::gis {

namespace {

// A polyline is closed as the DXF writer judges it: last vertex less than
// 0.01 from the first in x and in y.
bool IsClosed(const PolylineEntity& line) {
    const PolylineVertex& a = line.vertices[0];
    const PolylineVertex& b = line.vertices[line.count - 1];
    return std::fabs(a.x - b.x) < 0.01 && std::fabs(a.y - b.y) < 0.01;
}

std::string Utf8FromShiftJis(const char* text) {
    char* recoded = CPLRecode(text, "CP932", CPL_ENC_UTF8);
    std::string out = recoded != nullptr ? recoded : "";
    CPLFree(recoded);
    return out;
}

// The attributes, in the order of the layers' fields. Shapefile names are
// at most ten characters: only sheet_title needs a shorter one.
enum Field {
    kCode,
    kCodeName,
    kCategory,
    kElement,
    kSerial,
    kSheet,
    kSheetTitle,
    kElevation,
    kAngle,
    kText,
    kSize,
    kVertical,
    kFieldCount
};

struct FieldDefinition {
    const char* name;
    const char* shapefileName;
    OGRFieldType type;
    int width;  // Shapefile string width in bytes; 0: the driver's default
    const char* description;  // gpkg_data_columns
};

constexpr FieldDefinition kFields[kFieldCount] = {
    {"code", "code", OFTInteger, 0, "分類コード"},
    {"code_name", "code_name", OFTString, 100, "分類名"},
    {"category", "category", OFTString, 20, "分類の区分（英語）"},
    {"element", "element", OFTString, 2, "DM の要素区分（E1 面、E2 線、E3 円、E4 円弧、E5 点、E6 方向、E7 注記）"},
    {"serial", "serial", OFTInteger, 0, "DM の要素の通し番号"},
    {"sheet", "sheet", OFTString, 20, "図郭（DM ファイルの名前）"},
    {"sheet_title", "sheet_ttl", OFTString, 100, "図名"},
    {"elevation", "elevation", OFTReal, 0, "標高（m）"},
    {"angle", "angle", OFTReal, 0, "角度（度、x 軸から反時計回り、DM に書かれたとおり）"},
    {"text", "text", OFTString, 254, "注記の文字列"},
    {"size", "size", OFTReal, 0, "文字の大きさ（m）"},
    {"vertical", "vertical", OFTInteger, 0, "縦書き（1）か横書き（0）か"},
};

// Which fields a layer has.
bool HasField(Kind kind, CodeCategory category, Field field) {
    switch (field) {
        case kElevation:
            return (kind == Kind::kLines && category == CodeCategory::kContour) ||
                   (kind == Kind::kPoints && category == CodeCategory::kControl);
        case kAngle:
            return kind == Kind::kPoints || kind == Kind::kLabels;
        case kText:
        case kSize:
        case kVertical:
            return kind == Kind::kLabels;
        default:
            return true;
    }
}

const char* ElementName(const ElementInfo* element) {
    static const char* const kNames[] = {"", "E1", "E2", "E3", "E4", "E5", "E6", "E7"};
    if (element == nullptr || element->kind < 1 || element->kind > 7) return nullptr;
    return kNames[element->kind];
}

// The Shapefile files of a layer.
constexpr const char* kShapefileExtensions[] = {".shp", ".shx", ".dbf", ".prj", ".cpg", ".qml"};

// Whether a name in a Shapefile folder is one this output writes: a layer's
// files. Anything else there is the user's and stays.
bool IsShapefileOutputName(const std::string& name) {
    for (const std::string& layer : AllLayerNames()) {
        for (const char* extension : kShapefileExtensions) {
            if (name == layer + extension) return true;
        }
    }
    return false;
}

}  // namespace

// One open output: its layers by category and kind, created as features
// arrive, the codes each layer holds (for its style) and one feature per
// layer that every insert reuses.
struct GpkgOutput::Dataset {
    struct Layer {
        OGRLayerH handle = nullptr;
        Kind kind = Kind::kLines;
        CodeCategory category = CodeCategory::kOther;
        std::string name;
        std::set<int> codes;
        int index[kFieldCount] = {};  // field indices, -1 where the layer has none
        OGRFeatureH feature = nullptr;
    };

    GDALDatasetH handle = nullptr;
    OGRSpatialReferenceH srs = nullptr;
    GisFormat format = GisFormat::kGeoPackage;
    std::string target;
    std::string temporary;
    int epsg = 0;
    bool heights = false;
    double scale = 0.0;  // the first sheet's scale denominator, for the styles
    std::map<std::pair<CodeCategory, Kind>, Layer> layers;
    bool failed = false;
    long long features = 0;  // added so far

    ~Dataset() {
        for (auto& [key, layer] : layers) {
            if (layer.feature != nullptr) OGR_F_Destroy(layer.feature);
        }
        if (handle != nullptr) GDALClose(handle);
        if (srs != nullptr) OSRDestroySpatialReference(srs);
        discardTemporary();
    }

    void discardTemporary() {
        if (temporary.empty()) return;
        if (format == GisFormat::kShapefile) {
            platform::RemoveFolderTree(temporary);
        } else {
            platform::RemoveFile(temporary);
            platform::RemoveFile(temporary + "-journal");
            platform::RemoveFile(temporary + "-wal");
        }
        temporary.clear();
    }

    bool open(const std::string& path, GisFormat outputFormat, int epsgCode, bool withHeights) {
        target = path;
        format = outputFormat;
        epsg = epsgCode;
        heights = withHeights;
        // A marked name no output can carry (docs/files.md); GDAL wants the
        // extension .gpkg on a GeoPackage, SQLite's journals take its name
        // with their own ending.
        temporary = platform::TemporaryPath(path, format == GisFormat::kGeoPackage ? ".gpkg" : "");
        GDALDriverH driver = GDALGetDriverByName(format == GisFormat::kShapefile ? "ESRI Shapefile" : "GPKG");
        if (driver == nullptr) return false;
        if (format == GisFormat::kShapefile && !platform::MakeFolder(temporary)) {
            temporary.clear();
            return false;
        }
        handle = GDALCreate(driver, platform::Utf8FileName(temporary).c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        if (handle == nullptr) return false;
        platform::TakeAccess(path, temporary);
        srs = OSRNewSpatialReference(nullptr);
        OSRSetAxisMappingStrategy(srs, OAMS_TRADITIONAL_GIS_ORDER);
        if (OSRImportFromEPSG(srs, epsg) != OGRERR_NONE) return false;
        // One transaction for the whole file: far faster than one per feature.
        if (format == GisFormat::kGeoPackage) GDALDatasetStartTransaction(handle, FALSE);
        return true;
    }

    Layer* layer(int code, Kind kind) {
        const CodeCategory category = CategoryOfCode(code);
        auto found = layers.find({category, kind});
        if (found != layers.end()) return &found->second;
        const std::string name = LayerTableName(category, kind);
        OGRwkbGeometryType type = wkbPoint;
        if (kind == Kind::kLines) type = wkbLineString;
        if (kind == Kind::kPolygons) type = wkbPolygon;
        if (heights && (kind == Kind::kLines || kind == Kind::kPoints) &&
            (category == CodeCategory::kContour || category == CodeCategory::kControl)) {
            type = OGR_GT_SetZ(type);
        }
        const std::string description = LayerDescription(category, kind);
        char** options = nullptr;
        if (format == GisFormat::kGeoPackage) {
            options = CSLSetNameValue(options, "DESCRIPTION", description.c_str());
            // The spatial index is made below, while the table is empty.
            options = CSLSetNameValue(options, "SPATIAL_INDEX", "NO");
        } else {
            options = CSLSetNameValue(options, "ENCODING", "UTF-8");
        }
        OGRLayerH handleOfLayer = GDALDatasetCreateLayer(handle, name.c_str(), srs, type, options);
        CSLDestroy(options);
        if (handleOfLayer == nullptr) {
            failed = true;
            return nullptr;
        }
        // The R-tree made on the empty table is filled by its triggers as the
        // features go in. Filled once at the end (GDAL's deferred or threaded
        // index alike) it costs the same time in all, but as one step of
        // about 0.45 s per 10 MB of sheet at the file's end, where no
        // interrupt can end it; so the end stays short.
        if (format == GisFormat::kGeoPackage) {
            sql("SELECT CreateSpatialIndex('" + name + "', '" + OGR_L_GetGeometryColumn(handleOfLayer) + "')");
        }
        Layer& made = layers[{category, kind}];
        made.handle = handleOfLayer;
        made.kind = kind;
        made.category = category;
        made.name = name;
        for (int f = 0; f < kFieldCount; ++f) {
            made.index[f] = -1;
            if (!HasField(kind, category, static_cast<Field>(f))) continue;
            const FieldDefinition& definition = kFields[f];
            OGRFieldDefnH defn = OGR_Fld_Create(
                format == GisFormat::kShapefile ? definition.shapefileName : definition.name, definition.type);
            if (format == GisFormat::kShapefile && definition.width > 0) OGR_Fld_SetWidth(defn, definition.width);
            if (OGR_L_CreateField(handleOfLayer, defn, TRUE) != OGRERR_NONE) failed = true;
            OGR_Fld_Destroy(defn);
        }
        OGRFeatureDefnH layerDefinition = OGR_L_GetLayerDefn(handleOfLayer);
        for (int f = 0; f < kFieldCount; ++f) {
            if (!HasField(kind, category, static_cast<Field>(f))) continue;
            made.index[f] = OGR_FD_GetFieldIndex(
                layerDefinition, format == GisFormat::kShapefile ? kFields[f].shapefileName : kFields[f].name);
        }
        made.feature = OGR_F_Create(layerDefinition);
        return &made;
    }

    // The layer's feature, cleared, with the attributes every feature has.
    OGRFeatureH feature(Layer& to, int code, const ElementInfo* element, const std::string& sheet,
                        const std::string& sheetTitle) {
        to.codes.insert(code);
        OGRFeatureH f = to.feature;
        OGR_F_SetFID(f, OGRNullFID);
        for (int i = 0; i < kFieldCount; ++i) {
            if (to.index[i] >= 0) OGR_F_SetFieldNull(f, to.index[i]);
        }
        OGR_F_SetFieldInteger(f, to.index[kCode], code);
        const ClassificationCode* known = FindClassificationCode(code);
        if (known != nullptr) OGR_F_SetFieldString(f, to.index[kCodeName], known->name);
        OGR_F_SetFieldString(f, to.index[kCategory], CategoryName(to.category));
        if (const char* name = ElementName(element)) {
            OGR_F_SetFieldString(f, to.index[kElement], name);
            OGR_F_SetFieldInteger(f, to.index[kSerial], element->serial);
        }
        OGR_F_SetFieldString(f, to.index[kSheet], sheet.c_str());
        if (!sheetTitle.empty()) OGR_F_SetFieldString(f, to.index[kSheetTitle], sheetTitle.c_str());
        return f;
    }

    // Adds the layer's feature with the geometry (which it takes).
    void add(Layer& to, OGRGeometryH geometry) {
        OGR_F_SetGeometryDirectly(to.feature, geometry);
        if (OGR_L_CreateFeature(to.handle, to.feature) != OGRERR_NONE) failed = true;
        ++features;
    }

    // Styles and the fields' descriptions, commit, close and put in place. An interrupt between the steps ends it: the
    // temporary output goes and the earlier target stays.
    bool close() {
        const bool shapefile = format == GisFormat::kShapefile;
        if (!shapefile) writeStyles();
        if (!shapefile) writeDataColumns();
        if (platform::InterruptRequested()) return false;
        if (!shapefile && !failed && GDALDatasetCommitTransaction(handle) != OGRERR_NONE) failed = true;
        for (auto& [key, layer] : layers) {
            OGR_F_Destroy(layer.feature);
            layer.feature = nullptr;
        }
        GDALClose(handle);
        handle = nullptr;
        if (failed || platform::InterruptRequested()) return false;
        if (shapefile) {
            writeStyleFiles();
            return placeFolder();
        }
        // Replaces a file or a link at the target, never what a link points to.
        // On the disk before it takes the name: a power cut leaves the old
        // file or the whole new one.
        if (!platform::SyncFile(temporary)) return false;
        if (!platform::MoveOver(temporary, target, true)) return false;
        temporary.clear();
        return true;
    }

    std::string qmlOf(const Layer& layer) const {
        return LayerQml(layer.kind, layer.codes, scale > 0.0 ? scale : 2500.0, symbols);
    }

    void writeStyles() {
        // The table QGIS reads the default style of a layer from.
        char** options = CSLSetNameValue(nullptr, "FID", "id");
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
        for (const auto& [key, layer] : layers) {
            const std::string qml = qmlOf(layer);
            OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(styles));
            OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "f_table_catalog"), "");
            OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "f_table_schema"), "");
            OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "f_table_name"), layer.name.c_str());
            OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "f_geometry_column"), OGR_L_GetGeometryColumn(layer.handle));
            OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "styleName"), layer.name.c_str());
            OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "styleQML"), qml.c_str());
            OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "styleSLD"), "");
            OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "description"), "地図記号、線の種類、注記の向き");
            OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "owner"), "");
            OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "ui"), "");
            OGR_F_SetFieldInteger(f, OGR_F_GetFieldIndex(f, "useAsDefault"), 1);
            OGR_F_SetFieldDateTime(f, OGR_F_GetFieldIndex(f, "update_time"), 2000, 1, 1, 0, 0, 0, 0);
            if (OGR_L_CreateFeature(styles, f) != OGRERR_NONE) failed = true;
            OGR_F_Destroy(f);
        }
    }

    void sql(const std::string& statement) {
        CPLErrorReset();
        OGRLayerH result = GDALDatasetExecuteSQL(handle, statement.c_str(), nullptr, nullptr);
        if (result != nullptr) GDALDatasetReleaseResultSet(handle, result);
        if (CPLGetLastErrorType() >= CE_Failure) failed = true;
    }

    // The GeoPackage schema extension's gpkg_data_columns: a Japanese
    // description of every field of every layer.
    void writeDataColumns() {
        sql("CREATE TABLE IF NOT EXISTS gpkg_extensions (table_name TEXT, column_name TEXT, extension_name TEXT NOT "
            "NULL, definition TEXT NOT NULL, scope TEXT NOT NULL, CONSTRAINT ge_tce UNIQUE (table_name, column_name, "
            "extension_name))");
        sql("CREATE TABLE gpkg_data_columns (table_name TEXT NOT NULL, column_name TEXT NOT NULL, name TEXT, title "
            "TEXT, description TEXT, mime_type TEXT, constraint_name TEXT, CONSTRAINT pk_gdc PRIMARY KEY (table_name, "
            "column_name), CONSTRAINT gdc_tn UNIQUE (table_name, name))");
        sql("CREATE TABLE gpkg_data_column_constraints (constraint_name TEXT NOT NULL, constraint_type TEXT NOT NULL, "
            "value TEXT, min NUMERIC, min_is_inclusive BOOLEAN, max NUMERIC, max_is_inclusive BOOLEAN, description "
            "TEXT, CONSTRAINT gdcc_ntv UNIQUE (constraint_name, constraint_type, value))");
        for (const char* table : {"gpkg_data_columns", "gpkg_data_column_constraints"}) {
            sql(std::string("INSERT INTO gpkg_extensions VALUES ('") + table +
                "', NULL, 'gpkg_schema', 'http://www.geopackage.org/spec/#extension_schema', 'read-write')");
        }
        for (const auto& [key, layer] : layers) {
            for (int f = 0; f < kFieldCount; ++f) {
                if (layer.index[f] < 0) continue;
                sql("INSERT INTO gpkg_data_columns (table_name, column_name, name, title, description) VALUES ('" +
                    layer.name + "', '" + kFields[f].name + "', '" + kFields[f].name + "', '" +
                    kFields[f].description + "', '" + kFields[f].description + "')");
            }
        }
    }

    // Beside each layer's Shapefile, the style QGIS loads with it.
    void writeStyleFiles() {
        for (const auto& [key, layer] : layers) {
            const std::string qml = qmlOf(layer);
            platform::BinaryFile file;
            if (!file.open(platform::MakePath(temporary, layer.name + ".qml"), platform::BinaryFile::Mode::Write) ||
                !file.write(qml.data(), qml.size()) || !file.close()) {
                failed = true;
            }
        }
    }

    // Puts the finished folder in the target's place: the user's own files
    // of an earlier folder move into the new one first, the earlier folder
    // (then holding only files this output wrote) is set aside and the new
    // one renamed into its place; only then does the earlier one go.
    bool placeFolder() {
        if (failed) return false;
        // A link at the target is replaced, never followed: nothing is
        // taken from or left in what it points to.
        const bool link = platform::IsLink(target);
        const platform::EntryKind kind = link ? platform::EntryKind::Other : platform::KindOf(target);
        if (kind == platform::EntryKind::Missing) {
            if (!platform::RenameEntry(temporary, target)) return false;
            temporary.clear();
            return true;
        }
        if (kind != platform::EntryKind::Directory && !link) return false;
        // A folder that holds files of the user's keeps them where they are:
        // the layer files go in one by one, each replacing its earlier one,
        // and the earlier layers this output no longer has go after them. So
        // no file of the user's ever stands in a temporary folder, which a
        // failure or the next run would remove. A folder of this output's
        // files alone is swapped whole.
        const std::vector<std::string> present = link ? std::vector<std::string>() : platform::FolderEntries(target);
        const bool usersFiles = std::any_of(present.begin(), present.end(),
                                            [](const std::string& name) { return !IsShapefileOutputName(name); });
        if (usersFiles) {
            const std::vector<std::string> written = platform::FolderEntries(temporary);
            for (const std::string& name : written) {
                if (!platform::MoveOver(platform::MakePath(temporary, name), platform::MakePath(target, name), true)) {
                    return false;
                }
            }
            for (const std::string& name : present) {
                if (IsShapefileOutputName(name) && std::find(written.begin(), written.end(), name) == written.end()) {
                    platform::RemoveFile(platform::MakePath(target, name));
                }
            }
            platform::RemoveFolderTree(temporary);
            temporary.clear();
            return true;
        }
        const std::string earlier = platform::TemporaryPath(target);
        if (!platform::RenameEntry(target, earlier)) return false;
        if (!platform::RenameEntry(temporary, target)) {
            platform::RenameEntry(earlier, target);
            return false;
        }
        temporary.clear();
        platform::RemoveFolderTree(earlier);
        return true;
    }

    const SymbolLibrary* symbols = nullptr;
};

namespace {

// The replay's entities as features of one dataset.
class GisSink final : public EntitySink {
public:
    GisSink(GpkgOutput::Dataset& data, std::string sheet, EntityCounts& counts)
        : data_(data), sheet_(std::move(sheet)), counts_(counts) {}

    bool wholeAnnotations() const override { return true; }

    void sheet(const SheetInfo& info) override {
        sheetTitle_ = Utf8FromShiftJis(info.title.c_str());
        if (data_.scale <= 0.0 && info.scale > 0) data_.scale = info.scale;
    }

    // Once the run is interrupted the sheet's output is discarded, so the
    // rest of its entities are passed over rather than written.
    void polyline(const PolylineEntity& line) override {
        if (line.count < 1 || line.vertices == nullptr || platform::InterruptRequested()) return;
        count("POLYLINE", line.code);
        double z = 0.0;
        const bool hasElevation = ContourElevation(line.code, line.number, &z);
        const bool elevated = data_.heights && hasElevation;
        // Areas are what the DM calls areas (E1) when they close; a contour
        // stays a line a GIS can label and interpolate.
        const bool area = line.element != nullptr && line.element->kind == 1 && line.count >= 4 && IsClosed(line) &&
                          CategoryOfCode(line.code) != CodeCategory::kContour;
        OGRGeometryH path = OGR_G_CreateGeometry(area ? wkbLinearRing : (elevated ? wkbLineString25D : wkbLineString));
        OGR_G_SetPointCount(path, line.count);
        for (int i = 0; i < line.count; ++i) {
            if (elevated) {
                OGR_G_SetPoint(path, i, line.vertices[i].x, line.vertices[i].y, z);
            } else {
                OGR_G_SetPoint_2D(path, i, line.vertices[i].x, line.vertices[i].y);
            }
        }
        if (line.count == 1) OGR_G_AddPoint_2D(path, line.vertices[0].x, line.vertices[0].y);
        Kind kind = Kind::kLines;
        OGRGeometryH geometry = path;
        if (area) {
            // The DXF closes within 0.01; the ring closes exactly.
            const PolylineVertex& first = line.vertices[0];
            const PolylineVertex& last = line.vertices[line.count - 1];
            if (first.x != last.x || first.y != last.y) OGR_G_AddPoint_2D(path, first.x, first.y);
            geometry = OGR_G_CreateGeometry(wkbPolygon);
            OGR_G_AddGeometryDirectly(geometry, path);
            kind = Kind::kPolygons;
            if (!OGR_G_IsValid(geometry)) {
                // A self-crossing outline stays what the DXF has: a line.
                OGRGeometryH ring = OGR_G_Clone(OGR_G_GetGeometryRef(geometry, 0));
                OGR_G_DestroyGeometry(geometry);
                geometry = OGR_G_ForceToLineString(ring);
                kind = Kind::kLines;
            }
        }
        GpkgOutput::Dataset::Layer* layer = data_.layer(line.code, kind);
        if (layer == nullptr) {
            OGR_G_DestroyGeometry(geometry);
            return;
        }
        OGRFeatureH f = data_.feature(*layer, line.code, line.element, sheet_, sheetTitle_);
        if (hasElevation && layer->index[kElevation] >= 0) OGR_F_SetFieldDouble(f, layer->index[kElevation], z);
        data_.add(*layer, geometry);
    }

    void text(const TextEntity& t) override {
        if (platform::InterruptRequested()) return;
        // The DXF writes a split annotation as two TEXTs; the counts say so.
        count("TEXT", t.code);
        if (t.element != nullptr && t.element->pieces == 2) count("TEXT", t.code);
        GpkgOutput::Dataset::Layer* layer = data_.layer(t.code, Kind::kLabels);
        if (layer == nullptr) return;
        OGRFeatureH f = data_.feature(*layer, t.code, t.element, sheet_, sheetTitle_);
        const std::string text = Utf8FromShiftJis(t.text);
        OGR_F_SetFieldString(f, layer->index[kText], text.c_str());
        OGR_F_SetFieldDouble(f, layer->index[kSize], t.height);
        OGR_F_SetFieldDouble(f, layer->index[kAngle], t.exactAngle);
        OGR_F_SetFieldInteger(f, layer->index[kVertical], t.vertical > 0 ? 1 : 0);
        OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(point, 0, t.x, t.y);
        data_.add(*layer, point);
    }

    void point(const PointEntity& p) override {
        if (platform::InterruptRequested()) return;
        count("POINT", p.code);
        double z = 0.0;
        const bool hasHeight = PointHeight(p.code, p.number, &z);
        const bool elevated = data_.heights && hasHeight;
        OGRGeometryH point = OGR_G_CreateGeometry(elevated ? wkbPoint25D : wkbPoint);
        if (elevated) {
            OGR_G_SetPoint(point, 0, p.x, p.y, z);
        } else {
            OGR_G_SetPoint_2D(point, 0, p.x, p.y);
        }
        GpkgOutput::Dataset::Layer* layer = data_.layer(p.code, Kind::kPoints);
        if (layer == nullptr) {
            OGR_G_DestroyGeometry(point);
            return;
        }
        OGRFeatureH f = data_.feature(*layer, p.code, p.element, sheet_, sheetTitle_);
        // A point whose element has no angle (E5) has none; without the
        // element's information the angle is the intermediate file's.
        if (p.element == nullptr || p.element->hasAngle) OGR_F_SetFieldDouble(f, layer->index[kAngle], p.exactAngle);
        if (hasHeight && layer->index[kElevation] >= 0) OGR_F_SetFieldDouble(f, layer->index[kElevation], z);
        data_.add(*layer, point);
    }

private:
    void count(const char* type, int code) {
        ++counts_.byType[type];
        ++counts_.byLayer[std::string(LayerName(code).view())];
    }

    GpkgOutput::Dataset& data_;
    std::string sheet_;
    std::string sheetTitle_;
    EntityCounts& counts_;
};

}  // namespace

GpkgOutput::GpkgOutput(std::string directory, const GisOptions& options)
    : directory_(std::move(directory)), options_(options) {
    ConfigureGdal();
    GDALAllRegister();
}

GpkgOutput::~GpkgOutput() { delete open_; }

std::string GpkgOutput::outputName(const std::string& baseName) const {
    return options_.format == GisFormat::kShapefile ? baseName : baseName + ".gpkg";
}

IntermediateStatus GpkgOutput::writeSheet(SectionParserContext& parser, std::int32_t, const char* baseName) {
    const SummaryRecord& summary = parser.summary;
    const int epsg = PlaneRectangularEpsg(options_.datum, summary.zone);
    auto fail = [this, &parser](const std::string& message) {
        lastError_ = message;
        RemoveWorkFiles(parser.workFolder);
        return IntermediateStatus::kIntermediateOutputFailed;
    };
    if (epsg == 0) return fail("plane rectangular zone " + std::to_string(summary.zone) + " does not exist");
    if (std::find(epsgCodes_.begin(), epsgCodes_.end(), epsg) == epsgCodes_.end()) epsgCodes_.push_back(epsg);

    Dataset single;
    Dataset* data = &single;
    const std::string name = outputName(options_.merged ? "DMmap1" : baseName);
    const std::string shown = platform::MakePath("DXF", name);
    if (options_.merged) {
        if (open_ == nullptr) {
            open_ = new Dataset;
            open_->symbols = options_.symbols;
            if (!open_->open(platform::InDirectory(directory_, shown), options_.format, epsg, options_.heights)) {
                delete open_;
                open_ = nullptr;
                return fail(shown + " cannot be created");
            }
        }
        if (open_->epsg != epsg) {
            return fail("the sheet lies in zone " + std::to_string(summary.zone) +
                        ", the merged output's other sheets in another one");
        }
        data = open_;
    } else {
        single.symbols = options_.symbols;
        if (!single.open(platform::InDirectory(directory_, shown), options_.format, epsg, options_.heights)) {
            return fail(shown + " cannot be created");
        }
    }
    counts_ = EntityCounts{};
    const long long featuresBefore = data->features;
    // The sheet field is text, so UTF-8, whatever the file name's encoding.
    GisSink sink(*data, platform::SystemTextToUtf8(baseName), counts_);
    const IntermediateStatus replayed = ReplayWorkFiles(parser, sink);
    RemoveWorkFiles(parser.workFolder);
    // An interrupted sheet fails as a DXF sheet does when its writer stops:
    // its file is not put into place, and the run ends after it.
    if (platform::InterruptRequested()) return IntermediateStatus::kIntermediateOutputFailed;
    if (replayed != IntermediateStatus::kIntermediateConverted) {
        // Part of a failed sheet in the merged file cannot be taken out again:
        // the merged file is then not written, and an earlier one stays.
        if (options_.merged && data->features != featuresBefore) {
            data->failed = true;
            lastError_ = shown + " not written: sheet " + baseName + " failed after part of it went in";
        }
        return replayed;
    }
    if (data->failed) return fail("a feature cannot be written");
    if (!options_.merged && !single.close()) {
        return platform::InterruptRequested() ? IntermediateStatus::kIntermediateOutputFailed : fail(shown + " cannot be written");
    }
    if (options_.merged) ++mergedSheets_;
    return IntermediateStatus::kIntermediateConverted;
}

MergedOutcome::Result GpkgOutput::finish() {
    using Result = MergedOutcome::Result;
    if (open_ == nullptr) return Result::NothingConverted;
    // An interrupted run, or one in which no sheet went in, leaves an earlier
    // merged output as it was; the temporary one goes with the dataset. An
    // interrupt while the output is finished counts as well.
    Result result = Result::NotWritten;
    if (platform::InterruptRequested()) {
        result = Result::Interrupted;
    } else if (mergedSheets_ == 0) {
        result = Result::NothingConverted;
    } else if (open_->close()) {
        result = Result::Written;
    } else if (platform::InterruptRequested()) {
        result = Result::Interrupted;
    }
    delete open_;
    open_ = nullptr;
    return result;
}

}  // namespace kelvorin::gis
