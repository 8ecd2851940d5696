// The GIS output: the entities of the work-file replay as features of a
// GeoPackage or of a folder of Shapefiles, through the GDAL C API. Built only
// where GDAL is present (KELVORIN_HAVE_GDAL).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/BatchRun.h"
#include "Records.h"
#include "gis/PlaneRectangular.h"
#include "intermediate/WorkFileReplay.h"
#include "stroke/SymbolLibrary.h"

namespace kelvorin::gis {

enum class GisFormat { kGeoPackage, kShapefile };

struct GisOptions {
    bool merged = false;  // mode 2: every sheet into DMmap1
    Datum datum = Datum::Jgd2011;
    bool heights = false;  // contours and height points with Z
    GisFormat format = GisFormat::kGeoPackage;
    // The symbols the styles draw point features with; null or not loaded:
    // every point a dot. Not owned; read while the output lives.
    const SymbolLibrary* symbols = nullptr;
};

// Writes one output per sheet or, merged, all sheets into one (finished by
// finish()): a GeoPackage "DXF/<sheet>.gpkg" / "DXF/DMmap1.gpkg", or a folder
// of Shapefiles "DXF/<sheet>/" / "DXF/DMmap1/", one per layer. Every output
// is written under a marked temporary name beside its target and put in its
// place when complete; a user's own files in a Shapefile folder stay.
class GpkgOutput final : public SheetOutput {
public:
    // directory: the run's working directory ("" is the current one).
    GpkgOutput(std::string directory, const GisOptions& options);
    ~GpkgOutput() override;
    IntermediateStatus writeSheet(SectionParserContext& parser, std::int32_t mode, const char* baseName) override;
    // Merged: writes the styles, closes and puts DMmap1 in its place, unless
    // the run was interrupted (also while the file is finished) or no sheet
    // went into it.
    MergedOutcome::Result finish();
    // The EPSG codes used so far, and what went wrong last.
    const std::vector<int>& epsgCodes() const { return epsgCodes_; }
    const std::string& lastError() const { return lastError_; }
    // The entities of the last sheet by DXF type and layer, as the DXF run
    // writes them (TEXT, POINT, POLYLINE on "0-%4d"; a split annotation as
    // its two TEXTs).
    EntityCounts lastCounts() const { return counts_; }
    // The output's name in DXF for a sheet ("<sheet>.gpkg", "<sheet>").
    std::string outputName(const std::string& baseName) const;

    // One open output (defined in the source).
    struct Dataset;

private:
    std::string directory_;
    GisOptions options_;
    Dataset* open_ = nullptr;  // the merged dataset while the batch runs
    int mergedSheets_ = 0;     // sheets written whole into it
    std::vector<int> epsgCodes_;
    std::string lastError_;
    EntityCounts counts_;
};

}  // namespace kelvorin::gis
