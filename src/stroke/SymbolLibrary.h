// Map-symbol stroke library and the loading of all stroke data.
//
// The library is three little-endian files in the support folder, read whole
// into memory at start-up:
//   dmstidx.bin  one 4-byte entry per symbol; only its size counts: N symbols
//                for a file of 4N (to 4N + 3) bytes.
//   dmhcode.bin  N signed 16-bit classification codes, the i-th naming the
//                i-th symbol.
//   dmstrok.bin  the N symbols in code order, each a stroke count (int16),
//                then per stroke a point count (int16) and that many (x, y)
//                pairs of 32-bit floats in metres at symbol scale 1,
//                relative to the point's position.
// A library whose files end before N codes or N symbols, or that cannot be
// held in memory, is unavailable as if a file were missing.
#pragma once

#include "platform/TextFile.h"

namespace kelvorin {

// Code of the symbol drawn for codes the library does not hold.
inline constexpr int kFallbackSymbolCode = 8199;

// Opens the kanji stroke font and reads the symbol library from "Def".
// Returns 0; the outcomes are in KanjiFontAvailable / SymbolLibraryAvailable.
int LoadStrokeData();
// Releases the library and closes the font. Returns 0.
int FreeStrokeData();

// Reads "<folder>/dmstidx.bin", "dmhcode.bin" and "dmstrok.bin" into memory.
// Returns 0; a missing, short or unreadable file makes the library unavailable
// (and empty) until the next load.
int LoadSymbolLibrary(const char* folder);
// Releases the loaded library; afterwards it holds no symbol. Returns 0.
int FreeSymbolLibrary();
bool SymbolLibraryAvailable();
// Number of symbols held.
int SymbolCount();
// Index of the first symbol for code, or -1.
int FindSymbol(int code);
// Draws the symbol of code (or, when the library has none, the fallback 8199)
// at (x, y) (final drawing coordinates), rotated by angle degrees
// counter-clockwise and scaled by the DXF layer's symbolScale, as LINE
// entities on the layer of code. 0, or -1 (nothing written) when the library
// is unavailable or holds neither symbol.
int DrawSymbolStrokes(platform::TextWriter& out, int code, double x, double y, float angle);

// Releases the library and clears its flags (for tests).
void ResetSymbolLibrary();

}  // namespace kelvorin
