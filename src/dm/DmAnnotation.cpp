#include "dm/DmAnnotation.h"

#include "platform/TextFile.h"

namespace kelvorin::dm {

// Reads the records of an E7 element and writes nothing yet: the text record,
// then the continuation records of a text too long for one record, or the
// remaining records passed over.
int ConvertAnnotation(const DmRecord& record, const DmElementHeader& header, const SheetFrame& /*frame*/,
                      platform::TextFileReader& dm, platform::TextWriter& /*out*/, std::int16_t /*kanjiCode*/) {
    const int characterKind = DmFieldInt(record, 24, 24);
    DmRecord next;
    if (!ReadDmRecord(dm, next)) return kDmAnnotationTextMissing;
    const bool continued = (characterKind == 1 && header.pointCount > 32) ||
                           (characterKind == 2 && header.pointCount > 64);
    for (int i = 1; i < header.recordCount; ++i) {
        if (!ReadDmRecord(dm, next) && continued) return kDmAnnotationContinuationMissing;
    }
    return kDmOk;
}

}  // namespace kelvorin::dm
