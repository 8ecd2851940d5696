#include "intermediate/WorkFiles.h"

#include <cstring>

#include "platform/BinaryFile.h"

namespace kelvorin {

namespace {

using platform::GetDouble;
using platform::GetLE16;
using platform::GetLE32;
using platform::PutDouble;
using platform::PutLE16;
using platform::PutLE32;

void PutInt32(unsigned char* p, std::int32_t v) { PutLE32(p, static_cast<std::uint32_t>(v)); }
std::int32_t GetInt32(const unsigned char* p) { return static_cast<std::int32_t>(GetLE32(p)); }

template <std::size_t N>
void PutChars(unsigned char* p, const char (&field)[N]) {
    std::memcpy(p, field, N);
}

template <std::size_t N>
void GetChars(const unsigned char* p, char (&field)[N]) {
    std::memcpy(field, p, N);
    field[N - 1] = '\0';
}

// POINT and TXTFIG records share their first 72 bytes: number, code, name,
// x and y.
template <typename Record>
void EncodeSymbolHead(const Record& record, unsigned char* bytes) {
    PutInt32(bytes + 0, record.number);
    PutInt32(bytes + 4, record.code);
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
    PutLE16(bytes + 52, static_cast<std::uint16_t>(head.pointCount));
    bytes[54] = 0;
    bytes[55] = 0;
}

void DecodeLineHead(const unsigned char* bytes, LineHead& head) {
    head.number = GetInt32(bytes + 0);
    head.code = GetInt32(bytes + 4);
    GetChars(bytes + 8, head.name);
    head.pointCount = static_cast<std::int16_t>(GetLE16(bytes + 52));
}

void EncodeVertex(const PolylineVertex& vertex, unsigned char* bytes) {
    PutDouble(bytes + 0, vertex.x);
    PutDouble(bytes + 8, vertex.y);
}

void DecodeVertex(const unsigned char* bytes, PolylineVertex& vertex) {
    vertex.x = GetDouble(bytes + 0);
    vertex.y = GetDouble(bytes + 8);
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

}  // namespace kelvorin

#include "platform/Paths.h"

namespace kelvorin {

void RemoveWorkFiles() {
    platform::RemoveFile(kPointWorkFileName);
    platform::RemoveFile(kTextFigureWorkFileName);
    platform::RemoveFile(kLineWorkFileName);
}

}  // namespace kelvorin
