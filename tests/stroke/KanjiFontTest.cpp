/*
 * Checks the path from narrow text to drawn strokes: bytes widened to two-byte characters, Shift
 * JIS turned into JIS codes, vertical forms swapped in, and glyph strokes placed as line segments.
 * The first tests call the conversion and layout functions alone, while the fixture tests install
 * a small font built for the case, open it, draw, and compare the recorded segments. Expected
 * coordinates follow from a glyph cell of 0 to 255 units per axis, stretched to the character's
 * width and height. Damaged glyphs, short indexes and missing files are covered as well, since
 * they must leave gaps or a refusal and not stray lines.
 */
#include "stroke/KanjiFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/ScratchDir.h"
#include "support/SegmentList.h"
#include "support/StrokeFiles.h"

namespace kelvorin {
namespace {

using test::Describe;
using test::FontBuilder;

// Shift JIS bytes of a few characters used below, with their JIS codes.
constexpr char kZero[] = "\x82\x4F";       // ０, JIS 0x2330
constexpr char kOne[] = "\x82\x50";        // １, JIS 0x2331
constexpr char kLongVowel[] = "\x81\x5B";  // ー, JIS 0x213C
constexpr char kJis7A21[] = "\xED\x9F";    // converts to JIS 0x7A21, past the index
constexpr char kJis2100[] = "\x81\x1F";    // converts to JIS 0x2100, before it

// Gives each test its own font, segment list and warning collector. Segments pile up in drawn_
// over several calls of Draw, so a test that draws twice and compares the whole list clears it in
// between.
class KanjiFontTest : public test::ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        CloseKanjiFont(font_);
    }
    void TearDown() override {
        CloseKanjiFont(font_);
        ScratchDirTest::TearDown();
    }
    // Installs the font and opens it.
    void Open(const FontBuilder& font, int lastJis = 0x7A20) {
        // With the default the index runs up to JIS 0x7A20; a smaller lastJis cuts it short. The
        // ASSERT below leaves only this helper when it fails, and the calling test goes on.
        font.install(dir(), lastJis);
        OpenKanjiFont(font_, PathOf("Def"));
        ASSERT_TRUE(KanjiFontAvailable(font_));
    }
    // The character count is half the byte count, so chars must hold whole two-byte characters.
    // With the default insertion point the expected coordinates start from 100,200.
    TextStrokeStatus Draw(const std::string& chars, float height, float width, float spacing, float angle,
                          int direction, int alignment, double x = 100.0, double y = 200.0) {
        return DrawTextStrokes(font_, drawn_, x, y, static_cast<int>(chars.size() / 2), chars.data(), height, width,
                               spacing, angle, direction, alignment, &warnings_);
    }
    // The text form has three decimals and hides smaller differences; tests about precision read
    // drawn_.segments directly.
    std::vector<std::string> Lines() const { return Describe(drawn_.segments); }
    KanjiFont font_;
    test::SegmentList drawn_;
    WarningCollector warnings_;
};

// The buffer has room for 300 two-byte characters and the terminator; longer text would come back
// cut.
std::string Wide(const char* text) {
    char buffer[2 * 300 + 1];
    ToFullWidth(text, buffer, sizeof buffer);
    return buffer;
}

// Code points of the CP932 full-width forms, from the committed table.
std::map<std::uint32_t, std::uint32_t> Cp932FullWidth() {
    std::map<std::uint32_t, std::uint32_t> table;
    for (const auto& [sjis, cp] : test::ReadCodeTable("cp932-fullwidth.txt")) table[sjis] = cp;
    return table;
}

TEST(FullWidthTest, MapsEachByteToItsTwoByteCharacter) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Bytes that have no counterpart of their own, such as 0x01, 0x7F, 0xFF and the half-width
    // katakana 0xB1, turn into the full-width space 0x8140. Each input byte therefore still fills
    // one character cell.
    const Case cases[] = {
        {"a`b", "\x82\x81\x81\x40\x82\x82"},  // backquote becomes the full-width space
        {"\xB1", "\x81\x40"},                  // half-width katakana ア
        {"\\", "\x81\x8F"},                    // yen sign
        {" ~}", "\x81\x40\x81\x60\x81\x70"},
        {"A1", "\x82\x60\x82\x50"},
        {"\x7F\x01\xFF", "\x81\x40\x81\x40\x81\x40"},
        {"\"'-", "\x81\x68\x81\x66\x81\x7C"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Wide(c.text), c.expected) << c.text;
}

