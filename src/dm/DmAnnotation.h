// The annotation step of the DM reader: an E7 element record, its text record
// and continuation records, written as one TXTFIG entry (two for a text
// longer than 40 bytes).
#pragma once

#include <cstdint>

#include "dm/DmRecords.h"

namespace kelvorin::dm {

// The code an annotation is written with: the elevation annotations 7301 to
// 7319 all become 8173; every other code stays. The value rule has been
// applied before with the code as read, so 7301-7312 keep their value and
// 7313-7319 carry 0.
constexpr std::int16_t MapAnnotationCode(std::int16_t code) {
    return (code >= 7301 && code <= 7319) ? std::int16_t{8173} : code;
}

// Called by the element step with the E7 record and its header (value rule
// already applied). Reads the element's following records from dm and writes
// the TXTFIG entries to out. kanjiCode below 1: two-byte texts are JIS-coded
// and are converted to Shift JIS. Returns DmStatus::kDmOk,
// DmStatus::kDmAnnotationTextMissing when the text record cannot be read (the
// entry then ends after its position line), or
// DmStatus::kDmAnnotationContinuationMissing when a continuation record cannot
// be read (the entry then ends after its size line).
//
// Bounds: the text keeps at most 767 bytes; a text to be converted is first
// cut to 510 bytes (whole two-byte characters) so that it fits the conversion
// buffer; a negative character count gives an empty text. The text line of an
// entry holds at most 126 bytes, the longest line the intermediate file
// carries, and a line feed inside the text is written as a blank so that the
// text can never break the entry's line structure.
//
// Reported to dm's warnings: a text cut (capacity, the conversion buffer, the
// line, or characters beyond its count), a line feed written as a blank, and
// bytes that do not fit the declared kanji code.
[[nodiscard]] DmStatus ConvertAnnotation(const DmRecord& record, const DmElementHeader& header, const SheetFrame& frame, DmInput& dm,
                      platform::TextWriter& out, std::int16_t kanjiCode);

}  // namespace kelvorin::dm
