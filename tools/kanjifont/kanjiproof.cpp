// Proof sheet of the kanji stroke font: draws sample texts from kstidx.bin
// and kstrok.bin read the way the converter reads them (index entry at
// (code - 0x2120) * 4, then stroke count, point counts and points), placed
// and turned by the converter's formulas, and writes a grey PNG.
//
//   kanjiproof --font DIR --out FILE.png            the proof sheet
//   kanjiproof --font DIR --out FILE.png --grid FIRST COUNT [--size PX] [--columns N] [--points]
//   kanjiproof --font DIR --out FILE.png --text UTF8 [--size PX] [--columns N] [--points]
//                                                  a grid of consecutive JIS codes or of a text's characters

#include <png.h>
#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Radians per degree; std::cos and std::sin take radians while callers pass angles in degrees.
constexpr double kDegree = 0.017453292519943278;
// Font points are single bytes, so a glyph's cell spans 0 to 255 each way, and 255 lands exactly
// on the far edge of the drawn cell.
constexpr int kCell = 255;

// Grey image held as floats, 1.0 for white paper and 0.0 for full ink. Drawing only ever darkens a
// pixel, so the order in which lines, dots and frames are drawn doesn't change the result.
class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h, 1.0f) {}

    // Anti-aliased line of the given width; y upward as in the drawing.
    void Line(double x0, double y0, double x1, double y1, double width, float ink = 1.0f) {
        // Rows are stored top down, so y is flipped here once and callers can keep thinking
        // upward.
        y0 = h_ - y0;
        y1 = h_ - y1;
        const double r = width / 2.0;
        // The scan box is the segment's bounds grown by half the width plus a pixel for the soft
        // edge, then cut to the canvas. A segment wholly outside gives an empty range and draws
        // nothing.
        const int xa = std::max(0, static_cast<int>(std::floor(std::min(x0, x1) - r - 1)));
        const int xb = std::min(w_ - 1, static_cast<int>(std::ceil(std::max(x0, x1) + r + 1)));
        const int ya = std::max(0, static_cast<int>(std::floor(std::min(y0, y1) - r - 1)));
        const int yb = std::min(h_ - 1, static_cast<int>(std::ceil(std::max(y0, y1) + r + 1)));
        const double vx = x1 - x0, vy = y1 - y0, l2 = vx * vx + vy * vy;
        for (int y = ya; y <= yb; ++y)
            for (int x = xa; x <= xb; ++x) {
                const double qx = x + 0.5, qy = y + 0.5;
                // t is the nearest point's position along the segment. Clamping it to 0..1 gives
                // round ends, and a zero-length segment takes t = 0, which is how Dot gets a disc.
                double t = l2 > 0 ? ((qx - x0) * vx + (qy - y0) * vy) / l2 : 0.0;
                t = std::clamp(t, 0.0, 1.0);
                const double d = std::hypot(qx - x0 - t * vx, qy - y0 - t * vy);
                // Coverage falls from 1 to 0 over one pixel around the edge. With width 1.6, r is
                // 0.8, and a pixel centre 1.0 away gets 0.3 cover, so it becomes 0.7 grey.
                const double cover = std::clamp(r + 0.5 - d, 0.0, 1.0) * ink;
                float& p = px_[static_cast<std::size_t>(y) * w_ + x];
                // Taking the minimum instead of adding ink keeps joints between segments and
                // crossing strokes from turning darker than a single line.
                p = std::min(p, static_cast<float>(1.0 - cover));
            }
    }

    void Dot(double x, double y, double size, float ink) { Line(x, y, x, y, size, ink); }

    bool Save(const char* path) const {
        FILE* f = std::fopen(path, "wb");
        if (!f) return false;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng reports errors by jumping back to this point, so a failure in the png calls below
        // ends up in this branch, which releases the writer and the file.
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            std::fclose(f);
            return false;
        }
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(w_), static_cast<png_uint_32>(h_), 8, PNG_COLOR_TYPE_GRAY,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 9);
        png_write_info(png, info);
        std::vector<png_byte> row(static_cast<std::size_t>(w_));
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x)
                row[static_cast<std::size_t>(x)] = static_cast<png_byte>(std::lround(px_[static_cast<std::size_t>(y) * w_ + x] * 255.0f));
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        // fclose flushes what is still buffered, so its result counts as part of the write; a full
        // disk may show up only here.
        return std::fclose(f) == 0;
    }

