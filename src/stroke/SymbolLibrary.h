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

#include <cstdint>
#include <string>
#include <vector>

#include "EnumList.h"
#include "stroke/KanjiFont.h"
#include "stroke/StrokeSink.h"

namespace kelvorin {

// Code of the symbol drawn for codes the library does not hold.
inline constexpr int kFallbackSymbolCode = 8199;

struct SymbolPoint {
    float x;
    float y;
};
using SymbolStroke = std::vector<SymbolPoint>;
using Symbol = std::vector<SymbolStroke>;

// The map-symbol library of a run, held in memory; read-only once loaded.
struct SymbolLibrary {
    std::vector<std::int16_t> codes;
    std::vector<Symbol> symbols;
    // Set once the whole library has been read; a failed load leaves it clear,
    // so the library is available exactly when it is loaded.
    bool loaded = false;
};

// All stroke data of a run: the kanji font and the symbol library. Loaded
// once before the batch and only read while it runs, so the workers of a
// run share one.
struct StrokeData {
    KanjiFont font;
    SymbolLibrary symbols;
};

// Reads the kanji stroke font and the symbol library from the support folder
// (the run's "Def"). The outcomes are in KanjiFontAvailable /
// SymbolLibraryAvailable.
void LoadStrokeData(StrokeData& data, const std::string& folder);
// Releases the library and the font.
void FreeStrokeData(StrokeData& data);

// Reads "<folder>/dmstidx.bin", "dmhcode.bin" and "dmstrok.bin" into memory.
// A missing, short or unreadable file makes the library unavailable
// (and empty) until the next load.
void LoadSymbolLibrary(SymbolLibrary& library, const std::string& folder);
// Releases the loaded library; afterwards it holds no symbol.
void FreeSymbolLibrary(SymbolLibrary& library);
bool SymbolLibraryAvailable(const SymbolLibrary& library);
// The state of the library: usable when at least one symbol has a stroke of
// two or more finite points.
StrokeDataState SymbolLibraryState(const SymbolLibrary& library);
// Number of symbols held.
int SymbolCount(const SymbolLibrary& library);
// Index of the first symbol for code, or -1.
int FindSymbol(const SymbolLibrary& library, int code);
// Index of the symbol that draws code: its own, or the fallback 8199's when
// the library has none (reported to `warnings` as symbol-missing), or -1
// when the library holds neither (reported as symbol-fallback-missing) or
// is unavailable (not reported).
int ResolveSymbol(const SymbolLibrary& library, int code, WarningCollector* warnings = nullptr);
// Results of DrawSymbolStrokes.
#define KELVORIN_SYMBOL_STROKE_STATUSES(X, E)                                             \
    X(E, kSymbolStrokesDrawn, 0)     /* the symbol of the code, or the fallback, drawn */ \
    X(E, kSymbolStrokesNotDrawn, -1) /* nothing drawn: the library is unavailable or holds neither symbol */
enum class SymbolStrokeStatus : std::int32_t {
    KELVORIN_SYMBOL_STROKE_STATUSES(KELVORIN_ENUMERATOR, SymbolStrokeStatus)
};

// Every value of the list above, in its order.
inline constexpr SymbolStrokeStatus kSymbolStrokeStatuses[] = {
    KELVORIN_SYMBOL_STROKE_STATUSES(KELVORIN_ENUM_VALUE, SymbolStrokeStatus)};

// Short English description of a symbol stroke status ("unknown status" for
// any other value).
const char* DescribeSymbolStrokeStatus(SymbolStrokeStatus status);

// Draws the symbol of code (or, when the library has none, the fallback 8199)
// from library into sink, one segment per pair of consecutive stroke points:
// scaled by scale (drawing units per metre), rotated by angle degrees
// counter-clockwise and placed at (x, y) (final drawing coordinates).
// A code drawn with the fallback, or not at all, goes to `warnings` (when not
// null); an unavailable library is not reported there.
[[nodiscard]] SymbolStrokeStatus DrawSymbolStrokes(const SymbolLibrary& library, SegmentSink& sink, int code, double x,
                                                   double y, float angle, double scale,
                                                   WarningCollector* warnings = nullptr);

}  // namespace kelvorin
