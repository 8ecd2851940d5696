#include "gis/GpkgOutput.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>
#include <sqlite3.h>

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
#include "gis/GpkgGeometry.h"
#include "gis/PackedRtree.h"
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

// What the geometry library says of the polygon of one ring (closed
// exactly): whether it is valid.
bool IsValidPolygon(const std::vector<PolylineVertex>& vertices) {
    OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
    OGR_G_SetPointCount(ring, static_cast<int>(vertices.size()));
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        OGR_G_SetPoint_2D(ring, static_cast<int>(i), vertices[i].x, vertices[i].y);
    }
    OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
    OGR_G_AddGeometryDirectly(polygon, ring);
    // The answer is all that is wanted: the library's warning of where the
    // ring crosses itself would reach the console in a form of its own.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    const bool valid = OGR_G_IsValid(polygon) != 0;
    CPLPopErrorHandler();
    OGR_G_DestroyGeometry(polygon);
    return valid;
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

// Rows go into a GeoPackage layer this many at a time: one statement's fixed
// cost (cursors, the table's last row, the AUTOINCREMENT sequence) shared by
// all of them. A batch also goes when its geometries pass kBatchBytes.
constexpr std::size_t kBatchRows = 64;
constexpr std::size_t kBatchBytes = 1 << 20;

// The attributes of one feature beyond those of its code and sheet.
struct FeatureValues {
    int code = 0;
    const ElementInfo* element = nullptr;
    bool hasElevation = false;
    double elevation = 0.0;
    bool hasAngle = false;
    double angle = 0.0;
    const char* text = nullptr;  // labels: UTF-8
    double size = 0.0;
    int vertical = 0;
};

// A row waiting for its batch: its values (the element's kind and serial
// taken out, as the element lives only during the sink's call), where its
// geometry and text are in the layer's buffers, and its sheet's names (the
// sink's, flushed at the sheet's end).
struct PendingRow {
    FeatureValues values;
    const char* element = nullptr;
    std::int64_t serial = 0;
    std::int64_t fid = 0;
    Envelope envelope;
    std::size_t geometryAt = 0;
    std::size_t geometrySize = 0;
    std::size_t textAt = 0;
    const std::string* sheet = nullptr;
    const std::string* sheetTitle = nullptr;
};

}  // namespace

// One open output: its layers by category and kind, created as features
// arrive, the codes each layer holds (for its style). GDAL makes the file,
// its tables and everything but the features; a GeoPackage's features go in
// through one prepared insert per layer on GDAL's own SQLite connection, in
// GDAL's transaction, and its spatial index is written packed as they go
// (the per-feature path of GDAL and SQLite's one-by-one R*Tree insertion
// took eight times the DXF run). Shapefiles take one OGR feature per layer
// that every insert reuses.
struct GpkgOutput::Dataset {
    struct Layer {
        OGRLayerH handle = nullptr;
        Kind kind = Kind::kLines;
        CodeCategory category = CodeCategory::kOther;
        std::string name;
        std::set<int> codes;
        int index[kFieldCount] = {};  // field indices, -1 where the layer has none
        OGRFeatureH feature = nullptr;
        // GeoPackage: the inserts of one row and of kBatchRows rows, the
        // parameters of a row (fid, geometry, then the fields: each field's
        // place among them, 0 where the layer has none), the geometry's
        // srs_id, the rows waiting for the next batch, the spatial index, the
        // table's insert triggers (the index's and the feature count's),
        // dropped while the features go in and put back at the end, and what
        // gpkg_contents says at the end.
        sqlite3_stmt* insert = nullptr;
        sqlite3_stmt* insertBatch = nullptr;
        int parameters = 0;
        int parameter[kFieldCount] = {};
        int srsId = 0;
        std::vector<PendingRow> rows;
        std::vector<unsigned char> rowGeometries;
        std::string rowTexts;
        PackedRtree rtree;
        std::vector<std::string> insertTriggers;
        long long count = 0;
        Envelope extent;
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
    sqlite3* db = nullptr;   // GDAL's connection to the GeoPackage
    std::vector<unsigned char> geometry;  // the feature's geometry value being written
    std::size_t indexed = 0;  // entries the layers' spatial indexes hold in memory

    ~Dataset() {
        releaseStatements();
        for (auto& [key, layer] : layers) {
            if (layer.feature != nullptr) OGR_F_Destroy(layer.feature);
        }
        if (handle != nullptr) GDALClose(handle);
        if (srs != nullptr) OSRDestroySpatialReference(srs);
        discardTemporary();
    }

