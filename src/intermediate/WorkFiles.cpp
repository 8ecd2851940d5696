/*
 * Lays out the work file records byte by byte and moves them to and from disk through buffers of
 * 32768 bytes. An encoder and its decoder use the same fixed offsets, so they must change together
 * and stay in step with the record sizes the replay reads by. The inline append and read handle
 * whatever fits the buffer; the functions here take over when it is full or used up. A failed
 * write is remembered and reported by the writer's close, so that result tells whether the file is
 * whole.
 */
#include "intermediate/WorkFiles.h"

#include <algorithm>
#include <cstring>

#include "platform/BinaryFile.h"
#include "platform/Paths.h"

namespace kelvorin {

namespace {

using platform::GetDouble;
using platform::GetLE16;
using platform::GetLE32;
using platform::PutDouble;
using platform::PutLE16;
using platform::PutLE32;

// Negative values are stored as their two's complement bits: -1 becomes four bytes of FF, and
// GetInt32 casts them back to -1.
void PutInt32(unsigned char* p, std::int32_t v) { PutLE32(p, static_cast<std::uint32_t>(v)); }
std::int32_t GetInt32(const unsigned char* p) { return static_cast<std::int32_t>(GetLE32(p)); }

template <std::size_t N>
void PutChars(unsigned char* p, const char (&field)[N]) {
    // N comes from the array type, so the whole field is copied, including whatever follows the
    // terminator. Resizing a field in the struct therefore shifts the offsets after it.
    std::memcpy(p, field, N);
}

template <std::size_t N>
void GetChars(const unsigned char* p, char (&field)[N]) {
    std::memcpy(field, p, N);
    // A 48-byte field gives at most 47 characters, whatever the file held in its last byte.
    field[N - 1] = '\0';
}

// POINT and TXTFIG records share their first 72 bytes: number, code, name,
// x and y.
template <typename Record>
void EncodeSymbolHead(const Record& record, unsigned char* bytes) {
    PutInt32(bytes + 0, record.number);
    PutInt32(bytes + 4, record.code);
    // The name takes 48 bytes from offset 8, so x starts at 56 and y ends at 72, where the callers
    // add their own fields.
    PutChars(bytes + 8, record.name);
    PutDouble(bytes + 56, record.x);
    PutDouble(bytes + 64, record.y);
}

template <typename Record>
void DecodeSymbolHead(const unsigned char* bytes, Record& record) {
    record.number = GetInt32(bytes + 0);
    record.code = GetInt32(bytes + 4);
    GetChars(bytes + 8, record.name);
    record.x = GetDouble(bytes + 56);
    record.y = GetDouble(bytes + 64);
}

}  // namespace

void EncodePointRecord(const PointRecord& record, unsigned char* bytes) {
    EncodeSymbolHead(record, bytes);
    PutDouble(bytes + 72, record.angle);
}

void DecodePointRecord(const unsigned char* bytes, PointRecord& record) {
    DecodeSymbolHead(bytes, record);
    record.angle = GetDouble(bytes + 72);
}

void EncodeLineHead(const LineHead& head, unsigned char* bytes) {
    PutInt32(bytes + 0, head.number);
    PutInt32(bytes + 4, head.code);
    PutChars(bytes + 8, head.name);
    // The name has 44 bytes here, not 48, which puts the count at 8 + 44 = 52 and rules out
    // EncodeSymbolHead.
    PutLE16(bytes + 52, static_cast<std::uint16_t>(head.pointCount));
    bytes[54] = 0;
    bytes[55] = 0;
}

void DecodeLineHead(const unsigned char* bytes, LineHead& head) {
    head.number = GetInt32(bytes + 0);
    head.code = GetInt32(bytes + 4);
    GetChars(bytes + 8, head.name);
    // The cast restores the sign: stored bytes FF FF become -1, which ReplayLines refuses as a
    // damaged count.
    head.pointCount = static_cast<std::int16_t>(GetLE16(bytes + 52));
}

void EncodeTextFigureRecord(const TextFigureRecord& record, unsigned char* bytes) {
    EncodeSymbolHead(record, bytes);
    PutInt32(bytes + 72, record.textKind);
    PutInt32(bytes + 76, record.vertical);
    PutDouble(bytes + 80, record.angle);
    PutInt32(bytes + 88, record.height);
    PutInt32(bytes + 92, record.width);
    PutInt32(bytes + 96, record.spacing);
    PutInt32(bytes + 100, record.extraValue);
    PutChars(bytes + 104, record.text);
}

void DecodeTextFigureRecord(const unsigned char* bytes, TextFigureRecord& record) {
    DecodeSymbolHead(bytes, record);
    record.textKind = GetInt32(bytes + 72);
    record.vertical = GetInt32(bytes + 76);
    record.angle = GetDouble(bytes + 80);
    record.height = GetInt32(bytes + 88);
    record.width = GetInt32(bytes + 92);
    record.spacing = GetInt32(bytes + 96);
    record.extraValue = GetInt32(bytes + 100);
    GetChars(bytes + 104, record.text);
}

bool WorkFileWriter::open(const std::string& path) {
    used_ = 0;
    failed_ = false;
    return file_.open(path, platform::BinaryFile::Mode::Write);
}

void WorkFileWriter::appendFlushing(const unsigned char* bytes, std::size_t size) {
    // With 32760 bytes used, a 16-byte vertex would reach 32776, so the 32760 bytes are written
    // first and the vertex starts the emptied buffer. Flushing before anything else keeps the
    // records in order.
    if (used_ + size > kBufferSize) {
        if (!file_.write(buffer_, used_)) failed_ = true;
        // Reset even after a failed write, since the copy below relies on the room.
        used_ = 0;
    }
    // The buffer is empty by now, so an oversized block can go straight to the file without
    // overtaking earlier records.
    if (size > kBufferSize) {
        if (!file_.write(bytes, size)) failed_ = true;
        return;
    }
    std::memcpy(buffer_ + used_, bytes, size);
    used_ += size;
}

bool WorkFileWriter::close() {
    if (!file_.isOpen()) return false;
    if (used_ > 0 && !file_.write(buffer_, used_)) failed_ = true;
    used_ = 0;
    const bool closed = file_.close();
    return closed && !failed_;
}

bool WorkFileReader::open(const std::string& path) {
    pos_ = 0;
    end_ = 0;
    if (!file_.open(path, platform::BinaryFile::Mode::Read)) return false;
    // An unknown size is -1 and fails the open; an empty file opens and fails at its first read of
    // a record.
    remaining_ = file_.size();
    return remaining_ >= 0;
}

bool WorkFileReader::readRefilling(unsigned char* bytes, std::size_t size) {
    // A record may straddle two blocks: with 10 bytes left, a 16-byte vertex takes those 10,
    // refills, and takes 6 more. On false, part of the record may already have been copied.
    while (size > 0) {
        if (pos_ == end_) {
            // BinaryFile::read fails on a short read, so no more than the rest of the file is
            // requested: 40000 bytes come as 32768, then 7232.
            const auto n = static_cast<std::size_t>(std::min<long long>(remaining_, kBufferSize));
            if (n == 0 || !file_.read(buffer_, n)) return false;
            remaining_ -= static_cast<long long>(n);
            pos_ = 0;
            end_ = n;
        }
        const std::size_t n = std::min(size, end_ - pos_);
        std::memcpy(bytes, buffer_ + pos_, n);
        pos_ += n;
        bytes += n;
        size -= n;
    }
    return true;
}

void WorkFileReader::close() { file_.close(); }

std::string WorkFilePath(const std::string& folder, const char* name) { return platform::InDirectory(folder, name); }

void RemoveWorkFiles(const std::string& folder) {
    platform::RemoveFile(WorkFilePath(folder, kPointWorkFileName));
    platform::RemoveFile(WorkFilePath(folder, kTextFigureWorkFileName));
    platform::RemoveFile(WorkFilePath(folder, kLineWorkFileName));
}

}  // namespace kelvorin
