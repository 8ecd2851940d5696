// The DM reader: one DM standard file in, the intermediate drawing file out.
#pragma once

#include <cstdint>

#include "Warnings.h"
#include "dm/DmRecords.h"
#include "platform/BytePipe.h"

namespace kelvorin {

// Reads the DM file at dmPath and writes the intermediate drawing file at
// intermediatePath (replacing it). kanjiCode below 1 means the two-byte
// annotation texts are JIS-coded and are converted to Shift JIS; scaleOverride
// 0 means none. Returns DmStatus::kDmOk on success, otherwise a failure
// (DmFailed). What the reading passes over, cuts or reads as zero goes to
// `warnings` (when not null), each with its DM record number.
[[nodiscard]] dm::DmStatus ConvertDmToIntermediate(const char* dmPath, const char* intermediatePath, std::int16_t kanjiCode,
                            std::int16_t scaleOverride, WarningCollector* warnings = nullptr);
// The same, and with elementInfoPath (when not null) the element work file
// there (intermediate/ElementInfo.h): the sheet's title and scale and, for
// each entry the section parser stores, its element's kind, serial number,
// angle and (annotations) whole text. The intermediate file is the same
// byte for byte. With `stream`, the intermediate file is created but stays
// empty: its bytes go into the stream instead (TextFileWriter::openStreaming),
// with the same status, warnings and element work file; the stream ends when
// the function returns, also when it fails before the intermediate file is
// created.
[[nodiscard]] dm::DmStatus ConvertDmWithElementInfo(const char* dmPath, const char* intermediatePath,
                                                    const char* elementInfoPath, std::int16_t kanjiCode,
                                                    std::int16_t scaleOverride, WarningCollector* warnings = nullptr,
                                                    platform::BytePipe* stream = nullptr);

}  // namespace kelvorin
