// Raw little-endian binary files (work files, settings file, stroke data).
// Values are encoded and decoded byte by byte, so a record's layout on disk
// never depends on how the compiler pads a struct.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/FileAccess.h"
#include "platform/FileHandle.h"

namespace kelvorin::platform {

class BinaryFile {
public:
    // Read: an existing regular file. Write: a working file, created anew
    // (platform::CreateWorkFile). Replace: an output file replaced atomically
    // at close(). Append: an existing file written at its end, opened as
    // std::fopen opens it (through a link, and whatever stands there, a FIFO
    // or a device too), so never for a file of the user's.
    enum class Mode { Read, Write, Replace, Append };

    BinaryFile() = default;
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;
    // A replacement not closed is discarded.
    ~BinaryFile() = default;

    bool open(const std::string& path, Mode mode);
    bool isOpen() const { return stream() != nullptr; }
    // Closes the file in every case; false when a write or the close failed,
    // or nothing was open. A replacement is renamed over its target only when
    // everything succeeded; otherwise the target stays as it was.
    bool close();

    // Reads exactly `size` bytes; false (with a short read) at the end or
    // on a read error.
    bool read(void* data, std::size_t size);
    bool write(const void* data, std::size_t size);
    bool seek(long long offset);
    // Size in bytes, or -1; keeps the current position.
    long long size();

private:
    // The open stream: file_, or the replacement's temporary file.
    std::FILE* stream() const { return file_ != nullptr ? file_.get() : replacement_.stream(); }

    FileHandle file_;
    ReplacementFile replacement_;
    // Bytes the file may still read (ReadBudget) or write (WriteBudget)
    // before it fails as a failing or full disk would; -1: no limit.
    long long budget_ = -1;
    bool failed_ = false;
};

// A regular file mapped read-only, for a caller that reads it through once
// without copying it into a buffer of its own. open() is false, and the
// caller reads the file instead, where no mapping is made (Windows), for an
// empty file, when the mapping fails, and for a file whose binary reads have
// a budget (ReadBudget), which a mapping could not keep: a failing disk stays
// testable through the reads.
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() { close(); }

    bool open(const std::string& path);
    void close();
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

// Little-endian encoding into and decoding from byte buffers.
inline void PutLE16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void PutLE32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void PutLE64(unsigned char* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline std::uint16_t GetLE16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t GetLE32(const unsigned char* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
inline std::uint64_t GetLE64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
inline void PutDouble(unsigned char* p, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    PutLE64(p, bits);
}
inline double GetDouble(const unsigned char* p) {
    std::uint64_t bits = GetLE64(p);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}
inline void PutFloat(unsigned char* p, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutLE32(p, bits);
}
inline float GetFloat(const unsigned char* p) {
    std::uint32_t bits = GetLE32(p);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

}  // namespace kelvorin::platform