TEST(FullWidthTest, EveryEntryIsTheCp932FullWidthFormOfItsByte) {
    // cp932 decodes the table to U+FF01..U+FF5E (byte + 0xFEE0) except where
    // the table deliberately uses another character.
    const auto table = Cp932FullWidth();
    // An empty table is reported here as such, not as a failed lookup of the first byte.
    ASSERT_FALSE(table.empty());
    // The space 0x20 stays out of the loop because the rule does not fit it: 0x20 + 0xFEE0 is
    // U+FF00, while the full-width space is U+3000.
    for (int b = 0x21; b <= 0x7E; ++b) {
        const char text[2] = {static_cast<char>(b), 0};
        const std::string wide = Wide(text);
        ASSERT_EQ(wide.size(), 2u) << b;
        // The casts to unsigned char matter where char is signed: a lead byte such as 0x82 would
        // otherwise be negative and spoil the combined code. For 'A' the bytes 0x82 and 0x60 give
        // 0x8260.
        const auto sjis = static_cast<std::uint32_t>(static_cast<unsigned char>(wide[0]) << 8 |
                                                     static_cast<unsigned char>(wide[1]));
        const auto found = table.find(sjis);
        ASSERT_NE(found, table.end()) << std::hex << b;
        // For 'A' this is 0x41 + 0xFEE0 = 0xFF21. The four exceptions below are the closing double
        // and single quotation marks, the full-width yen sign and the full-width space.
        unsigned expected = static_cast<unsigned>(b) + 0xFEE0;
        if (b == '"') expected = 0x201D;
        if (b == '\'') expected = 0x2019;
        if (b == '\\') expected = 0xFFE5;
        if (b == '`') expected = 0x3000;
        EXPECT_EQ(found->second, expected) << std::hex << b;
    }
}

TEST(FullWidthTest, LongTextIsCutAtAWholeCharacterInsideTheBuffer) {
    char buffer[6];
    // Filling the buffer first makes a forgotten terminator show up as trailing x characters.
    std::memset(buffer, 'x', sizeof buffer);
    // All of ABCD would need 9 bytes. In 6 bytes two characters take 4 and the terminator 1; the
    // byte left over cannot hold half a character, so C is dropped whole.
    ToFullWidth("ABCD", buffer, 6);
    EXPECT_EQ(std::string(buffer), "\x82\x60\x82\x61");
    // A size of 1 has room for the terminator alone, so the result is an empty string.
    ToFullWidth("ABCD", buffer, 1);
    EXPECT_EQ(buffer[0], '\0');
}

TEST(SjisToJisTest, ConvertsTheStandardCodePoints) {
    struct Case {
        std::uint16_t sjis;
        std::uint16_t jis;
    };
    // One lead byte covers two JIS rows: 0x824F falls in row 0x23, and 0x829F in row 0x24. The
    // last two entries show that codes outside the font's index are converted, not rejected:
    // 0x811F lies 0x21 below 0x8140, and its result lies 0x21 below 0x2121. The range check is
    // thus left to the drawing.
    const Case cases[] = {
        {0x8140, 0x2121}, {0x815B, 0x213C}, {0x824F, 0x2330}, {0x829F, 0x2421}, {0x889F, 0x3021},
        {0x9FFC, 0x5E7E}, {0xE040, 0x5F21}, {0xEAA4, 0x7426}, {0xED9F, 0x7A21}, {0x811F, 0x2100},
    };
    for (const Case& c : cases) EXPECT_EQ(SjisToJis(c.sjis), c.jis) << std::hex << c.sjis;
}

TEST(SjisToJisTest, AgreesWithTheCLibraryForEveryJisX0208Character) {
    // EUC-JP carries JIS X 0208 as the JIS code with both high bits set; the
    // rows are the C library's SHIFT_JIS to EUC-JP, committed.
    const auto table = test::ReadCodeTable("sjis-to-jis.txt");
    for (const auto& [sjis, jis] : table) {
        EXPECT_EQ(SjisToJis(static_cast<std::uint16_t>(sjis)), jis) << std::hex << sjis;
    }
    // Without this the loop above would pass on an empty or shortened table.
    EXPECT_GT(table.size(), 6800u);
}

