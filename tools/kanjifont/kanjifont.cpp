// Kanji stroke font generator: renders every JIS X 0208 character of a thin
// Japanese outline font, thins each glyph to its centre lines and writes the
// stroke font files kstidx.bin and kstrok.bin.
//
// kstidx.bin: one little-endian int32 per JIS code 0x2120..0x7A20, the byte
// offset of the glyph in kstrok.bin or -1. kstrok.bin: per glyph an int16
// stroke count, then per stroke an int16 point count and that many (x, y)
// byte pairs in a 255 x 255 cell, y upward, origin at the cell's lower left.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_TRUETYPE_TABLES_H
#include FT_SFNT_NAMES_H

#include <hb-ft.h>
#include <hb.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Skeleton.h"

using kanjifont::Image;
using kanjifont::Polyline;
using kanjifont::Pt;

namespace {

// Turns a font into two binary files of pen strokes, working from a list of jobs that main builds,
// one per JIS code the font can supply. Character codes are decoded with iconv and mapped to glyph
// indices, the alphabets get a common lift, and then a pool of threads takes jobs off an atomic
// counter and stores each result under its job's index. For one job, Worker::Run gathers the
// outline, places it in the em box, renders it to a binary image and turns each connected part of
// the ink into rings or centre lines. Params and FontInfo are shared read-only by the threads and
// must be final before the pool starts. After the join a single thread composes the one synthetic
// glyph, cuts long strokes, and writes index, strokes and statistics.
constexpr int kFirstCode = 0x2120;
constexpr int kLastCode = 0x7A20;
// Coordinates run from 0 to 255 inclusive, so each one fits an unsigned byte and the cell is 255
// steps wide.
constexpr int kCell = 255;
// Most points one stroke may have in the output file; main cuts longer strokes into pieces that
// share their end points.
constexpr int kMaxPoints = 256;

// Lengths are kept in cell units, so the same settings work at any render size. Worker multiplies
// them by ppem / 255: at 512 pixels per em one unit is about 2.008 pixels, so the default spur of
// 6 becomes about 12 pixels.
struct Params {
    std::string font;
    int faceIndex = 0;
    std::string outDir = ".";
    std::string reportPath;
    int ppem = 512;           // render size, pixels per em
    int threshold = 128;      // coverage (of 255) that counts as ink
    double spur = 6.0;        // cell units
    double merge = 5.0;       // cell units
    double join = 40.0;       // degrees
    double direction = 8.0;   // cell units
    double simplify = 1.0;    // cell units
    double blob = 9.0;        // cell units of half width above which a part is filled
    double ringStep = 4.0;    // cell units between fill rings
    double thick = 6.0;       // cell units of half width that count as thick
    double thickShare = 0.2;  // share of a part's ink that is thick in a filled part
    double teardrop = 8.0;    // cell units of half width of a thick, short part
    double shortness = 10.0;  // skeleton length per half width below which such a part is filled
    double lift = 15.0;       // at most this many cell units of lift for an alphabet's baseline
    // Zero or less means one thread per hardware thread.
    int threads = 0;
};

// Affine placement of one outline in font units: p' = scale * p + (dx, dy).
struct Piece {
    FT_UInt glyph = 0;
    double scale = 1.0;
    double dx = 0.0;
    double dy = 0.0;
};

// One character to draw and the cell code it is filed under. Pieces are indices into the font plus
// a placement, not outlines, so every worker can load them from its own face. A nearlyEqual job
// has no pieces: Run returns it empty and main fills in its strokes after the threads have
// finished.
struct Job {
    int code = 0;
    char32_t unicode = 0;
    bool vertical = false;
    bool composed = false;  // pieces carry their final placement
    std::vector<Piece> pieces;
    // Latin, Greek and Cyrillic: the whole alphabet is lifted and its
    // descenders shortened alike, so that letters keep one baseline in the cell
    double lift = 0.0;     // font units added to every y
    double descent = 1.0;  // factor applied to y below the baseline
    bool nearlyEqual = false;  // ≒, which the font lacks: made from ＝ and two dots
};

// Result of one job. Strokes are in cell coordinates. The counters are sums of pixels and samples,
// not percentages, so that main can add them over many glyphs and divide once at the end.
struct GlyphOut {
    std::vector<std::vector<std::pair<int, int>>> strokes;
    std::string note;
    // quality: skeleton pixels and those within 0.8 / 1.5 units of the output
    long skeleton = 0, near08 = 0, near15 = 0;
    // output samples and those off the ink by more than one unit
    long samples = 0, offInk = 0;
    bool filled = false;
    std::string fills;  // half width (units) and skeleton length (px) of each filled part
};

struct FontInfo {
    int upm = 1000;
    int emBottom = -120;  // font units of the em box's lower edge
    std::string copyright, version, family;
};

// Converts the n bytes of one character to a code point, or gives nothing if the bytes are
// unassigned in the source encoding. n may be at most 4, the size of the input buffer.
std::optional<char32_t> Decode(iconv_t cd, const unsigned char* bytes, std::size_t n) {
    char in[4];
    std::memcpy(in, bytes, n);
    unsigned char out[8] = {};
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    std::size_t il = n, ol = sizeof out;
    // Puts the descriptor back into its initial state, because it is reused for thousands of
    // characters and a failed conversion must not influence the next one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // One UTF-32 code point uses 4 of the 8 output bytes, so exactly 4 must be left. A sequence
    // that decodes to two code points leaves 0 and is refused, as is input that was not consumed
    // completely.
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0 || ol != 4) return std::nullopt;
    const char32_t u = static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<unsigned>(out[3]) << 24));
    if (u == 0 || u == 0xFFFD) return std::nullopt;
    return u;
}

// Two JIS rows share one Shift_JIS lead byte: odd rows take the lower trail bytes, even rows those
// from 0x9F up. Trail bytes skip 0x7F, hence the step from 0x1F to 0x20, and lead bytes skip 0xA0
// to 0xDF, hence 0xB0 after row byte 0x5E. Row 13, cell 1 is 0x2D21: the lead is 0x17 + 0x70 =
// 0x87, the trail 0x21 + 0x1F = 0x40, giving 0x8740.
int JisToSjis(int jis) {
    int j1 = jis >> 8, j2 = jis & 0xFF;
    int s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
    int s2 = j2 + ((j1 & 1) ? (j2 >= 0x60 ? 0x20 : 0x1F) : 0x7E);
    return (s1 << 8) | s2;
}

