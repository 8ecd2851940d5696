// The stroke module behind the real DXF writers, with the committed font and
// symbol library: what a drawing converted with line shapes gets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dxf/DxfEntities.h"
#include "dxf/DxfFrame.h"
#include "stroke/KanjiFont.h"
#include "stroke/SymbolLibrary.h"
#include "support/ScratchDir.h"

namespace kelvorin {
namespace {

struct DxfLine {
    std::string layer;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The LINE entities of DXF output; fails the test on any other entity.
std::vector<DxfLine> ParseLines(const std::string& dxf) {
    // Works in two passes: the text is cut at each CR LF, then the lines are taken in pairs, a
    // group code and its value. Group 0 starts an entity and later groups fill the last entry, so
    // pairs ahead of the first group 0 are skipped. Empty output gives an empty vector, so callers
    // check the size before they loop.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < dxf.size()) {
        std::size_t end = dxf.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "line without CR LF";
            break;
        }
        lines.push_back(dxf.substr(start, end - start));
        start = end + 2;
    }
    std::vector<DxfLine> result;
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        const int group = std::stoi(lines[i]);
        const std::string& value = lines[i + 1];
        if (group == 0) {
            EXPECT_EQ(value, "LINE");
            result.emplace_back();
        } else if (!result.empty()) {
            DxfLine& line = result.back();
            // Group 8 is the layer, 10 and 20 are the start point, 11 and 21 the end point; other
            // groups are ignored.
            if (group == 8) line.layer = value;
            if (group == 10) line.x1 = std::stod(value);
            if (group == 20) line.y1 = std::stod(value);
            if (group == 11) line.x2 = std::stod(value);
            if (group == 21) line.y2 = std::stod(value);
        }
    }
    return result;
}

// Looks at both ends because a stroke may run either way. The comparison is exact, so callers pass
// the decimal value that the output is expected to spell.
bool HasEnd(const std::vector<DxfLine>& lines, double x, double y) {
    for (const DxfLine& l : lines) {
        if ((l.x1 == x && l.y1 == y) || (l.x2 == x && l.y2 == y)) return true;
    }
    return false;
}

class StrokeOutputTest : public test::ScratchDirTest {
protected:
    // The files have to be in Def before LoadStrokeData reads them. The assertions stop a test
    // here if the font or the library did not load. state_ only points at data_, so data_ must
    // stay loaded while the writers are used.
    void SetUp() override {
        ScratchDirTest::SetUp();
        for (const char* name : {"kstidx.bin", "kstrok.bin", "dmstidx.bin", "dmhcode.bin", "dmstrok.bin"}) {
            InstallDefFile(name);
        }
        LoadStrokeData(data_, PathOf("Def"));
        ASSERT_TRUE(KanjiFontAvailable(data_.font));
        ASSERT_TRUE(SymbolLibraryAvailable(data_.symbols));
        state_.strokes = &data_;
        state_.directory = folder();
    }
    void TearDown() override {
        FreeStrokeData(data_);
        ScratchDirTest::TearDown();
    }
    StrokeData data_;
    DxfOutputState state_;
    platform::StringTextWriter out_;
};

TEST_F(StrokeOutputTest, SingleByteAnnotationIsDrawnInItsCellsOnItsLayer) {
    SetOutputOptions(state_, 1, 0, 0, 0.0);
    // Two characters in cells 3.0 wide and 3.0 high from (100, 200) cover x 100 to 106 and y 200
    // to 203. A start beyond x = 103 can therefore only belong to the second character.
    WriteText(state_, out_, 100.0, 200.0, 8111, 0.0f, 3.0f, 3.0f, 0.0f, 0, 0, "A1");
    const std::vector<DxfLine> lines = ParseLines(out_.str());
    ASSERT_GT(lines.size(), 4u);
    bool second = false;
    for (const DxfLine& l : lines) {
        EXPECT_EQ(l.layer, "0-8111");
        for (double x : {l.x1, l.x2}) EXPECT_TRUE(x >= 100.0 && x <= 106.0) << x;
        for (double y : {l.y1, l.y2}) EXPECT_TRUE(y >= 200.0 && y <= 203.0) << y;
        second = second || l.x1 > 103.0;
    }
    EXPECT_TRUE(second) << "the second character is missing";
}

TEST_F(StrokeOutputTest, VerticalKanjiAnnotationHangsBelowItsInsertionPoint) {
    SetOutputOptions(state_, 1, 0, 0, 0.0);
    // 東京 in Shift JIS, written downward
    WriteText(state_, out_, 0.0, 0.0, 8110, 0.0f, 2.0f, 2.0f, 0.5f, 1, 1, "\x93\x8C\x8B\x9E");
    const std::vector<DxfLine> lines = ParseLines(out_.str());
    ASSERT_GT(lines.size(), 10u);
    bool second = false;
    for (const DxfLine& l : lines) {
        for (double y : {l.y1, l.y2}) EXPECT_TRUE(y <= 0.0 && y >= -4.5) << y;
        second = second || l.y1 < -2.5;
    }
    EXPECT_TRUE(second);
}