TEST(VerticalFormTest, ReplacesEachPairAndLeavesOtherCodes) {
    struct Case {
        std::uint16_t code;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {0x214A, 0x2321}, {0x214B, 0x2322}, {0x213C, 0x232C}, {0x213D, 0x232C}, {0x215D, 0x232C},
        {0x2161, 0x2142}, {0x2163, 0x2323}, {0x2152, 0x2323}, {0x2164, 0x2324}, {0x2153, 0x2324},
        {0x214C, 0x2325}, {0x214E, 0x2325}, {0x214D, 0x2326}, {0x214F, 0x2326}, {0x2150, 0x2327},
        {0x2143, 0x2143}, {0x2142, 0x2142}, {0x2151, 0x2328}, {0x2141, 0x2329}, {0x2156, 0x232A},
        {0x2157, 0x232B},
        // inside the searched range without a pair, and just outside it
        {0x2140, 0x2140}, {0x2158, 0x2158}, {0x213B, 0x213B}, {0x2165, 0x2165}, {0x3021, 0x3021},
    };
    // All codes go through a single call that replaces them in place, so entries without a pair
    // also show that their neighbours' replacements do not spill over.
    std::vector<std::uint16_t> codes;
    for (const Case& c : cases) codes.push_back(c.code);
    SubstituteVerticalForms(static_cast<int>(codes.size()), codes.data());
    for (std::size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(codes[i], cases[i].expected) << std::hex << cases[i].code;
}

TEST(LayoutTest, StepFollowsTheWritingDirection) {
    // angle 30 degrees, width 2, height 3, spacing 0.5
    const double c = 0.8660254037844387;
    const double s = 0.5;
    struct Case {
        int direction;
        double x, y;
    };
    // Directions 0 and 2 move along the baseline by width plus spacing, 2.5, forwards and
    // backwards. Directions 1 and 3 move across it by height plus spacing, 3.5, down and up.
    // Direction 1 at 30 degrees gives x = 3.5 * 0.5 = 1.75 and y = -3.5 * 0.866 = -3.031.
    const Case cases[] = {
        {0, 2.5 * c, 2.5 * s}, {1, 3.5 * s, -3.5 * c}, {2, -2.5 * c, -2.5 * s}, {3, -3.5 * s, 3.5 * c},
    };
    for (const Case& k : cases) {
        const CharacterAdvance step = CharacterStep(k.direction, c, s, 2.0, 3.0, 0.5);
        EXPECT_DOUBLE_EQ(step.x, k.x) << k.direction;
        EXPECT_DOUBLE_EQ(step.y, k.y) << k.direction;
    }
}

TEST(LayoutTest, AlignmentMovesTheCellByHalves) {
    // Alignments count from 1, three to a row: the column (a - 1) % 3 shifts left and the row (a -
    // 1) / 3 shifts down, half a cell each. Alignment 6 is column 2 and row 1, hence -1 and -0.5.
    const double expected[9][2] = {{0, 0},    {-0.5, 0},    {-1, 0},  {0, -0.5}, {-0.5, -0.5},
                                   {-1, -0.5}, {0, -1}, {-0.5, -1}, {-1, -1}};
    for (int a = 1; a <= 9; ++a) {
        const CellOffset offset = AlignmentOffset(a);
        EXPECT_EQ(offset.dx, expected[a - 1][0]) << a;
        EXPECT_EQ(offset.dy, expected[a - 1][1]) << a;
    }
}

TEST_F(KanjiFontTest, HorizontalTextStepsAlongTheBaselineAndScalesTheCell) {
    FontBuilder font;
    // The stroke is the diagonal of the cell, so its ends show both scales at once: 255 units
    // become the width 2 and the height 3. The second character starts at 100 + 2 + 0.5 = 102.5.
    font.glyph(0x2330, {{{0, 0}, {255, 255}}});
    Open(font);
    EXPECT_EQ(Draw(std::string(kZero) + kZero, 3.0f, 2.0f, 0.5f, 0.0f, 0, 1), TextStrokeStatus::kTextStrokesDrawn);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"100.000,200.000 102.000,203.000", "102.500,200.000 104.500,203.000"}));
}

