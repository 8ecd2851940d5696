// Kanji stroke font: annotations drawn as LINE entities.
//
// The font is two little-endian files in the support folder:
//   kstidx.bin  one signed 32-bit entry per JIS code 0x2120..0x7A20, in code
//               order; an entry >= 0 is the glyph's byte offset in kstrok.bin,
//               a negative entry means "no glyph".
//   kstrok.bin  per glyph: stroke count (int16), then per stroke a point
//               count (int16, 0..256) and that many (x, y) byte pairs in a
//               255 x 255 cell, y upward, origin at the cell's lower-left.
// OpenKanjiFont reads both files into memory (the whole font is well under a
// megabyte), so drawing touches no file and one font serves any number of
// threads at once. A glyph is taken from the bytes exactly as a positioned
// read of the files would give it, lying offsets and counts included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "EnumList.h"
#include "Warnings.h"
#include "stroke/StrokeSink.h"

namespace kelvorin {

// Cell size of the font in glyph units (both directions).
inline constexpr int kGlyphCellSize = 255;
// Most characters one text may hold, and most points one stroke may hold.
inline constexpr int kMaxTextCharacters = 256;
inline constexpr int kMaxGlyphStrokePoints = 256;
// JIS codes covered by the index.
inline constexpr int kFirstIndexedJis = 0x2120;
inline constexpr int kLastIndexedJis = 0x7A20;

// The kanji stroke font of a run: the bytes of both files, read once.
struct KanjiFont {
    std::vector<unsigned char> index;   // kstidx.bin
    std::vector<unsigned char> glyphs;  // kstrok.bin
    bool available = false;             // both files were opened
};

// Reads "<folder>/kstidx.bin" and "<folder>/kstrok.bin" into the font; when
// either cannot be opened the font is unavailable.
void OpenKanjiFont(KanjiFont& font, const std::string& folder);
// Releases the font's bytes; it is unavailable afterwards.
void CloseKanjiFont(KanjiFont& font);
bool KanjiFontAvailable(const KanjiFont& font);

// Whether stroke data can draw: usable; missing (a file is missing,
// unreadable or not whole); or empty, available but without a single glyph
// or symbol that draws a segment (an empty kstrok.bin, say). Drawing with
// empty data would leave every annotation or symbol out of the drawing, so
// the front ends refuse it before a run as they refuse missing data.
enum class StrokeDataState : std::int32_t {
    kStrokeDataUsable = 0,
    kStrokeDataMissing = -1,
    kStrokeDataEmpty = -2,
};

// The state of the font: usable when at least one glyph of its index draws
// at least one segment.
StrokeDataState KanjiFontState(const KanjiFont& font);

// Single-byte text to two-byte full-width Shift JIS; output receives two bytes
// per input byte and a terminating zero byte, never more than outputSize bytes
// (a text too long for the buffer is cut at a whole character). Printable
// ASCII 0x20..0x7E maps to its full-width form (the backquote to the
// full-width space, the backslash to the yen sign); every other byte,
// half-width katakana included, becomes the full-width space.
void ToFullWidth(const char* text, char* output, std::size_t outputSize);

// Shift JIS character (lead byte in the high byte) to its JIS X 0208 code
// (row byte high). Pure byte arithmetic modulo 256, no validity check.
std::uint16_t SjisToJis(std::uint16_t sjis);

// The cells where the font keeps the vertical forms of brackets, dashes and
// the like (empty in JIS X 0208).
inline constexpr std::uint16_t kFirstVerticalForm = 0x2321;
inline constexpr std::uint16_t kLastVerticalForm = 0x232C;

// Replaces, in place, each of the count codes that has a vertical form by
// that form (brackets, dashes, the long-vowel mark, wave dash and so on; the
// forms live in the otherwise empty JIS cells 0x2321..0x232C).
void SubstituteVerticalForms(int count, std::uint16_t* codes);

// Offset from one character's origin to the next, in drawing units.
struct CharacterAdvance {
    double x = 0.0;
    double y = 0.0;
};
// Direction 0: along the baseline; 1: down across it (vertical writing);
// 2: backward along it; 3: up across it. Other values step as direction 0.
CharacterAdvance CharacterStep(int direction, double cosAngle, double sinAngle, double width, double height,
                               double spacing);

// Shift of a character's cell against its origin, in cells: dx along the
// baseline, dy across it.
struct CellOffset {
    double dx = 0.0;
    double dy = 0.0;
};
// Alignment 1..9: 1 puts the origin at the cell's lower-left corner, 3 at its
// lower-right, 7 at its upper-left, 9 at its upper-right, 5 at the centre.
// Other values give no offset, as alignment 1.
CellOffset AlignmentOffset(int alignment);

// Results of DrawTextStrokes.
#define KELVORIN_TEXT_STROKE_STATUSES(X, E)                                       \
    X(E, kTextStrokesDrawn, 0)    /* drawn; characters without a glyph as gaps */ \
    X(E, kTextStrokesRefused, -1) /* nothing drawn: the font is unavailable, or the count is below 1 or above 256 */
enum class TextStrokeStatus : std::int32_t { KELVORIN_TEXT_STROKE_STATUSES(KELVORIN_ENUMERATOR, TextStrokeStatus) };

// Every value of the list above, in its order.
inline constexpr TextStrokeStatus kTextStrokeStatuses[] = {
    KELVORIN_TEXT_STROKE_STATUSES(KELVORIN_ENUM_VALUE, TextStrokeStatus)};

// Short English description of a text stroke status ("unknown status" for
// any other value).
const char* DescribeTextStrokeStatus(TextStrokeStatus status);

// Draws count two-byte Shift JIS characters (2 * count bytes at chars) from
// font into sink, one segment per pair of consecutive stroke points; (x, y)
// is the insertion point in final drawing coordinates, height, width and
// spacing are in drawing units, angle in degrees counter-clockwise. Vertical
// forms are used for odd directions. A character without glyph leaves a gap
// of one step.
// A character drawn as a gap, or a glyph that the glyph file does not hold
// whole, goes to `warnings` (when not null) as a glyph-missing warning.
[[nodiscard]] TextStrokeStatus DrawTextStrokes(const KanjiFont& font, SegmentSink& sink, double x, double y, int count,
                                               const char* chars, float height, float width, float spacing,
                                               float angle, int direction, int alignment,
                                               WarningCollector* warnings = nullptr);

}  // namespace kelvorin
