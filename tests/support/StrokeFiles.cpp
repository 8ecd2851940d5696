/*
 * Builds binary font and symbol files in memory and writes them under Def/. Both formats pair an
 * index of 32-bit byte offsets with one run of stroke records, so each offset is taken just before
 * its record is appended. FontBuilder gathers glyphs through chained calls, and install writes
 * what has been gathered by then.
 */
#include "support/StrokeFiles.h"

#include <cstring>

#include "support/ScratchDir.h"

namespace kelvorin::test {

std::string Le16(int value) {
    // Keeps the low 16 bits, so -1 becomes FF FF and 0x2120 becomes 20 21.
    const auto v = static_cast<std::uint16_t>(value);
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string Le32(std::int64_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return bytes;
}

std::string LeFloat(float value) {
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, 4);
    // The float's bit pattern goes out as an integer, low byte first on any host: 1.0f gives 00 00
    // 80 3F.
    return Le32(bits);
}

FontBuilder& FontBuilder::glyph(int jis, const Glyph& strokes) {
    std::string bytes = Le16(static_cast<int>(strokes.size()));
    for (const GlyphStroke& stroke : strokes) {
        bytes += Le16(static_cast<int>(stroke.size()));
        for (auto [x, y] : stroke) {
            // Coordinates take one byte each, counts two: a glyph of one stroke with two points
            // has 2 + 2 + 4 = 8 bytes.
            bytes.push_back(static_cast<char>(x));
            bytes.push_back(static_cast<char>(y));
        }
    }
    return rawGlyph(jis, bytes);
}

FontBuilder& FontBuilder::rawGlyph(int jis, const std::string& bytes) {
    // Must precede the append, since the old length is the new glyph's offset. Adding a code again
    // redirects its entry; the earlier bytes stay.
    entries_[jis] = static_cast<std::int64_t>(strokes_.size());
    strokes_ += bytes;
    return *this;
}

FontBuilder& FontBuilder::entry(int jis, std::int64_t value) {
    entries_[jis] = value;
    return *this;
}

std::string FontBuilder::index(int lastJis) const {
    std::string bytes;
    // lastJis is included, and every code in between gets four bytes, so a code's entry lies at
    // (code - 0x2120) * 4. Glyphs beyond lastJis get no entry, though their strokes are still
    // written.
    for (int code = 0x2120; code <= lastJis; ++code) {
        auto it = entries_.find(code);
        bytes += Le32(it == entries_.end() ? -1 : it->second);
    }
    return bytes;
}

void FontBuilder::install(const std::filesystem::path& folder, int lastJis) const {
    WriteFileBytes(folder / "Def" / "kstidx.bin", index(lastJis));
    WriteFileBytes(folder / "Def" / "kstrok.bin", strokes_);
}

std::string SymbolRecord(const SymbolShape& shape) {
    std::string bytes = Le16(static_cast<int>(shape.size()));
    for (const SymbolStroke& stroke : shape) {
        bytes += Le16(static_cast<int>(stroke.size()));
        for (auto [x, y] : stroke) bytes += LeFloat(x) + LeFloat(y);
    }
    return bytes;
}

void InstallLibrary(const std::filesystem::path& folder, const std::vector<std::pair<int, SymbolShape>>& symbols) {
    std::string index, codes, strokes;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        // Offset and code share the position i, which ties the two files together. If the first
        // record has 20 bytes (one stroke of two points), the second offset is 20.
        index += Le32(static_cast<std::int64_t>(strokes.size()));
        codes += Le16(symbols[i].first);
        strokes += SymbolRecord(symbols[i].second);
    }
    WriteFileBytes(folder / "Def" / "dmstidx.bin", index);
    WriteFileBytes(folder / "Def" / "dmhcode.bin", codes);
    WriteFileBytes(folder / "Def" / "dmstrok.bin", strokes);
}

}  // namespace kelvorin::test
