/*
 * Draws Shift JIS text as line segments, using a stroke font made of an index file and a glyph
 * file that are held in memory. OpenKanjiFont must have loaded both, otherwise DrawTextStrokes
 * refuses. For each two-byte character, DrawTextStrokes gets the JIS code from SjisToJis, swaps in
 * vertical forms where the direction asks for them, finds the glyph's offset in the index and lets
 * DrawGlyph send the strokes to a SegmentSink. KanjiFontState runs the same DrawGlyph into a
 * counter to learn whether the font draws anything. ToFullWidth turns single-byte text into the
 * two-byte form that DrawTextStrokes reads.
 */
#include "stroke/KanjiFont.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Angles.h"
#include "platform/BinaryFile.h"
#include "platform/Paths.h"

namespace kelvorin {

namespace {

// Reads the whole file at path; false when it cannot be opened. A file that
// cannot be read to its end keeps the bytes read, as positioned reads of the
// open file would find them.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes) {
    bytes.clear();
    platform::BinaryFile file;
    if (!file.open(path, platform::BinaryFile::Mode::Read)) return false;
    const long long size = file.size();
    unsigned char block[1 << 15];
    // A negative size is treated as 0, so the result is true with no bytes. Otherwise the file is
    // read in blocks of 32768: 70000 bytes take two full blocks and one of 4464.
    for (long long left = size < 0 ? 0 : size; left > 0;) {
        const std::size_t want = left < static_cast<long long>(sizeof block) ? static_cast<std::size_t>(left)
                                                                                : sizeof block;
        if (!file.read(block, want)) break;
        bytes.insert(bytes.end(), block, block + want);
        left -= static_cast<long long>(want);
    }
    return true;
}

// A read position in the bytes of one font file.
class ByteCursor {
public:
    // Keeps a reference and not a copy. The vector must outlive the cursor and must not be resized
    // while pointers returned by read are in use.
    explicit ByteCursor(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}
    // An offset past the end is accepted here and makes the next read fail; a negative one leaves
    // the position unchanged.
    bool seek(long long offset) {
        if (offset < 0) return false;
        pos_ = static_cast<unsigned long long>(offset);
        return true;
    }
    // The next `size` bytes, or nullptr (the position unchanged) when the
    // file ends before them.
    const unsigned char* read(std::size_t size) {
        // The position is tested first so that the unsigned subtraction cannot wrap, and the size
        // is compared with what is left so that no sum can overflow. With 10 bytes and the
        // position at 8, read(2) succeeds and read(3) gives nullptr.
        if (pos_ > bytes_.size() || size > bytes_.size() - pos_) return nullptr;
        const unsigned char* p = bytes_.data() + pos_;
        pos_ += size;
        return p;
    }

private:
    const std::vector<unsigned char>& bytes_;
    unsigned long long pos_ = 0;
};

// Full-width Shift JIS code for each byte 0x20..0x7E.
constexpr std::uint16_t kFullWidth[95] = {
    0x8140, 0x8149, 0x8168, 0x8194, 0x8190, 0x8193, 0x8195, 0x8166,  // 0x20
    0x8169, 0x816A, 0x8196, 0x817B, 0x8143, 0x817C, 0x8144, 0x815E,  // 0x28
    0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256,  // 0x30
    0x8257, 0x8258, 0x8146, 0x8147, 0x8183, 0x8181, 0x8184, 0x8148,  // 0x38
    0x8197, 0x8260, 0x8261, 0x8262, 0x8263, 0x8264, 0x8265, 0x8266,  // 0x40
    0x8267, 0x8268, 0x8269, 0x826A, 0x826B, 0x826C, 0x826D, 0x826E,  // 0x48
    0x826F, 0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276,  // 0x50
    0x8277, 0x8278, 0x8279, 0x816D, 0x818F, 0x816E, 0x814F, 0x8151,  // 0x58
    0x8140, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285, 0x8286, 0x8287,  // 0x60
    0x8288, 0x8289, 0x828A, 0x828B, 0x828C, 0x828D, 0x828E, 0x828F,  // 0x68
    0x8290, 0x8291, 0x8292, 0x8293, 0x8294, 0x8295, 0x8296, 0x8297,  // 0x70
    0x8298, 0x8299, 0x829A, 0x816F, 0x8162, 0x8170, 0x8160,          // 0x78
};
// Stands in for each byte that the table does not cover.
constexpr std::uint16_t kFullWidthSpace = 0x8140;

// Horizontal code and its vertical form, searched in this order (the first
// match wins, so the order matters where a code could match twice).
struct VerticalForm {
    // Both members are JIS codes, not Shift JIS, so a text has to pass through SjisToJis before it
    // is compared with them.
    std::uint16_t code;
    std::uint16_t vertical;
};
constexpr VerticalForm kVerticalForms[21] = {
    {0x214A, 0x2321}, {0x214B, 0x2322}, {0x213C, 0x232C}, {0x213D, 0x232C}, {0x215D, 0x232C}, {0x2161, 0x2142},
    {0x2163, 0x2323}, {0x2152, 0x2323}, {0x2164, 0x2324}, {0x2153, 0x2324}, {0x214C, 0x2325}, {0x214E, 0x2325},
    {0x214D, 0x2326}, {0x214F, 0x2326}, {0x2150, 0x2327}, {0x2143, 0x2143}, {0x2142, 0x2142}, {0x2151, 0x2328},
    {0x2141, 0x2329}, {0x2156, 0x232A}, {0x2157, 0x232B},
};
// The lowest and highest horizontal codes in the table above. SubstituteVerticalForms skips codes
// outside them, so an entry added beyond either end has no effect until the bound is moved.
constexpr std::uint16_t kFirstVerticalCandidate = 0x213C;
constexpr std::uint16_t kLastVerticalCandidate = 0x2164;

// Reads a little-endian value as signed: the bytes FF FF give -1, so DrawGlyph can recognise a
// negative count.
std::int16_t ToInt16(const unsigned char* p) { return static_cast<std::int16_t>(platform::GetLE16(p)); }

// Everything a glyph needs to be placed: its origin, the cell offset, the
// scale from glyph units to drawing units and the two axis directions.
struct GlyphPlacement {
    double originX;
    double originY;
    // The cell offset is in fractions of a cell; DrawGlyph multiplies it by kGlyphCellSize to get
    // glyph units before it scales.
    double cellDx;
    double cellDy;
    double scaleX;
    double scaleY;
    // Along is the direction of a glyph's x axis in the drawing, across that of its y axis.
    double cosAlong;
    double sinAlong;
    double cosAcross;
    double sinAcross;
};

std::string JisName(std::uint16_t jis) {
    // Holds "0x", four digits and the terminator, 7 bytes in all; a 16-bit code cannot need more
    // digits.
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(jis));
    return text;
}

