// The linetypes and blocks options: what they add to the head of a drawing,
// and the polylines and INSERTs they write.
#include "dxf/DxfTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dxf/DxfEntities.h"
#include "dxf/DxfTestSupport.h"
#include "stroke/KanjiFont.h"
#include "platform/Angles.h"
#include "platform/TextFile.h"
#include "support/SegmentList.h"
#include "support/StrokeFiles.h"

namespace kelvorin::test {
namespace {

using platform::StringTextWriter;

// A template with one linetype, the layers of a styled code with its
// linetype group (2103) and of one without (6301), and a plain layer.
constexpr const char* kStyledTemplate =
    "  0\r\nTABLE\r\n  2\r\nLTYPE\r\n 70\r\n1\r\n"
    "  0\r\nLTYPE\r\n  2\r\nCONTINUOUS\r\n 70\r\n0\r\n  3\r\nSolid line\r\n 72\r\n65\r\n 73\r\n0\r\n 40\r\n0.000\r\n"
    "  0\r\nENDTAB\r\n"
    "  0\r\nTABLE\r\n  2\r\nLAYER\r\n 70\r\n3\r\n"
    "  0\r\nLAYER\r\n  2\r\n0-2103\r\n 70\r\n0\r\n 62\r\n1\r\n  6\r\nCONTINUOUS\r\n"
    "  0\r\nLAYER\r\n  2\r\n0-6301\r\n 70\r\n0\r\n 62\r\n94\r\n"
    "  0\r\nLAYER\r\n  2\r\n0-2101\r\n 70\r\n0\r\n 62\r\n1\r\n  6\r\nCONTINUOUS\r\n"
    "  0\r\nENDTAB\r\n  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n"
    "# never copied\r\n";

class DxfStyledTest : public DxfTest {
protected:
    void SetUp() override {
        DxfTest::SetUp();
        // A lopsided mark for 3509, so that a turn or a mirror shows, and the
        // fallback 8199 (a short bar).
        InstallLibrary(dir(), {{3509, {{{0.0f, 0.0f}, {2.0f, 0.0f}, {2.0f, 1.0f}}, {{-1.0f, -0.5f}, {-1.0f, 0.75f}}}},
                        {8199, {{{-0.25f, 0.0f}, {0.25f, 0.0f}}}}});
        LoadStrokeData(strokes_, PathOf("Def"));
        ASSERT_TRUE(SymbolLibraryAvailable(strokes_.symbols));
    }

