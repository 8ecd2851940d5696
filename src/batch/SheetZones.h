// The plane rectangular zones of the selected sheets: one merged GIS output
// holds one coordinate system, so its sheets must share a zone.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "batch/ConversionRun.h"

namespace kelvorin {

// The selected entries of the run's table by the zone their DM file's first
// record names (the reader's rule: 9 below 1; 9 for a file that cannot be
// read, which the batch then reports), in table order within a zone.
std::map<int, std::vector<std::string>> SelectedSheetsByZone(const ConversionRun& run);

}  // namespace kelvorin
