/*
 * Keeps a work file's records as compact bytes in memory chunks and reads them back in the order
 * they were written. A writer asks its stream for room, encodes there and commits. When no chunk
 * can be had, it drops the memory for good, so memory holds the first records and the file the
 * rest. Three streams draw their chunks from one pool with one bound. Reals are stored as
 * differences, so a reader must start from zero bases and decode every record in turn, after the
 * writer's close() has sealed the last chunk.
 */
#include "intermediate/WorkFileMemory.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace kelvorin {

namespace compact {

namespace {

// The fields of each record in their order, visited by the encoder and the
// decoder alike, so the two cannot disagree.
class Encoder {
public:
    explicit Encoder(unsigned char* p) : p_(p) {}
    unsigned char* end() const { return p_; }
    void integer(std::int32_t v) { p_ = PutInt(p_, v); }
    void real(double v, std::int64_t& base) { p_ = PutReal(p_, v, base); }
    template <std::size_t N>
    void chars(const char (&field)[N]) {
        // Keeps the length, at most N - 1, within the single byte that Decoder::chars reads back.
        static_assert(N < 0x80);
        // The replay reads the fields as strings: what follows the zero is not kept.
        const void* zero = std::memchr(field, 0, N - 1);
        // A field with no zero in its first N - 1 bytes is cut to N - 1, which leaves the decoder
        // room for a terminator. "AB" in a 48-byte field takes three bytes: 2, 'A', 'B'.
        const std::size_t length = zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - field) : N - 1;
        *p_++ = static_cast<unsigned char>(length);
        std::memcpy(p_, field, length);
        p_ += length;
    }

private:
    unsigned char* p_;
};

class Decoder {
public:
    explicit Decoder(const unsigned char* p) : p_(p) {}
    const unsigned char* end() const { return p_; }
    void integer(std::int32_t& v) { p_ = GetInt(p_, v); }
    // A 16-bit field cannot bind to the 32-bit overload's reference. The encoder needs no twin, as
    // its argument is taken by value and widens.
    void integer(std::int16_t& v) {
        std::int32_t wide = 0;
        p_ = GetInt(p_, wide);
        v = static_cast<std::int16_t>(wide);
    }
    void real(double& v, std::int64_t& base) { p_ = GetReal(p_, v, base); }
    template <std::size_t N>
    void chars(char (&field)[N]) {
        const std::size_t length = *p_++;
        // Clears the whole field first: this supplies the terminating zero and wipes a longer
        // string left by the previous record when the caller reuses one.
        std::memset(field, 0, N);
        std::memcpy(field, p_, length);
        p_ += length;
    }

private:
    const unsigned char* p_;
};

// POINT and TXTFIG records begin alike: number, code, name, x and y.
template <typename Record, typename Codec>
void SymbolHeadFields(Record& r, Codec& c, RealBases& bases) {
    // Record is deduced const for the encoder and non-const for the decoder, so one list of fields
    // serves both. Changing the order here changes both sides together.
    c.integer(r.number);
    c.integer(r.code);
    c.chars(r.name);
    c.real(r.x, bases.x);
    c.real(r.y, bases.y);
}

template <typename Record, typename Codec>
void PointFields(Record& r, Codec& c, RealBases& bases) {
    SymbolHeadFields(r, c, bases);
    c.real(r.angle, bases.angle);
}

template <typename Record, typename Codec>
void LineHeadFields(Record& r, Codec& c) {
    c.integer(r.number);
    c.integer(r.code);
    c.chars(r.name);
    c.integer(r.pointCount);
}

template <typename Record, typename Codec>
void TextFigureFields(Record& r, Codec& c, RealBases& bases) {
    SymbolHeadFields(r, c, bases);
    c.integer(r.textKind);
    c.integer(r.vertical);
    c.real(r.angle, bases.angle);
    c.integer(r.height);
    c.integer(r.width);
    c.integer(r.spacing);
    c.integer(r.extraValue);
    c.chars(r.text);
}

}  // namespace

unsigned char* PutPoint(unsigned char* p, const PointRecord& record, RealBases& bases) {
    Encoder e(p);
    PointFields(record, e, bases);
    return e.end();
}

const unsigned char* GetPoint(const unsigned char* p, PointRecord& record, RealBases& bases) {
    Decoder d(p);
    PointFields(record, d, bases);
    return d.end();
}