// The text in what completes a sentence that begins with the character's code, so it has to start
// with a verb.
void WarnGlyph(WarningCollector* warnings, std::uint16_t jis, const char* what) {
    Warn(warnings, warn::kGlyphMissing, 0, "the character JIS " + JisName(jis) + " " + what);
}

// Draws the glyph at `offset` of the glyph file. A glyph that claims more
// than the file holds, or a stroke with a point count outside 0..256, stops
// the drawing there; the segments already drawn stay. False when it stopped.
// A stroke with a point that is not finite is left out (leftOut set) and the
// drawing goes on.
bool DrawGlyph(const KanjiFont& font, SegmentSink& sink, long long offset, const GlyphPlacement& p, bool& leftOut) {
    ByteCursor glyphs(font.glyphs);
    const unsigned char* word = nullptr;
    if (!glyphs.seek(offset) || (word = glyphs.read(2)) == nullptr) return false;
    // A glyph is a 16-bit stroke count, then for each stroke a 16-bit point count and two bytes
    // per point; a stroke of 3 points takes 2 + 6 = 8 bytes. With a stroke count of zero or less
    // the loop does not run, and the glyph counts as drawn.
    const int strokeCount = ToInt16(word);
    for (int stroke = 0; stroke < strokeCount; ++stroke) {
        if ((word = glyphs.read(2)) == nullptr) return false;
        const int pointCount = ToInt16(word);
        // This must come before the conversion to size_t, where a negative count would turn into a
        // huge length.
        if (pointCount < 0 || pointCount > kMaxGlyphStrokePoints) return false;
        const auto bytes = static_cast<std::size_t>(pointCount) * 2;
        const unsigned char* points = glyphs.read(bytes);
        if (points == nullptr) return false;
        const bool drawn = DrawStroke(sink, pointCount, [&](int i, double& X, double& Y) {
            // The cell offset is added in glyph units, before scaling: an offset of -0.5 moves the
            // glyph back by half a cell, which is half the character's width in the drawing. The
            // two lines after v then turn the point to the text's angle and move it to the origin.
            const double u = (points[2 * i] + p.cellDx * kGlyphCellSize) * p.scaleX;
            const double v = (points[2 * i + 1] + p.cellDy * kGlyphCellSize) * p.scaleY;
            X = p.originX + u * p.cosAlong + v * p.cosAcross;
            Y = p.originY + u * p.sinAlong + v * p.sinAcross;
        });
        // The flag is set but not cleared here, so a caller can gather it over many glyphs and
        // warn once.
        if (!drawn) leftOut = true;
    }
    return true;
}

}  // namespace

