/*
 * Serialises a sheet and its element records into a binary file through a memory buffer. After
 * open() has put the magic bytes, sheet() and entry() append their fields through put(), which
 * writes out full blocks. Write failures only set failed_, so the caller learns of them from
 * close(), which also flushes the rest.
 */
#include "dm/ElementInfoWriter.h"

namespace kelvorin {

namespace {

constexpr std::size_t kBlock = 1 << 15;

}  // namespace

bool ElementInfoWriter::open(const std::string& path) {
    buffer_.clear();
    failed_ = false;
    if (!file_.open(path, platform::BinaryFile::Mode::Write)) return false;
    put(kElementInfoMagic, sizeof kElementInfoMagic);
    return true;
}

void ElementInfoWriter::put(const unsigned char* bytes, std::size_t size) {
    buffer_.append(reinterpret_cast<const char*>(bytes), size);
    // Checked after appending, so a write can exceed kBlock: 32760 bytes held plus 24 new ones go
    // out as 32784.
    if (buffer_.size() >= kBlock) {
        if (!file_.write(buffer_.data(), buffer_.size())) failed_ = true;
        buffer_.clear();
    }
}

void ElementInfoWriter::putText(const std::string& text) {
    // The length prefix holds the cut size, so it matches the bytes that follow.
    const std::size_t n = text.size() < kElementTextLimit ? text.size() : kElementTextLimit;
    unsigned char length[2];
    platform::PutLE16(length, static_cast<std::uint16_t>(n));
    put(length, sizeof length);
    if (n > 0) put(reinterpret_cast<const unsigned char*>(text.data()), n);
}

void ElementInfoWriter::sheet(const SheetInfo& sheet) {
    putText(sheet.title);
    unsigned char scale[4];
    platform::PutLE32(scale, static_cast<std::uint32_t>(sheet.scale));
    put(scale, sizeof scale);
}

void ElementInfoWriter::entry(InfoEntry kind, std::int32_t code, std::int32_t number, const ElementInfo& info) {
    unsigned char head[kElementRecordHeadSize];
    head[0] = static_cast<unsigned char>(kind);
    head[1] = static_cast<unsigned char>(info.kind);
    head[2] = static_cast<unsigned char>(info.pieces);
    head[3] = info.hasAngle ? 1 : 0;
    platform::PutLE32(head + 4, static_cast<std::uint32_t>(code));
    platform::PutLE32(head + 8, static_cast<std::uint32_t>(number));
    platform::PutLE32(head + 12, static_cast<std::uint32_t>(info.serial));
    platform::PutDouble(head + 16, info.angle);
    put(head, sizeof head);
    // Other kinds still get a zero length, so every record is a head plus a prefixed text.
    putText(kind == InfoEntry::kText ? info.text : std::string());
}

bool ElementInfoWriter::close() {
    if (!buffer_.empty() && !file_.write(buffer_.data(), buffer_.size())) failed_ = true;
    buffer_.clear();
    // Closes even after a failed write.
    const bool closed = file_.close();
    return closed && !failed_;
}

}  // namespace kelvorin