unsigned char* PutLineHead(unsigned char* p, const LineHead& head, RealBases& /*bases*/) {
    Encoder e(p);
    LineHeadFields(head, e);
    return e.end();
}

const unsigned char* GetLineHead(const unsigned char* p, LineHead& head, RealBases& /*bases*/) {
    Decoder d(p);
    LineHeadFields(head, d);
    return d.end();
}

unsigned char* PutTextFigure(unsigned char* p, const TextFigureRecord& record, RealBases& bases) {
    Encoder e(p);
    TextFigureFields(record, e, bases);
    return e.end();
}

const unsigned char* GetTextFigure(const unsigned char* p, TextFigureRecord& record, RealBases& bases) {
    Decoder d(p);
    TextFigureFields(record, d, bases);
    return d.end();
}

// Every record's largest encoding fits the room reserved for one: a text
// figure, the largest, has 8 integers of at most 5 bytes, 3 reals of at
// most 9 and two strings with their lengths.
static_assert(8 * 5 + 3 * 9 + (1 + 47) + (1 + 47) <= kMaxRecordBytes);

}  // namespace compact

unsigned char* WorkMemoryStream::grow() {
    // Refusal is lasting: if a later record still got into memory, it would be read before earlier
    // ones that had gone to the file.
    if (spilled_ || owner_ == nullptr) {
        spilled_ = true;
        return nullptr;
    }
    // Must run before pos_ moves to the new chunk, since the old chunk's fill is computed from it.
    // On the first call there is no chunk and nothing happens.
    seal();
    std::unique_ptr<unsigned char[]> bytes = owner_->takeChunk();
    if (!bytes) {
        spilled_ = true;
        return nullptr;
    }
    // The raw pointer stays valid when the owning unique_ptr is moved into the vector, and when
    // the vector grows.
    pos_ = bytes.get();
    end_ = pos_ + owner_->chunkSize_;
    chunks_.push_back({std::move(bytes), 0});
    return pos_;
}

void WorkFileMemory::clear() {
    for (WorkMemoryStream& stream : streams_) {
        // allocated_ stays as it is, because it counts spare chunks as well as those in use.
        for (WorkMemoryStream::Chunk& chunk : stream.chunks_) spare_.push_back(std::move(chunk.bytes));
        stream.chunks_.clear();
        stream.pos_ = nullptr;
        stream.end_ = nullptr;
        stream.records_ = 0;
        stream.spilled_ = false;
        // Readers start from zero bases, so the next sheet's first differences must be taken from
        // zero too.
        stream.bases = {};
    }
}

// Spare chunks are handed out without a look at the limit, as they are already counted. With the
// default 40 MiB and 256 KiB chunks, the three streams together get 160 chunks.
std::unique_ptr<unsigned char[]> WorkFileMemory::takeChunk() {
    if (!spare_.empty()) {
        std::unique_ptr<unsigned char[]> chunk = std::move(spare_.back());
        spare_.pop_back();
        return chunk;
    }
    if (allocated_ + chunkSize_ > limit_) return nullptr;
    // A failed allocation gives null instead of throwing, so the stream spills to its file just as
    // when the bound is spent.
    std::unique_ptr<unsigned char[]> chunk(new (std::nothrow) unsigned char[chunkSize_]);
    if (chunk) allocated_ += chunkSize_;
    return chunk;
}

bool WorkRecordWriter::open(const std::string& path, WorkMemoryStream* memory) {
    memory_ = memory;
    // A second pointer is needed because memory_ is dropped at the first refusal, while close()
    // must still reach the stream.
    sealed_ = memory;
    return file_.open(path);
}

template <std::size_t Size, typename Record>
void WorkRecordWriter::appendRecord(const Record& record,
                                    unsigned char* (*put)(unsigned char*, const Record&, compact::RealBases&),
                                    void (*encode)(const Record&, unsigned char*)) {
    if (memory_ != nullptr) {
        if (unsigned char* p = memory_->room()) {
            memory_->commit(put(p, record, memory_->bases));
            return;
        }
        // From here on every record goes to the file, in its fixed-size layout and without the
        // bases.
        memory_ = nullptr;
    }
    unsigned char bytes[Size];
    encode(record, bytes);
    file_.append(bytes, sizeof bytes);
}

void WorkRecordWriter::appendPoint(const PointRecord& record) {
    appendRecord<kPointRecordSize>(record, compact::PutPoint, EncodePointRecord);
}

