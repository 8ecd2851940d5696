/*
 * Checks how a symbol library is loaded from its three files, looked up by code and drawn as line
 * segments. Tests put small libraries of known shapes into the Def folder of the scratch
 * directory, load them into data_.symbols, and compare the segments that a draw collects. Segments
 * and warnings gather in the fixture across draws, so a test that draws twice has to clear them or
 * allow for the earlier ones. The files must be in place before the load.
 */
#include "stroke/SymbolLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "stroke/KanjiFont.h"
#include "support/ScratchDir.h"
#include "support/SegmentList.h"
#include "support/StatusWords.h"
#include "support/StrokeFiles.h"

namespace kelvorin {
namespace {

using test::Describe;
using test::InstallLibrary;
using test::Le16;
using test::SymbolShape;

// A shape is a list of strokes and a stroke a list of points, and n points give n - 1 segments:
// one for kTick, two for kCorner, none for kDot. The tests use these counts to tell which symbol
// was drawn.
const SymbolShape kTick = {{{0.0f, 0.0f}, {1.0f, 0.0f}}};
const SymbolShape kCorner = {{{1.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 1.0f}}};
const SymbolShape kDot = {{{0.0f, 0.0f}}};

class SymbolLibraryTest : public test::ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
    }
    void Load() { LoadSymbolLibrary(data_.symbols, PathOf("Def")); }
    // Draws at (10, 20), so an expected line is the shape's point, scaled and rotated, plus that
    // offset. Adds to drawn_ and warnings_ without clearing either.
    SymbolStrokeStatus Draw(int code, float angle = 0.0f, double scale = 1.0) {
        return DrawSymbolStrokes(data_.symbols, drawn_, code, 10.0, 20.0, angle, scale, &warnings_);
    }
    std::vector<std::string> Lines() const { return Describe(drawn_.segments); }
    test::SegmentList drawn_;
    StrokeData data_;
    WarningCollector warnings_;
};

TEST_F(SymbolLibraryTest, RotatesByTheAngleAroundThePoint) {
    InstallLibrary(dir(), {{7301, kCorner}});
    Load();
    ASSERT_TRUE(SymbolLibraryAvailable(data_.symbols));
    EXPECT_EQ(Draw(7301, 90.0f), SymbolStrokeStatus::kSymbolStrokesDrawn);
    // Positive angles turn counterclockwise: (1, 0) becomes (0, 1) and lands on (10, 21), while
    // (0, 1) becomes (-1, 0) and lands on (9, 20).
    EXPECT_EQ(Lines(), (std::vector<std::string>{"10.000,21.000 10.000,20.000", "10.000,20.000 9.000,20.000"}));
}

TEST_F(SymbolLibraryTest, ScalesByTheGivenScale) {
    InstallLibrary(dir(), {{7301, kTick}});
    Load();
    Draw(7301, 0.0f, 2.0);  // relative frame at 1:500
    EXPECT_EQ(Lines(), (std::vector<std::string>{"10.000,20.000 12.000,20.000"}));
}

TEST_F(SymbolLibraryTest, UnknownCodeDrawsTheFallback) {
    InstallLibrary(dir(), {{7301, kCorner}, {8199, kTick}});
    Load();
    EXPECT_EQ(Draw(4321), SymbolStrokeStatus::kSymbolStrokesDrawn);
    ASSERT_EQ(Lines(), (std::vector<std::string>{"10.000,20.000 11.000,20.000"}));

    FreeSymbolLibrary(data_.symbols);
    drawn_.segments.clear();
    InstallLibrary(dir(), {{7301, kCorner}});
    Load();
    EXPECT_EQ(Draw(4321), SymbolStrokeStatus::kSymbolStrokesNotDrawn);
    EXPECT_TRUE(drawn_.segments.empty());
}

TEST_F(SymbolLibraryTest, CodesDrawnWithTheFallbackOrNotAtAllAreReported) {
    InstallLibrary(dir(), {{7301, kCorner}, {8199, kTick}});
    Load();
    Draw(7301);
    EXPECT_TRUE(warnings_.empty());
    Draw(4321);
    FreeSymbolLibrary(data_.symbols);
    InstallLibrary(dir(), {{7301, kCorner}});
    Load();
    Draw(4321);
    ASSERT_EQ(warnings_.total(), 2);
    EXPECT_EQ(warnings_.warnings()[0].kind, warn::kSymbolMissing);
    EXPECT_EQ(warnings_.warnings()[1].kind, warn::kSymbolFallbackMissing);
}

