// What the DM file says of a sheet and of each element beyond what the
// intermediate file carries: the sheet's title and scale, each element's
// kind, serial number and angle as the DM gives them, and an annotation's
// whole text. Only a run that asks for it (SectionParserContext's
// elementInfo) has the DM reader write them, to the element work file
// ElmWrk.bin beside the other work files; the replay hands them to the sink
// with each entity. Without it, nothing of this exists and no file is
// written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "intermediate/WorkFiles.h"
#include "platform/Paths.h"

namespace kelvorin {

inline constexpr const char* kElementWorkFileName = "ElmWrk.bin";

// The sheet as record 1 of its DM file gives it.
struct SheetInfo {
    std::string title;       // Shift JIS, blanks at its end dropped; "" when none
    std::int32_t scale = 0;  // the scale denominator (2500 for 1:2500); 0 when none
};

// The element an entity comes from.
struct ElementInfo {
    int kind = 0;             // 1 to 7: the element tag E1 to E7
    std::int32_t serial = 0;  // the element's serial number (element record columns 7-12)
    // Direction points (E6) and annotations (E7) carry an angle; points of
    // E5 have none. Degrees counter-clockwise from the x axis, in full
    // double precision: an annotation's as its text record gives it
    // (columns 2-8; for a vertical text the angle of its column, without
    // the 90 degrees the intermediate file adds), a direction point's as
    // computed from its two points.
    bool hasAngle = false;
    double angle = 0.0;
    // Annotations: the number of text entries the annotation was written as
    // (a text longer than 40 bytes is two) and its whole text (Shift JIS,
    // line ends as blanks), which no entry's text field may hold whole.
    int pieces = 1;
    std::string text;
};

// The kinds of entry an element record stands for.
enum class InfoEntry : unsigned char { kLine = 'L', kText = 'T', kPoint = 'P' };

// The element work file (little-endian): "KVEL" and a version byte; the
// sheet's title (2-byte length, bytes) and scale (4 bytes); then one record
// per entry that the section parser stores (so none for a line of fewer than
// two points), in the order the DM reader writes the entries, one record for
// both text entries of a split annotation. A record: entry kind, element
// kind, pieces, flags (1: has an angle), code and number as the entry's head
// gives them (the reader checks them against the entry it reads), serial,
// angle (8 bytes), the text's length (2 bytes) and the text.
inline constexpr unsigned char kElementInfoMagic[5] = {'K', 'V', 'E', 'L', 1};
inline constexpr std::size_t kElementRecordHeadSize = 24;
inline constexpr std::size_t kElementTextLimit = 0xFFFF;

// Reads the records of one kind of entry, in order, alongside the replay of
// that kind's work file.
class ElementInfoReader {
public:
    // False when the file cannot be opened or its head is not whole.
    bool open(const std::string& path, InfoEntry kind, SheetInfo* sheet = nullptr);
    // The record of the next entry of the kind, or null when the file ends
    // or its record does not match the entry's code and number: the entities
    // from there on then go without. The record lives until the next call.
    const ElementInfo* next(std::int32_t code, std::int32_t number);

private:
    WorkFileReader file_;
    InfoEntry kind_ = InfoEntry::kLine;
    bool open_ = false;
    ElementInfo info_;
};

// Deletes the element work file of `folder`, if there is one.
inline void RemoveElementWorkFile(const std::string& folder) {
    platform::RemoveFile(platform::InDirectory(folder, kElementWorkFileName));
}

}  // namespace kelvorin