private:
    int w_, h_;
    std::vector<float> px_;
};

// Both streams stay open for the whole run. main opens and closes them; DrawCodes moves their read
// positions and therefore seeks anew for each character.
struct Font {
    FILE* index = nullptr;
    FILE* strokes = nullptr;
};

// Converts a two-byte Shift JIS code to JIS. Each lead byte covers two JIS rows, and the trail
// byte tells which. For 0x889F: 0x88 - 0x71 = 0x17, doubled plus one is 0x2F; the trail becomes
// 0x9E, which selects the second row, so the result is 0x3021.
int SjisToJis(unsigned sjis) {
    unsigned s1 = (sjis >> 8) & 0xFF, s2 = sjis & 0xFF;
    // Lead bytes skip 0xA0 to 0xDF, hence the second offset: 0x9F gives 0x2E and 0xE0 follows on
    // with 0x2F.
    unsigned j1 = (s1 <= 0x9F ? s1 - 0x71 : s1 - 0xB1) & 0xFF;
    j1 = (2 * j1 + 1) & 0xFF;
    // 0x7F is never a trail byte, so later values move down by one to close the gap.
    if (s2 > 0x7F) s2 = (s2 - 1) & 0xFF;
    unsigned j2;
    if (s2 >= 0x9E) {
        j2 = (s2 - 0x7D) & 0xFF;
        j1 = (j1 + 1) & 0xFF;
    } else {
        j2 = (s2 - 0x1F) & 0xFF;
    }
    return static_cast<int>(j1 * 256 + j2);
}

// Replaces punctuation, brackets and long marks in place with their forms for vertical writing.
// Most targets lie in 0x2321 to 0x232C, which JIS X 0208 leaves unassigned, and several sources
// may share one: 0x213C, 0x213D and 0x215D all become 0x232C.
void SubstituteVerticalForms(std::vector<int>& codes) {
    static const int table[21][2] = {
        {0x214A, 0x2321}, {0x214B, 0x2322}, {0x213C, 0x232C}, {0x213D, 0x232C}, {0x215D, 0x232C},
        {0x2161, 0x2142}, {0x2163, 0x2323}, {0x2152, 0x2323}, {0x2164, 0x2324}, {0x2153, 0x2324},
        {0x214C, 0x2325}, {0x214E, 0x2325}, {0x214D, 0x2326}, {0x214F, 0x2326}, {0x2150, 0x2327},
        {0x2143, 0x2143}, {0x2142, 0x2142}, {0x2151, 0x2328}, {0x2141, 0x2329}, {0x2156, 0x232A},
        {0x2157, 0x232B},
    };
    for (int& c : codes) {
        // These bounds are the lowest and highest keys of the table; a key added outside them
        // would never be reached.
        if (c < 0x213C || c > 0x2164) continue;
        for (const auto& pair : table)
            if (pair[0] == c) {
                c = pair[1];
                break;
            }
    }
}

