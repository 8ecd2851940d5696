// A run's GIS output: the GeoPackage or Shapefile writer (GpkgOutput) set up
// from the request and put in the run in place of the DXF writer.
#pragma once

#include <memory>

#include "batch/ConversionRun.h"
#include "batch/FeatureOutput.h"
#include "batch/RunRequest.h"

namespace kelvorin::gis {

// The output of a request whose format is a GIS one, taking the replay of
// every sheet of `run` (with the DM's element records) until its finish();
// its point styles draw the run's map symbols. The run must outlive it.
std::unique_ptr<FeatureOutput> AttachGisOutput(ConversionRun& run, const RunRequest& request);

}  // namespace kelvorin::gis