    // Our statements on GDAL's connection go before GDAL closes it.
    void releaseStatements() {
        for (auto& [key, layer] : layers) {
            sqlite3_finalize(layer.insert);
            sqlite3_finalize(layer.insertBatch);
            layer.insert = layer.insertBatch = nullptr;
            layer.rtree.release();
        }
    }

    // One statement on GDAL's connection, outside GDAL.
    bool exec(const std::string& statement) {
        if (sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        failed = true;
        return false;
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
        if (format == GisFormat::kGeoPackage) {
            db = static_cast<sqlite3*>(GDALGetInternalHandle(handle, "SQLITE_HANDLE"));
            if (db == nullptr) return false;
            // The file is a temporary one that only this run knows and that
            // takes the target's name only after it is complete and synced
            // (close()): a crash or a failure before then discards it
            // whatever state it is in, so SQLite needs neither a rollback
            // journal nor syncs of its own to keep the user's data safe.
            if (!exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF")) return false;
            // One transaction for the whole file: far faster than one per feature.
            GDALDatasetStartTransaction(handle, FALSE);
        }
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
            // The spatial index is made below, on the empty table.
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
        if (format == GisFormat::kShapefile) {
            made.feature = OGR_F_Create(layerDefinition);
            return &made;
        }
        // The spatial index, made once the fields are there: GDAL then makes
        // the table in one statement rather than adding its columns one by
        // one, each of which has SQLite read the whole schema again.
        sql("SELECT CreateSpatialIndex('" + name + "', '" + OGR_L_GetGeometryColumn(handleOfLayer) + "')");
        if (failed || !prepareInsert(made, OGR_L_GetGeometryColumn(handleOfLayer))) {
            failed = true;
            return nullptr;
        }
        return &made;
    }

    // The GeoPackage layer's insert and spatial index. The names are the
    // output's own (letters and underscores).
    bool prepareInsert(Layer& to, const std::string& geometryColumn) {
        std::string columns = std::string("\"") + OGR_L_GetFIDColumn(to.handle) + "\", \"" + geometryColumn + "\"";
        std::string row = "(?, ?";
        to.parameters = 2;
        for (int f = 0; f < kFieldCount; ++f) {
            if (to.index[f] < 0) continue;
            columns += std::string(", \"") + kFields[f].name + "\"";
            row += ", ?";
            to.parameter[f] = ++to.parameters;
        }
        row += ")";
        std::string rows = row;
        for (std::size_t i = 1; i < kBatchRows; ++i) rows += ", " + row;
        const std::string insert = "INSERT INTO \"" + to.name + "\" (" + columns + ") VALUES ";
        if (sqlite3_prepare_v2(db, (insert + row).c_str(), -1, &to.insert, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db, (insert + rows).c_str(), -1, &to.insertBatch, nullptr) != SQLITE_OK) {
            return false;
        }
        const std::string srsQuery = "SELECT srs_id FROM gpkg_geometry_columns WHERE table_name = '" + to.name + "'";
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, srsQuery.c_str(), -1, &query, nullptr) != SQLITE_OK) return false;
        if (sqlite3_step(query) == SQLITE_ROW) to.srsId = sqlite3_column_int(query, 0);
        sqlite3_finalize(query);
        // The insert triggers would put every feature into the R*Tree one by
        // one and count it in gpkg_ogr_contents; the packed index takes the
        // features and the count is set at the end instead, as GDAL does
        // while it writes. The triggers come back at the end for later edits.
        const std::string rtree = "rtree_" + to.name + "_" + geometryColumn;
        const std::string triggers = "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND name IN ('" +
                                     rtree + "_insert', 'trigger_insert_feature_count_" + to.name + "')";
        if (sqlite3_prepare_v2(db, triggers.c_str(), -1, &query, nullptr) != SQLITE_OK) return false;
        std::vector<std::string> names;
        while (sqlite3_step(query) == SQLITE_ROW) {
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
            to.insertTriggers.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query, 1)));
        }
        sqlite3_finalize(query);
        // Without the index's trigger the table is not what GDAL made.
        if (std::find(names.begin(), names.end(), rtree + "_insert") == names.end()) return false;
        for (const std::string& name : names) {
            if (!exec("DROP TRIGGER \"" + name + "\"")) return false;
        }
        return to.rtree.begin(db, rtree);
    }

    // Ends each GeoPackage layer: the rest of its spatial index, its insert
    // triggers, the layer's extent, time and feature count in gpkg_contents
    // and gpkg_ogr_contents, as GDAL keeps them.
    void finishLayers() {
        sqlite3_stmt* contents = nullptr;
        sqlite3_stmt* count = nullptr;
        if (sqlite3_prepare_v2(db,
                               "UPDATE gpkg_contents SET min_x = ?, min_y = ?, max_x = ?, max_y = ?, last_change = "
                               "strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE lower(table_name) = lower(?) AND "
                               "lower(data_type) = 'features'",
                               -1, &contents, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db, "UPDATE gpkg_ogr_contents SET feature_count = ? WHERE lower(table_name) = lower(?)",
                               -1, &count, nullptr) != SQLITE_OK) {
            failed = true;
        }
        for (auto& [key, layer] : layers) {
            if (failed || platform::InterruptRequested()) break;
            if (!layer.rtree.finish()) {
                failed = true;
                break;
            }
            for (const std::string& trigger : layer.insertTriggers) exec(trigger);
            if (failed) break;
            sqlite3_bind_double(contents, 1, layer.extent.minX);
            sqlite3_bind_double(contents, 2, layer.extent.minY);
            sqlite3_bind_double(contents, 3, layer.extent.maxX);
            sqlite3_bind_double(contents, 4, layer.extent.maxY);
            sqlite3_bind_text(contents, 5, layer.name.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(count, 1, layer.count);
            sqlite3_bind_text(count, 2, layer.name.c_str(), -1, SQLITE_STATIC);
            if (sqlite3_step(contents) != SQLITE_DONE || sqlite3_step(count) != SQLITE_DONE) failed = true;
            sqlite3_reset(contents);
            sqlite3_reset(count);
        }
        sqlite3_finalize(contents);
        sqlite3_finalize(count);
    }

    // The layer's feature, cleared, with the attributes every feature has.
    OGRFeatureH feature(Layer& to, int code, const ElementInfo* element, const std::string& sheet,
                        const std::string& sheetTitle) {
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

    // Adds a feature to the layer: the geometry value in `geometry` (as a
    // GeoPackage holds it), its envelope and the values.
    void write(Layer& to, const Envelope& envelope, const FeatureValues& values, const std::string& sheet,
               const std::string& sheetTitle) {
        // The codes the layer's style draws.
        to.codes.insert(values.code);
        if (format == GisFormat::kShapefile) {
            OGRFeatureH f = feature(to, values.code, values.element, sheet, sheetTitle);
            if (values.hasElevation && to.index[kElevation] >= 0) {
                OGR_F_SetFieldDouble(f, to.index[kElevation], values.elevation);
            }
            if (values.hasAngle) OGR_F_SetFieldDouble(f, to.index[kAngle], values.angle);
            if (values.text != nullptr) {
                OGR_F_SetFieldString(f, to.index[kText], values.text);
                OGR_F_SetFieldDouble(f, to.index[kSize], values.size);
                OGR_F_SetFieldInteger(f, to.index[kVertical], values.vertical);
            }
            const std::size_t header = GeometryHeaderSize(geometry);
            OGRGeometryH shape = nullptr;
            if (OGR_G_CreateFromWkb(geometry.data() + header, nullptr, &shape,
                                    static_cast<int>(geometry.size() - header)) != OGRERR_NONE) {
                failed = true;
                return;
            }
            OGR_F_SetGeometryDirectly(f, shape);
            if (OGR_L_CreateFeature(to.handle, f) != OGRERR_NONE) failed = true;
            ++features;
            return;
        }
        PendingRow row;
        row.values = values;
        row.values.element = nullptr;
        row.values.text = nullptr;
        row.element = ElementName(values.element);
        if (row.element != nullptr) row.serial = values.element->serial;
        row.fid = ++to.count;
        row.envelope = envelope;
        row.geometryAt = to.rowGeometries.size();
        row.geometrySize = geometry.size();
        to.rowGeometries.insert(to.rowGeometries.end(), geometry.begin(), geometry.end());
        if (values.text != nullptr) {
            row.textAt = to.rowTexts.size();
            row.values.text = "";
            to.rowTexts.append(values.text).push_back('\0');
        }
        row.sheet = &sheet;
        row.sheetTitle = &sheetTitle;
        to.rows.push_back(row);
        if (to.count == 1) {
            to.extent = envelope;
        } else {
            to.extent.minX = std::min(to.extent.minX, envelope.minX);
            to.extent.maxX = std::max(to.extent.maxX, envelope.maxX);
            to.extent.minY = std::min(to.extent.minY, envelope.minY);
            to.extent.maxY = std::max(to.extent.maxY, envelope.maxY);
        }
        ++features;
        if (to.rows.size() == kBatchRows || to.rowGeometries.size() >= kBatchBytes) insertRows(to);
    }

    // Binds one waiting row's values from parameter `first` on.
    void bindRow(sqlite3_stmt* insert, int first, const Layer& to, const PendingRow& row) const {
        const FeatureValues& values = row.values;
        auto at = [first, &to](Field f) { return first - 1 + to.parameter[f]; };
        auto text = [insert](int parameter, const char* value) {
            sqlite3_bind_text(insert, parameter, value, -1, SQLITE_STATIC);
        };
        sqlite3_bind_int64(insert, first, row.fid);
        sqlite3_bind_blob(insert, first + 1, to.rowGeometries.data() + row.geometryAt,
                          static_cast<int>(row.geometrySize), SQLITE_STATIC);
        sqlite3_bind_int64(insert, at(kCode), values.code);
        const ClassificationCode* known = FindClassificationCode(values.code);
        if (known != nullptr) text(at(kCodeName), known->name);
        text(at(kCategory), CategoryName(to.category));
        if (row.element != nullptr) {
            text(at(kElement), row.element);
            sqlite3_bind_int64(insert, at(kSerial), row.serial);
        }
        text(at(kSheet), row.sheet->c_str());
        if (!row.sheetTitle->empty()) text(at(kSheetTitle), row.sheetTitle->c_str());
        if (values.hasElevation && to.parameter[kElevation] > 0) {
            sqlite3_bind_double(insert, at(kElevation), values.elevation);
        }
        if (values.hasAngle) sqlite3_bind_double(insert, at(kAngle), values.angle);
        if (values.text != nullptr) {
            text(at(kText), to.rowTexts.c_str() + row.textAt);
            sqlite3_bind_double(insert, at(kSize), values.size);
            sqlite3_bind_int64(insert, at(kVertical), values.vertical);
        }
    }

    // Inserts the layer's waiting rows (a full batch in one statement, fewer
    // one by one) and hands them to its spatial index.
    void insertRows(Layer& to) {
        auto run = [this](sqlite3_stmt* insert) {
            const int result = sqlite3_step(insert);
            sqlite3_reset(insert);
            sqlite3_clear_bindings(insert);
            if (result != SQLITE_DONE) failed = true;
        };
        if (to.rows.size() == kBatchRows) {
            for (std::size_t i = 0; i < to.rows.size(); ++i) {
                bindRow(to.insertBatch, 1 + static_cast<int>(i) * to.parameters, to, to.rows[i]);
            }
            run(to.insertBatch);
        } else {
            for (const PendingRow& row : to.rows) {
                bindRow(to.insert, 1, to, row);
                run(to.insert);
            }
        }
        for (const PendingRow& row : to.rows) {
            const Envelope& e = row.envelope;
            if (!failed && !to.rtree.add(row.fid, e.minX, e.maxX, e.minY, e.maxY)) failed = true;
        }
        indexed += to.rows.size();
        to.rows.clear();
        to.rowGeometries.clear();
        to.rowTexts.clear();
        // The indexes together hold at most one chunk's entries: the layer
        // holding most writes its own out.
        if (failed || indexed < PackedRtree::kChunkEntries) return;
        Layer* fullest = &to;
        indexed = 0;
        for (auto& [key, layer] : layers) {
            indexed += layer.rtree.buffered();
            if (layer.rtree.buffered() > fullest->rtree.buffered()) fullest = &layer;
        }
        indexed -= fullest->rtree.buffered();
        if (!fullest->rtree.flush()) failed = true;
    }

    // Inserts every layer's waiting rows: at the end of each sheet, whose
    // names they point at.
    void insertWaitingRows() {
        if (format != GisFormat::kGeoPackage) return;
        for (auto& [key, layer] : layers) {
            if (!layer.rows.empty()) insertRows(layer);
        }
    }

    // Styles and the fields' descriptions, commit, close and put in place. An interrupt between the steps ends it: the
    // temporary output goes and the earlier target stays.
    bool close() {
        const bool shapefile = format == GisFormat::kShapefile;
        if (!shapefile) finishLayers();
        if (!shapefile) writeStyles();
        if (!shapefile) writeDataColumns();
        if (platform::InterruptRequested()) return false;
        if (!shapefile && !failed && GDALDatasetCommitTransaction(handle) != OGRERR_NONE) failed = true;
        releaseStatements();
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
        sheetTitle_ = platform::ShiftJisToUtf8(info.title);
        if (data_.scale <= 0.0 && info.scale > 0) data_.scale = info.scale;
    }

    // Once the run is interrupted the sheet's output is discarded, so the
    // rest of its entities are passed over rather than written.
    void polyline(const PolylineEntity& line) override {
        if (line.count < 1 || line.vertices == nullptr || platform::InterruptRequested()) return;
        count("POLYLINE", line.code);
        FeatureValues values;
        values.code = line.code;
        values.element = line.element;
        double z = 0.0;
        values.hasElevation = ContourElevation(line.code, line.number, &z);
        values.elevation = z;
        const bool elevated = data_.heights && values.hasElevation;
        // Areas are what the DM calls areas (E1) when they close; a contour
        // stays a line a GIS can label and interpolate. A self-crossing
        // outline stays what the DXF has: a line. Most outlines are plainly
        // simple; only the others go to the geometry library.
        bool area = line.element != nullptr && line.element->kind == 1 && line.count >= 4 && IsClosed(line) &&
                    CategoryOfCode(line.code) != CodeCategory::kContour;
        const bool outline = area;
        if (area && !IsCertainlySimpleRing(line.vertices, line.count)) {
            // The outline as its ring, closed exactly: the geometry library
            // judges it, and it is the line when it is no area.
            ring_.assign(line.vertices, line.vertices + line.count);
            const PolylineVertex& first = line.vertices[0];
            const PolylineVertex& last = line.vertices[line.count - 1];
            if (first.x != last.x || first.y != last.y) ring_.push_back(first);
            area = IsValidPolygon(ring_);
        }
        GpkgOutput::Dataset::Layer* layer = data_.layer(line.code, area ? Kind::kPolygons : Kind::kLines);
        if (layer == nullptr) return;
        Envelope envelope;
        if (area) {
            envelope = EncodePolygon(data_.geometry, layer->srsId, line.vertices, line.count);
        } else if (outline) {
            envelope = EncodeLineString(data_.geometry, layer->srsId, ring_.data(), static_cast<int>(ring_.size()),
                                        false, 0.0);
        } else {
            envelope = EncodeLineString(data_.geometry, layer->srsId, line.vertices, line.count, elevated, z);
        }
        data_.write(*layer, envelope, values, sheet_, sheetTitle_);
    }

    void text(const TextEntity& t) override {
        if (platform::InterruptRequested()) return;
        // The DXF writes a split annotation as two TEXTs; the counts say so.
        count("TEXT", t.code);
        if (t.element != nullptr && t.element->pieces == 2) count("TEXT", t.code);
        GpkgOutput::Dataset::Layer* layer = data_.layer(t.code, Kind::kLabels);
        if (layer == nullptr) return;
        const std::string text = platform::ShiftJisToUtf8(t.text);
        FeatureValues values;
        values.code = t.code;
        values.element = t.element;
        values.hasAngle = true;
        values.angle = t.exactAngle;
        values.text = text.c_str();
        values.size = t.height;
        values.vertical = t.vertical > 0 ? 1 : 0;
        const Envelope envelope = EncodePoint(data_.geometry, layer->srsId, t.x, t.y, false, 0.0);
        data_.write(*layer, envelope, values, sheet_, sheetTitle_);
    }

    void point(const PointEntity& p) override {
        if (platform::InterruptRequested()) return;
        count("POINT", p.code);
        FeatureValues values;
        values.code = p.code;
        values.element = p.element;
        double z = 0.0;
        values.hasElevation = PointHeight(p.code, p.number, &z);
        values.elevation = z;
        // A point whose element has no angle (E5) has none; without the
        // element's information the angle is the intermediate file's.
        values.hasAngle = p.element == nullptr || p.element->hasAngle;
        values.angle = p.exactAngle;
        GpkgOutput::Dataset::Layer* layer = data_.layer(p.code, Kind::kPoints);
        if (layer == nullptr) return;
        const Envelope envelope =
            EncodePoint(data_.geometry, layer->srsId, p.x, p.y, data_.heights && values.hasElevation, z);
        data_.write(*layer, envelope, values, sheet_, sheetTitle_);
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
    std::vector<PolylineVertex> ring_;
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
    data->insertWaitingRows();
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
