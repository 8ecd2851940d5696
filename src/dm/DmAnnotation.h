// The annotation step of the DM reader: an E7 element record, its text record
// and continuation records, written as one TXTFIG entry (two for a text
// longer than 40 bytes).
#pragma once

#include <cstdint>

#include "dm/DmRecords.h"

namespace kelvorin::dm {

// Called by the element step with the E7 record and its header (value rule
// already applied). Reads the element's following records from dm and writes
// the TXTFIG entries to out. kanjiCode below 1: two-byte texts are JIS-coded
// and are converted to Shift JIS. Returns kDmOk, kDmAnnotationTextMissing when
// the text record cannot be read, or kDmAnnotationContinuationMissing when a
// continuation record cannot be read.
int ConvertAnnotation(const DmRecord& record, const DmElementHeader& header, const SheetFrame& frame,
                      platform::TextFileReader& dm, platform::TextWriter& out, std::int16_t kanjiCode);

}  // namespace kelvorin::dm
