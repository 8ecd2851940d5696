// The results of the intermediate drawing file's conversion to DXF.
#pragma once

#include <cstdint>

#include "EnumList.h"

namespace kelvorin {

// Results of ConvertIntermediateToDxf and of its two phases.
#define KELVORIN_INTERMEDIATE_STATUSES(X, E)                                                                  \
    X(E, kIntermediateConverted, 1)            /* output written, work files deleted */                       \
    X(E, kIntermediateNoVertexBuffer, -9)      /* the line replay could not allocate its vertex buffer */     \
    X(E, kIntermediateCannotOpen, -11)         /* ZavTmp cannot be opened for reading */                      \
    X(E, kIntermediateWorkFileFailed, -12)     /* a work file cannot be created or written */                 \
    X(E, kIntermediateOutputFailed, -13)       /* the output file cannot be created or written */             \
    X(E, kIntermediateHeaderFailed, -14)       /* the DXF head cannot be written (tables template missing) */ \
    X(E, kIntermediateMalformedEntry, -21)     /* an entry of ZavTmp is malformed */                          \
    X(E, kIntermediateNothingToDraw, -22)      /* ZavTmp holds no stored POINT, LINE or TXTFIG entry */       \
    X(E, kIntermediateReadFailed, -23)         /* a read of ZavTmp failed before its end */                   \
    X(E, kIntermediateWorkFileReadFailed, -24) /* a work file cannot be read back whole */
enum class IntermediateStatus : std::int32_t {
    KELVORIN_INTERMEDIATE_STATUSES(KELVORIN_ENUMERATOR, IntermediateStatus)
};

// The status as the number a report shows and stores.
constexpr std::int32_t IntermediateStatusNumber(IntermediateStatus status) {
    return static_cast<std::int32_t>(status);
}

// Whether the status is a failure (every failure is negative).
constexpr bool IntermediateFailed(IntermediateStatus status) { return IntermediateStatusNumber(status) < 0; }

// Every value of the list above, in its order.
inline constexpr IntermediateStatus kIntermediateStatuses[] = {
    KELVORIN_INTERMEDIATE_STATUSES(KELVORIN_ENUM_VALUE, IntermediateStatus)};

// Short English description of a status, for messages ("unknown status" for
// any other value).
const char* DescribeIntermediateStatus(IntermediateStatus status);

}  // namespace kelvorin
