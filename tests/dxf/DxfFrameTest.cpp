#include "dxf/DxfFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dxf/DxfTestSupport.h"
#include "platform/TextFile.h"
#include "support/FileFaults.h"
#include "support/StatusWords.h"

namespace kelvorin::test {
namespace {

using platform::StringTextWriter;

constexpr const char* kHeadToTables =
    "  0\r\nSECTION\r\n  2\r\nHEADER\r\n"
    "  9\r\n$EXTMIN\r\n 10\r\n0.000\r\n 20\r\n0.000\r\n"
    "  9\r\n$EXTMAX\r\n 10\r\n0.000\r\n 20\r\n0.000\r\n"
    "  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nTABLES\r\n";

class DxfFrameTest : public DxfTest {
protected:
    void UseTemplate(const std::string& bytes) { PutFile("Def/dxfhdr.txt", bytes); }
    void UseSmallTemplate() { UseTemplate(Golden("template-small.txt")); }
};

TEST_F(DxfFrameTest, AbsoluteHeaderAndTrailerMatchGolden) {
    UseSmallTemplate();
    StringTextWriter out;
    SheetExtents extents{12345.6789, -0.5, 23456.0004, 3.14159};
    EXPECT_EQ(WriteDxfHeader(state_, out, extents), DxfHeaderStatus::kDxfHeaderWritten);
    WriteDxfTrailer(out);
    EXPECT_TRUE(SameBytes(out.str(), Golden("frame-absolute.dxf")));
}

TEST_F(DxfFrameTest, RelativeHeaderAtScaleMatchesGolden) {
    // 1:500 turns 600 m by 450 m beyond the lower-left corner into 1200 by 900.
    UseSmallTemplate();
    SetOutputOptions(state_, 0, 0, 1, 500.0);
    SetRelativeFrame(state_, -1000.25, 2000.5);
    StringTextWriter out;
    EXPECT_EQ(WriteDxfHeaderRelative(state_, out, SheetExtents{-1000.25, 2000.5, -400.25, 2450.5}),
              DxfHeaderStatus::kDxfHeaderWritten);
    WriteDxfTrailer(out);
    EXPECT_TRUE(SameBytes(out.str(), Golden("frame-relative-500.dxf")));
}

TEST_F(DxfFrameTest, DeclaredCodepageFollowsTheVersionInTheHeader) {
    UseSmallTemplate();
    EXPECT_FALSE(state_.declareCodepage);
    state_.declareCodepage = true;
    StringTextWriter out;
    ASSERT_EQ(WriteDxfHeader(state_, out, SheetExtents{12345.6789, -0.5, 23456.0004, 3.14159}),
              DxfHeaderStatus::kDxfHeaderWritten);
    WriteDxfTrailer(out);
    EXPECT_TRUE(SameBytes(out.str(), Golden("frame-codepage.dxf")));

    // Off again: the bytes are those of the plain frame.
    state_.declareCodepage = false;
    StringTextWriter plain;
    ASSERT_EQ(WriteDxfHeader(state_, plain, SheetExtents{12345.6789, -0.5, 23456.0004, 3.14159}),
              DxfHeaderStatus::kDxfHeaderWritten);
    WriteDxfTrailer(plain);
    EXPECT_TRUE(SameBytes(plain.str(), Golden("frame-absolute.dxf")));
}

TEST_F(DxfFrameTest, MissingTemplateWritesNothing) {
    state_.declareCodepage = true;
    StringTextWriter out;
    EXPECT_EQ(WriteDxfHeader(state_, out, SheetExtents{1, 2, 3, 4}), DxfHeaderStatus::kDxfHeaderTemplateMissing);
    EXPECT_EQ(WriteDxfHeaderRelative(state_, out, SheetExtents{1, 2, 3, 4}),
              DxfHeaderStatus::kDxfHeaderTemplateMissing);
    EXPECT_EQ(out.str(), "");
}

TEST_F(DxfFrameTest, TemplateCopyStopsAtFirstHashLineAndNormalisesLineEnds) {
    // A line of 300 characters arrives in two reads; the second one begins with
    // "#" but is not the start of a line.
    const std::string longLine = std::string(255, 'x') + "#" + std::string(44, 'y');
    struct Case {
        const char* name;
        std::string templ;
        std::string copied;
    } cases[] = {
        {"no hash line: copied whole", "  0\r\nENDSEC\r\n", "  0\r\nENDSEC\r\n"},
        {"hash on the first line: nothing", "# only a note\r\n  0\r\nENDSEC\r\n", ""},
        {"lines after the hash line are never copied", "a\r\n#\r\n  0\r\nLINE\r\n", "a\r\n"},
        {"hash only counts at the start of a line", " #\r\nb#\r\n#c\r\n", " #\r\nb#\r\n"},
        {"LF line ends", "  0\nENDSEC\n", "  0\r\nENDSEC\r\n"},
        {"CR CR LF loses both CRs", "  0\r\r\nENDSEC\r\r\n", "  0\r\nENDSEC\r\n"},
        {"a lone CR inside a line stays", "a\rb\r\n", "a\rb\r\n"},
        {"last line without line end gets one", "a\r\nb", "a\r\nb\r\n"},
        {"empty lines stay", "a\r\n\r\n\nb\r\n", "a\r\n\r\n\r\nb\r\n"},
        {"long line copied as one line", longLine + "\r\n#\r\n", longLine + "\r\n"},
        {"empty template", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseTemplate(c.templ);
        StringTextWriter out;
        ASSERT_EQ(WriteDxfHeader(state_, out, SheetExtents{}), DxfHeaderStatus::kDxfHeaderWritten);
        EXPECT_TRUE(SameBytes(out.str(), kHeadToTables + c.copied));
    }
}

TEST_F(DxfFrameTest, CrBeforeLfSplitAcrossReadsIsDropped) {
    // 254 bytes and the first CR fill one read; the second CR and the LF come
    // in the next read, and neither CR may reach the output.
    const std::string body(254, 'z');
    UseTemplate(body + "\r\r\nnext\r\n");
    StringTextWriter out;
    ASSERT_EQ(WriteDxfHeader(state_, out, SheetExtents{}), DxfHeaderStatus::kDxfHeaderWritten);
    EXPECT_TRUE(SameBytes(out.str(), kHeadToTables + body + "\r\nnext\r\n"));
}

TEST_F(DxfFrameTest, RelativeFrameFactor) {
    const DxfOutputState& s = state_;
    EXPECT_EQ(s.relativeFactor, 1.0);
    EXPECT_EQ(s.symbolScale, 1.0);

    SetOutputOptions(state_, 1, 1, 0, 0.0);
    SetRelativeFrame(state_, 100.0, 200.0);
    EXPECT_EQ(s.originX, 100.0);
    EXPECT_EQ(s.originY, 200.0);
    EXPECT_EQ(s.relativeFactor, 1.0);
    EXPECT_EQ(s.symbolScale, 1.0);

    SetOutputOptions(state_, 1, 1, 1, 500.0);
    SetRelativeFrame(state_, -5.0, 7.0);
    EXPECT_EQ(s.annotationStyle, 1);
    EXPECT_EQ(s.symbolStyle, 1);
    EXPECT_EQ(s.scaleDenominator, 500.0);
    EXPECT_EQ(s.relativeFactor, 2.0);
    EXPECT_EQ(s.symbolScale, 2.0);

    // Relative extents use the frame left by SetRelativeFrame.
    UseTemplate("");
    StringTextWriter out;
    ASSERT_EQ(WriteDxfHeaderRelative(state_, out, SheetExtents{-5.0, 7.0, 595.0, 457.0}),
              DxfHeaderStatus::kDxfHeaderWritten);
    EXPECT_NE(out.str().find("  9\r\n$EXTMAX\r\n 10\r\n1200.000\r\n 20\r\n900.000\r\n"), std::string::npos);
}

TEST_F(DxfFrameTest, PieceIsAppendedLineByLineAndRemoved) {
    PutFile("DXF/A123.dfTmp", Golden("piece-mixed.dfTmp"));
    StringTextWriter out;
    EXPECT_EQ(AppendSheetBody(state_, out, "A123"), SheetBodyStatus::kSheetBodyAppended);
    EXPECT_TRUE(SameBytes(out.str(), Golden("piece-mixed.dxf")));
    EXPECT_TRUE(Exists("DXF/A123.dfTmp"));
    RemoveSheetBody(state_, "A123");
    EXPECT_FALSE(Exists("DXF/A123.dfTmp"));
    RemoveSheetBody(state_, "A123");  // already gone: nothing happens
}

TEST_F(DxfFrameTest, EmptyOrMissingPiece) {
    PutFile("DXF/EMPTY.dfTmp", "");
    StringTextWriter out;
    EXPECT_EQ(AppendSheetBody(state_, out, "EMPTY"), SheetBodyStatus::kSheetBodyAppended);
    EXPECT_EQ(AppendSheetBody(state_, out, "NOSUCH"), SheetBodyStatus::kSheetBodyMissing);
    EXPECT_EQ(AppendSheetBody(state_, out, nullptr), SheetBodyStatus::kSheetBodyMissing);
    EXPECT_EQ(out.str(), "");
    RemoveSheetBody(state_, "EMPTY");
}

// What the text-mode line copy makes of a piece: each line without its line
// end (LF, CR LF, and a CR before that as well), then CR LF; a last line
// without line end keeps every byte and gets CR LF.
std::string LineCopy(const std::string& piece) {
    std::string out;
    std::size_t start = 0;
    while (start < piece.size()) {
        const std::size_t feed = piece.find('\n', start);
        if (feed == std::string::npos) {
            out += piece.substr(start) + "\r\n";
            break;
        }
        std::string line = piece.substr(start, feed - start);
        for (int i = 0; i < 2 && !line.empty() && line.back() == '\r'; ++i) line.pop_back();
        out += line + "\r\n";
        start = feed + 1;
    }
    return out;
}

// The line copy alone: the first block read of the one-pass copy fails, and
// with nothing written the line copy does the whole piece.
std::string LineCopyOfPiece(DxfOutputState& state) {
    StringTextWriter out;
    test::SetReadFailureAfter(0, platform::ReaderKind::Binary);
    const SheetBodyStatus appended = AppendSheetBody(state, out, "P");
    test::SetReadFailureAfter(-1, platform::ReaderKind::Binary);
    EXPECT_EQ(appended, SheetBodyStatus::kSheetBodyAppended);
    return out.str();
}

// The block copy through reads: the read failure seam, set beyond every
// piece's end, keeps the piece from being mapped.
std::string BlockCopyOfPiece(DxfOutputState& state) {
    StringTextWriter out;
    test::SetReadFailureAfter(std::numeric_limits<long long>::max(), platform::ReaderKind::Binary);
    const SheetBodyStatus appended = AppendSheetBody(state, out, "P");
    test::SetReadFailureAfter(-1, platform::ReaderKind::Binary);
    EXPECT_EQ(appended, SheetBodyStatus::kSheetBodyAppended);
    return out.str();
}

// Generated pieces: short random ones, plain and not, and pieces of DXF-like
// lines some 64 KiB blocks long (the one-pass copy's block size) with one
// irregularity near a block end or anywhere: a bare LF, CR CR LF, a lone CR,
// a NUL byte, a line longer than a block, a last line without its line end.
std::vector<std::string> GeneratedPieces() {
    std::mt19937 random(1234);
    auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    std::vector<std::string> pieces;
    for (int i = 0; i < 300; ++i) {
        const bool plain = i % 2 == 0;
        std::string piece;
        const std::size_t lines = pick(40);
        for (std::size_t l = 0; l < lines; ++l) {
            const std::size_t length = pick(10) == 0 ? 200 + pick(400) : pick(12);
            for (std::size_t c = 0; c < length; ++c) piece += "ab# \r\x00"[pick(plain ? 4 : 6)];
            const char* ends[] = {"\r\n", "\n", "\r\r\n", ""};
            piece += plain ? "\r\n" : ends[pick(4)];
        }
        pieces.push_back(piece);
    }
    const std::size_t block = 1 << 16;
    const char* values[] = {"  0", "VERTEX", "  8", "0-2101", " 10", "-12345.678", " 20", "", "a\rb"};
    const std::string irregular[] = {"\n", "\r\r\n", "\r", std::string(1, '\0'), std::string(block + 7, 'L')};
    for (int i = 0; i < 120; ++i) {
        std::string piece;
        const std::size_t size = block * (1 + pick(4)) + pick(block);
        while (piece.size() < size) piece += std::string(values[pick(9)]) + "\r\n";
        // Near a block end (reads start at line starts, so blocks end a
        // little before each multiple of 64 KiB) or anywhere; some stay plain.
        const std::size_t near = block * (1 + pick(size / block)) - pick(40);
        const std::size_t at = std::min(i % 3 == 0 ? pick(size) : near, piece.size());
        if (i % 7 != 6) piece.insert(at, irregular[pick(5)]);
        if (i % 5 == 4) piece.erase(piece.size() - 1 - pick(2));  // no line end at the end
        pieces.push_back(piece);
    }
    // A block that ends right after a line end, or a few bytes into the next
    // line, with that next line's end irregular at its very start.
    for (std::size_t into : {0, 2}) {
        for (const char* next : {"\n", "y\n", "\r\r\n", "y\r\r\n", "\r\n"}) {
            pieces.push_back(std::string(block - 2 - into, 'x') + "\r\n" + std::string(into, 'z') + next + "tail\r\n");
        }
    }
    return pieces;
}

// The one-pass copy (from a mapping where one is made, and through reads)
// gives the bytes of the line copy on every piece, and of a model of it (each
// line without LF, CR LF or CR CR LF, then CR LF).
TEST_F(DxfFrameTest, PieceCopyGivesTheLineCopyBytes) {
    const std::vector<std::string> pieces = GeneratedPieces();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        PutFile("DXF/P.dfTmp", pieces[i]);
        StringTextWriter out;
        ASSERT_EQ(AppendSheetBody(state_, out, "P"), SheetBodyStatus::kSheetBodyAppended);
        ASSERT_TRUE(SameBytes(out.str(), LineCopyOfPiece(state_))) << "piece " << i;
        ASSERT_TRUE(SameBytes(out.str(), BlockCopyOfPiece(state_))) << "piece " << i;
        ASSERT_TRUE(SameBytes(out.str(), LineCopy(pieces[i]))) << "piece " << i;
    }
    RemoveSheetBody(state_, "P");
}

// A plain piece is read once and never by the line copy: it copies whole
// when binary reads stop right after its last byte and text reads fail.
TEST_F(DxfFrameTest, PlainPieceIsReadOnceInBlocks) {
    std::string piece;
    while (piece.size() < 300000) piece += "  0\r\nVERTEX\r\n 10\r\n-12.500\r\n";
    PutFile("DXF/P.dfTmp", piece);
    StringTextWriter out;
    test::SetReadFailureAfter(0);
    test::SetReadFailureAfter(static_cast<long long>(piece.size()), platform::ReaderKind::Binary);
    const SheetBodyStatus appended = AppendSheetBody(state_, out, "P");
    test::SetReadFailureAfter(-1);
    test::SetReadFailureAfter(-1, platform::ReaderKind::Binary);
    EXPECT_EQ(appended, SheetBodyStatus::kSheetBodyAppended);
    EXPECT_TRUE(SameBytes(out.str(), piece));
    RemoveSheetBody(state_, "P");
}

TEST_F(DxfFrameTest, ReadFailureInAPieceOrTheTemplateIsReported) {
    // The disk fails after 10 bytes of the file: what was copied is incomplete.
    const std::string pieceBytes = Golden("piece-mixed.dfTmp");
    PutFile("DXF/A123.dfTmp", pieceBytes);
    PutFile("Def/dxfhdr.txt", ReadFileBytes(TestDataPath("dxf/template-small.txt")));
    {
        StringTextWriter out;
        test::SetReadFailureAfter(10);
        test::SetReadFailureAfter(10, platform::ReaderKind::Binary);
        const SheetBodyStatus appended = AppendSheetBody(state_, out, "A123");
        const DxfHeaderStatus head = WriteDxfHeader(state_, out, SheetExtents{0, 0, 1, 1});
        test::SetReadFailureAfter(-1);
        test::SetReadFailureAfter(-1, platform::ReaderKind::Binary);
        EXPECT_EQ(appended, SheetBodyStatus::kSheetBodyReadFailed);
        EXPECT_EQ(head, DxfHeaderStatus::kDxfHeaderTemplateReadFailed);
    }
    // A plain piece whose read fails after its first blocks went out.
    std::string plain;
    while (plain.size() < 200000) plain += "  0\r\nPOINT\r\n";
    PutFile("DXF/B.dfTmp", plain);
    {
        StringTextWriter out;
        test::SetReadFailureAfter(150000, platform::ReaderKind::Binary);
        const SheetBodyStatus appended = AppendSheetBody(state_, out, "B");
        test::SetReadFailureAfter(-1, platform::ReaderKind::Binary);
        EXPECT_EQ(appended, SheetBodyStatus::kSheetBodyReadFailed);
    }
    // The same piece with a bare LF near its end: its plain lines go out
    // (from a mapping where one is made), then the line copy's reads fail.
    PutFile("DXF/B.dfTmp", plain + "x\n");
    {
        StringTextWriter out;
        test::SetReadFailureAfter(10);
        const SheetBodyStatus appended = AppendSheetBody(state_, out, "B");
        test::SetReadFailureAfter(-1);
        EXPECT_EQ(appended, SheetBodyStatus::kSheetBodyReadFailed);
    }
    // Read whole, both succeed.
    StringTextWriter out;
    EXPECT_EQ(AppendSheetBody(state_, out, "A123"), SheetBodyStatus::kSheetBodyAppended);
    EXPECT_EQ(WriteDxfHeader(state_, out, SheetExtents{0, 0, 1, 1}), DxfHeaderStatus::kDxfHeaderWritten);
}

TEST(DxfFrameStatus, EveryStatusHasWordsOfItsOwn) {
    ExpectWordsOfTheirOwn(kDxfHeaderStatuses, DescribeDxfHeaderStatus, static_cast<DxfHeaderStatus>(1));
    ExpectWordsOfTheirOwn(kSheetBodyStatuses, DescribeSheetBodyStatus, static_cast<SheetBodyStatus>(1));
}

}  // namespace
}  // namespace kelvorin::test
