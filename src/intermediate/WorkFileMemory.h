// The work files' records held in memory up to a bound, so that a sheet's
// records need not go to the disk and back between the parse and the replay
// (why: docs/benchmarks.md, "Fifth round": 125 MB written, read back and
// deleted per 100 MB sheet). The work files are still created where they
// always are; each stream keeps its first records in memory, in a compact
// form, and once the run's bound for it is spent the rest of the stream
// goes to its work file in the usual layout. The replay reads the records
// in memory first, then those of the file.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Records.h"
#include "intermediate/WorkFiles.h"

namespace kelvorin {

// What a run may hold in memory for its work files, shared out evenly
// between the parsers that run at once: at most this much, whatever the
// sheets' sizes. A 100 MB sheet's records take about 23 MiB in memory
// (docs/benchmarks.md, "Fifth round").
inline constexpr std::size_t kRunWorkFileMemory = std::size_t{40} << 20;

// The compact form of a record in memory: integers as zigzag varints,
// strings up to their terminating zero, and a real that is a whole number
// of thousandths (as the point lines' "%12.3f" columns give nearly all of
// them) as the varint of its difference in thousandths to the previous one
// of its kind, doubled; any other real (-0.0, NaN, more decimals, huge
// values) as a 1 and its eight bytes. Decoding gives back the same values
// bit for bit.
namespace compact {

// The largest encoding of any record, reserved before one is written.
inline constexpr std::size_t kMaxRecordBytes = 256;

inline unsigned char* PutVarint(unsigned char* p, std::uint64_t v) {
    while (v >= 0x80) {
        *p++ = static_cast<unsigned char>(v | 0x80);
        v >>= 7;
    }
    *p++ = static_cast<unsigned char>(v);
    return p;
}

inline const unsigned char* GetVarint(const unsigned char* p, std::uint64_t& v) {
    std::uint64_t value = 0;
    int shift = 0;
    while ((*p & 0x80) != 0 && shift < 63) {
        value |= static_cast<std::uint64_t>(*p++ & 0x7F) << shift;
        shift += 7;
    }
    v = value | static_cast<std::uint64_t>(*p++) << shift;
    return p;
}

inline unsigned char* PutInt(unsigned char* p, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    return PutVarint(p, (u << 1) ^ (v < 0 ? 0xFFFFFFFFu : 0u));
}

inline const unsigned char* GetInt(const unsigned char* p, std::int32_t& v) {
    std::uint64_t word = 0;
    p = GetVarint(p, word);
    const auto u = static_cast<std::uint32_t>(word);
    v = static_cast<std::int32_t>((u >> 1) ^ (0u - (u & 1u)));
    return p;
}

// Whole thousandths below this (2^52) convert to a double and back exactly,
// and their differences fit a varint's 64 bits doubled.
inline constexpr double kWholeThousandthsLimit = 4503599627370496.0;

// A real known to be n / 1000.0, n a whole number of thousandths below the
// limit (not -0.0).
inline unsigned char* PutThousandths(unsigned char* p, std::int64_t n, std::int64_t& last) {
    const std::int64_t d = n - last;
    last = n;
    const auto zigzag = (static_cast<std::uint64_t>(d) << 1) ^ static_cast<std::uint64_t>(d >> 63);
    return PutVarint(p, zigzag << 1);
}

inline unsigned char* PutReal(unsigned char* p, double v, std::int64_t& last) {
    const double scaled = v * 1000.0;
    if (scaled > -kWholeThousandthsLimit && scaled < kWholeThousandthsLimit) {
        // Rounded either way: the check below decides.
        const auto n = static_cast<std::int64_t>(scaled + (scaled < 0.0 ? -0.5 : 0.5));
        if (static_cast<double>(n) / 1000.0 == v && (n != 0 || !std::signbit(v))) return PutThousandths(p, n, last);
    }
    *p++ = 1;
    std::memcpy(p, &v, sizeof v);
    return p + sizeof v;
}

inline const unsigned char* GetReal(const unsigned char* p, double& v, std::int64_t& last) {
    std::uint64_t word = 0;
    p = GetVarint(p, word);
    if ((word & 1) != 0) {
        std::memcpy(&v, p, sizeof v);
        return p + sizeof v;
    }
    const std::uint64_t zigzag = word >> 1;
    last += static_cast<std::int64_t>((zigzag >> 1) ^ (0 - (zigzag & 1)));
    v = static_cast<double>(last) / 1000.0;
    return p;
}

// The previous reals of a stream, per kind, for the differences.
struct RealBases {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t angle = 0;
};

unsigned char* PutPoint(unsigned char* p, const PointRecord& record, RealBases& bases);
const unsigned char* GetPoint(const unsigned char* p, PointRecord& record, RealBases& bases);
// A line head has no reals; `bases` only gives the three one shape.
unsigned char* PutLineHead(unsigned char* p, const LineHead& head, RealBases& bases);
const unsigned char* GetLineHead(const unsigned char* p, LineHead& head, RealBases& bases);
unsigned char* PutTextFigure(unsigned char* p, const TextFigureRecord& record, RealBases& bases);
const unsigned char* GetTextFigure(const unsigned char* p, TextFigureRecord& record, RealBases& bases);

}  // namespace compact

class WorkFileMemory;

// The records of one work file held in memory: chunks filled front to back,
// no record split between two.
class WorkMemoryStream {
public:
    WorkMemoryStream() = default;
    WorkMemoryStream(const WorkMemoryStream&) = delete;
    WorkMemoryStream& operator=(const WorkMemoryStream&) = delete;