void OpenKanjiFont(KanjiFont& font, const std::string& folder) {
    CloseKanjiFont(font);
    // The glyph file is not tried when the index cannot be opened. If either fails, the close
    // below also drops what was loaded, so the font is held as a pair or not at all.
    font.available = ReadWholeFile(platform::MakePath(folder, "kstidx.bin"), font.index) &&
                     ReadWholeFile(platform::MakePath(folder, "kstrok.bin"), font.glyphs);
    if (!font.available) CloseKanjiFont(font);
}

void CloseKanjiFont(KanjiFont& font) {
    // Swapping with an empty temporary gives the memory back, which clear() need not do.
    std::vector<unsigned char>().swap(font.index);
    std::vector<unsigned char>().swap(font.glyphs);
    font.available = false;
}

bool KanjiFontAvailable(const KanjiFont& font) { return font.available; }

namespace {

// A sink that discards the segments and keeps their number.
class SegmentCounter final : public SegmentSink {
public:
    void segment(const Segment&) override { ++count; }
    int count = 0;
};

}  // namespace

StrokeDataState KanjiFontState(const KanjiFont& font) {
    if (!KanjiFontAvailable(font)) return StrokeDataState::kStrokeDataMissing;
    // Each glyph is drawn as a text would draw it, into a counter, in a cell
    // of its own size; the first that draws anything makes the font usable.
    GlyphPlacement placement{};
    // With the remaining members zero, this places glyph point (x, y) at exactly (x, y) in the
    // drawing.
    placement.scaleX = 1.0;
    placement.scaleY = 1.0;
    placement.cosAlong = 1.0;
    placement.sinAcross = 1.0;
    // The division drops an incomplete entry at the end, so a 10-byte index has 2 entries. Entries
    // beyond the last indexed code are ignored, as no character could reach them.
    const std::size_t entries =
        std::min<std::size_t>(font.index.size() / 4, static_cast<std::size_t>(kLastIndexedJis - kFirstIndexedJis + 1));
    // Entries that share a glyph are drawn once; one past the glyph file
    // draws nothing.
    std::vector<bool> tried(font.glyphs.size(), false);
    for (std::size_t i = 0; i < entries; ++i) {
        const auto offset = static_cast<std::int32_t>(platform::GetLE32(&font.index[4 * i]));
        // The order of the tests matters: a negative offset would become a huge number in the
        // cast, and the range has to be known before tried is indexed.
        if (offset < 0 || static_cast<std::size_t>(offset) >= tried.size() || tried[static_cast<std::size_t>(offset)]) {
            continue;
        }
        tried[static_cast<std::size_t>(offset)] = true;
        SegmentCounter counter;
        bool leftOut = false;
        // The result is ignored on purpose of the count: a glyph that stops part way still shows
        // that the font can draw, provided a segment came out before the stop.
        DrawGlyph(font, counter, offset, placement, leftOut);
        if (counter.count > 0) return StrokeDataState::kStrokeDataUsable;
    }
    return StrokeDataState::kStrokeDataEmpty;
}