TEST_F(SymbolLibraryTest, FirstOfEqualCodesWins) {
    InstallLibrary(dir(), {{3509, kTick}, {3509, kCorner}});
    Load();
    // The lookup returns the position in the code file. The single segment below proves that kTick
    // was drawn; kCorner would give two.
    EXPECT_EQ(FindSymbol(data_.symbols, 3509), 0);
    Draw(3509);
    EXPECT_EQ(drawn_.segments.size(), 1u);
}

TEST_F(SymbolLibraryTest, CodesCompareWithTheirSign) {
    InstallLibrary(dir(), {{-2, kTick}, {40000, kCorner}});  // 40000 is stored as -25536
    Load();
    EXPECT_EQ(FindSymbol(data_.symbols, -2), 0);
    // The requested code is not narrowed to 16 bits before the comparison: 65534 has the same low
    // 16 bits as the stored -2 and still finds nothing, and so does 40000 against -25536.
    EXPECT_EQ(FindSymbol(data_.symbols, 65534), -1);
    EXPECT_EQ(FindSymbol(data_.symbols, -25536), 1);
    EXPECT_EQ(FindSymbol(data_.symbols, 40000), -1);
}

TEST_F(SymbolLibraryTest, SymbolCountComesFromTheIndexSize) {
    InstallLibrary(dir(), {{1, kTick}, {2, kTick}});
    // An index entry takes 4 bytes, so 10 bytes make two symbols and the 2 left over are ignored.
    // The zero entries also show that code 2 is found without help from the index contents.
    PutFile("Def/dmstidx.bin", std::string(10, '\0'));
    Load();
    EXPECT_TRUE(SymbolLibraryAvailable(data_.symbols));
    EXPECT_EQ(SymbolCount(data_.symbols), 2);
    EXPECT_EQ(FindSymbol(data_.symbols, 2), 1);
}

TEST_F(SymbolLibraryTest, OnePointStrokesAndEmptySymbolsDrawNothing) {
    // With the fallback present, an empty symbol that was treated as an unknown code would bring
    // in the segment of kTick and fail the check for no segments.
    InstallLibrary(dir(), {{1, kDot}, {2, {}}, {8199, kTick}});
    Load();
    EXPECT_EQ(Draw(1), SymbolStrokeStatus::kSymbolStrokesDrawn);
    EXPECT_EQ(Draw(2), SymbolStrokeStatus::kSymbolStrokesDrawn);
    EXPECT_TRUE(drawn_.segments.empty());
}

TEST_F(SymbolLibraryTest, StrokesWithPointsThatAreNotFiniteAreLeftOut) {
    const float nan = std::nanf("");
    const float inf = INFINITY;
    // Four strokes, of which the first and last are finite. The second has one bad point between
    // two good ones and is dropped whole, not cut to the good part.
    InstallLibrary(dir(), {{7301, {{{0.0f, 0.0f}, {1.0f, 0.0f}},
                            {{0.0f, 0.0f}, {nan, 1.0f}, {0.0f, 2.0f}},
                            {{0.0f, 0.0f}, {0.0f, -inf}},
                            {{0.0f, 0.0f}, {0.0f, 1.0f}}}}});
    Load();
    EXPECT_EQ(Draw(7301), SymbolStrokeStatus::kSymbolStrokesDrawn);
    // The other strokes of the symbol are drawn.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"10.000,20.000 11.000,20.000", "10.000,20.000 10.000,21.000"}));
    // Two strokes were dropped, but one draw reports the problem once.
    ASSERT_EQ(warnings_.total(), 1);
    EXPECT_EQ(warnings_.warnings()[0].kind, warn::kStrokePointNotFinite);
    // A position out of range leaves every stroke out.
    drawn_.segments.clear();
    // An infinite x makes every point of the symbol infinite. The symbol was still found, so the
    // status stays the same.
    EXPECT_EQ(DrawSymbolStrokes(data_.symbols, drawn_, 7301, HUGE_VAL, 0.0, 0.0f, 1.0, nullptr),
              SymbolStrokeStatus::kSymbolStrokesDrawn);
    EXPECT_TRUE(drawn_.segments.empty());
}