// Returns the first name record with this id for the Windows platform (3) in US English (0x409),
// converted to UTF-8, or an empty string if the font has none. The other platforms are passed over
// because their strings may use other encodings.
std::string SfntName(FT_Face face, FT_UShort id) {
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0) continue;
        if (name.name_id != id || name.platform_id != 3 || name.language_id != 0x409) continue;
        std::string s;
        // The record holds big-endian 16-bit units and is not null-terminated, so the loop goes by
        // string_len; the test on k + 1 drops an odd last byte.
        for (FT_UInt k = 0; k + 1 < name.string_len; k += 2) {
            const unsigned c = (name.string[k] << 8) | name.string[k + 1];
            if (c < 0x80) s.push_back(static_cast<char>(c));
            else if (c < 0x800) {
                s.push_back(static_cast<char>(0xC0 | (c >> 6)));
                s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            } else {
                s.push_back(static_cast<char>(0xE0 | (c >> 12)));
                s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
        return s;
    }
    return {};
}

// The vertical form the font's 'vert' substitution gives for a character.
FT_UInt VerticalGlyph(hb_font_t* font, char32_t u) {
    // The character is shaped as a one-character run set top to bottom with 'vert' requested. Only
    // the glyph index is taken from the result; positions are ignored. If the font has no
    // substitution, the ordinary glyph comes back, so the caller has to compare the result with
    // the horizontal glyph.
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf32(buf, reinterpret_cast<const uint32_t*>(&u), 1, 0, 1);
    hb_buffer_set_direction(buf, HB_DIRECTION_TTB);
    hb_buffer_set_script(buf, HB_SCRIPT_HAN);
    hb_buffer_set_language(buf, hb_language_from_string("ja", -1));
    hb_feature_t feature;
    hb_feature_from_string("vert", -1, &feature);
    hb_shape(font, buf, &feature, 1);
    unsigned len = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &len);
    // After shaping, the codepoint field holds a glyph index and no longer a character. Anything
    // but a single glyph cannot serve as one vertical form and is reported as 0, the index of the
    // missing glyph.
    const FT_UInt g = len == 1 ? info[0].codepoint : 0;
    hb_buffer_destroy(buf);
    return g;
}

// Storage for the combined outline of a job's pieces, with points in 1/64 font units. As in
// FreeType, a contour entry is the index of that contour's last point.
struct Outline {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> contours;
};

// Copies one loaded glyph to the end of the outline. The copy is necessary because the next
// FT_Load_Glyph on the same face overwrites the glyph slot that src lies in. Contour ends are
// moved by the number of points already present: after a piece of 40 points, a contour ending at
// point 9 ends at point 49.
void Append(Outline& out, const FT_Outline& src, const Piece& piece) {
    const short base = static_cast<short>(out.points.size());
    for (int i = 0; i < src.n_points; ++i) {
        // font units scaled to 1/64 so that the placement keeps sub-unit precision
        out.points.push_back(FT_Vector{static_cast<FT_Pos>(std::lround((src.points[i].x * piece.scale + piece.dx) * 64.0)),
                                       static_cast<FT_Pos>(std::lround((src.points[i].y * piece.scale + piece.dy) * 64.0))});
        out.tags.push_back(src.tags[i]);
    }
    for (int c = 0; c < src.n_contours; ++c) out.contours.push_back(static_cast<short>(base + src.contours[c]));
}

// Wraps the vectors as an FT_Outline without copying. The view owns nothing, must not be released
// through FreeType, and is valid only until the vectors grow or go away; changes to point
// coordinates show through it. Flags of 0 select the non-zero winding rule, under which
// overlapping contours of the same direction fill as one shape.
FT_Outline View(Outline& o) {
    FT_Outline v{};
    v.n_points = static_cast<short>(o.points.size());
    v.n_contours = static_cast<short>(o.contours.size());
    v.points = o.points.data();
    v.tags = o.tags.data();
    v.contours = o.contours.data();
    v.flags = 0;
    return v;
}

