// Small hand-made stroke font and symbol library files for the tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kelvorin::test {

// Little-endian byte strings.
std::string Le16(int value);
std::string Le32(std::int64_t value);
std::string LeFloat(float value);

using GlyphStroke = std::vector<std::pair<int, int>>;
using Glyph = std::vector<GlyphStroke>;

// A kanji stroke font: glyphs by JIS code; raw glyph bytes for lying glyphs.
class FontBuilder {
public:
    FontBuilder& glyph(int jis, const Glyph& strokes);
    FontBuilder& rawGlyph(int jis, const std::string& bytes);
    // Forces an index entry (e.g. negative, or past the end of kstrok.bin).
    FontBuilder& entry(int jis, std::int64_t value);
    // Index bytes for codes 0x2120 up to lastJis (all entries -1 but those set).
    std::string index(int lastJis = 0x7A20) const;
    std::string strokes() const { return strokes_; }
    // Writes Def/kstidx.bin and Def/kstrok.bin in the working folder `folder`.
    void install(const std::filesystem::path& folder, int lastJis = 0x7A20) const;

private:
    std::map<int, std::int64_t> entries_;
    std::string strokes_;
};

using SymbolStroke = std::vector<std::pair<float, float>>;
using SymbolShape = std::vector<SymbolStroke>;

// Bytes of one symbol record.
std::string SymbolRecord(const SymbolShape& shape);
// Writes Def/dmstidx.bin, dmhcode.bin and dmstrok.bin for the given symbols
// in the working folder `folder`.
void InstallLibrary(const std::filesystem::path& folder, const std::vector<std::pair<int, SymbolShape>>& symbols);

}  // namespace kelvorin::test