// The output is terminated whenever it has room for at least one byte, and a null text gives an
// empty one. Text that does not fit is cut between characters, not inside one.
void ToFullWidth(const char* text, char* output, std::size_t outputSize) {
    if (output == nullptr || outputSize == 0) return;
    std::size_t used = 0;
    if (text != nullptr) {
        // Leaves room for two more bytes and the terminator. An output of 6 bytes takes two
        // characters: 4 bytes, then the terminator at index 4.
        for (const char* p = text; *p != '\0' && used + 2 < outputSize; ++p) {
            // As signed char, bytes from 0x80 up are negative on every platform, so they fail the
            // lower bound and become the full-width space.
            const auto b = static_cast<signed char>(*p);
            const std::uint16_t wide = (b >= 0x20 && b <= 0x7E) ? kFullWidth[b - 0x20] : kFullWidthSpace;
            // The high byte goes first, the order in which DrawTextStrokes reads lead and trail.
            output[used++] = static_cast<char>(wide >> 8);
            output[used++] = static_cast<char>(wide & 0xFF);
        }
    }
    output[used] = '\0';
}

// Each lead byte covers two JIS rows, and the trail byte tells which. For 0x8140, j1 is 2 * 0x10 +
// 1 = 0x21 and j2 is 0x40 - 0x1F = 0x21, giving 0x2121. For 0x889F, j1 starts at 0x2F, the trail
// drops to 0x9E and selects the second row, giving 0x3021. The input is not checked;
// DrawTextStrokes tests the range of the result.
std::uint16_t SjisToJis(std::uint16_t sjis) {
    auto s1 = static_cast<std::uint8_t>(sjis >> 8);
    auto s2 = static_cast<std::uint8_t>(sjis & 0xFF);
    auto j1 = static_cast<std::uint8_t>(s1 <= 0x9F ? s1 - 0x71 : s1 - 0xB1);
    j1 = static_cast<std::uint8_t>(2 * j1 + 1);
    // 0x7F is not used as a trail byte in Shift JIS, so the values above it move down by one to
    // close the gap.
    if (s2 > 0x7F) s2 = static_cast<std::uint8_t>(s2 - 1);
    std::uint8_t j2;
    if (s2 >= 0x9E) {
        j2 = static_cast<std::uint8_t>(s2 - 0x7D);
        j1 = static_cast<std::uint8_t>(j1 + 1);
    } else {
        j2 = static_cast<std::uint8_t>(s2 - 0x1F);
    }
    return static_cast<std::uint16_t>(j1 << 8 | j2);
}

void SubstituteVerticalForms(int count, std::uint16_t* codes) {
    if (codes == nullptr) return;
    for (int i = 0; i < count; ++i) {
        if (codes[i] < kFirstVerticalCandidate || codes[i] > kLastVerticalCandidate) continue;
        for (const VerticalForm& form : kVerticalForms) {
            if (form.code == codes[i]) {
                codes[i] = form.vertical;
                // Without this, the code just written would be compared with the rest of the
                // table.
                break;
            }
        }
    }
}

// Gives the step from one character's origin to the next. With angle 0, width 3, height 4 and
// spacing 1, direction 1 steps by (0, -5), 2 by (-4, 0), 3 by (0, 5) and any other value by (4,
// 0). Vertical steps use the height, horizontal ones the width.
CharacterAdvance CharacterStep(int direction, double cosAngle, double sinAngle, double width, double height,
                               double spacing) {
    switch (direction) {
        case 1:
            return {(height + spacing) * sinAngle, -(height + spacing) * cosAngle};
        case 2:
            return {-(width + spacing) * cosAngle, -(width + spacing) * sinAngle};
        case 3:
            return {-(height + spacing) * sinAngle, (height + spacing) * cosAngle};
        default:
            return {(width + spacing) * cosAngle, (width + spacing) * sinAngle};
    }
}

// Alignments 1 to 9 form a grid of three columns and three rows, each worth half a cell. Alignment
// 5 has column 1 and row 1 and gives (-0.5, -0.5), centring the cell on the origin; 3 gives -1 in
// x and no shift in y. The offset applies to each character's own cell, not to the length of the
// text.
CellOffset AlignmentOffset(int alignment) {
    if (alignment < 1 || alignment > 9) return {};
    const int column = (alignment - 1) % 3;
    const int row = (alignment - 1) / 3;
    return {-0.5 * column, -0.5 * row};
}

