/*
 * Replaces the stroke functions at link time and gathers what they receive in one object shared by
 * the whole test program. Tests set its availability flags first, run a writer, then read the
 * recorded calls; a reset between tests keeps earlier calls out.
 */
#include "dxf/StrokeDoubles.h"

#include <cstring>

#include "stroke/KanjiFont.h"
#include "stroke/SymbolLibrary.h"

namespace kelvorin {

namespace {

test::StrokeDoubles doubles;

}  // namespace

// Digits and capital letters become their full-width Shift JIS forms, every
// other byte the full-width space, which is enough to see the conversion
// pass through the text writers.
int ToFullWidth(const char* text, char* output, std::size_t outputSize) {
    doubles.fullWidthInputs.emplace_back(text);
    std::size_t out = 0;
    // Keeps one byte for the terminator: with outputSize 5 two characters fit, and the zero goes
    // to output[4].
    for (const char* p = text; *p != '\0' && out + 2 < outputSize; ++p) {
        unsigned char b = static_cast<unsigned char>(*p);
        unsigned code = 0x8140;
        // For example '3' gives 0x8252, stored high byte first as 0x82 0x52.
        if (b >= '0' && b <= '9') code = 0x824F + (b - '0');
        if (b >= 'A' && b <= 'Z') code = 0x8260 + (b - 'A');
        output[out++] = static_cast<char>(code >> 8);
        output[out++] = static_cast<char>(code & 0xFF);
    }
    if (outputSize > 0) output[out] = '\0';
    return 0;
}

int DrawTextStrokes(const DxfOutputState&, platform::TextWriter&, int code, double x, double y, int count, const char* chars, float height,
                    float width, float spacing, float angle, int direction, int alignment) {
    if (!doubles.fontAvailable || count < 1 || count > 256) return -1;
    // Copies the bytes, two per character, so the record outlives the caller's buffer.
    doubles.textCalls.push_back({code, x, y, count, std::string(chars, 2 * static_cast<std::size_t>(count)), height,
                                 width, spacing, angle, direction, alignment});
    return 0;
}

int DrawSymbolStrokes(const DxfOutputState&, platform::TextWriter&, int code, double x, double y, float angle) {
    if (!doubles.libraryAvailable) return -1;
    doubles.symbolCalls.push_back({code, x, y, angle});
    return 0;
}

namespace test {

StrokeDoubles& Strokes() { return doubles; }
// Assigns in place, so references from Strokes() stay valid.
void ResetStrokeDoubles() { doubles = StrokeDoubles{}; }

}  // namespace test

}  // namespace kelvorin
