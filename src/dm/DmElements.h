// The element step of the DM reader: one element record (and the records that
// belong to it) into LINE, POINT or TXTFIG entries of the intermediate file.
#pragma once

#include <cstdint>

#include "dm/DmRecords.h"

namespace kelvorin::dm {

// Most points an E6 direction element collects; further points are read and
// dropped.
inline constexpr int kDirectionListSize = 512;

// Handles one record that is not an "H " record: reads its header, then by its
// tag the records that belong to it, and writes the element's entries. A
// record with no element tag writes nothing and reads nothing more. Returns
// DmStatus::kDmOk or the element's status when one of its following records
// cannot be read:
//   E1 DmStatus::kDmLineRecordMissing, E2 DmStatus::kDmValueLineRecordMissing,
//   E3 DmStatus::kDmCircleRecordMissing, E4 DmStatus::kDmArcRecordMissing,
//   E6 DmStatus::kDmDirectionRecordMissing,
//   E7 DmStatus::kDmAnnotationTextMissing or
//   DmStatus::kDmAnnotationContinuationMissing.
// What the step passes over, cuts, reads as zero or drops goes to dm's
// warnings.
[[nodiscard]] DmStatus ConvertElementRecord(const DmRecord& record, const SheetFrame& frame, DmInput& dm, platform::TextWriter& out,
                         std::int16_t kanjiCode);

}  // namespace kelvorin::dm
