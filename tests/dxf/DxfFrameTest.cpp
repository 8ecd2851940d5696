#include "dxf/DxfFrame.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "dxf/DxfTestSupport.h"
#include "platform/BinaryFile.h"
#include "platform/TextFile.h"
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
    EXPECT_EQ(WriteDxfHeader(state_, out, extents), kDxfHeaderWritten);
    WriteDxfTrailer(out);
    EXPECT_TRUE(SameBytes(out.str(), Golden("frame-absolute.dxf")));
}

TEST_F(DxfFrameTest, RelativeHeaderAtScaleMatchesGolden) {
    // 1:500 turns 600 m by 450 m beyond the lower-left corner into 1200 by 900.
    UseSmallTemplate();
    SetOutputOptions(state_, 0, 0, 1, 500.0);
    SetRelativeFrame(state_, -1000.25, 2000.5);
    StringTextWriter out;
    EXPECT_EQ(WriteDxfHeaderRelative(state_, out, SheetExtents{-1000.25, 2000.5, -400.25, 2450.5}), kDxfHeaderWritten);
    WriteDxfTrailer(out);
    EXPECT_TRUE(SameBytes(out.str(), Golden("frame-relative-500.dxf")));
}

TEST_F(DxfFrameTest, DeclaredCodepageFollowsTheVersionInTheHeader) {
    UseSmallTemplate();
    EXPECT_FALSE(state_.declareCodepage);
    state_.declareCodepage = true;
    StringTextWriter out;
    ASSERT_EQ(WriteDxfHeader(state_, out, SheetExtents{12345.6789, -0.5, 23456.0004, 3.14159}), kDxfHeaderWritten);
    WriteDxfTrailer(out);
    EXPECT_TRUE(SameBytes(out.str(), Golden("frame-codepage.dxf")));

    // Off again: the bytes are those of the plain frame.
    state_.declareCodepage = false;
    StringTextWriter plain;
    ASSERT_EQ(WriteDxfHeader(state_, plain, SheetExtents{12345.6789, -0.5, 23456.0004, 3.14159}), kDxfHeaderWritten);
    WriteDxfTrailer(plain);
    EXPECT_TRUE(SameBytes(plain.str(), Golden("frame-absolute.dxf")));
}

TEST_F(DxfFrameTest, MissingTemplateWritesNothing) {
    state_.declareCodepage = true;
    StringTextWriter out;
    EXPECT_EQ(WriteDxfHeader(state_, out, SheetExtents{1, 2, 3, 4}), kDxfHeaderTemplateMissing);
    EXPECT_EQ(WriteDxfHeaderRelative(state_, out, SheetExtents{1, 2, 3, 4}), kDxfHeaderTemplateMissing);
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
        ASSERT_EQ(WriteDxfHeader(state_, out, SheetExtents{}), kDxfHeaderWritten);
        EXPECT_TRUE(SameBytes(out.str(), kHeadToTables + c.copied));
    }
}

TEST_F(DxfFrameTest, CrBeforeLfSplitAcrossReadsIsDropped) {
    // 254 bytes and the first CR fill one read; the second CR and the LF come
    // in the next read, and neither CR may reach the output.
    const std::string body(254, 'z');
    UseTemplate(body + "\r\r\nnext\r\n");
    StringTextWriter out;
    ASSERT_EQ(WriteDxfHeader(state_, out, SheetExtents{}), kDxfHeaderWritten);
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
    ASSERT_EQ(WriteDxfHeaderRelative(state_, out, SheetExtents{-5.0, 7.0, 595.0, 457.0}), kDxfHeaderWritten);
    EXPECT_NE(out.str().find("  9\r\n$EXTMAX\r\n 10\r\n1200.000\r\n 20\r\n900.000\r\n"), std::string::npos);
}

TEST_F(DxfFrameTest, PieceIsAppendedLineByLineAndRemoved) {
    PutFile("DXF/A123.dfTmp", Golden("piece-mixed.dfTmp"));
    StringTextWriter out;
    EXPECT_EQ(AppendSheetBody(state_, out, "A123"), kSheetBodyAppended);
    EXPECT_TRUE(SameBytes(out.str(), Golden("piece-mixed.dxf")));
    EXPECT_TRUE(Exists("DXF/A123.dfTmp"));
    RemoveSheetBody(state_, "A123");
    EXPECT_FALSE(Exists("DXF/A123.dfTmp"));
    RemoveSheetBody(state_, "A123");  // already gone: nothing happens
}