TEST_F(KanjiFontTest, RotatedTextTurnsBothGlyphAxes) {
    FontBuilder font;
    // The strokes form an L along both glyph axes. At 90 degrees the glyph's x axis points up, so
    // 255,0 lands on 100,202, and its y axis points left, so 0,255 lands on 97,200. The step of
    // 2.5 goes up too.
    font.glyph(0x2330, {{{255, 0}, {0, 0}, {0, 255}}});
    Open(font);
    Draw(std::string(kZero) + kZero, 3.0f, 2.0f, 0.5f, 90.0f, 0, 1);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"100.000,202.000 100.000,200.000", "100.000,200.000 97.000,200.000",
                                                 "100.000,204.500 100.000,202.500", "100.000,202.500 97.000,202.500"}));
}

TEST_F(KanjiFontTest, PlacementIsComputedInDoublePrecisionWithTheFixedConstant) {
    FontBuilder font;
    font.glyph(0x2330, {{{0, 0}, {255, 255}}});
    // This stroke runs along the baseline only, so its end depends on the cosine and sine of the
    // angle without a share from the height.
    font.glyph(0x2331, {{{0, 0}, {255, 0}}});
    Open(font);
    // The far corner of a 2 x 3 cell at 37.3 degrees (the float 37.299999237060546875):
    // 100 + 2 cos(a k) + 3 cos((a + 90) k) and 200 + 2 sin(a k) + 3 sin((a + 90) k)
    // with k = 0.017453292519943278, evaluated to 60 digits with Taylor series
    // and rounded. Single precision anywhere would be off by about 1e-5.
    Draw(kZero, 3.0f, 2.0f, 0.5f, 37.3f, 0, 1);
    ASSERT_EQ(drawn_.segments.size(), 1u);
    EXPECT_NEAR(drawn_.segments[0].x2, 99.77298180882822, 1e-12);
    EXPECT_NEAR(drawn_.segments[0].y2, 203.59839724611905, 1e-12);

    // At 90 degrees the baseline points a little off the y axis: 90 k falls
    // short of pi / 2 by 1.6155445744e-15, so the stroke of length 2 along it
    // ends at x = 2 sin(1.6155445744e-15) = 3.2310891489e-15. With the double
    // nearest to pi / 180 it would end at 1.2246e-16.
    drawn_.segments.clear();
    // The insertion point is the origin because an x of about 3e-15 would vanish in rounding when
    // added to 100.
    Draw(kOne, 3.0f, 2.0f, 0.5f, 90.0f, 0, 1, 0.0, 0.0);
    ASSERT_EQ(drawn_.segments.size(), 1u);
#ifdef __MINGW32__
    // The mingw-w64 runtime computes cos with the x87 fcos, whose reduction
    // by its 66-bit pi is off by 1.25e-6 of the result this close to pi / 2;
    // its answer is as fixed as the exact one.
    EXPECT_NEAR(drawn_.segments[0].x2, 3.231085104332676e-15, 1e-24);
#else
    EXPECT_NEAR(drawn_.segments[0].x2, 3.2310891489e-15, 1e-24);
#endif
    EXPECT_NEAR(drawn_.segments[0].y2, 2.0, 1e-15);
}

TEST_F(KanjiFontTest, VerticalTextStepsDownAndHangsFromTheInsertionPoint) {
    FontBuilder font;
    font.glyph(0x2330, {{{0, 255}, {255, 0}}});
    Open(font);
    // Alignment 7 lowers the cell by its full height, so its top left corner sits on the insertion
    // point. The next character follows 3 + 0.5 = 3.5 lower, with its top at 196.5.
    Draw(std::string(kZero) + kZero, 3.0f, 2.0f, 0.5f, 0.0f, 1, 7);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"100.000,200.000 102.000,197.000", "100.000,196.500 102.000,193.500"}));
    // Compared exactly, since three decimals would hide a small error left by lowering the cell
    // and adding the height back.
    EXPECT_EQ(drawn_.segments[0].x1, 100.0);
    EXPECT_EQ(drawn_.segments[0].y1, 200.0);
}

