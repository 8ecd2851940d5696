/*
 * Reads an element information file from front to back: open checks the magic and takes the
 * sheet's title and scale, then next returns the records of one kind. There is no going back, so
 * elements must be asked for in the file's order; the first mismatch or short read closes the
 * reader for good.
 */
#include "intermediate/ElementInfo.h"

#include <cstring>
#include <utility>

#include "platform/BinaryFile.h"
#include "platform/FileAccess.h"

namespace kelvorin {

namespace {

// The length is two bytes, little-endian: 05 00 means five bytes of text follow.
bool GetText(WorkFileReader& file, std::string& text) {
    unsigned char length[2];
    if (!file.read(length, sizeof length)) return false;
    text.resize(platform::GetLE16(length));
    return text.empty() || file.read(reinterpret_cast<unsigned char*>(text.data()), text.size());
}

}  // namespace

bool ElementInfoReader::open(const std::string& path, InfoEntry kind, SheetInfo* sheet) {
    open_ = false;
    kind_ = kind;
    if (platform::KindOf(path) != platform::EntryKind::Regular || !file_.open(path)) return false;
    unsigned char magic[sizeof kElementInfoMagic];
    // Filled locally, so a failed open leaves the caller's sheet untouched.
    SheetInfo read;
    unsigned char scale[4];
    if (!file_.read(magic, sizeof magic) || std::memcmp(magic, kElementInfoMagic, sizeof magic) != 0 ||
        !GetText(file_, read.title) || !file_.read(scale, sizeof scale)) {
        file_.close();
        return false;
    }
    read.scale = static_cast<std::int32_t>(platform::GetLE32(scale));
    if (sheet != nullptr) *sheet = std::move(read);
    open_ = true;
    return true;
}

const ElementInfo* ElementInfoReader::next(std::int32_t code, std::int32_t number) {
    while (open_) {
        unsigned char head[kElementRecordHeadSize];
        if (!file_.read(head, sizeof head) || !GetText(file_, info_.text)) break;
        // The record's text is already read, so the next pass starts at a record head.
        if (head[0] != static_cast<unsigned char>(kind_)) continue;
        if (static_cast<std::int32_t>(platform::GetLE32(head + 4)) != code ||
            static_cast<std::int32_t>(platform::GetLE32(head + 8)) != number) {
            break;
        }
        info_.kind = head[1];
        info_.pieces = head[2];
        info_.hasAngle = (head[3] & 1) != 0;
        info_.serial = static_cast<std::int32_t>(platform::GetLE32(head + 12));
        info_.angle = platform::GetDouble(head + 16);
        // Points into the reader; the next call overwrites it.
        return &info_;
    }
    if (open_) file_.close();
    open_ = false;
    return nullptr;
}

}  // namespace kelvorin