    // Room for one record (compact::kMaxRecordBytes), or null once the
    // bound is spent: the stream then takes no more records.
    unsigned char* room() {
        if (!spilled_ && static_cast<std::size_t>(end_ - pos_) >= compact::kMaxRecordBytes) return pos_;
        return grow();
    }
    // The record written at room() ends at `end`.
    void commit(unsigned char* end) {
        pos_ = end;
        ++records_;
    }
    // The records held, counted as they were committed (a line's head and
    // each of its vertices one each).
    std::int64_t records() const { return records_; }
    // Whether records were refused (and went to the work file).
    bool spilled() const { return spilled_; }

    compact::RealBases bases;  // the writer's, reset by clear()

private:
    friend class WorkFileMemory;
    friend class WorkRecordReader;
    friend class WorkRecordWriter;
    struct Chunk {
        std::unique_ptr<unsigned char[]> bytes;
        std::size_t used = 0;
    };
    unsigned char* grow();
    void seal() {
        if (!chunks_.empty()) chunks_.back().used = static_cast<std::size_t>(pos_ - chunks_.back().bytes.get());
    }

    WorkFileMemory* owner_ = nullptr;
    std::vector<Chunk> chunks_;
    unsigned char* pos_ = nullptr;
    unsigned char* end_ = nullptr;
    std::int64_t records_ = 0;
    bool spilled_ = false;
};

// The memory of one parser's work files (one per parser that runs at once,
// owned by the run or the worker): three streams sharing one bound, their
// chunks kept from one sheet to the next.
class WorkFileMemory {
public:
    static constexpr std::size_t kChunkSize = std::size_t{1} << 18;

    // chunkSize (at least compact::kMaxRecordBytes) smaller than kChunkSize
    // only for tests that spill within a small sheet.
    explicit WorkFileMemory(std::size_t limit = kRunWorkFileMemory, std::size_t chunkSize = kChunkSize)
        : limit_(limit), chunkSize_(chunkSize > compact::kMaxRecordBytes ? chunkSize : compact::kMaxRecordBytes) {
        for (WorkMemoryStream& stream : streams_) stream.owner_ = this;
    }
    WorkFileMemory(const WorkFileMemory&) = delete;
    WorkFileMemory& operator=(const WorkFileMemory&) = delete;

    // The bound in bytes for the three streams together; spare chunks are
    // given back.
    void setLimit(std::size_t bytes) {
        limit_ = bytes;
        allocated_ -= spare_.size() * chunkSize_;
        spare_.clear();
    }
    std::size_t limit() const { return limit_; }
    // Every stream empty, its chunks kept for the next sheet.
    void clear();

