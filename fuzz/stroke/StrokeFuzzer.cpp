// Fuzz target: arbitrary kanji stroke font and symbol library files, loaded
// and drawn with.
//
// Input layout: byte 0 chooses the writing direction (bits 0-1), the
// alignment (bits 2-5, taken modulo 10) and whether the text is taken raw
// (bit 6); bytes 1-8 are four 16-bit lengths of kstidx.bin, kstrok.bin,
// dmstidx.bin and dmhcode.bin, each cut to what is left; then up to 16 text
// bytes; the rest is dmstrok.bin.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzFolder.h"
#include "platform/Paths.h"
#include "stroke/KanjiFont.h"
#include "stroke/StrokeSink.h"
#include "stroke/SymbolLibrary.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 20;
constexpr std::size_t kTextBytes = 16;

// The private folder for the font and library files of this process.
const std::string& Folder() { return kelvorin::fuzz::PrivateFolder("kelvorin-fuzz-stroke-"); }

void WriteFile(const char* name, const std::uint8_t* data, std::size_t size) {
    const std::string path = kelvorin::platform::MakePath(Folder(), name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// Takes the segments drawn and only counts them.
class CountingSink final : public kelvorin::SegmentSink {
public:
    void segment(const kelvorin::Segment&) override { ++count; }
    long long count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvorin;
    if (size < 9 || size > kMaxInput) return 0;
    const int options = data[0];
    std::size_t pos = 9;
    const char* names[4] = {"kstidx.bin", "kstrok.bin", "dmstidx.bin", "dmhcode.bin"};
    for (int i = 0; i < 4; ++i) {
        std::size_t length = data[1 + 2 * i] | static_cast<std::size_t>(data[2 + 2 * i]) << 8;
        if (length > size - pos) length = size - pos;
        WriteFile(names[i], data + pos, length);
        pos += length;
    }
    std::size_t textLength = size - pos < kTextBytes ? size - pos : kTextBytes;
    const std::uint8_t* text = data + pos;
    pos += textLength;
    WriteFile("dmstrok.bin", data + pos, size - pos);

    StrokeData strokes;
    OpenKanjiFont(strokes.font, Folder());
    LoadSymbolLibrary(strokes.symbols, Folder());

    CountingSink out;
    const int direction = options & 3;
    const int alignment = (options >> 2 & 15) % 10;
    // Characters whose JIS codes fall at the start of the index, where a small
    // font file has its entries, unless the raw bytes are asked for.
    char chars[kTextBytes];
    int count = static_cast<int>(textLength / 2);
    for (int i = 0; i < count; ++i) {
        if (options & 64) {
            chars[2 * i] = static_cast<char>(text[2 * i]);
            chars[2 * i + 1] = static_cast<char>(text[2 * i + 1]);
        } else {
            chars[2 * i] = static_cast<char>(0x81);
            chars[2 * i + 1] = static_cast<char>(0x40 + text[2 * i] % 0x3F);
        }
    }
    const double scale = 1.0 + (options & 3);
    // What is drawn or refused does not matter here, only that nothing breaks.
    static_cast<void>(DrawTextStrokes(strokes.font, out, 0.0, 0.0, count, chars, 3.0f, 2.0f, 0.5f,
                                      static_cast<float>(options), direction, alignment));
    char wide[2 * kTextBytes + 1];
    std::string single(reinterpret_cast<const char*>(text), textLength);
    ToFullWidth(single.c_str(), wide, sizeof wide);

    const SymbolLibrary& library = strokes.symbols;
    for (int i = 0; i < SymbolCount(library) && i < 64; ++i) {
        static_cast<void>(DrawSymbolStrokes(library, out, 7301 + i, 1.0, 2.0, 30.0f, scale));
    }
    static_cast<void>(DrawSymbolStrokes(library, out, 8199, 0.0, 0.0, 0.0f, scale));
    static_cast<void>(
        DrawSymbolStrokes(library, out, textLength > 1 ? text[0] | text[1] << 8 : 0, 0.0, 0.0, 45.0f, scale));

    FreeStrokeData(strokes);
    return 0;
}