// A head and its vertices are separate records, so the spill may fall between them: the head in
// memory, its vertices in the file.
void WorkRecordWriter::appendLineHead(const LineHead& head) {
    appendRecord<kLineHeadSize>(head, compact::PutLineHead, EncodeLineHead);
}

void WorkRecordWriter::appendTextFigure(const TextFigureRecord& record) {
    appendRecord<kTextFigureRecordSize>(record, compact::PutTextFigure, EncodeTextFigureRecord);
}

bool WorkRecordWriter::close() {
    // grow() seals only the chunks it leaves behind; the last one gets its fill here. After a
    // spill this just computes the same value again.
    if (sealed_ != nullptr) sealed_->seal();
    sealed_ = nullptr;
    memory_ = nullptr;
    return file_.close();
}

bool WorkRecordReader::open(const std::string& path, const WorkMemoryStream* memory) {
    memory_ = memory;
    chunk_ = 0;
    pos_ = end_ = nullptr;
    // The count is taken once, here, so the writer must have finished before the reader opens.
    left_ = memory != nullptr ? memory->records() : 0;
    bases_ = {};
    fileOpen_ = false;
    // With nothing spilled the file is left unopened, and reads turn false once left_ reaches 0.
    if (memory != nullptr && !memory->spilled()) return true;
    fileOpen_ = file_.open(path);
    return fileOpen_;
}

void WorkRecordReader::nextChunk() {
    // A chunk ends where no further record fitted; the first call starts
    // the first chunk.
    if (pos_ != nullptr) ++chunk_;
    // Reached only while records are left, so this chunk exists. Ending at `used` skips the tail,
    // under kMaxRecordBytes long, where the writer found too little room. The bases run on across
    // chunks.
    const WorkMemoryStream::Chunk& chunk = memory_->chunks_[chunk_];
    pos_ = chunk.bytes.get();
    end_ = pos_ + chunk.used;
}

template <std::size_t Size, typename Record>
bool WorkRecordReader::readRecord(Record& record,
                                  const unsigned char* (*get)(const unsigned char*, Record&, compact::RealBases&),
                                  void (*decode)(const unsigned char*, Record&)) {
    if (const unsigned char* p = next()) {
        // next() has already counted this record as read, so pos_ must move past it here.
        pos_ = get(p, record, bases_);
        return true;
    }
    unsigned char bytes[Size];
    if (!fileOpen_ || !file_.read(bytes, sizeof bytes)) return false;
    decode(bytes, record);
    return true;
}

bool WorkRecordReader::readPoint(PointRecord& record) {
    return readRecord<kPointRecordSize>(record, compact::GetPoint, DecodePointRecord);
}

bool WorkRecordReader::readLineHead(LineHead& head) {
    return readRecord<kLineHeadSize>(head, compact::GetLineHead, DecodeLineHead);
}

// Takes what memory still holds, then the rest from the file. For 5 vertices with 2 left in
// memory, i stops at 2 and one read fetches the other 3 into vertices + 2. A count of 0 succeeds
// without reading.
bool WorkRecordReader::readVertices(PolylineVertex* vertices, int count) {
    int i = 0;
    for (; i < count; ++i) {
        const unsigned char* p = next();
        if (p == nullptr) break;
        p = compact::GetReal(p, vertices[i].x, bases_.x);
        pos_ = compact::GetReal(p, vertices[i].y, bases_.y);
    }
    if (i == count) return true;
    if (!fileOpen_) return false;
    // The rest come in one read into the buffer and are decoded in place
    // (PolylineVertex has the record's size).
    auto* const bytes = reinterpret_cast<unsigned char*>(vertices + i);
    const auto rest = static_cast<std::size_t>(count - i);
    if (!file_.read(bytes, rest * kVertexRecordSize)) return false;
    // Each vertex overwrites just its own bytes, so the ones after it are still in file form when
    // their turn comes.
    for (std::size_t k = 0; k < rest; ++k) DecodeVertex(bytes + k * kVertexRecordSize, vertices[i + k]);
    return true;
}

bool WorkRecordReader::readTextFigure(TextFigureRecord& record) {
    return readRecord<kTextFigureRecordSize>(record, compact::GetTextFigure, DecodeTextFigureRecord);
}

void WorkRecordReader::close() {
    if (fileOpen_) file_.close();
    fileOpen_ = false;
    memory_ = nullptr;
    // Makes next() return null before it touches memory_, so a read after close() is simply false.
    left_ = 0;
}

}  // namespace kelvorin