// Turns jobs into strokes, one instance per thread. A FreeType face keeps the last loaded glyph in
// its slot, so threads sharing a face would overwrite each other's outlines; each worker therefore
// opens the font itself. Params and FontInfo are held by reference and must outlive the worker.
class Worker {
public:
    Worker(const Params& params, const FontInfo& info) : p_(params), info_(info) {
        FT_Init_FreeType(&lib_);
        if (FT_New_Face(lib_, p_.font.c_str(), p_.faceIndex, &face_) != 0) face_ = nullptr;
    }
    ~Worker() {
        if (face_) FT_Done_Face(face_);
        FT_Done_FreeType(lib_);
    }
    // The destructor releases the face and the library, so a copy would release them a second
    // time.
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Stages run in a fixed order, since each needs the previous one's result: load, place,
    // render, extract strokes. A glyph that fails to load or has no points returns without
    // strokes; main still writes a record for it with a stroke count of 0, so its index entry is
    // not -1.
    GlyphOut Run(const Job& job) {
        GlyphOut out;
        Outline outline;
        double advance = 0.0;
        for (const Piece& piece : job.pieces) {
            // Unscaled loading yields whole font units, which makes the placement arithmetic
            // independent of the render size.
            if (FT_Load_Glyph(face_, piece.glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
                face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
                out.note = "glyph load failed";
                return out;
            }
            advance = std::max(advance, static_cast<double>(face_->glyph->metrics.horiAdvance));
            Append(outline, face_->glyph->outline, piece);
        }
        if (outline.points.empty()) return out;  // a space: no ink, no strokes
        Place(outline, advance, job, out);
        Image ink = Render(outline);
        Strokes(ink, out);
        return out;
    }

private:
    // Half-width glyphs are centred in the cell; ink that leaves the em box
    // (descenders, tall brackets) is moved and if need be scaled into it.
    void Place(Outline& o, double advance, const Job& job, GlyphOut& out) {
        // All limits here are in 1/64 font units, like the points. With 1000 units per em and a
        // lower edge of -120 the em box reaches from -120 to 880.
        const double upm = info_.upm;
        const double bottom = info_.emBottom * 64.0, top = (info_.emBottom + upm) * 64.0;
        for (FT_Vector& v : o.points) {
            const double y = static_cast<double>(v.y);
            // The descender is shortened before the lift is added, because y < 0 means below the
            // baseline only while the baseline is still at 0. With the defaults, a factor of 1 and
            // a lift of 0, the point stays where it was.
            v.y = static_cast<FT_Pos>(std::lround((y < 0.0 ? y * job.descent : y) + job.lift * 64.0));
        }
        double shift = 0.0;
        // A glyph with an advance of 500 in a 1000-unit em moves right by 250 units, which is
        // 16000 in 1/64 units. Advances from 95 % of the em upwards count as full width and are
        // left alone.
        if (!job.composed && advance < upm * 0.95) shift = (upm - advance) / 2.0 * 64.0;
        for (FT_Vector& v : o.points) v.x += static_cast<FT_Pos>(std::lround(shift));
        FT_Outline view = View(o);
        FT_BBox box;
        // This is the exact box of the curves, not of their control points, so a control point
        // that lies outside the em box does not by itself cause a fit.
        FT_Outline_Get_BBox(&view, &box);
        const double margin = upm * 0.01 * 64.0;
        const double left = margin, right = upm * 64.0 - margin, lo = bottom + margin, hi = top - margin;
        // The test uses the full em box, the fit below the box less 1 % on each side. A glyph that
        // just touches the edge is therefore left as drawn, whereas one that reaches y = 885 in a
        // box ending at 880 is brought down to 870, a move of -15 units.
        if (box.xMin >= 0 && box.xMax <= upm * 64.0 && box.yMin >= bottom && box.yMax <= top) return;
        // One factor for both axes keeps the glyph's proportions. Starting from 1 and taking
        // minima, it can shrink the glyph but not enlarge it.
        double scale = 1.0;
        const double bw = static_cast<double>(box.xMax - box.xMin), bh = static_cast<double>(box.yMax - box.yMin);
        if (bw > right - left) scale = std::min(scale, (right - left) / bw);
        if (bh > hi - lo) scale = std::min(scale, (hi - lo) / bh);
        // scale about the box centre, then move the least that brings it inside
        const double cx = (box.xMin + box.xMax) / 2.0, cy = (box.yMin + box.yMax) / 2.0;
        const double x0 = cx + (box.xMin - cx) * scale, x1 = cx + (box.xMax - cx) * scale;
        const double y0 = cy + (box.yMin - cy) * scale, y1 = cy + (box.yMax - cy) * scale;
        // After scaling, the box is no larger than the target, so apart from rounding it can stick
        // out on one side per axis at most; one correction per axis is enough.
        double mx = 0.0, my = 0.0;
        if (x0 < left) mx = left - x0;
        else if (x1 > right) mx = right - x1;
        if (y0 < lo) my = lo - y0;
        else if (y1 > hi) my = hi - y1;
        for (FT_Vector& v : o.points) {
            v.x = static_cast<FT_Pos>(std::lround(cx + (static_cast<double>(v.x) - cx) * scale + mx));
            v.y = static_cast<FT_Pos>(std::lround(cy + (static_cast<double>(v.y) - cy) * scale + my));
        }
        std::ostringstream note;
        note << "fitted: scale " << scale << " move " << mx / 64.0 << "," << my / 64.0;
        out.note = note.str();
    }

    // Empty border around the em square, 16 pixels at 512 per em, which makes the image 544 pixels
    // wide. Ink at the edge of the em box thus still has background beside it. Strokes and Measure
    // must subtract and add this same border when they change between pixels and cell units.
    int Margin() const { return p_.ppem / 32; }
    int Size() const { return p_.ppem + 2 * Margin(); }

    Image Render(Outline& o) {
        // Rasterises a copy of the outline, so the placed outline itself keeps its units.
        const int size = Size();
        const double k = static_cast<double>(p_.ppem) / info_.upm;
        Outline px = o;
        for (FT_Vector& v : px.points) {
            // v is in 1/64 font units; the result in 26.6 pixels
            v.x = static_cast<FT_Pos>(std::lround(static_cast<double>(v.x) * k + Margin() * 64.0));
            // Multiplying 1/64 font units by pixels per font unit gives 1/64 pixels, the 26.6
            // format FreeType renders from. The em box's lower edge goes to the top of the border:
            // with 1000 units per em, a lower edge of -120 and 512 pixels per em, the baseline
            // lands at 120 * 0.512 + 16 = 77.44 pixels.
            v.y = static_cast<FT_Pos>(std::lround((static_cast<double>(v.y) - info_.emBottom * 64.0) * k + Margin() * 64.0));
        }
        FT_Outline view = View(px);
        std::vector<unsigned char> buffer(static_cast<std::size_t>(size) * size, 0);
        FT_Bitmap bitmap{};
        bitmap.rows = static_cast<unsigned>(size);
        bitmap.width = static_cast<unsigned>(size);
        // A positive pitch means that the buffer's first row is the top of the picture.
        bitmap.pitch = size;
        bitmap.buffer = buffer.data();
        bitmap.num_grays = 256;
        bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
        FT_Outline_Get_Bitmap(lib_, &view, &bitmap);
        // Image counts rows from the bottom, so the copy turns the picture over: buffer row 0 of
        // 544 becomes y = 543. A pixel is ink when its coverage reaches the threshold.
        Image ink(size, size);
        for (int row = 0; row < size; ++row)
            for (int x = 0; x < size; ++x)
                if (buffer[static_cast<std::size_t>(row) * size + x] >= p_.threshold) ink.at(x, size - 1 - row) = 1;
        return ink;
    }

    // The em square maps onto the whole cell, so unit 0 is its left or lower edge and unit 255 its
    // right or upper edge.
    double PxPerUnit() const { return static_cast<double>(p_.ppem) / kCell; }

    void Strokes(Image& ink, GlyphOut& out) {
        // Each connected part of the ink is either filled with rings or traced along its centre
        // line. First, per-part statistics are gathered, then the parts are classified, the filled
        // ones are taken out of the skeleton, and what remains is traced in one call.
        const double unit = PxPerUnit();
        // Holes have to be closed first because labels, distances and skeleton are all derived
        // from this image and must agree pixel by pixel. The limit counts pixels: 24 of them are
        // about 6 square cell units at 512 pixels per em, and more or less at other sizes.
        kanjifont::FillSmallHoles(ink, 24);
        std::vector<int> label;
        const int parts = kanjifont::LabelComponents(ink, label);
        const std::vector<float> dist = kanjifont::DistanceTransform(ink);
        Image skel = kanjifont::Thin(ink);
        std::vector<float> maxDist(static_cast<std::size_t>(parts), 0.0f);
        std::vector<long> skelCount(static_cast<std::size_t>(parts), 0);
        std::vector<long> area(static_cast<std::size_t>(parts), 0);
        std::vector<long> thickArea(static_cast<std::size_t>(parts), 0);
        for (std::size_t i = 0; i < label.size(); ++i) {
            if (label[i] < 0) continue;
            ++area[static_cast<std::size_t>(label[i])];
            // At the defaults a pixel counts as thick when it lies more than about 12 pixels from
            // the background.
            if (dist[i] > p_.thick * unit) ++thickArea[static_cast<std::size_t>(label[i])];
            maxDist[static_cast<std::size_t>(label[i])] = std::max(maxDist[static_cast<std::size_t>(label[i])], dist[i]);
            if (skel.v[i]) ++skelCount[static_cast<std::size_t>(label[i])];
        }
        // A part is filled when much of its ink is far thicker than a stroke
        // (● ■ 【), when it is thick and short (the teardrops of ， ‘ ”), or
        // when it is so compact that its skeleton is hardly longer than it is
        // thick (． ・). Where strokes cross at acute angles the ink is locally
        // thick too, but only on a small share of a long part.
        std::vector<bool> blob(static_cast<std::size_t>(parts), false);
        for (int c = 0; c < parts; ++c) {
            const std::size_t k = static_cast<std::size_t>(c);
            // At 512 pixels per em the default limits are about 18.1 pixels for blob and 16.1 for
            // teardrop. A part with a half width of 17 and a skeleton of 150 pixels is filled by
            // the second test, since 150 < 10 * 17. A bar with a half width of 5 and a skeleton of
            // 300 passes none of them and is traced.
            blob[k] = (maxDist[k] > p_.blob * unit && thickArea[k] > p_.thickShare * area[k]) ||
                      (maxDist[k] > p_.teardrop * unit && skelCount[k] < p_.shortness * maxDist[k]) ||
                      skelCount[k] < 3.0 * maxDist[k];
        }
        std::vector<Polyline> lines;
        Image thinPart = skel;
        for (int c = 0; c < parts; ++c) {
            if (!blob[static_cast<std::size_t>(c)]) continue;
            out.filled = true;
            {
                // The third figure is area divided by skeleton length, roughly the part's mean
                // width in cell units. The lower bound of 1 avoids dividing by zero for a part
                // without skeleton pixels.
                char buf[64];
                std::snprintf(buf, sizeof buf, " fill(%.1f,%ld,%.1f)", maxDist[static_cast<std::size_t>(c)] / unit,
                              skelCount[static_cast<std::size_t>(c)],
                              area[static_cast<std::size_t>(c)] / std::max(1.0, static_cast<double>(skelCount[static_cast<std::size_t>(c)])) / unit);
                out.fills += buf;
            }
            // The region holds this part alone, so its rings do not mix with neighbouring ink. Its
            // pixels are cleared from thinPart at the same time; otherwise the part would be
            // traced as a line as well.
            Image region(ink.w, ink.h);
            for (std::size_t i = 0; i < label.size(); ++i)
                if (label[i] == c) {
                    region.v[i] = 1;
                    thinPart.v[i] = 0;
                }
            // The first ring runs 2 pixels inside the edge, about one cell unit at the default
            // size; the following ones are 4 units, about 8 pixels, apart by default.
            for (Polyline& l : kanjifont::RingFill(region, 2.0, p_.ringStep * unit, p_.simplify * unit)) lines.push_back(std::move(l));
        }
        // Lengths are converted from cell units to pixels; the angle needs no conversion.
        kanjifont::TraceParams tp;
        tp.spurPx = p_.spur * unit;
        tp.mergePx = p_.merge * unit;
        tp.joinAngleDeg = p_.join;
        tp.directionPx = p_.direction * unit;
        tp.simplifyPx = p_.simplify * unit;
        for (Polyline& l : kanjifont::TraceSkeleton(thinPart, dist, tp)) lines.push_back(std::move(l));

        const double margin = Margin();
        for (const Polyline& line : lines) {
            std::vector<std::pair<int, int>> stroke;
            for (const Pt& pt : line) {
                // Undoes the border and the scale of Render: a point at x = 272.5 gives 256.5 /
                // 2.008 = 127.7 and becomes 128. The clamp keeps points from the border area
                // within the byte range the file format allows.
                const int x = std::clamp(static_cast<int>(std::lround((pt.x - margin) / unit)), 0, kCell);
                const int y = std::clamp(static_cast<int>(std::lround((pt.y - margin) / unit)), 0, kCell);
                // A unit is about two pixels wide, so neighbouring points can round to the same
                // position; repeats would add points without adding any line.
                if (!stroke.empty() && stroke.back() == std::make_pair(x, y)) continue;
                stroke.emplace_back(x, y);
            }
            if (stroke.empty()) continue;
            if (stroke.size() == 1) {
                // a dot still has to show: one unit long
                stroke.emplace_back(std::min(stroke[0].first + 1, kCell), stroke[0].second);
            }
            out.strokes.push_back(std::move(stroke));
        }
        Orient(out.strokes);
        Measure(skel, thinPart, ink, out);
    }

    // Strokes start at their upper or left end and are listed top to bottom,
    // left to right, the order a pen would roughly take.
    static void Orient(std::vector<std::vector<std::pair<int, int>>>& strokes) {
        // Directions must be settled before the sort, because the sort compares the strokes' first
        // points.
        for (auto& s : strokes) {
            // Closed rings have no end to prefer and keep their direction.
            if (s.front() == s.back()) continue;
            const int dx = s.back().first - s.front().first, dy = s.back().second - s.front().second;
            // The longer axis decides, and y points upward. A stroke from (10, 20) to (15, 200)
            // has dy = 180 against dx = 5, so it ends at the top and is reversed. Equal distances
            // are treated as horizontal.
            const bool reverse = std::abs(dy) > std::abs(dx) ? dy > 0 : dx < 0;
            if (reverse) std::reverse(s.begin(), s.end());
        }
        // Being stable, the sort leaves strokes that share a starting point, such as rings with
        // the same start, in the order they were produced.
        std::stable_sort(strokes.begin(), strokes.end(), [](const auto& a, const auto& b) {
            if (a.front().second != b.front().second) return a.front().second > b.front().second;
            return a.front().first < b.front().first;
        });
    }

    void Measure(const Image& skel, const Image& thinPart, const Image& ink, GlyphOut& out) const {
        // Checks the result in both directions: whether the centre line is covered by strokes, and
        // whether the strokes lie on ink. The strokes are taken back to pixels from their rounded
        // cell coordinates, so the figures include the error of rounding and clamping.
        const double unit = PxPerUnit();
        const double margin = Margin();
        std::vector<std::pair<Pt, Pt>> segs;
        for (const auto& s : out.strokes)
            for (std::size_t i = 1; i < s.size(); ++i)
                segs.push_back({Pt{s[i - 1].first * unit + margin, s[i - 1].second * unit + margin},
                                Pt{s[i].first * unit + margin, s[i].second * unit + margin}});
        // Distance from a point to a segment: the point is projected onto the line and the
        // projection clamped to the ends. A segment of zero length is measured from its start.
        auto segDist = [](const Pt& q, const Pt& a, const Pt& b) {
            const double vx = b.x - a.x, vy = b.y - a.y, l2 = vx * vx + vy * vy;
            double t = l2 > 0 ? ((q.x - a.x) * vx + (q.y - a.y) * vy) / l2 : 0.0;
            t = std::clamp(t, 0.0, 1.0);
            return std::hypot(q.x - a.x - t * vx, q.y - a.y - t * vy);
        };
        for (int y = 0; y < skel.h; ++y)
            for (int x = 0; x < skel.w; ++x) {
                // Filled parts were removed from thinPart, so they do not count as uncovered
                // centre line.
                if (!thinPart.on(x, y)) continue;
                const Pt q{x + 0.5, y + 0.5};
                double best = 1e9;
                for (const auto& sg : segs) best = std::min(best, segDist(q, sg.first, sg.second));
                ++out.skeleton;
                if (best <= 0.8 * unit) ++out.near08;
                if (best <= 1.5 * unit) ++out.near15;
            }
        // sample the output every pixel and look for ink within one unit
        const int reach = static_cast<int>(std::ceil(unit));
        for (const auto& sg : segs) {
            const double len = std::hypot(sg.second.x - sg.first.x, sg.second.y - sg.first.y);
            // At least one step, so that a segment shorter than a pixel is still sampled at both
            // ends and the division below has no zero divisor.
            const int n = std::max(1, static_cast<int>(len));
            for (int i = 0; i <= n; ++i) {
                const double t = static_cast<double>(i) / n;
                const int x = static_cast<int>(sg.first.x + t * (sg.second.x - sg.first.x));
                const int y = static_cast<int>(sg.first.y + t * (sg.second.y - sg.first.y));
                bool found = false;
                for (int dy = -reach; dy <= reach && !found; ++dy)
                    for (int dx = -reach; dx <= reach && !found; ++dx) found = ink.on(x + dx, y + dy);
                ++out.samples;
                if (!found) ++out.offInk;
            }
        }
    }

    const Params& p_;
    const FontInfo& info_;
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};

// Appends the low bytes of v, least significant first, whatever the byte order of the machine.
// 0x1234 in two bytes gives 34 12, and -1 cast to unsigned gives FF FF FF FF in four.
void PutLe(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool WriteFile(const std::string& path, const std::string& data) {
    // Binary mode keeps line-feed bytes in the stroke data from being translated on platforms that
    // do so. If the file cannot be opened, the stream is already in a failed state and the
    // function returns false.
    std::ofstream f(path, std::ios::binary);
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(f);
}

// Synthetic shapes with known centre lines: a 45° bar (a common thinning
// method loses half of one), a horizontal bar, a cross that must stay two
// strokes and a grid like 田 that must not fall apart at its junctions.
int SelfTest() {
    // The bars of a case must each have two distinct ends, since the drawing code divides by their
    // squared length.
    struct Case {
        const char* name;
        std::vector<std::array<double, 4>> bars;  // centre lines x0, y0, x1, y1 in pixels
        std::size_t maxStrokes;
    };
    const std::vector<Case> cases = {
        {"45-degree bar", {{40, 40, 400, 400}}, 1},
        {"135-degree bar", {{40, 400, 400, 40}}, 1},
        {"horizontal bar", {{40, 220, 400, 220}}, 1},
        {"cross", {{40, 220, 400, 220}, {220, 40, 220, 400}}, 2},
        {"grid", {{60, 60, 380, 60}, {60, 220, 380, 220}, {60, 380, 380, 380}, {60, 60, 60, 380}, {220, 60, 220, 380}, {380, 60, 380, 380}}, 6},
    };
    int failures = 0;
    for (const Case& c : cases) {
        Image ink(440, 440);
        double inkLength = 0.0;
        for (const auto& b : c.bars) inkLength += std::hypot(b[2] - b[0], b[3] - b[1]);
        for (int y = 0; y < ink.h; ++y)
            for (int x = 0; x < ink.w; ++x)
                for (const auto& b : c.bars) {
                    // A pixel is ink when its centre lies within 6 pixels of a bar's centre line.
                    // The position along the bar is clamped to its ends, so the bars are 12 pixels
                    // wide with round ends.
                    const double vx = b[2] - b[0], vy = b[3] - b[1], l2 = vx * vx + vy * vy;
                    const double t = std::clamp(((x + 0.5 - b[0]) * vx + (y + 0.5 - b[1]) * vy) / l2, 0.0, 1.0);
                    if (std::hypot(x + 0.5 - b[0] - t * vx, y + 0.5 - b[1] - t * vy) <= 6.0) ink.at(x, y) = 1;
                }
        const std::vector<float> dist = kanjifont::DistanceTransform(ink);
        // Close to what the program's default spur, merge and direction come to at 512 pixels per
        // em.
        kanjifont::TraceParams tp;
        tp.spurPx = 12.0;
        tp.mergePx = 10.0;
        tp.directionPx = 16.0;
        const std::vector<Polyline> lines = kanjifont::TraceSkeleton(kanjifont::Thin(ink), dist, tp);
        double length = 0.0;
        for (const Polyline& l : lines)
            for (std::size_t i = 1; i < l.size(); ++i) length += std::hypot(l[i].x - l[i - 1].x, l[i].y - l[i - 1].y);
        // the grid's strokes overlap nowhere, the cross's strokes share one point
        const bool ok = lines.size() <= c.maxStrokes && length >= 0.95 * inkLength && length <= 1.05 * inkLength;
        std::printf("%-16s strokes %zu (at most %zu), length %.0f of %.0f px: %s\n", c.name, lines.size(), c.maxStrokes,
                    length, inkLength, ok ? "ok" : "FAILED");
        if (!ok) ++failures;
    }
    return failures == 0 ? 0 : 1;
}

void Usage() {
    std::fprintf(stderr,
                 "usage: kanjifont --self-test\n"
                 "       kanjifont --font FILE [--face N] [--out DIR] [--report FILE]\n"
                 "       [--ppem N] [--threshold N] [--spur U] [--merge U] [--join DEG]\n"
                 "       [--direction U] [--simplify U] [--blob U] [--ring-step U] [--thick U]\n"
                 "       [--thick-share F] [--teardrop U] [--shortness F] [--lift U] [--threads N]\n"
                 "lengths U in cell units (the cell is 255 units wide)\n");
}

}  // namespace

int main(int argc, char** argv) {
    Params p;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Returns the value that follows an option and moves i past it, so the loop does not read
        // the value as an option. If there is none, the program ends with status 2.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        // Arguments are handled from left to right. --self-test runs as soon as it is reached,
        // needs no font, and leaves whatever follows it unread.
        if (a == "--font") p.font = next();
        else if (a == "--face") p.faceIndex = std::stoi(next());
        else if (a == "--out") p.outDir = next();
        else if (a == "--report") p.reportPath = next();
        else if (a == "--ppem") p.ppem = std::stoi(next());
        else if (a == "--threshold") p.threshold = std::stoi(next());
        else if (a == "--spur") p.spur = std::stod(next());
        else if (a == "--merge") p.merge = std::stod(next());
        else if (a == "--join") p.join = std::stod(next());
        else if (a == "--direction") p.direction = std::stod(next());
        else if (a == "--simplify") p.simplify = std::stod(next());
        else if (a == "--blob") p.blob = std::stod(next());
        else if (a == "--ring-step") p.ringStep = std::stod(next());
        else if (a == "--thick") p.thick = std::stod(next());
        else if (a == "--thick-share") p.thickShare = std::stod(next());
        else if (a == "--teardrop") p.teardrop = std::stod(next());
        else if (a == "--shortness") p.shortness = std::stod(next());
        else if (a == "--lift") p.lift = std::stod(next());
        else if (a == "--threads") p.threads = std::stoi(next());
        else if (a == "--self-test") return SelfTest();
        else {
            Usage();
            return 2;
        }
    }
    if (p.font.empty()) {
        Usage();
        return 2;
    }

