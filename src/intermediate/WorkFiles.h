// Records of the section parser and the byte layouts of the three work files
// PntWrk.bin, LinWrk.bin and TfgWrk.bin. Records are encoded field by field,
// little-endian, so the files never depend on how the compiler lays out the
// structures in memory.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Records.h"
#include "platform/BinaryFile.h"

namespace kelvorin {

inline constexpr const char* kPointWorkFileName = "PntWrk.bin";
inline constexpr const char* kLineWorkFileName = "LinWrk.bin";
inline constexpr const char* kTextFigureWorkFileName = "TfgWrk.bin";

// Sizes of the records on disk.
inline constexpr std::size_t kPointRecordSize = 80;
inline constexpr std::size_t kLineHeadSize = 56;
inline constexpr std::size_t kVertexRecordSize = 16;
inline constexpr std::size_t kTextFigureRecordSize = 152;

// Largest point count of a stored line: pointCount is 16 bits on disk.
inline constexpr std::int32_t kMaxLinePoints = 32767;

// The sheet summary (memory only).
struct SummaryRecord {
    char sheetName[24];
    double linePair[2];
    std::int32_t zone;
    std::int32_t lineFourValue;
    double corners[4][2];  // lower left, lower right, upper right, upper left; x then y
    double textScale;
};

// One POINT entry.
struct PointRecord {
    std::int32_t number;
    std::int32_t code;
    char name[48];
    double x;
    double y;
    double angle;  // degrees
};

// The head of one LINE entry; pointCount vertices follow it on disk.
struct LineHead {
    std::int32_t number;
    std::int32_t code;
    char name[44];
    std::int16_t pointCount;
};

// One TXTFIG entry (an annotation).
struct TextFigureRecord {
    std::int32_t number;
    std::int32_t code;
    char name[48];
    double x;
    double y;
    std::int32_t textKind;  // 1: two-byte characters
    std::int32_t vertical;  // above 0: set in a vertical column
    double angle;           // degrees
    std::int32_t height;
    std::int32_t width;
    std::int32_t spacing;
    std::int32_t extraValue;
    char text[48];
};

// The in-memory records match their disk sizes (LineHead with its two bytes
// of padding); the encoders below do not rely on it.
static_assert(sizeof(PointRecord) == kPointRecordSize);
static_assert(sizeof(LineHead) == kLineHeadSize);
static_assert(sizeof(TextFigureRecord) == kTextFigureRecordSize);
static_assert(sizeof(PolylineVertex) == kVertexRecordSize);

void EncodePointRecord(const PointRecord& record, unsigned char* bytes);
void DecodePointRecord(const unsigned char* bytes, PointRecord& record);
// Bytes 54 and 55 are written as zero and never read.
void EncodeLineHead(const LineHead& head, unsigned char* bytes);
void DecodeLineHead(const unsigned char* bytes, LineHead& head);
// Inline: a line feature's vertices are most of the records. On a
// little-endian machine a double's bytes are already its bytes on disk.
inline void EncodeVertex(const PolylineVertex& vertex, unsigned char* bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(bytes, &vertex.x, 8);
        std::memcpy(bytes + 8, &vertex.y, 8);
    } else {
        platform::PutDouble(bytes + 0, vertex.x);
        platform::PutDouble(bytes + 8, vertex.y);
    }
}
inline void DecodeVertex(const unsigned char* bytes, PolylineVertex& vertex) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&vertex.x, bytes, 8);
        std::memcpy(&vertex.y, bytes + 8, 8);
    } else {
        vertex.x = platform::GetDouble(bytes + 0);
        vertex.y = platform::GetDouble(bytes + 8);
    }
}
void EncodeTextFigureRecord(const TextFigureRecord& record, unsigned char* bytes);
// The character fields come back zero-terminated even from damaged bytes.
void DecodeTextFigureRecord(const unsigned char* bytes, TextFigureRecord& record);

// A work file written front to back in large blocks: records are small (16
// to 152 bytes) and a line feature may hold thousands of vertices.
class WorkFileWriter {
public:
    // Creates the file (or truncates it); false when it cannot be created.
    bool open(const std::string& path);
    // A vertex encoded straight into the buffer.
    void appendVertex(const PolylineVertex& vertex) {
        if (kVertexRecordSize <= kBufferSize - used_) {
            EncodeVertex(vertex, buffer_ + used_);
            used_ += kVertexRecordSize;
            return;
        }
        unsigned char bytes[kVertexRecordSize];
        EncodeVertex(vertex, bytes);
        appendFlushing(bytes, sizeof bytes);
    }
    void append(const unsigned char* bytes, std::size_t size) {
        // A record that fits the buffer is copied here, where its size is
        // usually a constant: most records are vertices.
        if (size <= kBufferSize - used_) {
            std::memcpy(buffer_ + used_, bytes, size);
            used_ += size;
            return;
        }
        appendFlushing(bytes, size);
    }
    // Writes what is buffered and closes; false when any write or the close
    // failed, or the file was never opened.
    bool close();

private:
    void appendFlushing(const unsigned char* bytes, std::size_t size);

    static constexpr std::size_t kBufferSize = 1 << 15;
    platform::BinaryFile file_;
    unsigned char buffer_[kBufferSize];
    std::size_t used_ = 0;
    bool failed_ = false;
};

// A work file read front to back in large blocks.
class WorkFileReader {
public:
    bool open(const std::string& path);
    // Reads exactly `size` bytes; false at the end of the file.
    bool read(unsigned char* bytes, std::size_t size) {
        if (size <= end_ - pos_) {
            std::memcpy(bytes, buffer_ + pos_, size);
            pos_ += size;
            return true;
        }
        return readRefilling(bytes, size);
    }
    void close();

private:
    bool readRefilling(unsigned char* bytes, std::size_t size);

    static constexpr std::size_t kBufferSize = 1 << 15;
    platform::BinaryFile file_;
    unsigned char buffer_[kBufferSize];
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    long long remaining_ = 0;  // bytes of the file not yet buffered
};

// The path of a work file in `folder` ("" is the current directory).
std::string WorkFilePath(const std::string& folder, const char* name);

// Deletes PntWrk.bin, TfgWrk.bin and LinWrk.bin of `folder`, in this order;
// files that do not exist are passed over.
void RemoveWorkFiles(const std::string& folder);

}  // namespace kelvorin