const char* DescribeTextStrokeStatus(TextStrokeStatus status) {
    switch (status) {
        case TextStrokeStatus::kTextStrokesDrawn:
            return "drawn";
        case TextStrokeStatus::kTextStrokesRefused:
            return "not drawn: the stroke font is unavailable, or the text holds no character or more than 256";
    }
    return "unknown status";
}

// The count is in characters, so chars must hold twice as many bytes; no terminator is looked for.
// Refusal happens before anything is drawn. After that the result is kTextStrokesDrawn even if
// each character left a gap, and the warnings tell what is missing.
TextStrokeStatus DrawTextStrokes(const KanjiFont& font, SegmentSink& sink, double x, double y, int count,
                                 const char* chars, float height, float width, float spacing, float angle,
                                 int direction, int alignment, WarningCollector* warnings) {
    if (!KanjiFontAvailable(font) || count < 1 || count > kMaxTextCharacters || chars == nullptr) {
        return TextStrokeStatus::kTextStrokesRefused;
    }

    std::uint16_t jis[kMaxTextCharacters];
    for (int i = 0; i < count; ++i) {
        // Going through unsigned char keeps a lead byte above 0x7F from being sign-extended when
        // it is shifted.
        const auto lead = static_cast<unsigned char>(chars[2 * i]);
        const auto trail = static_cast<unsigned char>(chars[2 * i + 1]);
        jis[i] = SjisToJis(static_cast<std::uint16_t>(lead << 8 | trail));
    }
    // The swap works on the local codes, so later warnings name the vertical form and not the
    // character as given.
    if (direction == 1 || direction == 3) SubstituteVerticalForms(count, jis);

    // Widen first, then compute everything in double precision.
    const double angleDegrees = angle;
    const double theta = angleDegrees * platform::kDegreesToRadians;
    // The across axis lies 90 degrees ahead of the writing direction.
    const double phi = (angleDegrees + 90.0) * platform::kDegreesToRadians;
    const double w = width;
    const double h = height;
    GlyphPlacement placement{};
    placement.cosAlong = std::cos(theta);
    placement.sinAlong = std::sin(theta);
    const CharacterAdvance step = CharacterStep(direction, placement.cosAlong, placement.sinAlong, w, h, spacing);
    const CellOffset cell = AlignmentOffset(alignment);
    placement.cellDx = cell.dx;
    placement.cellDy = cell.dy;
    placement.scaleX = w / kGlyphCellSize;
    placement.scaleY = h / kGlyphCellSize;
    placement.cosAcross = std::cos(phi);
    placement.sinAcross = std::sin(phi);

    ByteCursor index(font.index);
    bool leftOut = false;
    for (int i = 0; i < count; ++i) {
        // The origin is computed from i rather than summed up, so rounding errors do not build up,
        // and a character skipped below still takes its place as a gap.
        placement.originX = x + i * step.x;
        placement.originY = y + i * step.y;
        // Must precede the index lookup, which subtracts the first code to get the entry number.
        if (jis[i] < kFirstIndexedJis || jis[i] > kLastIndexedJis) {
            WarnGlyph(warnings, jis[i], "lies outside the codes of the stroke font and is drawn as a gap");
            continue;
        }
        const unsigned char* entry = nullptr;
        // Entries are 4 bytes each, in code order: the code two above the first is at byte 8.
        if (!index.seek(static_cast<long long>(jis[i] - kFirstIndexedJis) * 4) || (entry = index.read(4)) == nullptr) {
            WarnGlyph(warnings, jis[i], "has no index entry in kstidx.bin (the file is short) and is drawn as a gap");
            continue;
        }
        const auto offset = static_cast<std::int32_t>(platform::GetLE32(entry));
        // A negative offset in the index marks a code without a glyph.
        if (offset < 0) {
            WarnGlyph(warnings, jis[i], "has no glyph in the stroke font and is drawn as a gap");
            continue;
        }
        if (!DrawGlyph(font, sink, offset, placement, leftOut)) {
            WarnGlyph(warnings, jis[i], "has a glyph that kstrok.bin does not hold whole; drawn as far as it goes");
        }
    }
    // Given once for the whole text, however many strokes were left out.
    if (leftOut) Warn(warnings, warn::kStrokePointNotFinite, 0, kStrokeNotFiniteMessage);
    return TextStrokeStatus::kTextStrokesDrawn;
}

}  // namespace kelvorin