TEST_F(KanjiFontTest, VerticalTextUsesTheVerticalForm) {
    FontBuilder font;
    font.glyph(0x213C, {{{0, 128}, {255, 128}}});  // horizontal bar
    font.glyph(0x232C, {{{128, 0}, {128, 255}}});  // vertical bar
    Open(font);
    // A cell of 2.55 makes one glyph unit 0.01, so the bar at 128 units lies at 1.28. Direction 0
    // keeps the code 0x213C, while direction 1 below draws the glyph of 0x232C.
    Draw(kLongVowel, 2.55f, 2.55f, 0.0f, 0.0f, 0, 1);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"100.000,201.280 102.550,201.280"}));
    drawn_.segments.clear();
    Draw(kLongVowel, 2.55f, 2.55f, 0.0f, 0.0f, 1, 7);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"101.280,197.450 101.280,200.000"}));
}

TEST_F(KanjiFontTest, CharacterWithoutGlyphLeavesAGapOfOneStep) {
    FontBuilder font;
    font.glyph(0x2330, {{{0, 0}, {255, 0}}});
    font.entry(0x2331, -5);      // no glyph
    font.entry(0x2332, 1 << 20);  // past the end of the glyph file
    Open(font);
    // Four characters that cannot be drawn, each for its own reason, come before one that can.
    // Each advances by 1 + 1 = 2, so the last starts at 100 + 4 * 2 = 108.
    const std::string text = std::string(kJis7A21) + kJis2100 + kOne + "\x82\x51" + kZero;
    EXPECT_EQ(Draw(text, 1.0f, 1.0f, 1.0f, 0.0f, 0, 1), TextStrokeStatus::kTextStrokesDrawn);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"108.000,200.000 109.000,200.000"}));
    // Every gap is reported.
    EXPECT_EQ(warnings_.total(), 4);
    EXPECT_EQ(warnings_.count(warn::kGlyphMissing), 4);
    // Warnings are kept in text order, so the indexes below match the positions of the characters.
    // The size is asserted first because those lookups would run past a shorter list.
    ASSERT_EQ(warnings_.warnings().size(), 4u);
    EXPECT_NE(warnings_.warnings()[0].message.find("0x7A21"), std::string::npos);
    EXPECT_NE(warnings_.warnings()[2].message.find("0x2331"), std::string::npos);
    EXPECT_NE(warnings_.warnings()[3].message.find("does not hold whole"), std::string::npos);
}

TEST_F(KanjiFontTest, CodeBeyondAShortIndexDrawsNothing) {
    FontBuilder font;
    font.glyph(0x2330, {{{0, 0}, {255, 0}}});
    Open(font, 0x2330);  // the index ends at the glyph of ０
    // The code 0x2331 is one past the end of this index. It is skipped but still takes its step of
    // 1, which puts the second character at 101.
    Draw(std::string(kOne) + kZero, 1.0f, 1.0f, 0.0f, 0.0f, 0, 1);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"101.000,200.000 102.000,200.000"}));
}

TEST_F(KanjiFontTest, StrokesAreJoinedWithinButNotAcross) {
    FontBuilder font;
    font.glyph(0x2330, {{{0, 0}}});                                             // one point: no line
    font.glyph(0x2331, {{{0, 0}, {10, 0}, {10, 10}}, {{20, 0}, {30, 0}, {30, 10}}});  // 2 x 3 points
    Open(font);
    // With a cell of 255 by 255 at the origin, drawn coordinates equal glyph units.
    Draw(kZero, 255.0f, 255.0f, 0.0f, 0.0f, 0, 1, 0.0, 0.0);
    EXPECT_TRUE(drawn_.segments.empty());
    Draw(kOne, 255.0f, 255.0f, 0.0f, 0.0f, 0, 1, 0.0, 0.0);
    // Three points give two segments per stroke, and nothing joins 10,10 to 20,0, where the next
    // stroke begins.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"0.000,0.000 10.000,0.000", "10.000,0.000 10.000,10.000",
                                                 "20.000,0.000 30.000,0.000", "30.000,0.000 30.000,10.000"}));
}

