// The results of the intermediate drawing file's conversion to DXF.
#pragma once

#include <cstdint>

namespace kelvorin {

// Results of ConvertIntermediateToDxf and of its two phases.
enum class IntermediateStatus : std::int32_t {
    kIntermediateConverted = 1,             // output written, work files deleted
    kIntermediateNoVertexBuffer = -9,       // the line replay could not allocate its vertex buffer
    kIntermediateCannotOpen = -11,          // ZavTmp cannot be opened for reading
    kIntermediateWorkFileFailed = -12,      // a work file cannot be created or written
    kIntermediateOutputFailed = -13,        // the output file cannot be created or written
    kIntermediateHeaderFailed = -14,        // the DXF head cannot be written (tables template missing)
    kIntermediateMalformedEntry = -21,      // an entry of ZavTmp is malformed
    kIntermediateNothingToDraw = -22,       // ZavTmp holds no stored POINT, LINE or TXTFIG entry
    kIntermediateReadFailed = -23,          // a read of ZavTmp failed before its end
    kIntermediateWorkFileReadFailed = -24,  // a work file cannot be read back whole
};
using enum IntermediateStatus;

// The status as the number a report shows and stores.
constexpr std::int32_t IntermediateStatusNumber(IntermediateStatus status) {
    return static_cast<std::int32_t>(status);
}

// Whether the status is a failure (every failure is negative).
constexpr bool IntermediateFailed(IntermediateStatus status) { return IntermediateStatusNumber(status) < 0; }

// Every status above, in that order; a new status goes here too, so that
// its words are checked.
inline constexpr IntermediateStatus kIntermediateStatuses[] = {
    kIntermediateConverted,      kIntermediateNoVertexBuffer, kIntermediateCannotOpen,
    kIntermediateWorkFileFailed, kIntermediateOutputFailed,   kIntermediateHeaderFailed,
    kIntermediateMalformedEntry, kIntermediateNothingToDraw,  kIntermediateReadFailed,
    kIntermediateWorkFileReadFailed,
};

// Short English description of a status, for messages ("unknown status" for
// any other value).
const char* DescribeIntermediateStatus(IntermediateStatus status);

}  // namespace kelvorin