// Builds the value from little-endian bytes, so the result doesn't depend on the host's byte
// order. A short read returns false and leaves v untouched.
bool ReadI32(FILE* f, std::int32_t& v) {
    unsigned char b[4];
    if (std::fread(b, 1, 4, f) != 4) return false;
    v = static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                  (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
    return true;
}

// The cast through int16_t keeps the sign: bytes FF FF give -1, not 65535, which lets DrawCodes
// reject negative counts.
bool ReadI16(FILE* f, int& v) {
    unsigned char b[2];
    if (std::fread(b, 1, 2, f) != 2) return false;
    v = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
    return true;
}

struct Style {
    double lineWidth = 1.6;
    bool points = false;
};

// Draws JIS codes with the converter's layout: direction 0 to 3, alignment
// 1 to 9, step and offsets as the converter computes them.
void DrawCodes(Canvas& canvas, const Font& font, std::vector<int> codes, double x, double y, float height, float width,
               float spacing, float angle, int direction, int alignment, const Style& style) {
    // Odd directions are the vertical ones. codes was passed by value, so the caller's list keeps
    // its horizontal forms.
    if (direction % 2 == 1) SubstituteVerticalForms(codes);
    const double a = angle;
    // theta is the direction of the cell's x axis and phi, a quarter turn further, that of its y
    // axis.
    const double theta = a * kDegree, phi = (a + 90.0) * kDegree;
    const double ct = std::cos(theta), st = std::sin(theta), cp = std::cos(phi), sp = std::sin(phi);
    const double W = width, H = height, S = spacing;
    double stepX = 0, stepY = 0;
    // Step from one cell to the next, turned with the text: 0 runs right, 1 down, 2 left,
    // otherwise up. At angle 0 with height 40 and spacing 3, direction 1 steps by -43 in y.
    switch (direction) {
        case 0: stepX = (W + S) * ct; stepY = (W + S) * st; break;
        case 1: stepX = (H + S) * st; stepY = -(H + S) * ct; break;
        case 2: stepX = -(W + S) * ct; stepY = -(W + S) * st; break;
        default: stepX = -(H + S) * st; stepY = (H + S) * ct; break;
    }
    // Alignment counts along a 3 by 3 grid from the lower left, and shifts every cell, not the run
    // as a whole. 1 gives no shift, 5 gives -0.5 and -0.5 (centred), 7 gives 0 and -1, so the cell
    // hangs below the insertion point.
    const double dx = ((alignment - 1) % 3) * -0.5, dy = ((alignment - 1) / 3) * -0.5;
    const double sx = W / kCell, sy = H / kCell;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // The origin comes from the character's index, so a character skipped below still leaves
        // its cell empty and the rest stay in place.
        const double ox = x + static_cast<double>(i) * stepX, oy = y + static_cast<double>(i) * stepY;
        const int code = codes[i];
        // Keeps the index offset from going negative. Code 0x3021 reads at (0x3021 - 0x2120) * 4 =
        // 15364.
        if (code < 0x2120 || code > 0x7A20) continue;
        std::int32_t entry;
        if (std::fseek(font.index, static_cast<long>(code - 0x2120) * 4, SEEK_SET) != 0 || !ReadI32(font.index, entry) || entry < 0)
            continue;
        if (std::fseek(font.strokes, entry, SEEK_SET) != 0) continue;
        int strokeCount;
        if (!ReadI16(font.strokes, strokeCount)) continue;
        for (int s = 0; s < strokeCount; ++s) {
            int n;
            // At most 256 points of two bytes fit in pts. A bad count or short read ends this
            // character, since the next stroke's start can't be found; strokes already drawn
            // remain.
            if (!ReadI16(font.strokes, n) || n < 0 || n > 256) break;
            unsigned char pts[512];
            if (std::fread(pts, 1, static_cast<std::size_t>(n) * 2, font.strokes) != static_cast<std::size_t>(n) * 2) break;
            double px = 0, py = 0;
            for (int k = 0; k < n; ++k) {
                // Shift first in font units, then scale: with alignment 7 and height 40, a y byte
                // of 255 gives 0 and a byte of 0 gives -40.
                const double u = (pts[2 * k] + dx * kCell) * sx, v = (pts[2 * k + 1] + dy * kCell) * sy;
                const double X = ox + u * ct + v * cp, Y = oy + u * st + v * sp;
                // The first point only sets the start, so a one-point stroke shows nothing unless
                // points are switched on.
                if (k > 0) canvas.Line(px, py, X, Y, style.lineWidth);
                if (style.points) canvas.Dot(X, Y, style.lineWidth * 2.5, 0.45f);
                px = X;
                py = Y;
            }
        }
    }
}

// Turns UTF-8 text into JIS codes by way of CP932. The text must consist of characters that CP932
// writes as two bytes, because the output is read in pairs.
std::vector<int> ToCodes(const char* utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    std::string in(utf8);
    std::vector<char> out(in.size() * 2 + 8);
    char* ip = in.data();
    char* op = out.data();
    std::size_t il = in.size(), ol = out.size();
    // A failed conversion is only reported; op still marks the end of what was converted, so the
    // characters before the failure are drawn.
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1)) std::fprintf(stderr, "kanjiproof: cannot convert \"%s\"\n", utf8);
    iconv_close(cd);
    std::vector<int> codes;
    const std::size_t n = static_cast<std::size_t>(op - out.data());
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        const unsigned sjis = (static_cast<unsigned char>(out[i]) << 8) | static_cast<unsigned char>(out[i + 1]);
        codes.push_back(SjisToJis(sjis));
    }
    return codes;
}