TEST_F(KanjiFontTest, LyingGlyphStopsWhereItGoesWrongAndKeepsWhatWasDrawn) {
    using test::Le16;
    // A glyph is a stroke count followed by each stroke's point count and its points, one byte per
    // coordinate. The explicit length 4 keeps the zero bytes, at which a plain literal would end.
    const std::string twoPoints = Le16(2) + std::string("\x00\x00\x0A\x00", 4);
    struct Case {
        const char* what;
        std::string glyph;
        std::size_t lines;
    };
    // The last member is the number of segments drawn before the damage. In the first case the
    // stroke after the negative count is intact, yet it is not drawn, because nothing after a bad
    // count can be located.
    const Case cases[] = {
        {"negative point count", Le16(3) + twoPoints + Le16(-1) + twoPoints, 1},
        {"point count above 256", Le16(3) + twoPoints + Le16(257) + std::string(600, '\x01'), 1},
        {"points end early", Le16(2) + twoPoints + Le16(4) + std::string(5, '\x01'), 1},
        {"more strokes than data", Le16(32767) + twoPoints + twoPoints, 2},
        {"stroke count cut in half", std::string("\x01", 1), 0},
        {"negative stroke count", Le16(-3) + twoPoints, 0},
    };
    for (const Case& c : cases) {
        CloseKanjiFont(font_);
        drawn_.segments.clear();
        FontBuilder font;
        font.rawGlyph(0x2330, c.glyph);
        Open(font);
        // A damaged glyph does not turn the text into a refused one: the status stays drawn even
        // when no segment results.
        EXPECT_EQ(Draw(std::string(kZero), 255.0f, 255.0f, 0.0f, 0.0f, 0, 1), TextStrokeStatus::kTextStrokesDrawn)
            << c.what;
        EXPECT_EQ(drawn_.segments.size(), c.lines) << c.what;
    }
}

TEST_F(KanjiFontTest, Accepts256CharactersAndRefusesOtherCounts) {
    FontBuilder font;
    font.glyph(0x2330, {{{0, 0}, {255, 0}}});
    Open(font);
    std::string text;
    // The text really holds 257 characters, so the first refusal below is due to the count and not
    // to missing data.
    for (int i = 0; i < 257; ++i) text += kZero;
    EXPECT_EQ(DrawTextStrokes(font_, drawn_, 0, 0, 257, text.data(), 1, 1, 0, 0, 0, 1),
              TextStrokeStatus::kTextStrokesRefused);
    EXPECT_EQ(DrawTextStrokes(font_, drawn_, 0, 0, 0, text.data(), 1, 1, 0, 0, 0, 1),
              TextStrokeStatus::kTextStrokesRefused);
    EXPECT_EQ(DrawTextStrokes(font_, drawn_, 0, 0, -1, text.data(), 1, 1, 0, 0, 0, 1),
              TextStrokeStatus::kTextStrokesRefused);
    EXPECT_TRUE(drawn_.segments.empty());
    // The same text with the count 256 is accepted. Characters are 1 wide without spacing, so the
    // last one starts after 255 steps, at x = 255.
    EXPECT_EQ(DrawTextStrokes(font_, drawn_, 0, 0, 256, text.data(), 1, 1, 0, 0, 0, 1),
              TextStrokeStatus::kTextStrokesDrawn);
    EXPECT_EQ(drawn_.segments.size(), 256u);
    EXPECT_EQ(Describe(drawn_.segments.back()), "255.000,0.000 256.000,0.000");
}

TEST_F(KanjiFontTest, GlyphsAreReadOnceWhenTheFontIsOpened) {
    FontBuilder font;
    font.glyph(0x2330, {{{0, 0}, {255, 0}}});
    Open(font);
    // The files rewritten, then removed, after opening: the drawing shows the
    // glyph read at opening and needs no file.
    FontBuilder().glyph(0x2330, {{{0, 0}, {0, 255}}}).install(dir());
    std::filesystem::remove(dir() / "Def/kstidx.bin");
    std::filesystem::remove(dir() / "Def/kstrok.bin");
    Draw(kZero, 1.0f, 1.0f, 0.0f, 0.0f, 0, 1, 0.0, 0.0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"0.000,0.000 1.000,0.000"}));
}