    // The main thread's own library and face serve character lookup, names and bounding boxes; the
    // workers open theirs separately.
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    if (FT_New_Face(lib, p.font.c_str(), p.faceIndex, &face) != 0) {
        std::fprintf(stderr, "kanjifont: cannot open font %s\n", p.font.c_str());
        return 1;
    }
    FontInfo info;
    info.upm = face->units_per_EM;
    // The typographic descender is negative for a lower edge below the baseline. A font without an
    // OS/2 table keeps the default of -120.
    if (const auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) info.emBottom = os2->sTypoDescender;
    info.copyright = SfntName(face, 0);
    // Name id 4 is the full font name, including the style, and id 5 the version string.
    info.family = SfntName(face, 4);
    info.version = SfntName(face, 5);
    FT_Int major, minor, patch;
    FT_Library_Version(lib, &major, &minor, &patch);

    // HarfBuzz reads the same file and face index as FreeType, so the glyph indices it returns can
    // be loaded through either.
    hb_blob_t* blob = hb_blob_create_from_file(p.font.c_str());
    hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(p.faceIndex));
    hb_font_t* hbFont = hb_font_create(hbFace);

    // Naming the byte order explicitly matches the way Decode assembles the four bytes and keeps
    // iconv from putting a byte order mark in front.
    iconv_t euc = iconv_open("UTF-32LE", "EUC-JP");
    iconv_t cp932 = iconv_open("UTF-32LE", "CP932");
    if (euc == reinterpret_cast<iconv_t>(-1) || cp932 == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "kanjifont: iconv lacks EUC-JP or CP932\n");
        return 1;
    }

    std::vector<Job> jobs;
    std::vector<std::string> missing;
    std::map<std::string, int> counts;
    std::vector<std::string> placementNotes;
    auto addChar = [&](int code, char32_t u, const char* group) {
        Job job;
        job.code = code;
        job.unicode = u;
        const FT_UInt g = FT_Get_Char_Index(face, u);
        // The job is queued without pieces and gets its strokes from the equals sign later. It is
        // counted both in its group and as composed, so the group figures in the summary add up to
        // the glyph total plus the composed ones.
        if (g == 0 && u == U'\u2252') {
            job.nearlyEqual = true;
            jobs.push_back(job);
            ++counts[group];
            ++counts["composed"];
            return;
        }
        // A character the font lacks gets no job; it is listed in the summary and its index entry
        // stays -1.
        if (g == 0) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%04X U+%04X", code, static_cast<unsigned>(u));
            missing.emplace_back(buf);
            return;
        }
        job.pieces.push_back(Piece{g, 1.0, 0.0, 0.0});
        jobs.push_back(job);
        ++counts[group];
    };
    for (int row = 1; row <= 84; ++row) {
        // Rows 9 to 15 are not taken from EUC-JP; row 13 is read through CP932 further down.
        if (row >= 9 && row <= 15) continue;
        for (int cell = 1; cell <= 94; ++cell) {
            const int code = ((row + 0x20) << 8) | (cell + 0x20);
            // EUC-JP is the JIS code with the high bit set in both bytes: row 16, cell 1 is 0x3021
            // and becomes B0 A1. Cells without a character fail to decode and are skipped without
            // being reported as missing.
            const unsigned char b[2] = {static_cast<unsigned char>((row + 0x20) | 0x80), static_cast<unsigned char>((cell + 0x20) | 0x80)};
            const auto u = Decode(euc, b, 2);
            if (!u) continue;
            addChar(code, *u, row <= 8 ? "rows 1-8" : row <= 47 ? "rows 16-47" : "rows 48-84");
        }
    }
    // These two rows are extensions that CP932 defines, so their codes go through Shift_JIS; row
    // 89 ends up under lead byte 0xED.
    for (int row : {13, 89}) {
        for (int cell = 1; cell <= 94; ++cell) {
            const int code = ((row + 0x20) << 8) | (cell + 0x20);
            const int sjis = JisToSjis(code);
            const unsigned char b[2] = {static_cast<unsigned char>(sjis >> 8), static_cast<unsigned char>(sjis & 0xFF)};
            const auto u = Decode(cp932, b, 2);
            if (!u) continue;
            addChar(code, *u, row == 13 ? "row 13 (cp932)" : "row 89 (cp932)");
        }
    }
    // Vertical forms kept in row 3, cells 1-12.
    const std::pair<int, char32_t> verticals[] = {
        {0x2321, U'\uFF08'}, {0x2322, U'\uFF09'}, {0x2323, U'\u3008'}, {0x2324, U'\u3009'},
        {0x2325, U'\u3014'}, {0x2326, U'\u3015'}, {0x2327, U'\uFF5B'}, {0x2328, U'\uFF5D'},
        {0x2329, U'\u301C'}, {0x232A, U'\u300C'}, {0x232B, U'\u300D'}, {0x232C, U'\u30FC'},
    };
    for (const auto& [code, u] : verticals) {
        const FT_UInt horizontal = FT_Get_Char_Index(face, u);
        const FT_UInt vertical = VerticalGlyph(hbFont, u);
        Job job;
        job.code = code;
        job.unicode = u;
        job.vertical = true;
        // Getting the horizontal glyph back means the font substitutes nothing. The code is then
        // reported as missing, so no horizontal shape is filed under a vertical code.
        if (vertical == 0 || vertical == horizontal) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%04X U+%04X (no vertical form)", code, static_cast<unsigned>(u));
            missing.emplace_back(buf);
            continue;
        }
        job.pieces.push_back(Piece{vertical, 1.0, 0.0, 0.0});
        jobs.push_back(job);
        ++counts["vertical forms"];
    }
    // Fixes the order of the records in the stroke file. From here on jobs must not be reordered,
    // since results are matched to them by index.
    std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.code < b.code; });

    // One lift and descender factor per alphabet (rows 3, 6, 7): the lowest
    // descender of the alphabet decides how far it must be brought in.
    for (int row : {3, 6, 7}) {
        // Starting from 0 means that an alphabet without descenders is skipped by the test below
        // when the em box reaches under the baseline.
        double yMin = 0.0;
        for (const Job& job : jobs) {
            if ((job.code >> 8) - 0x20 != row || job.pieces.empty()) continue;
            if (FT_Load_Glyph(face, job.pieces[0].glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
            FT_BBox box;
            FT_Outline_Get_BBox(&face->glyph->outline, &box);
            yMin = std::min(yMin, static_cast<double>(box.yMin));
        }
        const double low = info.emBottom + info.upm * 0.01;  // lowest y a descender may reach
        if (yMin >= low) continue;
        // With 1000 units per em and a lower edge of -120, low is -110. For a descender at -230,
        // 120 units are missing but the default allows only 15 / 255 of the em, 58.8; the factor
        // becomes (-110 - 58.8) / -230 = 0.734, and -230 * 0.734 + 58.8 gives -110 again. A
        // descender at -150 needs just 40 units, so the factor is 1 and its shape is kept.
        const double lift = std::min(p.lift * info.upm / kCell, low - yMin);
        const double descent = (low - lift) / yMin;
        for (Job& job : jobs)
            if ((job.code >> 8) - 0x20 == row) {
                job.lift = lift;
                job.descent = descent;
            }
        char buf[120];
        std::snprintf(buf, sizeof buf, "row %d: lifted %.0f font units, descenders x %.3f", row, lift, descent);
        placementNotes.emplace_back(buf);
    }

    // hardware_concurrency may return 0 when the number is unknown, hence the minimum of one.
    const int threads = p.threads > 0 ? p.threads : std::max(1u, std::thread::hardware_concurrency());
    // Sized before the threads start and not resized while they run, so each can write its own
    // elements without a lock.
    std::vector<GlyphOut> results(jobs.size());
    std::atomic<std::size_t> nextJob{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&]() {
            Worker worker(p, info);
            for (;;) {
                // fetch_add hands every index to exactly one worker. Threads that finish early go
                // on with the next job, which evens out simple and dense glyphs.
                const std::size_t i = nextJob.fetch_add(1);
                if (i >= jobs.size()) break;
                results[i] = worker.Run(jobs[i]);
            }
        });
    // Everything below reads the results and relies on all workers having finished.
    for (std::thread& t : pool) t.join();

    // ≒: the strokes of ＝ with a dot above its upper bar on the left and one
    // below its lower bar on the right.
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (!jobs[i].nearlyEqual) continue;
        const auto eq = std::find_if(jobs.begin(), jobs.end(), [](const Job& j) { return j.code == 0x2161; });
        if (eq == jobs.end()) continue;
        GlyphOut& r = results[i];
        // Copies the finished strokes of the equals sign, so this step has to come after the
        // threads and before the files are assembled.
        r = results[static_cast<std::size_t>(eq - jobs.begin())];
        int x0 = kCell, x1 = 0, y0 = kCell, y1 = 0;
        for (const auto& s : r.strokes)
            for (const auto& [x, y] : s) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        const double gap = y1 - y0;
        // The bars' extent sets the dots. For x from 20 to 235 and y from 90 to 165 the gap is 75,
        // which puts the dots at (67.3, 206.25) and (187.7, 48.75).
        const double dots[2][2] = {{x0 + 0.22 * (x1 - x0), y1 + 0.55 * gap}, {x1 - 0.22 * (x1 - x0), y0 - 0.55 * gap}};
        for (const auto& d : dots)
            for (double radius : {7.0, 3.5, 0.5}) {
                std::vector<std::pair<int, int>> ring;
                // Twelve steps make a visible circle; for the innermost radius of 0.5 two steps
                // suffice, a tiny line out and back that fills the centre. k runs up to n
                // inclusive, so the ring returns to its first point.
                const int n = radius < 1.0 ? 2 : 12;
                for (int k = 0; k <= n; ++k) {
                    const double a = 2.0 * 3.14159265358979323846 * k / n;
                    const std::pair<int, int> pt{static_cast<int>(std::lround(d[0] + radius * std::cos(a))),
                                                 static_cast<int>(std::lround(d[1] + radius * std::sin(a)))};
                    if (ring.empty() || ring.back() != pt) ring.push_back(pt);
                }
                if (ring.size() == 1) ring.emplace_back(ring[0].first + 1, ring[0].second);
                r.strokes.push_back(ring);
            }
        r.note = "composed from U+FF1D and two dots";
    }

    std::string index, strokes;
    // One entry per code, 22785 in all, whether or not a character exists there. A reader finds
    // the entry at byte 4 * (code - 0x2120): code 0x3021 is entry 3841, at byte 15364.
    std::vector<std::int32_t> offsets(kLastCode - kFirstCode + 1, -1);
    long totalStrokes = 0, totalPoints = 0, kanjiGlyphs = 0, kanjiStrokes = 0, kanjiPoints = 0;
    long skeleton = 0, near08 = 0, near15 = 0, samples = 0, offInk = 0;
    std::ostringstream report;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const Job& job = jobs[i];
        GlyphOut& r = results[i];
        // strokes longer than a stroke may hold are cut, the cut point shared
        std::vector<std::vector<std::pair<int, int>>> cut;
        for (auto& s : r.strokes) {
            std::size_t start = 0;
            // A stroke of 600 points becomes pieces of 256, 256 and 90, with points 255 and 510
            // stored twice so that the line has no gap. Since a piece is cut off only while more
            // than 256 points remain, the last piece has at least two.
            while (s.size() - start > static_cast<std::size_t>(kMaxPoints)) {
                cut.emplace_back(s.begin() + static_cast<long>(start), s.begin() + static_cast<long>(start + kMaxPoints));
                start += kMaxPoints - 1;
            }
            cut.emplace_back(s.begin() + static_cast<long>(start), s.end());
        }
        // The offset is the length of the data so far and has to be taken before the stroke count
        // is appended. The count written is that of the cut pieces, not of the original strokes.
        offsets[static_cast<std::size_t>(job.code - kFirstCode)] = static_cast<std::int32_t>(strokes.size());
        PutLe(strokes, static_cast<std::uint32_t>(cut.size()), 2);
        long points = 0;
        for (const auto& s : cut) {
            PutLe(strokes, static_cast<std::uint32_t>(s.size()), 2);
            for (const auto& [x, y] : s) {
                strokes.push_back(static_cast<char>(x));
                strokes.push_back(static_cast<char>(y));
            }
            points += static_cast<long>(s.size());
        }
        totalStrokes += static_cast<long>(cut.size());
        totalPoints += points;
        const int row = (job.code >> 8) - 0x20;
        // Only the kanji rows enter the quality figures, so letters and symbols do not blur them.
        // Pixels and samples are summed over the glyphs, which gives glyphs with more line a
        // greater weight.
        if ((row >= 16 && row <= 84) || row == 89) {
            ++kanjiGlyphs;
            kanjiStrokes += static_cast<long>(cut.size());
            kanjiPoints += points;
            skeleton += r.skeleton;
            near08 += r.near08;
            near15 += r.near15;
            samples += r.samples;
            offInk += r.offInk;
        }
        char line[400];
        std::snprintf(line, sizeof line, "%04X U+%04X strokes %zu points %ld%s%s%s\n", job.code,
                      static_cast<unsigned>(job.unicode), cut.size(), points, r.filled ? (" filled" + r.fills).c_str() : "",
                      r.note.empty() ? "" : " ", r.note.c_str());
        report << line;
    }
    for (std::int32_t off : offsets) PutLe(index, static_cast<std::uint32_t>(off), 4);
    if (!WriteFile(p.outDir + "/kstidx.bin", index) || !WriteFile(p.outDir + "/kstrok.bin", strokes)) {
        std::fprintf(stderr, "kanjifont: cannot write to %s\n", p.outDir.c_str());
        return 1;
    }

    std::ostringstream summary;
    summary << "font: " << info.family << ", " << info.version << " (face " << p.faceIndex << ")\n";
    summary << "FreeType " << major << "." << minor << "." << patch << ", HarfBuzz " << hb_version_string() << "\n";
    summary << "parameters: ppem " << p.ppem << ", threshold " << p.threshold << ", spur " << p.spur << ", merge "
            << p.merge << ", join " << p.join << ", direction " << p.direction << ", simplify " << p.simplify
            << ", blob " << p.blob << ", thick " << p.thick << ", thick share " << p.thickShare << ", teardrop " << p.teardrop
            << ", shortness " << p.shortness << ", ring step "
            << p.ringStep << ", lift " << p.lift << "\n";
    summary << "glyphs: " << jobs.size() << "\n";
    for (const auto& [group, n] : counts) summary << "  " << group << ": " << n << "\n";
    for (const std::string& n : placementNotes) summary << n << "\n";
    summary << "missing in the font: " << missing.size() << "\n";
    for (const std::string& m : missing) summary << "  " << m << "\n";
    summary << "strokes " << totalStrokes << ", points " << totalPoints << ", kstrok.bin " << strokes.size()
            << " bytes, kstidx.bin " << index.size() << " bytes\n";
    // Without any kanji the averages per glyph would divide by zero.
    if (kanjiGlyphs > 0) {
        char buf[400];
        std::snprintf(buf, sizeof buf,
                      "kanji: %ld glyphs, %.1f strokes and %.1f points per glyph\n"
                      "kanji centre-line pixels within 0.8 units of a stroke: %.2f %%, within 1.5 units: %.2f %%\n"
                      "kanji stroke samples more than 1 unit off the ink: %.3f %%\n",
                      kanjiGlyphs, static_cast<double>(kanjiStrokes) / kanjiGlyphs,
                      static_cast<double>(kanjiPoints) / kanjiGlyphs, 100.0 * near08 / std::max(1L, skeleton),
                      100.0 * near15 / std::max(1L, skeleton), 100.0 * offInk / std::max(1L, samples));
        summary << buf;
    }
    std::fputs(summary.str().c_str(), stdout);
    // The line for each glyph goes only into the report file; standard output gets just the
    // summary.
    if (!p.reportPath.empty()) WriteFile(p.reportPath, summary.str() + "\n" + report.str());

    iconv_close(euc);
    iconv_close(cp932);
    hb_font_destroy(hbFont);
    hb_face_destroy(hbFace);
    hb_blob_destroy(blob);
    // The face has to go before the library, because FT_Done_FreeType also destroys the faces that
    // still belong to it.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return 0;
}