// A library is usable when one symbol has a stroke of two finite points or
// more; otherwise every symbol would be left out of the drawing.
TEST_F(SymbolLibraryTest, LibraryWithoutASymbolThatDrawsIsEmpty) {
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        std::vector<std::pair<int, SymbolShape>> symbols;
        StrokeDataState state;
    };
    const Case cases[] = {
        {"one symbol that draws among empty ones", {{1, kDot}, {2, {}}, {3, kCorner}}, StrokeDataState::kStrokeDataUsable},
        {"no symbol at all", {}, StrokeDataState::kStrokeDataEmpty},
        {"empty symbols and one-point strokes", {{1, kDot}, {2, {}}, {8199, {{}, {{1.0f, 1.0f}}}}}, StrokeDataState::kStrokeDataEmpty},
        {"strokes with points that are not finite", {{1, {{{0.0f, 0.0f}, {nan, 1.0f}}}}}, StrokeDataState::kStrokeDataEmpty},
    };
    for (const Case& c : cases) {
        InstallLibrary(dir(), c.symbols);
        Load();
        // Being available means that the files were read, even for a library of no symbols; only
        // the state tells whether something in it can be drawn.
        ASSERT_TRUE(SymbolLibraryAvailable(data_.symbols)) << c.what;
        EXPECT_EQ(SymbolLibraryState(data_.symbols), c.state) << c.what;
    }
    std::filesystem::remove(dir() / "Def/dmstrok.bin");
    Load();
    EXPECT_EQ(SymbolLibraryState(data_.symbols), StrokeDataState::kStrokeDataMissing);
}

TEST_F(SymbolLibraryTest, NegativePointCountIsAnEmptyStrokeAndLoadingGoesOn) {
    // A record is a stroke count, then each stroke's point count and points. This one announces
    // two strokes, the first with a count of -4 and no points; substr(2) drops kTick's own stroke
    // count so that its stroke becomes the second.
    std::string strokes = Le16(2) + Le16(-4) + test::SymbolRecord(kTick).substr(2);
    strokes += test::SymbolRecord(kCorner);
    // Zero entries for two symbols. Both still draw properly, so the strokes are found by reading
    // the records in sequence and not from the index contents.
    PutFile("Def/dmstidx.bin", std::string(8, '\0'));
    PutFile("Def/dmhcode.bin", Le16(1) + Le16(2));
    PutFile("Def/dmstrok.bin", strokes);
    Load();
    ASSERT_TRUE(SymbolLibraryAvailable(data_.symbols));
    Draw(1);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"10.000,20.000 11.000,20.000"}));
    drawn_.segments.clear();
    Draw(2);
    EXPECT_EQ(drawn_.segments.size(), 2u);
}

TEST_F(SymbolLibraryTest, MissingOrShortFilesMakeTheLibraryUnavailable) {
    const std::string tick = test::SymbolRecord(kTick);
    struct Case {
        const char* what;
        const char* file;
        std::string bytes;  // replaces the file; empty with remove
        bool remove;
    };
    // Each case spoils one file of a library of two symbols. Three code bytes are one short of two
    // codes, 32767 is the largest signed 16-bit count, and 1 << 20 index bytes at 4 each ask for
    // 262144 symbols.
    const Case cases[] = {
        {"no index", "Def/dmstidx.bin", "", true},
        {"no codes", "Def/dmhcode.bin", "", true},
        {"no strokes", "Def/dmstrok.bin", "", true},
        {"codes end early", "Def/dmhcode.bin", Le16(8199) + "\x01", false},
        {"strokes end early", "Def/dmstrok.bin", tick + tick.substr(0, 9), false},
        {"stroke count beyond the file", "Def/dmstrok.bin", tick + Le16(32767) + Le16(1), false},
        {"point count beyond the file", "Def/dmstrok.bin", tick + Le16(1) + Le16(32767) + std::string(16, '\0'),
         false},
        {"huge index", "Def/dmstidx.bin", std::string(1 << 20, '\0'), false},
    };
    for (const Case& c : cases) {
        FreeSymbolLibrary(data_.symbols);
        InstallLibrary(dir(), {{8199, kTick}, {7301, kTick}});
        if (c.remove) {
            std::filesystem::remove(dir() / c.file);
        } else {
            PutFile(c.file, c.bytes);
        }
        Load();
        // Loading is all or nothing: 8199 comes first and its record is intact in the damaged
        // stroke files, yet it cannot be found or drawn.
        EXPECT_FALSE(SymbolLibraryAvailable(data_.symbols)) << c.what;
        EXPECT_EQ(SymbolCount(data_.symbols), 0) << c.what;
        EXPECT_EQ(FindSymbol(data_.symbols, 8199), -1) << c.what;
        EXPECT_EQ(Draw(8199), SymbolStrokeStatus::kSymbolStrokesNotDrawn) << c.what;
        EXPECT_TRUE(drawn_.segments.empty()) << c.what;
    }
}