// Outlines a cell from its lower-left corner. The low ink keeps it lighter than 0.65 grey, so
// strokes stay readable on top.
void Frame(Canvas& c, double x, double y, double w, double h) {
    c.Line(x, y, x + w, y, 0.6, 0.35f);
    c.Line(x + w, y, x + w, y + h, 0.6, 0.35f);
    c.Line(x + w, y + h, x, y + h, 0.6, 0.35f);
    c.Line(x, y + h, x, y, 0.6, 0.35f);
}

int Sheet(const Font& font, const char* outPath) {
    const int W = 1600, H = 1000;
    Canvas c(W, H);
    const double left = 30;
    double y = H - 76;
    // Draws one row at y and then moves y down for the next, so the calls below must stay in
    // reading order. The first, of size 54 with gap 22, takes y from 924 to 848.
    auto line = [&](const char* text, double size, double lineWidth, double gap) {
        Style s;
        s.lineWidth = lineWidth;
        DrawCodes(c, font, ToCodes(text), left, y, static_cast<float>(size), static_cast<float>(size),
                  static_cast<float>(size * 0.08), 0.0f, 0, 1, s);
        y -= size + gap;
    };
    line("東京都千代田区一丁目２番３号", 54, 2.0, 22);
    line("大字上野字東原　字北ノ沢　大阪府堺市南区", 44, 1.8, 18);
    line("北海道札幌市　鹿児島県霧島市　沖縄県那覇市", 44, 1.8, 18);
    line("あいうえお　がぎぐげご　ぱぴぷぺぽ　ゃゅょっ", 40, 1.6, 16);
    line("アイウエオ　ガギグゲゴ　パピプペポ　ャュョッヴー", 40, 1.6, 16);
    line("ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ", 40, 1.6, 16);
    line("ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ", 40, 1.6, 16);
    line("０１２３４５６７８９　．，：；！？＋－×÷＝％＃＆＊＠", 40, 1.6, 16);
    line("（）［］｛｝〔〕〈〉《》「」『』【】＜＞", 40, 1.6, 16);
    line("①②③⑩⑳　ⅠⅡⅢⅣ　㈱㈲㍉㌔㎡㎏　≒≡∵　〒※・●■◆▲★", 40, 1.6, 16);
    line("αβγδΩ　АБВГД　°′″℃　纊褜鍈銈蓜", 40, 1.6, 16);
    line("鬱議響警驚縄霧鹿麗橋曜郷　丼乘亂亙亞侖俐倭偃傀僉兪凰匣", 40, 1.6, 16);
    line("堀之内　桜ケ丘　霞ヶ関　丸の内　道玄坂　御茶ノ水　々〆〇", 40, 1.6, 22);
    line("市町村道　一級河川　三角点　水準点　字界　（高さ２４）", 24, 1.2, 12);
    line("市町村道　一級河川　三角点　水準点　字界　（高さ１６）", 16, 1.0, 10);
    line("市町村道　一級河川　三角点　水準点　字界　（高さ１２）", 12, 0.8, 10);
    // vertical writing: direction 1, alignment 7 (insertion point at the
    // first cell's upper-left corner), with the vertical forms; the frames
    // show the cells
    const char* columns[] = {"東京都千代田区（一丁目）", "「大字上野」字東原ー２", "〔国道〕［県道］｛町道｝",
                             "＜注＞〈注〉＝｜‖～－―", "一級河川多摩川"};
    double cx = W - 74;
    for (const char* text : columns) {
        Style s;
        s.lineWidth = 1.6;
        const double size = 40, gap = 3;
        const std::vector<int> codes = ToCodes(text);
        // Must match the layout of DrawCodes: cell 0 spans 920 to 960 and cell 1 877 to 917, the
        // same 43 step down from the insertion point at 960.
        for (std::size_t i = 0; i < codes.size(); ++i) Frame(c, cx, H - 40 - (i + 1) * (size + gap) + gap, size, size);
        DrawCodes(c, font, codes, cx, H - 40, static_cast<float>(size), static_cast<float>(size), static_cast<float>(gap),
                  0.0f, 1, 7, s);
        cx -= size + 18;
    }
    // turned text, as an annotation along a road
    Style s;
    s.lineWidth = 1.4;
    DrawCodes(c, font, ToCodes("国道二四六号線"), 1000, 40, 28, 28, 2, 30.0f, 0, 1, s);
    return c.Save(outPath) ? 0 : 1;
}