    WorkMemoryStream& points() { return streams_[0]; }
    WorkMemoryStream& textFigures() { return streams_[1]; }
    WorkMemoryStream& lines() { return streams_[2]; }
    const WorkMemoryStream& points() const { return streams_[0]; }
    const WorkMemoryStream& textFigures() const { return streams_[1]; }
    const WorkMemoryStream& lines() const { return streams_[2]; }

private:
    friend class WorkMemoryStream;
    // A chunk, spare or new within the bound; null when the bound is spent
    // or the system has no memory to give.
    std::unique_ptr<unsigned char[]> takeChunk();

    std::size_t limit_;
    std::size_t chunkSize_;
    std::size_t allocated_ = 0;  // bytes of every chunk held, spare or in use
    std::vector<std::unique_ptr<unsigned char[]>> spare_;
    WorkMemoryStream streams_[3];
};

// A work file's records written in turn: into `memory` (when given) while
// it takes them, then into the work file.
class WorkRecordWriter {
public:
    // Creates the work file at `path` (as WorkFileWriter::open: false when it
    // cannot be created); `memory` (may be null) must be empty.
    bool open(const std::string& path, WorkMemoryStream* memory);
    void appendPoint(const PointRecord& record);
    void appendLineHead(const LineHead& head);
    void appendVertex(const PolylineVertex& vertex) {
        if (memory_ != nullptr) {
            if (unsigned char* p = memory_->room()) {
                p = compact::PutReal(p, vertex.x, memory_->bases.x);
                memory_->commit(compact::PutReal(p, vertex.y, memory_->bases.y));
                return;
            }
            memory_ = nullptr;
        }
        file_.appendVertex(vertex);
    }
    // A vertex whose coordinates are thousandths[0] / 1000.0 and
    // thousandths[1] / 1000.0 (a point line's "%12.3f" columns), so that
    // the memory's form needs no division to check it.
    void appendColumnVertex(const PolylineVertex& vertex, const std::int64_t* thousandths) {
        if (memory_ != nullptr) {
            if (unsigned char* p = memory_->room()) {
                p = thousandths[0] != 0 || !std::signbit(vertex.x)
                        ? compact::PutThousandths(p, thousandths[0], memory_->bases.x)
                        : compact::PutReal(p, vertex.x, memory_->bases.x);
                p = thousandths[1] != 0 || !std::signbit(vertex.y)
                        ? compact::PutThousandths(p, thousandths[1], memory_->bases.y)
                        : compact::PutReal(p, vertex.y, memory_->bases.y);
                memory_->commit(p);
                return;
            }
            memory_ = nullptr;
        }
        file_.appendVertex(vertex);
    }
    void appendTextFigure(const TextFigureRecord& record);
    // Closes the work file (WorkFileWriter::close) and ends the memory's
    // records; false when a write or the close failed.
    bool close();

private:
    template <std::size_t Size, typename Record>
    void appendRecord(const Record& record, unsigned char* (*put)(unsigned char*, const Record&, compact::RealBases&),
                      void (*encode)(const Record&, unsigned char*));

    WorkFileWriter file_;
    WorkMemoryStream* memory_ = nullptr;
    WorkMemoryStream* sealed_ = nullptr;
};

// A work file's records read in turn: those held in `memory` (when given),
// then those of the work file, which is opened only when records went
// there. Every read is false once the records end (or a read fails).
class WorkRecordReader {
public:
    bool open(const std::string& path, const WorkMemoryStream* memory);
    bool readPoint(PointRecord& record);
    bool readLineHead(LineHead& head);
    // `count` vertices of the line whose head was read last.
    bool readVertices(PolylineVertex* vertices, int count);
    bool readTextFigure(TextFigureRecord& record);
    void close();

private:
    template <std::size_t Size, typename Record>
    bool readRecord(Record& record, const unsigned char* (*get)(const unsigned char*, Record&, compact::RealBases&),
                    void (*decode)(const unsigned char*, Record&));
    // Where the next record in memory starts; null when none is left.
    const unsigned char* next() {
        if (left_ == 0) return nullptr;
        if (pos_ == end_) nextChunk();
        --left_;
        return pos_;
    }
    void nextChunk();

    const WorkMemoryStream* memory_ = nullptr;
    std::size_t chunk_ = 0;
    const unsigned char* pos_ = nullptr;
    const unsigned char* end_ = nullptr;
    std::int64_t left_ = 0;
    compact::RealBases bases_;
    WorkFileReader file_;
    bool fileOpen_ = false;
};

}  // namespace kelvorin