TEST_F(SymbolLibraryTest, LibraryIsHeldInMemoryAfterLoading) {
    InstallLibrary(dir(), {{7301, kTick}});
    Load();
    for (const char* name : {"Def/dmstidx.bin", "Def/dmhcode.bin", "Def/dmstrok.bin"}) std::filesystem::remove(name);
    EXPECT_EQ(Draw(7301), SymbolStrokeStatus::kSymbolStrokesDrawn);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"10.000,20.000 11.000,20.000"}));
}

TEST_F(SymbolLibraryTest, FreedLibraryDrawsNothing) {
    InstallLibrary(dir(), {{8199, kTick}});
    Load();
    FreeSymbolLibrary(data_.symbols);
    EXPECT_EQ(FindSymbol(data_.symbols, 8199), -1);
    EXPECT_EQ(Draw(8199), SymbolStrokeStatus::kSymbolStrokesNotDrawn);
    FreeSymbolLibrary(data_.symbols);  // a second release is harmless
    EXPECT_TRUE(drawn_.segments.empty());
}

TEST_F(SymbolLibraryTest, LoadStrokeDataReadsBothFromDef) {
    InstallLibrary(dir(), {{8199, kTick}});
    test::FontBuilder().glyph(0x2330, {{{0, 0}, {255, 0}}}).install(dir());
    StrokeData data;
    LoadStrokeData(data, PathOf("Def"));
    EXPECT_TRUE(SymbolLibraryAvailable(data.symbols));
    EXPECT_TRUE(KanjiFontAvailable(data.font));
    FreeStrokeData(data);
    EXPECT_FALSE(SymbolLibraryAvailable(data.symbols));
    EXPECT_FALSE(KanjiFontAvailable(data.font));
}

// The committed library: every symbol present once, none empty, and each
// small enough to sit at its point on a 1:2500 map.
TEST_F(SymbolLibraryTest, CommittedLibraryLoadsWithTheFallbackAndSensibleSizes) {
    for (const char* name : {"dmstidx.bin", "dmhcode.bin", "dmstrok.bin"}) InstallDefFile(name);
    Load();
    ASSERT_TRUE(SymbolLibraryAvailable(data_.symbols));
    ASSERT_GE(SymbolCount(data_.symbols), 100);
    EXPECT_GE(FindSymbol(data_.symbols, kFallbackSymbolCode), 0);
    for (int code : {7301, 7302, 3509, 3532, 4221, 6311, 5241, 8199}) EXPECT_GE(FindSymbol(data_.symbols, code), 0) << code;

    const std::string codes = FileBytes("Def/dmhcode.bin");
    std::set<int> seen;
    for (int i = 0; i < SymbolCount(data_.symbols); ++i) {
        // Low byte first. The unsigned char casts keep bytes from 0x80 up from sign-extending into
        // the other half, and the cast to int16_t gives the signed value that FindSymbol compares:
        // bytes 07 20 make 0x2007 = 8199.
        const int code = static_cast<std::int16_t>(static_cast<unsigned char>(codes[2 * i]) |
                                                   static_cast<unsigned char>(codes[2 * i + 1]) << 8);
        EXPECT_TRUE(seen.insert(code).second) << "duplicate " << code;
        drawn_.segments.clear();
        // Drawn at the origin with scale 1 and no rotation, so the segment coordinates are the
        // symbol's own and the bound of 8.0 limits its reach in each direction.
        EXPECT_EQ(DrawSymbolStrokes(data_.symbols, drawn_, code, 0.0, 0.0, 0.0f, 1.0),
                  SymbolStrokeStatus::kSymbolStrokesDrawn);
        EXPECT_FALSE(drawn_.segments.empty()) << code;
        for (const auto& line : drawn_.segments) {
            for (double v : {line.x1, line.y1, line.x2, line.y2}) EXPECT_LE(std::fabs(v), 8.0) << code;
        }
    }
}

TEST(StrokeStatus, EveryStatusHasWordsOfItsOwn) {
    test::ExpectWordsOfTheirOwn(kTextStrokeStatuses, DescribeTextStrokeStatus, static_cast<TextStrokeStatus>(1));
    test::ExpectWordsOfTheirOwn(kSymbolStrokeStatuses, DescribeSymbolStrokeStatus,
                                static_cast<SymbolStrokeStatus>(1));
}

}  // namespace
}  // namespace kelvorin