TEST_F(StrokeOutputTest, PointSymbolIsDrawnAtItsPosition) {
    SetOutputOptions(state_, 0, 1, 0, 0.0);
    WritePoint(state_, out_, 1000.0, 2000.0, 7301, 0.0f);
    const std::vector<DxfLine> lines = ParseLines(out_.str());
    ASSERT_FALSE(lines.empty());
    for (const DxfLine& l : lines) EXPECT_EQ(l.layer, "0-7301");
    EXPECT_TRUE(HasEnd(lines, 1000.0, 2002.2));  // apex of the triangle
}

TEST_F(StrokeOutputTest, RelativeFrameScalesSymbolsWithTheDrawing) {
    SetOutputOptions(state_, 0, 1, 1, 500.0);
    SetRelativeFrame(state_, 1000.0, 2000.0);
    // The offset from the frame origin is (10, 20) and the factor at 500.0 is 2, so the point
    // lands on (20, 40). The apex 2.2 above it grows to 4.4, which makes y 44.4.
    WritePointRelative(state_, out_, 1010.0, 2020.0, 7301, 0.0f);
    const std::vector<DxfLine> lines = ParseLines(out_.str());
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(HasEnd(lines, 20.0, 44.4));  // (20, 40) plus the apex at twice its size
}

TEST_F(StrokeOutputTest, UnknownCodeGetsTheFallbackDotOnItsOwnLayer) {
    SetOutputOptions(state_, 0, 1, 0, 0.0);
    WritePoint(state_, out_, 0.0, 0.0, 1234, 0.0f);
    const std::vector<DxfLine> lines = ParseLines(out_.str());
    ASSERT_FALSE(lines.empty());
    for (const DxfLine& l : lines) {
        // The layer keeps the code that was asked for, not the code of the symbol drawn in its
        // place.
        EXPECT_EQ(l.layer, "0-1234");
        EXPECT_LE(std::abs(l.x1), 0.3);
    }
}

TEST_F(StrokeOutputTest, WhatTheDrawingReportsIsTheEntitysWarning) {
    WarningCollector warnings;
    state_.warnings = &warnings;
    SetOutputOptions(state_, 1, 1, 0, 0.0);
    WritePoint(state_, out_, 0.0, 0.0, 1234, 0.0f);                       // the fallback
    // In Shift JIS the lead byte 0xEA covers rows 0x73 and 0x74; a trail byte from 0x9F up selects
    // the second, and 0xA5 - 0x7E = 0x27.
    WriteText(state_, out_, 0.0, 0.0, 8110, 0.0f, 2.0f, 2.0f, 0.5f, 1, 0, "\xEA\xA5");  // JIS 0x7427: no glyph
    const std::string before = out_.str();
    WritePoint(state_, out_, HUGE_VAL, 0.0, 7301, 0.0f);                  // not drawn
    ASSERT_EQ(warnings.total(), 3);
    const std::vector<Warning>& w = warnings.warnings();
    EXPECT_EQ(w[0].kind, warn::kSymbolMissing);
    EXPECT_EQ(w[0].tag, "POINT");
    EXPECT_EQ(w[0].code, 1234);
    EXPECT_EQ(w[1].kind, warn::kGlyphMissing);
    EXPECT_EQ(w[1].tag, "TXTFIG");
    EXPECT_EQ(w[1].code, 8110);
    EXPECT_EQ(w[2].kind, warn::kStrokePointNotFinite);
    EXPECT_EQ(w[2].code, 7301);
    EXPECT_EQ(out_.str().size(), before.size());

    // Nobody listening: nothing is collected, the same bytes are written.
    platform::StringTextWriter quiet;
    state_.warnings = nullptr;
    WritePoint(state_, quiet, 0.0, 0.0, 1234, 0.0f);
    // quiet holds just the first of the calls above, so it is compared with the start of the
    // earlier output.
    EXPECT_EQ(quiet.str(), before.substr(0, quiet.str().size()));
}

TEST_F(StrokeOutputTest, MissingStrokeFilesLeaveAnnotationsAndSymbolsOut) {
    // The loaded data is released first, then read again with only the two stroke files gone; the
    // index and code files that remain are not enough to draw anything.
    FreeStrokeData(data_);
    std::filesystem::remove(dir() / "Def/kstrok.bin");
    std::filesystem::remove(dir() / "Def/dmstrok.bin");
    LoadStrokeData(data_, PathOf("Def"));
    SetOutputOptions(state_, 1, 1, 0, 0.0);
    WriteText(state_, out_, 0.0, 0.0, 8110, 0.0f, 2.0f, 2.0f, 0.5f, 0, 0, "A1");
    WritePoint(state_, out_, 0.0, 0.0, 7301, 0.0f);
    EXPECT_EQ(out_.str(), "");
}

}  // namespace
}  // namespace kelvorin