int Grid(const Font& font, const char* outPath, std::vector<int> codes, int size, bool points, int perRow) {
    const int count = static_cast<int>(codes.size());
    // A quarter of the size is left as space, half of it on each side: size 64 gives 80 pixel
    // cells with 8 around the glyph.
    const int cellPx = size + size / 4;
    // Rounds up, so 17 codes in 16 columns take two rows. perRow must be at least 1, which main
    // ensures.
    const int rows = (count + perRow - 1) / perRow;
    Canvas c(perRow * cellPx + 20, rows * cellPx + 20);
    Style style;
    style.lineWidth = std::max(1.0, size / 40.0);
    style.points = points;
    for (int i = 0; i < count; ++i) {
        const int code = codes[static_cast<std::size_t>(i)];
        const double x = 10 + (i % perRow) * cellPx + size / 8.0;
        // Rows are counted from the top while the canvas measures upward. With two rows of size 64
        // the image is 180 high, and the first row's cells start at 180 - 18 - 64 = 98.
        const double y = (rows * cellPx + 20) - (10 + (i / perRow) * cellPx + size / 8.0) - size;
        Frame(c, x, y, size, size);
        // Each code is drawn alone in direction 0, so it appears exactly as requested, without
        // vertical substitution.
        DrawCodes(c, font, {code}, x, y, static_cast<float>(size), static_cast<float>(size), 0.0f, 0.0f, 0, 1, style);
    }
    return c.Save(outPath) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = ".", out = "kanji-proof.png";
    int first = 0, count = 0, size = 64, columns = 16;
    bool points = false;
    std::string text;
    // An option lacking its value fails the argc test and falls through to the usage message and
    // exit code 2.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--font" && i + 1 < argc) dir = argv[++i];
        else if (a == "--out" && i + 1 < argc) out = argv[++i];
        else if (a == "--grid" && i + 2 < argc) {
            first = static_cast<int>(std::strtol(argv[++i], nullptr, 16));
            count = std::atoi(argv[++i]);
        } else if (a == "--size" && i + 1 < argc) size = std::atoi(argv[++i]);
        else if (a == "--points") points = true;
        else if (a == "--text" && i + 1 < argc) text = argv[++i];
        else if (a == "--columns" && i + 1 < argc) columns = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: kanjiproof --font DIR --out FILE.png [--grid FIRSTHEX COUNT | --text UTF8] [--size PX] [--columns N] [--points]\n");
            return 2;
        }
    }
    Font font;
    font.index = std::fopen((dir + "/kstidx.bin").c_str(), "rb");
    font.strokes = std::fopen((dir + "/kstrok.bin").c_str(), "rb");
    if (!font.index || !font.strokes) {
        std::fprintf(stderr, "kanjiproof: cannot open the font files in %s\n", dir.c_str());
        return 1;
    }
    // Codes from --text come first and those from --grid are appended, so both can share one
    // picture. With neither, the list is empty and the full sheet is drawn.
    std::vector<int> codes = text.empty() ? std::vector<int>{} : ToCodes(text.c_str());
    for (int i = 0, code = first; i < count; ++i, ++code) {
        // A JIS row ends at 0x7E, so the count carries on at the next row's 0x21: 0x217F becomes
        // 0x2100 + 0x121 = 0x2221.
        if ((code & 0xFF) > 0x7E) code = (code & 0xFF00) + 0x121;
        codes.push_back(code);
    }
    const int rc = !codes.empty() ? Grid(font, out.c_str(), codes, size, points, columns) : Sheet(font, out.c_str());
    std::fclose(font.index);
    std::fclose(font.strokes);
    return rc;
}