TEST_F(DxfFrameTest, EmptyOrMissingPiece) {
    PutFile("DXF/EMPTY.dfTmp", "");
    StringTextWriter out;
    EXPECT_EQ(AppendSheetBody(state_, out, "EMPTY"), kSheetBodyAppended);
    EXPECT_EQ(AppendSheetBody(state_, out, "NOSUCH"), kSheetBodyMissing);
    EXPECT_EQ(AppendSheetBody(state_, out, nullptr), kSheetBodyMissing);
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

// The block copy of plain pieces and the line copy of the others give the
// bytes of the line copy, over random pieces, also across the 1 MiB blocks.
TEST_F(DxfFrameTest, PieceCopyGivesTheLineCopyBytes) {
    std::mt19937 random(1234);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<std::string> pieces;
    for (int i = 0; i < 300; ++i) {
        const bool plain = i % 2 == 0;
        std::string piece;
        const int lines = pick(40);
        for (int l = 0; l < lines; ++l) {
            const int length = pick(10) == 0 ? 200 + pick(400) : pick(12);
            for (int c = 0; c < length; ++c) piece += "ab# \r\x00"[pick(plain ? 4 : 6)];
            const char* ends[] = {"\r\n", "\n", "\r\r\n", ""};
            piece += plain ? "\r\n" : ends[pick(4)];
        }
        pieces.push_back(piece);
    }
    // Line ends (plain and not) where one block of the copy ends and the
    // next begins.
    const std::size_t block = 1 << 20;
    for (std::size_t at : {block - 2, block - 1, block, block + 1}) {
        for (const char* end : {"\r\n", "\r\r\n", "\n"}) {
            std::string piece(at, 'x');
            for (std::size_t k = 100; k < at; k += 100) piece[k - 2] = '\r', piece[k - 1] = '\n';
            pieces.push_back(piece + end + "tail\r\n");
        }
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        PutFile("DXF/P.dfTmp", pieces[i]);
        StringTextWriter out;
        ASSERT_EQ(AppendSheetBody(state_, out, "P"), kSheetBodyAppended);
        ASSERT_TRUE(SameBytes(out.str(), LineCopy(pieces[i]))) << "piece " << i;
    }
    RemoveSheetBody(state_, "P");
}

TEST_F(DxfFrameTest, ReadFailureInAPieceOrTheTemplateIsReported) {
    // The disk fails after 10 bytes of the file: what was copied is incomplete.
    const std::string pieceBytes = Golden("piece-mixed.dfTmp");
    PutFile("DXF/A123.dfTmp", pieceBytes);
    PutFile("Def/dxfhdr.txt", ReadFileBytes(TestDataPath("dxf/template-small.txt")));
    const auto size = static_cast<long long>(pieceBytes.size());
    // Both copies of a piece fail (its check before the block copy counts as
    // a read of the whole piece); then only the block copy fails, after the
    // check and 10 more bytes.
    for (long long binaryFailure : {10LL, size + 10}) {
        StringTextWriter out;
        platform::SetReadFailureAfter(10);
        platform::SetBinaryReadFailureAfter(binaryFailure);
        const SheetBodyStatus appended = AppendSheetBody(state_, out, "A123");
        const DxfHeaderStatus head = WriteDxfHeader(state_, out, SheetExtents{0, 0, 1, 1});
        platform::SetReadFailureAfter(-1);
        platform::SetBinaryReadFailureAfter(-1);
        EXPECT_EQ(appended, kSheetBodyReadFailed) << binaryFailure;
        EXPECT_EQ(head, kDxfHeaderTemplateReadFailed) << binaryFailure;
    }
    // Read whole, both succeed.
    StringTextWriter out;
    EXPECT_EQ(AppendSheetBody(state_, out, "A123"), kSheetBodyAppended);
    EXPECT_EQ(WriteDxfHeader(state_, out, SheetExtents{0, 0, 1, 1}), kDxfHeaderWritten);
}

TEST(DxfFrameStatus, EveryStatusHasWordsOfItsOwn) {
    ExpectWordsOfTheirOwn(kDxfHeaderStatuses, DescribeDxfHeaderStatus, static_cast<DxfHeaderStatus>(1));
    ExpectWordsOfTheirOwn(kSheetBodyStatuses, DescribeSheetBodyStatus, static_cast<SheetBodyStatus>(1));
}

}  // namespace
}  // namespace kelvorin::test
