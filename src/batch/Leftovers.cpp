/*
 * Sums the entries deleted in the working directory and in its DXF folder.
 */
#include "batch/Leftovers.h"

#include "platform/TemporaryName.h"

namespace kelvorin {

int RemoveLeftoversOfKilledRuns(const ConversionRun& run) {
    return platform::RemoveTemporaryLeftovers(run.directory) + platform::RemoveTemporaryLeftovers(run.path("DXF"));
}

}  // namespace kelvorin
