// An output that takes each sheet's replay in place of the DXF writer (the
// GIS formats), as a run's front end sees it: what the summary needs of each
// sheet, and the end of the run.
#pragma once

#include <string>
#include <vector>

#include "Records.h"
#include "batch/BatchRun.h"

namespace kelvorin {

// How a GIS output's run ended.
struct FeatureOutputEnd {
    MergedOutcome::Result merged = MergedOutcome::Result::Written;  // mode 2: its merged file
    std::string mergedPath;       // mode 2: DXF/DMmap1.gpkg, or the folder DXF/DMmap1
    std::string problem;          // what went wrong last; empty when nothing did
    std::vector<int> epsgCodes;   // the coordinate systems written, in the order first used
};

class FeatureOutput {
public:
    virtual ~FeatureOutput() = default;
    // The EPSG code a sheet of the plane rectangular zone is written in; 0
    // for none.
    virtual int epsgOfZone(int zone) const = 0;
    // The entities of the sheet written last, counted as the DXF run would
    // write them.
    virtual EntityCounts lastCounts() const = 0;
    // What follows a sheet's base name in DXF: ".gpkg", or "" for a folder
    // of Shapefiles.
    virtual std::string extension() const = 0;
    // After the batch: finishes the output (mode 2: puts the merged file in
    // its place) and detaches it from the run.
    virtual FeatureOutputEnd finish() = 0;
};

}  // namespace kelvorin