TEST_F(KanjiFontTest, EitherFileMissingMakesTheFontUnavailable) {
    FontBuilder font;
    font.glyph(0x2330, {{{0, 0}, {255, 0}}});
    for (const char* missing : {"Def/kstidx.bin", "Def/kstrok.bin"}) {
        // Both files are installed again in each round, so exactly one is absent when the font is
        // opened.
        font.install(dir());
        std::filesystem::remove(dir() / missing);
        OpenKanjiFont(font_, PathOf("Def"));
        EXPECT_FALSE(KanjiFontAvailable(font_)) << missing;
        EXPECT_EQ(Draw(kZero, 1, 1, 0, 0, 0, 1), TextStrokeStatus::kTextStrokesRefused) << missing;
        EXPECT_TRUE(drawn_.segments.empty());
    }
    font.install(dir());
    // The same font object opens normally after the failed attempts, and closing it brings back
    // the refusal.
    OpenKanjiFont(font_, PathOf("Def"));
    EXPECT_TRUE(KanjiFontAvailable(font_));
    CloseKanjiFont(font_);
    EXPECT_FALSE(KanjiFontAvailable(font_));
    EXPECT_EQ(Draw(kZero, 1, 1, 0, 0, 0, 1), TextStrokeStatus::kTextStrokesRefused);
}

// A font is usable when one glyph of its index draws at least one segment;
// otherwise every annotation would be drawn as gaps.
TEST_F(KanjiFontTest, FontWithoutAGlyphThatDrawsIsEmpty) {
    using test::Le16;
    const std::string twoPoints = Le16(2) + std::string("\x00\x00\x0A\x00", 4);
    struct Case {
        const char* what;
        FontBuilder font;
        StrokeDataState state;
    };
    // The good glyph in the second case has the code 0x7A20, the last of the index, so the search
    // for a drawable glyph may not stop early or give up at a damaged one. One complete segment is
    // enough, even if the glyph goes wrong afterwards.
    const Case cases[] = {
        {"one glyph that draws", FontBuilder().glyph(0x2330, {{{0, 0}, {255, 0}}}), StrokeDataState::kStrokeDataUsable},
        {"one good glyph among damaged ones",
         FontBuilder().rawGlyph(0x2121, Le16(1) + Le16(1) + "\x01\x01").rawGlyph(0x7A20, Le16(1) + twoPoints),
         StrokeDataState::kStrokeDataUsable},
        {"a glyph that draws before it goes wrong", FontBuilder().rawGlyph(0x2330, Le16(3) + twoPoints + Le16(-1)),
         StrokeDataState::kStrokeDataUsable},
        {"an empty glyph file", FontBuilder().entry(0x2330, 0).entry(0x2331, 0), StrokeDataState::kStrokeDataEmpty},
        {"every entry without a glyph", FontBuilder(), StrokeDataState::kStrokeDataEmpty},
        {"only empty glyphs and one-point strokes",
         FontBuilder().rawGlyph(0x2121, Le16(0)).rawGlyph(0x2330, Le16(2) + Le16(1) + "\x01\x01" + Le16(0)),
         StrokeDataState::kStrokeDataEmpty},
        {"glyphs that end before their points", FontBuilder().rawGlyph(0x2330, Le16(1) + Le16(4) + "\x01\x01"),
         StrokeDataState::kStrokeDataEmpty},
        {"an entry past the end of the glyph file", FontBuilder().glyph(0x2121, {{{0, 0}}}).entry(0x2330, 1 << 20),
         StrokeDataState::kStrokeDataEmpty},
    };
    for (const Case& c : cases) {
        CloseKanjiFont(font_);
        // Open asserts that the font is available, and this holds for the empty fonts too.
        // Availability means that the files were read; whether something can be drawn is told by
        // the state.
        Open(c.font);
        EXPECT_EQ(KanjiFontState(font_), c.state) << c.what;
    }
    // A glyph past a short index is never drawn.
    CloseKanjiFont(font_);
    // The glyph would draw, but its code 0x2330 lies past the index end 0x2200, so the font counts
    // as empty.
    Open(FontBuilder().glyph(0x2330, {{{0, 0}, {255, 0}}}), 0x2200);
    EXPECT_EQ(KanjiFontState(font_), StrokeDataState::kStrokeDataEmpty);
    CloseKanjiFont(font_);
    // A closed font reports missing, which keeps it apart from one that was opened but has nothing
    // to draw.
    EXPECT_EQ(KanjiFontState(font_), StrokeDataState::kStrokeDataMissing);
}

}  // namespace
}  // namespace kelvorin
