#include "dxf/DxfEntities.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dxf/DxfFrame.h"
#include "dxf/DxfTestSupport.h"
#include "platform/TextFile.h"
#include "support/SegmentList.h"
#include "support/StrokeFiles.h"

namespace kelvorin::test {

// Writes the entity sequence of entities-absolute.dxf (also used by the
// locale test).
void WriteAbsoluteEntitySample(const DxfOutputState& state_, platform::TextWriter& out) {
    const PolylineVertex open[] = {{100.0, 200.0}, {150.5, 200.25}, {150.5, 260.125}};
    const PolylineVertex nearlyClosed[] = {{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.009, -0.009}};
    const PolylineVertex single[] = {{12345.6789, -0.5}};
    const PolylineVertex offInX[] = {{0.0, 0.0}, {5.0, 5.0}, {0.01, 0.0}};
    const PolylineVertex offInY[] = {{0.0, 0.0}, {5.0, 5.0}, {0.0, -0.01}};
    const PolylineVertex segment[] = {{1.0, 1.0}, {2.0, 2.0}};
    WritePolyline(state_, out, 3, open, 2101, 0);
    WritePolyline(state_, out, 4, nearlyClosed, 5, 9);
    WritePolyline(state_, out, 1, single, 12, 7);
    WritePolyline(state_, out, 3, offInX, 3001, 1);
    WritePolyline(state_, out, 3, offInY, 3002, 2);
    WritePolyline(state_, out, 2, segment, 3003, 3);
    WritePolyline(state_, out, 2, segment, 3004, -1);
    WritePoint(state_, out, 1.0005, 2.0015, 7101, 45.0f);
    WriteText(state_, out, 10.0, 20.0, 12345, 30.5f, 2.5f, 2.0f, 0.5f, 1, 0, "\x93\x8c\x8b\x9e");
    WriteText(state_, out, 30.0, 40.0, 6111, 33.3f, 1.25f, 1.0f, 0.0f, 0, 1, "ABC");
    WriteLine(state_, out, 2101, 1.0, 2.0, 3.0, -4.0);
}

namespace {

using platform::StringTextWriter;

class DxfEntitiesTest : public DxfTest {};

std::string ValueOf(const std::string& bytes, const std::string& code) {
    for (const auto& [c, v] : Groups(bytes)) {
        if (c == code) return v;
    }
    return "(none)";
}

TEST_F(DxfEntitiesTest, AbsoluteEntitiesMatchGolden) {
    StringTextWriter out;
    WriteAbsoluteEntitySample(state_, out);
    EXPECT_TRUE(SameBytes(out.str(), Golden("entities-absolute.dxf")));
}

// Heights: a contour as a POLYLINE with its elevation on the head and every
// vertex, a spot height as a POINT with z; in the relative frame at 1:500
// the heights scale with x and y. A closed contour keeps its 70 "1" after
// the elevation.
TEST_F(DxfEntitiesTest, ElevatedEntitiesMatchGolden) {
    const PolylineVertex contour[] = {{100.0, 200.0}, {150.5, 200.25}, {150.5, 260.125}};
    const PolylineVertex ring[] = {{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.004, 0.0}};
    StringTextWriter out;
    WriteElevatedPolyline(state_, out, 3, contour, 7101, 0, 40.0, false);
    WriteElevatedPolyline(state_, out, 4, ring, 7102, 0, -2.25, false);
    WriteElevatedPoint(state_, out, 1.0005, 2.0015, 57.9, 7301, 0.0f, false);
    SetOutputOptions(state_, 0, 0, 1, 500.0);
    SetRelativeFrame(state_, 100.0, 200.0);
    WriteElevatedPolyline(state_, out, 3, contour, 7101, 0, 40.0, true);
    WriteElevatedPoint(state_, out, 101.0, 201.0, 57.9, 7311, 0.0f, true);
    EXPECT_TRUE(SameBytes(out.str(), Golden("entities-elevated.dxf")));

    // Without a height the same polyline and point are the plain ones plus
    // nothing but the 30 groups.
    StringTextWriter plain;
    WritePolyline(state_, plain, 3, contour, 7101, 0);
    StringTextWriter elevated;
    WriteElevatedPolyline(state_, elevated, 3, contour, 7101, 0, 0.0, false);
    std::string stripped;
    for (const auto& [code, value] : Groups(elevated.str())) {
        if (code == " 30") continue;
        stripped += code + "\r\n" + value + "\r\n";
    }
    const std::string head = "  0\r\nPOLYLINE\r\n  8\r\n0-7101\r\n  6\r\nCONTINUOUS\r\n 62\r\n7\r\n 66\r\n1\r\n";
    EXPECT_EQ(stripped.substr(0, head.size()), head);
    EXPECT_TRUE(SameBytes(stripped.substr(head.size() + 24), plain.str().substr(head.size())))
        << "the head's 10 and 20 (0.000) come before the vertices";
}

TEST_F(DxfEntitiesTest, RelativeEntitiesAtScaleMatchGolden) {
    // At 1:500 the untransformed end lies 0.008 from the start (closed); after
    // the transform it would be 0.016 (open), so the golden shows which
    // vertices the closed test used.
    SetOutputOptions(state_, 0, 0, 1, 500.0);
    SetRelativeFrame(state_, -1000.25, 2000.5);
    const PolylineVertex vertices[] = {{-1000.25, 2000.5}, {-900.25, 2000.5}, {-1000.242, 2000.508}};
    StringTextWriter out;
    WritePolylineRelative(state_, out, 3, vertices, 2101, 0);
    WritePointRelative(state_, out, -990.25, 2010.5, 7101, 90.0f);
    WriteTextRelative(state_, out, -995.25, 2003.0, 6111, 12.5f, 1.5f, 1.5f, 0.2f, 0, 0, "AB");
    EXPECT_TRUE(SameBytes(out.str(), Golden("entities-relative-500.dxf")));
}

TEST_F(DxfEntitiesTest, LayerNamesAndLinetypes) {
    struct Case {
        int code;
        int linetype;
        const char* layer;
        const char* linetypeName;
    } cases[] = {
        {2101, 0, "0-2101", "CONTINUOUS"}, {5, 1, "0-   5", "CENTER1"},     {12, 2, "0-  12", "PHANTOM1"},
        {123, 3, "0- 123", "DASHED3"},     {7101, 4, "0-7101", "DASHED1"},  {12345, 9, "0-12345", "DASHED1"},
        {-5, 7, "0-  -5", "CONTINUOUS"},   {0, -1, "0-   0", "CONTINUOUS"}, {1, 5, "0-   1", "CONTINUOUS"},
    };
    const PolylineVertex segment[] = {{0.0, 0.0}, {1.0, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        StringTextWriter out;
        WritePolyline(state_, out, 2, segment, c.code, c.linetype);
        EXPECT_EQ(ValueOf(out.str(), "  8"), c.layer);
        EXPECT_EQ(ValueOf(out.str(), "  6"), c.linetypeName);
        StringTextWriter line;
        WriteLine(state_, line, c.code, 0, 0, 1, 1);
        EXPECT_EQ(ValueOf(line.str(), "  8"), c.layer);
    }
}

TEST_F(DxfEntitiesTest, ClosedTestNeedsBothDifferencesBelowOneCentimetre) {
    struct Case {
        double dx;
        double dy;
        bool closed;
    } cases[] = {
        {0.0, 0.0, true},    {0.009, 0.009, true}, {-0.009, 0.0, true},  {0.01, 0.0, false},
        {0.0, 0.01, false},  {-0.01, 0.0, false},  {0.0, -0.02, false}, {5.0, 5.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        const PolylineVertex vertices[] = {{0.0, 0.0}, {3.0, 4.0}, {c.dx, c.dy}};
        for (bool relative : {false, true}) {
            StringTextWriter out;
            if (relative) {
                SetOutputOptions(state_, 0, 0, 1, 10.0);  // factor 100: every difference grows far beyond 0.01
                SetRelativeFrame(state_, 1.0, 1.0);
                WritePolylineRelative(state_, out, 3, vertices, 1, 0);
            } else {
                WritePolyline(state_, out, 3, vertices, 1, 0);
            }
            EXPECT_EQ(ValueOf(out.str(), " 70"), c.closed ? "1" : "(none)");
            // Every vertex is listed, the closing one too.
            int vertexCount = 0;
            for (const auto& g : Groups(out.str())) vertexCount += g.second == "VERTEX";
            EXPECT_EQ(vertexCount, 3);
        }
    }
}

TEST_F(DxfEntitiesTest, EmptyPolylineWritesNothing) {
    const PolylineVertex one[] = {{1.0, 1.0}};
    StringTextWriter out;
    WritePolyline(state_, out, 0, one, 1, 0);
    WritePolylineRelative(state_, out, -3, one, 1, 0);
    WritePolyline(state_, out, 2, nullptr, 1, 0);
    EXPECT_EQ(out.str(), "");
}

TEST_F(DxfEntitiesTest, RelativeVertexAtOriginIsZero) {
    SetOutputOptions(state_, 0, 0, 0, 0.0);
    SetRelativeFrame(state_, -12345.678, 98765.4321);
    const PolylineVertex vertices[] = {{-12345.678, 98765.4321}, {-12340.678, 98770.4321}};
    StringTextWriter out;
    WritePolylineRelative(state_, out, 2, vertices, 1, 0);
    EXPECT_NE(out.str().find("VERTEX\r\n  8\r\n0-   1\r\n 10\r\n0.000\r\n 20\r\n0.000\r\n"), std::string::npos);
    EXPECT_NE(out.str().find(" 10\r\n5.000\r\n 20\r\n5.000\r\n"), std::string::npos);
}

TEST_F(DxfEntitiesTest, RelativeTextHeightIsTheDoubleProduct) {
    // 0.0063f times 1000/600 is 0.0105000000137 in double precision ("0.011")
    // but 0.0104999998 once rounded to float ("0.010").
    SetOutputOptions(state_, 0, 0, 1, 600.0);
    SetRelativeFrame(state_, 0.0, 0.0);
    StringTextWriter out;
    WriteTextRelative(state_, out, 1.0, 2.0, 1, 0.0f, 0.0063f, 0.0063f, 0.0f, 0, 0, "A");
    EXPECT_EQ(ValueOf(out.str(), " 40"), "0.011");
}

// The stroke branches against the renderers themselves: what a writer puts
// out must be the LINE entities, on the feature's layer, of the segments the
// renderer draws with the arguments the writer is meant to pass. The small
// font gives every character its own lopsided glyph, so a wrong character,
// size, direction or alignment changes the lines.
class DxfStrokeTest : public DxfTest {
protected:
    void SetUp() override {
        DxfTest::SetUp();
        FontBuilder font;
        int shape = 0;
        for (std::uint16_t sjis : {0x8260, 0x8250, 0x8256, 0x938C, 0x8B9E, 0x8888, 0x8261}) {
            ++shape;
            font.glyph(SjisToJis(sjis), {{{0, 0}, {20 * shape, 255}, {255, 10 * shape}}});
        }
        font.install(dir());
        InstallLibrary(dir(), {{7101, {{{0.0f, 0.0f}, {1.0f, 0.5f}}}}, {7102, {{{0.0f, 0.0f}, {0.0f, -2.0f}, {1.0f, -2.0f}}}}});
        LoadStrokeData(strokes_, PathOf("Def"));
        ASSERT_TRUE(KanjiFontAvailable(strokes_.font) && SymbolLibraryAvailable(strokes_.symbols));
    }

    // The LINE entities of the segments that draw() makes, on the layer of code.
    template <typename Draw>
    std::string LinesOf(int code, Draw draw) const {
        SegmentList drawn;
        // Both renderers say "drawn" with 0.
        EXPECT_EQ(static_cast<std::int32_t>(draw(drawn)), 0);
        EXPECT_FALSE(drawn.segments.empty());
        StringTextWriter out;
        for (const Segment& s : drawn.segments) WriteLine(state_, out, code, s.x1, s.y1, s.x2, s.y2);
        return out.str();
    }
};

TEST_F(DxfStrokeTest, TextStrokesGetCharactersAndLayout) {
    SetOutputOptions(state_, 1, 0, 0, 0.0);
    const KanjiFont& font = strokes_.font;
    // Single-byte text: each byte becomes one full-width character.
    StringTextWriter single;
    WriteText(state_, single, 10.0, 20.0, 6111, 30.0f, 2.5f, 2.0f, 0.5f, 0, 0, "A1");
    EXPECT_EQ(single.str(), LinesOf(6111, [&](SegmentSink& sink) {
                  return DrawTextStrokes(font, sink, 10.0, 20.0, 2, "\x82\x60\x82\x50", 2.5f, 2.0f, 0.5f, 30.0f, 0, 1);
              }));
    // Two-byte text: 5 bytes make 2 characters, taken as they are; a vertical
    // text runs downward from its upper-left corner.
    StringTextWriter twoByte;
    WriteText(state_, twoByte, 11.0, 21.0, 6112, 0.0f, 1.0f, 1.0f, 0.0f, 1, 1, "\x93\x8c\x8b\x9e\x93");
    EXPECT_EQ(twoByte.str(), LinesOf(6112, [&](SegmentSink& sink) {
                  return DrawTextStrokes(font, sink, 11.0, 21.0, 2, "\x93\x8c\x8b\x9e", 1.0f, 1.0f, 0.0f, 0.0f, 1, 7);
              }));
    EXPECT_NE(twoByte.str().find("0-6112"), std::string::npos);
    // More than 256 characters: nothing is drawn.
    StringTextWriter tooLong;
    WriteText(state_, tooLong, 0.0, 0.0, 1, 0.0f, 1.0f, 1.0f, 0.0f, 0, 0, std::string(257, 'A').c_str());
    EXPECT_EQ(tooLong.str(), "");
}

TEST_F(DxfStrokeTest, LongestStrokeTextIsDrawn) {
    SetOutputOptions(state_, 1, 0, 0, 0.0);
    const KanjiFont& font = strokes_.font;
    std::string sevens;
    for (int i = 0; i < 256; ++i) sevens += "\x82\x56";
    StringTextWriter out;
    WriteText(state_, out, 0.0, 0.0, 1, 0.0f, 1.0f, 1.0f, 0.0f, 0, 0, std::string(256, '7').c_str());
    EXPECT_EQ(out.str(), LinesOf(1, [&](SegmentSink& sink) {
                  return DrawTextStrokes(font, sink, 0.0, 0.0, 256, sevens.data(), 1.0f, 1.0f, 0.0f, 0.0f, 0, 1);
              }));
    // 513 bytes are 256 two-byte characters and an odd byte; 514 are 257.
    const std::string kanji(514, '\x88');
    StringTextWriter odd;
    WriteText(state_, odd, 0.0, 0.0, 2, 0.0f, 1.0f, 1.0f, 0.0f, 1, 0, kanji.substr(0, 513).c_str());
    EXPECT_EQ(odd.str(), LinesOf(2, [&](SegmentSink& sink) {
                  return DrawTextStrokes(font, sink, 0.0, 0.0, 256, kanji.data(), 1.0f, 1.0f, 0.0f, 0.0f, 0, 1);
              }));
    StringTextWriter tooLong;
    WriteText(state_, tooLong, 0.0, 0.0, 3, 0.0f, 1.0f, 1.0f, 0.0f, 1, 0, kanji.c_str());
    EXPECT_EQ(tooLong.str(), "");
}

TEST_F(DxfStrokeTest, RelativeTextStrokesScaleSizesNotAngle) {
    SetOutputOptions(state_, 1, 0, 1, 600.0);
    SetRelativeFrame(state_, 100.0, 200.0);
    const KanjiFont& font = strokes_.font;
    const double f = 1000.0 / 600.0;
    StringTextWriter out;
    WriteTextRelative(state_, out, 103.0, 206.0, 6111, 45.5f, 0.0063f, 1.3f, 0.1f, 0, 2, "AB");
    EXPECT_EQ(out.str(), LinesOf(6111, [&](SegmentSink& sink) {
                  return DrawTextStrokes(font, sink, 3.0 * f, 6.0 * f, 2, "\x82\x60\x82\x61",
                                         static_cast<float>(static_cast<double>(0.0063f) * f),
                                         static_cast<float>(static_cast<double>(1.3f) * f),
                                         static_cast<float>(static_cast<double>(0.1f) * f), 45.5f, 1, 7);
              }));
}

TEST_F(DxfStrokeTest, SymbolStrokesReplacePoints) {
    SetOutputOptions(state_, 0, 1, 1, 500.0);
    SetRelativeFrame(state_, 10.0, 20.0);
    const SymbolLibrary& library = strokes_.symbols;
    // The absolute writer draws symbols at scale 1 even after a relative
    // frame was set: the frame's symbol scale (2 at 1:500) is only the
    // relative writer's.
    StringTextWriter absolute;
    WritePoint(state_, absolute, 15.0, 25.0, 7101, 90.0f);
    EXPECT_EQ(absolute.str(), LinesOf(7101, [&](SegmentSink& sink) {
                  return DrawSymbolStrokes(library, sink, 7101, 15.0, 25.0, 90.0f, 1.0);
              }));
    StringTextWriter relative;
    WritePointRelative(state_, relative, 15.0, 25.0, 7102, 30.0f);
    EXPECT_EQ(relative.str(), LinesOf(7102, [&](SegmentSink& sink) {
                  return DrawSymbolStrokes(library, sink, 7102, 10.0, 10.0, 30.0f, 2.0);
              }));
    // A code the library does not hold, without the fallback symbol: nothing.
    StringTextWriter unknown;
    WritePoint(state_, unknown, 1.0, 2.0, 4321, 0.0f);
    EXPECT_EQ(unknown.str(), "");
}

// A LINE that starts where the last one ended takes that point's bytes: the
// lines are still those of each segment on its own, for strokes longer than
// the renderers keep at once, and for a stroke that starts at +0.0 where the
// one before ended at -0.0 (equal numbers, written differently).
TEST_F(DxfStrokeTest, ChainedLinesAreThoseOfEachSegment) {
    SymbolStroke longStroke;
    for (int i = 0; i < 300; ++i) {
        longStroke.push_back({static_cast<float>(i % 7) * 0.37f - 1.0f, static_cast<float>(i % 5) * -0.0004f});
    }
    InstallLibrary(dir(), {{7103, {{{1.0f, 1.0f}, {-0.0f, 0.0f}}, {{0.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}}}},
                    {7104, {longStroke, {{0.0f, 0.0f}}, {{2.0f, 0.0f}, {2.0f, 0.0f}, {2.5f, -0.0001f}}}}});
    LoadStrokeData(strokes_, PathOf("Def"));
    ASSERT_TRUE(SymbolLibraryAvailable(strokes_.symbols));
    SetOutputOptions(state_, 0, 1, 0, 0.0);
    const SymbolLibrary& library = strokes_.symbols;
    for (int code : {7103, 7104}) {
        for (float angle : {0.0f, 90.0f, 33.3f}) {
            StringTextWriter out;
            WritePoint(state_, out, -0.0, -0.0, code, angle);
            const std::string lines = out.str();
            EXPECT_EQ(lines, LinesOf(code, [&](SegmentSink& sink) {
                          return DrawSymbolStrokes(library, sink, code, -0.0, -0.0, angle, 1.0);
                      })) << code << " at " << angle;
            if (code == 7103 && angle == 0.0f) {
                EXPECT_NE(lines.find(" 10\r\n0.000\r\n"), std::string::npos);
            }
        }
    }
}

TEST_F(DxfEntitiesTest, UnavailableStrokeDataLeavesEntitiesOut) {
    SetOutputOptions(state_, 1, 1, 0, 0.0);
    for (const StrokeData* strokes : {static_cast<const StrokeData*>(&strokes_), static_cast<const StrokeData*>(nullptr)}) {
        state_.strokes = strokes;
        StringTextWriter out;
        WritePoint(state_, out, 1.0, 2.0, 7101, 0.0f);
        WritePointRelative(state_, out, 1.0, 2.0, 7101, 0.0f);
        WriteText(state_, out, 1.0, 2.0, 1, 0.0f, 1.0f, 1.0f, 0.0f, 0, 0, "A");
        WriteTextRelative(state_, out, 1.0, 2.0, 1, 0.0f, 1.0f, 1.0f, 0.0f, 1, 0, "\x88\x9f");
        EXPECT_EQ(out.str(), "");
    }
}

// With layer styles the entities differ from the plain ones only in their
// colour group (BYLAYER instead of 7) and in the style group of TEXT.
TEST_F(DxfEntitiesTest, LayerStylesChangeOnlyTheColourAndTheTextStyle) {
    StringTextWriter plain;
    WriteAbsoluteEntitySample(state_, plain);
    state_.layerStyles = true;
    StringTextWriter styled;
    WriteAbsoluteEntitySample(state_, styled);
    std::string expected;
    std::string entity;
    for (const auto& [code, value] : Groups(plain.str())) {
        if (code == "  0") entity = value;
        expected += code + "\r\n" + (code == " 62" ? std::string("256") : value) + "\r\n";
        if (code == "  8" && entity == "TEXT") expected += "  7\r\nKST32B\r\n";
    }
    EXPECT_TRUE(SameBytes(styled.str(), expected));
    EXPECT_NE(styled.str().find(" 62\r\n256\r\n"), std::string::npos);
    EXPECT_NE(styled.str().find("  7\r\nKST32B\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kelvorin::test