    std::string Head(const std::string& templ) {
        PutFile("Def/dxfhdr.txt", templ);
        StringTextWriter out;
        EXPECT_EQ(WriteDxfHeader(state_, out, SheetExtents{0.0, 0.0, 100.0, 50.0}), DxfHeaderStatus::kDxfHeaderWritten);
        return out.str();
    }
};

// The values of every group `code` inside the entries of type `type`
// (from a group 0 `type` up to the next group 0).
std::vector<std::string> EntryValues(const std::string& bytes, const std::string& type, const std::string& code) {
    std::vector<std::string> values;
    bool inside = false;
    for (const auto& [c, v] : Groups(bytes)) {
        if (c == "  0") inside = v == type;
        if (inside && c == code) values.push_back(v);
    }
    return values;
}

int CountOf(const std::string& bytes, const std::string& code, const std::string& value) {
    int n = 0;
    for (const auto& [c, v] : Groups(bytes)) n += c == code && v == value ? 1 : 0;
    return n;
}

// A whole small drawing with both options: the LTYPE entries at 1:2500
// (1 mm on the map is 2.5 m), the styled layers naming their linetypes and
// the tables' counts raised, a BLOCKS section before ENTITIES with the
// blocks of a symbol of the library and of a code drawn with the fallback,
// polylines of a styled code (open and closed) and of a plain one, and the
// INSERTs.
TEST_F(DxfStyledTest, StyledDrawingMatchesGolden) {
    state_.linetypes = true;
    state_.blocks = true;
    state_.mapScale = 2500.0;
    state_.blockCodes = {3509, 4444};
    PutFile("Def/dxfhdr.txt", kStyledTemplate);
    StringTextWriter out;
    ASSERT_EQ(WriteDxfHeader(state_, out, SheetExtents{0.0, 0.0, 100.0, 50.0}), DxfHeaderStatus::kDxfHeaderWritten);
    const PolylineVertex path[] = {{0.0, 0.0}, {10.0, 0.0}, {10.0, 5.0}};
    const PolylineVertex ring[] = {{0.0, 0.0}, {10.0, 0.0}, {10.0, 5.0}, {0.0, 0.0}};
    WritePolyline(state_, out, 3, path, 2103, 0);
    WritePolyline(state_, out, 4, ring, 6301, 0);
    WritePolyline(state_, out, 3, path, 2101, 0);
    WritePoint(state_, out, 20.0, 30.0, 3509, 30.0f);
    WritePoint(state_, out, 21.5, 31.25, 4444, 0.0f);
    WriteDxfTrailer(out);
    EXPECT_TRUE(SameBytes(out.str(), Golden("styled-absolute.dxf")));
}

// Templates without the tables or with entries of their own: the additions
// make tables where none are, keep what the template defines itself, go into
// a BLOCKS section the template has, and scale with the map and the frame.
TEST_F(DxfStyledTest, AdditionsFitTheTemplate) {
    state_.linetypes = true;
    state_.blocks = true;
    state_.blockCodes = {3509, 4444};
    std::size_t styles = 0;
    const LineStyle* table = LineStyles(&styles);
    std::size_t patterned = 0;
    for (std::size_t i = 0; i < styles; ++i) patterned += PatternedLineStyle(table[i].code) != nullptr ? 1 : 0;

    // No LTYPE and no LAYER table: both made, LTYPE first, before ENDSEC.
    const std::string bare = Head("  0\r\nENDTAB\r\n  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n");
    EXPECT_EQ(EntryValues(bare, "LTYPE", "  2").size(), patterned);
    EXPECT_EQ(EntryValues(bare, "LAYER", "  6").size(), patterned);
    const std::string tables = "  0\r\nTABLE\r\n  2\r\nLTYPE\r\n 70\r\n" + std::to_string(patterned) + "\r\n";
    EXPECT_NE(bare.find(tables), std::string::npos);
    EXPECT_LT(bare.find("LTYPE"), bare.find("LAYER"));
    EXPECT_LT(bare.find("LAYER"), bare.find("ENDSEC\r\n  0\r\nSECTION\r\n  2\r\nBLOCKS"));
    EXPECT_EQ(CountOf(bare, "  2", "BLOCKS"), 1);

    // The template's own linetype, layer linetype and block are kept, and
    // its BLOCKS section takes the others.
    const std::string own = Head(
        "  0\r\nTABLE\r\n  2\r\nLTYPE\r\n 70\r\n1\r\n"
        "  0\r\nLTYPE\r\n  2\r\nDASHED\r\n 70\r\n0\r\n  3\r\nmine\r\n 72\r\n65\r\n 73\r\n0\r\n 40\r\n0.000\r\n"
        "  0\r\nENDTAB\r\n  0\r\nENDSEC\r\n"
        "  0\r\nSECTION\r\n  2\r\nBLOCKS\r\n"
        "  0\r\nBLOCK\r\n  8\r\n0\r\n  2\r\nSYM-3509\r\n 70\r\n0\r\n 10\r\n0.0\r\n 20\r\n0.0\r\n  3\r\nSYM-3509\r\n"
        "  0\r\nENDBLK\r\n  8\r\n0\r\n  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n");
    EXPECT_EQ(CountOf(own, "  2", "DASHED"), 1);
    EXPECT_EQ(CountOf(own, "  3", "mine"), 1);
    EXPECT_EQ(EntryValues(own, "LTYPE", "  2").size(), patterned);
    EXPECT_NE(own.find("LTYPE\r\n 70\r\n" + std::to_string(patterned) + "\r\n"), std::string::npos)
        << "the count raised by the entries added";
    EXPECT_EQ(CountOf(own, "  2", "BLOCKS"), 1);
    EXPECT_EQ(CountOf(own, "  2", "SYM-3509"), 1);
    EXPECT_EQ(CountOf(own, "  2", "SYM-4444"), 1);
    EXPECT_LT(own.find("SYM-4444"), own.find("ENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES"));
    EXPECT_EQ(EntryValues(own, "BLOCK", "  8").size(), 2u);

    // Code lines with a sign, which the template check takes: the additions
    // still go into the template's own tables, not into second ones.
    std::string signedTemplate = kStyledTemplate;
    for (std::size_t at = 0; (at = signedTemplate.find("  0\r\n", at)) != std::string::npos; at += 5) {
        signedTemplate.replace(at, 5, " +0\r\n");
    }
    PutFile("Def/dxfhdr.txt", signedTemplate);
    ASSERT_EQ(CheckDxfTemplate(PathOf("Def/dxfhdr.txt")), "");
    const std::string signedHead = Head(signedTemplate);
    EXPECT_EQ(CountOf(signedHead, "  2", "LTYPE"), 1);
    EXPECT_EQ(CountOf(signedHead, "  2", "LAYER"), 1);
    EXPECT_EQ(CountOf(signedHead, "  2", "0-6301"), 1);
    EXPECT_NE(signedHead.find("0-6301\r\n 70\r\n0\r\n 62\r\n94\r\n  6\r\nDOT\r\n"), std::string::npos);

    // Dash lengths: millimetres on the map at its scale, times the frame's
    // factor; an unknown scale is 1:2500.
    struct Case {
        double mapScale;
        double drawingScale;  // mode 3's 1:N; 0 real length
        const char* footpathDash;
    } cases[] = {{2500.0, 0.0, "2.500"}, {0.0, 0.0, "2.500"}, {1000.0, 0.0, "1.000"}, {2500.0, 500.0, "5.000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapScale);
        state_.mapScale = c.mapScale;
        SetOutputOptions(state_, 0, 0, c.drawingScale > 0.0 ? 1 : 0, c.drawingScale);
        SetRelativeFrame(state_, 0.0, 0.0);
        const std::string head = Head(kStyledTemplate);
        bool seen = false;
        bool footpath = false;
        for (const auto& [code, value] : Groups(head)) {
            if (code == "  2") footpath = value == "DASHED";
            if (footpath && code == " 49") {
                EXPECT_EQ(value, c.footpathDash);
                seen = true;
                break;
            }
        }
        EXPECT_TRUE(seen);
    }
}

// Which linetype a polyline names and whether its pattern runs on across the
// vertices; without linetypes the options change nothing.
TEST_F(DxfStyledTest, PolylineLinetypes) {
    struct Case {
        bool linetypes;
        bool layerStyles;
        int code;
        int linetypeIndex;
        bool closed;
        const char* linetype;
        const char* flags;
    } cases[] = {
        {true, false, 2103, 0, false, "DASHED", "128"},
        {true, false, 1101, 0, true, "DIVIDEX2", "129"},
        {true, true, 6301, 0, false, "BYLAYER", "128"},
        {true, true, 2101, 0, true, "CONTINUOUS", "1"},
        {true, false, 6140, 0, false, "CONTINUOUS", "(none)"},
        {true, false, 7201, 0, false, "CONTINUOUS", "(none)"},
        {true, false, 2103, 4, false, "DASHED1", "(none)"},
        {false, true, 2103, 0, false, "CONTINUOUS", "(none)"},
    };
    const PolylineVertex open[] = {{0.0, 0.0}, {5.0, 0.0}};
    const PolylineVertex closed[] = {{0.0, 0.0}, {5.0, 0.0}, {0.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        state_.linetypes = c.linetypes;
        state_.layerStyles = c.layerStyles;
        StringTextWriter out;
        WritePolyline(state_, out, c.closed ? 3 : 2, c.closed ? closed : open, c.code, c.linetypeIndex);
        const std::vector<std::string> linetypes = EntryValues(out.str(), "POLYLINE", "  6");
        ASSERT_EQ(linetypes.size(), 1u);
        EXPECT_EQ(linetypes[0], c.linetype);
        const std::vector<std::string> flags = EntryValues(out.str(), "POLYLINE", " 70");
        EXPECT_EQ(flags.empty() ? std::string("(none)") : flags[0], c.flags);
    }
}

// An INSERT per point on the code's layer with the angle; the fallback's
// block for a code the library lacks (warned as the stroke drawing warns),
// and a POINT when even the fallback is missing; in the relative frame the
// position is transformed, and with heights the INSERT has its z.
TEST_F(DxfStyledTest, SymbolsBecomeInserts) {
    state_.blocks = true;
    WarningCollector warnings;
    state_.warnings = &warnings;
    StringTextWriter known;
    WritePoint(state_, known, 1.0, 2.0, 3509, 45.5f);
    EXPECT_EQ(known.str(),
              "  0\r\nINSERT\r\n  8\r\n0-3509\r\n 62\r\n7\r\n  2\r\nSYM-3509\r\n 10\r\n1.000\r\n 20\r\n2.000\r\n"
              " 50\r\n45.500\r\n");
    EXPECT_TRUE(warnings.warnings().empty());

    StringTextWriter fallback;
    WritePoint(state_, fallback, 1.0, 2.0, 4444, 0.0f);
    EXPECT_EQ(EntryValues(fallback.str(), "INSERT", "  2"), std::vector<std::string>{"SYM-4444"});
    ASSERT_EQ(warnings.warnings().size(), 1u);
    EXPECT_EQ(warnings.warnings()[0].kind, std::string(warn::kSymbolMissing));
    EXPECT_EQ(warnings.warnings()[0].code, 4444);

    SetOutputOptions(state_, 0, 0, 1, 500.0);
    SetRelativeFrame(state_, 100.0, 200.0);
    StringTextWriter relative;
    WriteElevatedPoint(state_, relative, 101.0, 203.0, 57.9, 3509, 10.0f, true);
    EXPECT_EQ(relative.str(),
              "  0\r\nINSERT\r\n  8\r\n0-3509\r\n 62\r\n7\r\n  2\r\nSYM-3509\r\n 10\r\n2.000\r\n 20\r\n6.000\r\n"
              " 30\r\n115.800\r\n 50\r\n10.000\r\n");

    InstallLibrary(dir(), {{3509, {{{0.0f, 0.0f}, {1.0f, 0.0f}}}}});
    LoadStrokeData(strokes_, PathOf("Def"));
    warnings.clear();
    StringTextWriter none;
    WritePoint(state_, none, 1.0, 2.0, 4444, 0.0f);
    EXPECT_EQ(none.str().substr(0, 12), "  0\r\nPOINT\r\n");
    ASSERT_EQ(warnings.warnings().size(), 1u);
    EXPECT_EQ(warnings.warnings()[0].kind, std::string(warn::kSymbolFallbackMissing));
    EXPECT_NE(warnings.warnings()[0].message.find("POINT"), std::string::npos);
    state_.warnings = nullptr;
}

// A block's lines, placed by its INSERT (turned by the angle about the base
// point, then moved to the point), are the lines the stroke drawing draws
// for the same point, in real length and at 1:500.
TEST_F(DxfStyledTest, BlockLinesAreTheStrokeLinesOnceTransformed) {
    for (double drawingScale : {0.0, 500.0}) {
        SetOutputOptions(state_, 0, 0, drawingScale > 0.0 ? 1 : 0, drawingScale);
        SetRelativeFrame(state_, 0.0, 0.0);
        StringTextWriter entities;
        ASSERT_TRUE(WriteSymbolBlockEntities(state_, entities, 3509));
        // The block's LINEs: on layer 0, in colour BYBLOCK.
        std::vector<double> values;
        for (const auto& [code, value] : Groups(entities.str())) {
            if (code == "  8" || code == " 62") {
                EXPECT_EQ(value, "0") << code;
            }
            if (code == " 10" || code == " 20" || code == " 11" || code == " 21") values.push_back(std::stod(value));
        }
        ASSERT_EQ(values.size() % 4, 0u);
        for (float angle : {0.0f, 30.0f, 123.4f, -90.0f}) {
            SCOPED_TRACE(angle);
            const double x = 40.0;
            const double y = -7.5;
            SegmentList strokes;
            ASSERT_EQ(DrawSymbolStrokes(strokes_.symbols, strokes, 3509, x, y, angle, state_.symbolScale),
                      SymbolStrokeStatus::kSymbolStrokesDrawn);
            ASSERT_EQ(strokes.segments.size() * 4, values.size());
            const double theta = static_cast<double>(angle) * platform::kDegreesToRadians;
            for (std::size_t i = 0; i < strokes.segments.size(); ++i) {
                const Segment& s = strokes.segments[i];
                const double* v = &values[4 * i];
                const double ends[2][2] = {{s.x1, s.y1}, {s.x2, s.y2}};
                for (int e = 0; e < 2; ++e) {
                    const double bx = v[2 * e];
                    const double by = v[2 * e + 1];
                    EXPECT_NEAR(x + bx * std::cos(theta) - by * std::sin(theta), ends[e][0], 2e-3);
                    EXPECT_NEAR(y + bx * std::sin(theta) + by * std::cos(theta), ends[e][1], 2e-3);
                }
            }
        }
        if (drawingScale > 0.0) {
            EXPECT_NE(entities.str().find(" 11\r\n4.000\r\n"), std::string::npos) << "2 m at 1:500";
        }
    }
}


// Joined annotations: along the line one TEXT whose width factor gives each
// character the DM's pitch (two-byte and one-byte, and with the layer
// styles' TrueType em the height that makes the em the DM's), vertically one
// TEXT per character, brackets and the long vowel mark turned and "＝" as
// "‖"; in the relative frame at 1:500 positions and sizes scale.
TEST_F(DxfStyledTest, JoinedTextMatchesGolden) {
    state_.joinAnnotations = true;
    StringTextWriter out;
    // 若葉（第二工区） and the one-byte 57.9, height 4.5, width 4.5, spacing 0.5.
    const char* horizontal = "\x8e\xe1\x97\x74\x81\x69\x91\xe6\x93\xf1\x8d\x48\x8b\xe6\x81\x6a";
    WriteText(state_, out, -18560.0, -41180.0, 8131, 12.5f, 4.5f, 4.5f, 0.5f, 1, 0, horizontal);
    WriteText(state_, out, 10.0, 20.0, 8173, 0.0f, 2.0f, 2.0f, 0.0f, 0, 0, "57.9");
    // 桜（ー＝）: a character, a turned bracket, the long vowel mark turned,
    // ＝ as ‖, a turned bracket.
    const char* vertical = "\x8d\xf7\x81\x69\x81\x5b\x81\x81\x81\x6a";
    WriteText(state_, out, 100.0, 200.0, 8121, 0.0f, 5.0f, 5.0f, 1.0f, 1, 1, vertical);
    WriteText(state_, out, 100.0, 200.0, 8121, 0.0f, 5.0f, 5.0f, 1.0f, 0, 1, "A1");
    state_.layerStyles = true;
    WriteText(state_, out, 10.0, 20.0, 8131, 0.0f, 4.2f, 4.2f, 0.0f, 1, 0, "\x8e\xe1\x97\x74");
    WriteText(state_, out, 100.0, 200.0, 8121, 90.0f, 4.2f, 4.2f, 0.0f, 1, 1, "\x8d\xf7\x81\x69");
    SetOutputOptions(state_, 0, 0, 1, 500.0);
    SetRelativeFrame(state_, 0.0, 0.0);
    WriteTextRelative(state_, out, 10.0, 20.0, 8131, 0.0f, 4.2f, 4.2f, 0.7f, 1, 0, "\x8e\xe1\x97\x74");
    WriteTextRelative(state_, out, 100.0, 200.0, 8121, 0.0f, 4.2f, 4.2f, 0.7f, 1, 1, "\x8d\xf7\x97\x74");
    EXPECT_TRUE(SameBytes(out.str(), Golden("entities-joined.dxf")));
}

// Each character of a vertical annotation stands in the cell where the
// stroke drawing draws it: every glyph of the test font starts at its cell's
// lower-left corner, which is where the character's TEXT is inserted.
TEST_F(DxfStyledTest, VerticalCharactersStandInTheStrokeCells) {
    FontBuilder font;
    for (std::uint16_t sjis : {0x8DF7, 0x95C0, 0x96D8, 0x92CA}) {
        font.glyph(SjisToJis(sjis), {{{0, 0}, {128, 255}}});
    }
    font.install(dir());
    LoadStrokeData(strokes_, PathOf("Def"));
    ASSERT_TRUE(KanjiFontAvailable(strokes_.font));
    state_.joinAnnotations = true;
    const char* text = "\x8d\xf7\x95\xc0\x96\xd8\x92\xca";  // 桜並木通
    for (float angle : {0.0f, 30.0f, -12.5f}) {
        SCOPED_TRACE(angle);
        SegmentList strokes;
        ASSERT_EQ(DrawTextStrokes(strokes_.font, strokes, 50.0, 60.0, 4, text, 5.0f, 4.0f, 1.5f, angle, 1, 7),
                  TextStrokeStatus::kTextStrokesDrawn);
        ASSERT_EQ(strokes.segments.size(), 4u);
        StringTextWriter out;
        WriteText(state_, out, 50.0, 60.0, 8121, angle, 5.0f, 4.0f, 1.5f, 1, 1, text);
        const std::vector<std::string> xs = EntryValues(out.str(), "TEXT", " 10");
        const std::vector<std::string> ys = EntryValues(out.str(), "TEXT", " 20");
        const std::vector<std::string> turns = EntryValues(out.str(), "TEXT", " 50");
        ASSERT_EQ(xs.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(std::stod(xs[i]), strokes.segments[i].x1, 1e-3) << i;
            EXPECT_NEAR(std::stod(ys[i]), strokes.segments[i].y1, 1e-3) << i;
            EXPECT_NEAR(std::stod(turns[i]), angle, 1e-3) << i;
        }
    }
}

}  // namespace
}  // namespace kelvorin::test
