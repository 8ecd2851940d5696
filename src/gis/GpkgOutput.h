// The GeoPackage output: the entities of the work-file
// replay as features, through the GDAL C API. Built only where GDAL is
// present (KELVORIN_HAVE_GDAL).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/BatchRun.h"
#include "batch/EntityCounts.h"
#include "gis/PlaneRectangular.h"
#include "intermediate/WorkFileReplay.h"

namespace kelvorin::gis {

// Writes one GeoPackage per sheet ("DXF/<baseName>.gpkg") or, merged, all
// sheets into "DXF/DMmap1.gpkg" (finished by finish()). Every file is
// written under a temporary name beside its target and renamed over it when
// complete.
class GpkgOutput final : public SheetOutput {
public:
    // directory: the run's working directory ("" is the current one).
    GpkgOutput(std::string directory, bool merged, Datum datum, bool heights);
    ~GpkgOutput() override;
    IntermediateStatus writeSheet(SectionParserContext& parser, std::int32_t mode, const char* baseName) override;
    // Merged: writes the styles, closes and renames DXF/DMmap1.gpkg, unless
    // the run was interrupted or no sheet went into it.
    MergedOutcome::Result finish();
    // The EPSG codes used so far, and the path of the last file written.
    const std::vector<int>& epsgCodes() const { return epsgCodes_; }
    const std::string& lastError() const { return lastError_; }
    // The entities of the last sheet by DXF type and layer, as the DXF run
    // writes them (TEXT, POINT, POLYLINE on "0-%4d").
    EntityCounts lastCounts() const { return counts_; }

    // One open GeoPackage (defined in the source).
    struct Dataset;

private:
    std::string directory_;
    bool merged_;
    Datum datum_;
    bool heights_;
    Dataset* open_ = nullptr;  // the merged dataset while the batch runs
    int mergedSheets_ = 0;     // sheets written whole into it
    std::vector<int> epsgCodes_;
    std::string lastError_;
    EntityCounts counts_;
};

}  // namespace kelvorin::gis
