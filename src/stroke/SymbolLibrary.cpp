/*
 * Loads the map-symbol library into memory and draws its symbols as straight segments. A load
 * empties the library, takes the symbol count from the index file, reads that many codes and
 * stroke records through a reader that knows how many bytes are left, and sets loaded last. Codes
 * and symbols are parallel, so the index that FindSymbol gets from one selects the shape in the
 * other. Drawing resolves a code to such an index, then passes each stroke through DrawStroke to
 * the sink.
 */
#include "stroke/SymbolLibrary.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Angles.h"
#include "platform/BinaryFile.h"
#include "platform/Paths.h"
#include "stroke/KanjiFont.h"

namespace kelvorin {

namespace {

void ReleaseLibrary(SymbolLibrary& library) {
    // swap with empty vectors so that the memory really goes back
    std::vector<std::int16_t>().swap(library.codes);
    std::vector<Symbol>().swap(library.symbols);
    library.loaded = false;
}

// Reads from a file whose size is known, so that every count can be checked
// against the bytes that are left before anything is allocated for it.
class BoundedReader {
public:
    // A size that cannot be determined counts as zero bytes left, so later reads of any data fail
    // instead of running unbounded.
    bool open(const std::string& path) {
        if (!file_.open(path, platform::BinaryFile::Mode::Read)) return false;
        const long long size = file_.size();
        left_ = size < 0 ? 0 : static_cast<unsigned long long>(size);
        return true;
    }
    unsigned long long left() const { return left_; }
    bool read(void* data, std::size_t size) {
        // Comparing before subtracting keeps the unsigned left_ from wrapping round; a failed read
        // leaves it as it was.
        if (size > left_ || !file_.read(data, size)) return false;
        left_ -= size;
        return true;
    }
    bool readInt16(int& value) {
        unsigned char bytes[2];
        if (!read(bytes, 2)) return false;
        // The cast to 16 bits restores the sign: bytes FF FF give -1, not 65535, which the
        // callers' tests for counts of zero or less rely on.
        value = static_cast<std::int16_t>(platform::GetLE16(bytes));
        return true;
    }

private:
    platform::BinaryFile file_;
    unsigned long long left_ = 0;
};

// Reads one symbol record; false when the file ends inside it.
bool ReadSymbol(BoundedReader& in, Symbol& symbol) {
    int strokeCount = 0;
    if (!in.readInt16(strokeCount)) return false;
    // Such a symbol takes up just its two count bytes and is kept without strokes, so the symbols
    // after it still line up with their codes.
    if (strokeCount <= 0) return true;
    // every stroke needs at least its point count
    if (static_cast<unsigned long long>(strokeCount) * 2 > in.left()) return false;
    symbol.resize(static_cast<std::size_t>(strokeCount));
    std::vector<unsigned char> bytes;
    for (SymbolStroke& stroke : symbol) {
        int pointCount = 0;
        if (!in.readInt16(pointCount)) return false;
        if (pointCount <= 0) continue;  // a negative count is an empty stroke
        // Eight bytes a point, x then y: 3 points take 24 bytes, the last with x at byte 16 and y
        // at byte 20. The largest count, 32767, gives 262136 bytes.
        const auto size = static_cast<std::size_t>(pointCount) * 8;
        if (size > in.left()) return false;
        bytes.resize(size);
        if (!in.read(bytes.data(), size)) return false;
        stroke.resize(static_cast<std::size_t>(pointCount));
        for (std::size_t i = 0; i < stroke.size(); ++i) {
            stroke[i].x = platform::GetFloat(&bytes[8 * i]);
            stroke[i].y = platform::GetFloat(&bytes[8 * i + 4]);
        }
    }
    return true;
}

// Fills the library in place, so a false return or an exception can leave codes without their
// symbols; the caller must then release it.
bool ReadLibrary(SymbolLibrary& library, const std::string& folder) {
    long long symbolCount = 0;
    {
        platform::BinaryFile index;
        if (!index.open(platform::MakePath(folder, "dmstidx.bin"), platform::BinaryFile::Mode::Read)) return false;
        const long long size = index.size();
        if (size < 0) return false;
        // Whole entries only: 4003 bytes give 1000 symbols. The count read here governs both other
        // files, whose surplus bytes are ignored.
        symbolCount = size / 4;
    }

    BoundedReader codeFile;
    if (!codeFile.open(platform::MakePath(folder, "dmhcode.bin"))) return false;
    if (static_cast<unsigned long long>(symbolCount) * 2 > codeFile.left()) return false;
    std::vector<unsigned char> codeBytes(static_cast<std::size_t>(symbolCount) * 2);
    if (!codeFile.read(codeBytes.data(), codeBytes.size())) return false;
    library.codes.resize(static_cast<std::size_t>(symbolCount));
    for (std::size_t i = 0; i < library.codes.size(); ++i) {
        library.codes[i] = static_cast<std::int16_t>(platform::GetLE16(&codeBytes[2 * i]));
    }

    BoundedReader strokeFile;
    if (!strokeFile.open(platform::MakePath(folder, "dmstrok.bin"))) return false;
    // each symbol needs at least its stroke count
    if (static_cast<unsigned long long>(symbolCount) * 2 > strokeFile.left()) return false;
    library.symbols.resize(static_cast<std::size_t>(symbolCount));
    for (Symbol& symbol : library.symbols) {
        // Records vary in length and are found only by reading them in sequence, so one that ends
        // early makes the whole load fail.
        if (!ReadSymbol(strokeFile, symbol)) return false;
    }
    return true;
}

}  // namespace

void LoadStrokeData(StrokeData& data, const std::string& folder) {
    OpenKanjiFont(data.font, folder);
    LoadSymbolLibrary(data.symbols, folder);
}

void FreeStrokeData(StrokeData& data) {
    FreeSymbolLibrary(data.symbols);
    CloseKanjiFont(data.font);
}

void LoadSymbolLibrary(SymbolLibrary& library, const std::string& folder) {
    // Releasing first means that a failed reload leaves an empty library, not the previous one.
    ReleaseLibrary(library);
    // Counts from a damaged file can ask for more than memory holds (bad_alloc) or more than a
    // vector may ever hold (length_error); both end as an unavailable library. Other exceptions
    // pass through.
    try {
        if (!ReadLibrary(library, folder)) {
            ReleaseLibrary(library);
            return;
        }
    } catch (const std::bad_alloc&) {
        ReleaseLibrary(library);
        return;
    } catch (const std::length_error&) {
        ReleaseLibrary(library);
        return;
    }
    library.loaded = true;
}

void FreeSymbolLibrary(SymbolLibrary& library) {
    ReleaseLibrary(library);
}

bool SymbolLibraryAvailable(const SymbolLibrary& library) { return library.loaded; }

StrokeDataState SymbolLibraryState(const SymbolLibrary& library) {
    if (!SymbolLibraryAvailable(library)) return StrokeDataState::kStrokeDataMissing;
    for (const Symbol& symbol : library.symbols) {
        for (const SymbolStroke& stroke : symbol) {
            // A single point makes no segment. One non-finite point rules out its whole stroke,
            // matching DrawStroke, which would not draw it.
            if (stroke.size() < 2) continue;
            bool finite = true;
            for (const SymbolPoint& p : stroke) finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
            if (finite) return StrokeDataState::kStrokeDataUsable;
        }
    }
    return StrokeDataState::kStrokeDataEmpty;
}

int SymbolCount(const SymbolLibrary& library) { return static_cast<int>(library.codes.size()); }

int FindSymbol(const SymbolLibrary& library, int code) {
    // symbols and codes always have the same length once loaded; before that
    // (or after a failed load) nothing is found
    if (!library.loaded) return -1;
    for (std::size_t i = 0; i < library.codes.size(); ++i) {
        // Compared as int, so a code outside the 16-bit range matches nothing: 40000 is not taken
        // for -25536. With duplicate codes the first one wins.
        if (library.codes[i] == code) return static_cast<int>(i);
    }
    return -1;
}

int ResolveSymbol(const SymbolLibrary& library, int code, WarningCollector* warnings) {
    if (!SymbolLibraryAvailable(library)) return -1;
    int i = FindSymbol(library, code);
    if (i >= 0) return i;
    // When code is itself the fallback code, this search fails as the first did, and the warning
    // is the one for a missing fallback.
    i = FindSymbol(library, kFallbackSymbolCode);
    const std::string fallback = std::to_string(kFallbackSymbolCode);
    if (i < 0) {
        Warn(warnings, warn::kSymbolFallbackMissing, 0,
             "the symbol library holds neither this code nor the fallback " + fallback + ": nothing is drawn");
    } else {
        Warn(warnings, warn::kSymbolMissing, 0,
             "the symbol library does not hold this code: the fallback symbol " + fallback + " is drawn");
    }
    return i;
}

const char* DescribeSymbolStrokeStatus(SymbolStrokeStatus status) {
    switch (status) {
        case SymbolStrokeStatus::kSymbolStrokesDrawn:
            return "drawn";
        case SymbolStrokeStatus::kSymbolStrokesNotDrawn:
            return "not drawn: the symbol library is unavailable, or holds neither the code nor the fallback";
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer.
    return "unknown status";
}

SymbolStrokeStatus DrawSymbolStrokes(const SymbolLibrary& library, SegmentSink& sink, int code, double x, double y,
                                     float angle, double scale, WarningCollector* warnings) {
    const int i = ResolveSymbol(library, code, warnings);
    if (i < 0) return SymbolStrokeStatus::kSymbolStrokesNotDrawn;

    const double theta = static_cast<double>(angle) * platform::kDegreesToRadians;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // Collected over all strokes, so a symbol gives at most one such warning per call, however
    // many strokes are left out.
    bool leftOut = false;
    for (const SymbolStroke& stroke : library.symbols[static_cast<std::size_t>(i)]) {
        // DrawStroke may ask twice for each point of a stroke longer than 256 points, so this
        // function must give the same result each time.
        const bool drawn = DrawStroke(sink, static_cast<int>(stroke.size()), [&](int k, double& X, double& Y) {
            const double px = stroke[static_cast<std::size_t>(k)].x * scale;
            const double py = stroke[static_cast<std::size_t>(k)].y * scale;
            // Scale first, then rotate about the symbol's own origin, then move. At scale 2 and 90
            // degrees, point (1, 0) becomes (2, 0), then about (0, 2), and lands at (x, y + 2).
            X = x + (px * c - py * s);
            Y = y + (px * s + py * c);
        });
        if (!drawn) leftOut = true;
    }
    if (leftOut) Warn(warnings, warn::kStrokePointNotFinite, 0, kStrokeNotFiniteMessage);
    // Also the result when strokes were left out or the symbol has none; it tells that a symbol
    // was found, not that a segment was drawn.
    return SymbolStrokeStatus::kSymbolStrokesDrawn;
}

}  // namespace kelvorin
