/*
 * Checks the second phase of the conversion, in which the entries parsed into work files are read
 * back and passed to the DXF writers. The writers here are doubles that record each call and write
 * its name as a line of output, so a test can check order, arguments and file content. Most tests
 * build a sheet as text and run both phases through Convert; one runs the phases separately to
 * damage a work file between them. The failure tests also check what is left on disk. The recorded
 * calls are shared state, so a test that converts more than once resets them before it counts or
 * indexes calls again.
 */
#include "intermediate/WorkFileReplay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <new>
#include <string>

#include "DxfDoubles.h"
#include "IntermediateFixture.h"
#include "intermediate/IntermediateToDxf.h"
#include "intermediate/SectionParser.h"
#include "intermediate/WorkFiles.h"
#include "platform/FileAccess.h"
#include "support/FileFaults.h"
#include "support/AllocationFailure.h"
#include "support/StatusWords.h"

// GCC 12 at -O2 and above reports the concatenations of a literal and a
// temporary std::string in this file as an overlapping memcpy (-Wrestrict,
// GCC bug 105329), which they are not: silenced for this file only.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace kelvorin {
namespace {

using test::DxfCallNames;
using test::DxfCalls;
using test::LineEntry;
using test::OnDisk;
using test::PointEntry;
using test::SummaryEntry;
using test::TextFigureEntry;
using test::TextLine5;
using test::TextLine6;

using Names = std::vector<std::string>;

// Must stay above kMixedSheet, which is built from it: globals of one file are initialised in the
// order of their definition.
const std::string kSummary = SummaryEntry(-1000.0, 2000.0, -400.0, 2450.0);

class ReplayTest : public test::ScratchDirTest {
protected:
    SectionParserContext parser_;
    DxfOutputState dxf_;

    void SetUp() override {
        ScratchDirTest::SetUp();
        parser_.workFolder = dxf_.directory = folder();
        // The recorded calls live outside the fixture object, so a new fixture alone would not
        // clear them.
        test::ResetDxfDoubles();
    }

    // Returns the status unchecked, so that failure tests can use it too. ZavTmp is removed on
    // success and failure alike, while the output stays for the test to look at.
    IntermediateStatus Convert(const std::string& text, std::int32_t mode = 1) {
        PutFile("ZavTmp", OnDisk(text));
        SheetExtents extents;
        const IntermediateStatus status = ConvertIntermediateToDxf(parser_, dxf_, mode, "A123", &extents);
        std::filesystem::remove(dir() / "ZavTmp");
        return status;
    }
};

// Entries interleaved in the file come out grouped: lines, texts, points.
const std::string kMixedSheet = kSummary + PointEntry(1, 7101, -900.0, 2100.0, 0.0) +
                                TextFigureEntry(2, 4321, -800.0, 2200.0, TextLine5(1, 0, 0), TextLine6(20, 20, 4, 1),
                                                "\x93\x8c\x8b\x9e") +
                                LineEntry(3, 2101, {{-950, 2050}, {-850, 2150}}) + PointEntry(4, 7102, -700.0, 2300.0, 0.0) +
                                LineEntry(5, 2102, {{-950, 2050}, {-850, 2150}, {-750, 2250}}) + "EOF\n";

TEST_F(ReplayTest, EachModeWritesItsFileWithLinesThenTextsThenPoints) {
    ASSERT_EQ(Convert(kMixedSheet, 1), IntermediateStatus::kIntermediateConverted);
    EXPECT_EQ(DxfCallNames(), (Names{"HEADER", "POLYLINE", "POLYLINE", "TEXT", "POINT", "POINT", "TRAILER"}));
    EXPECT_EQ(FileBytes("DXF/A123.DXF"),
              "HEADER\r\nPOLYLINE\r\nPOLYLINE\r\nTEXT\r\nPOINT\r\nPOINT\r\nTRAILER\r\n");
    // Call 0 is the head, 1 and 2 the lines, 3 the text, 4 and 5 the points.
    EXPECT_EQ(DxfCalls()[0].extents.minX, -1000.0);
    EXPECT_EQ(DxfCalls()[0].extents.maxY, 2450.0);
    EXPECT_EQ(DxfCalls()[1].code, 2101);
    EXPECT_EQ(DxfCalls()[2].code, 2102);
    EXPECT_EQ(DxfCalls()[4].code, 7101);
    EXPECT_EQ(DxfCalls()[5].code, 7102);

    test::ResetDxfDoubles();
    ASSERT_EQ(Convert(kMixedSheet, 2), IntermediateStatus::kIntermediateConverted);
    // Mode 2 gives a piece without head and trailer, under a name of its own.
    EXPECT_EQ(DxfCallNames(), (Names{"POLYLINE", "POLYLINE", "TEXT", "POINT", "POINT"}));
    EXPECT_EQ(FileBytes("DXF/A123.dfTmp"), "POLYLINE\r\nPOLYLINE\r\nTEXT\r\nPOINT\r\nPOINT\r\n");

    test::ResetDxfDoubles();
    // Modes 1 and 3 write the same name. Without this removal the file of the first run would
    // satisfy the Exists check below.
    std::filesystem::remove(dir() / "DXF/A123.DXF");
    ASSERT_EQ(Convert(kMixedSheet, 3), IntermediateStatus::kIntermediateConverted);
    EXPECT_EQ(DxfCallNames(), (Names{"SetRelativeFrame", "HEADER_RELATIVE", "POLYLINE_RELATIVE", "POLYLINE_RELATIVE",
                                     "TEXT_RELATIVE", "POINT_RELATIVE", "POINT_RELATIVE", "TRAILER"}));
    // The relative frame starts at the sheet's lower-left corner and is set before the head is
    // written.
    EXPECT_EQ(DxfCalls()[0].x, -1000.0);
    EXPECT_EQ(DxfCalls()[0].y, 2000.0);
    EXPECT_TRUE(Exists("DXF/A123.DXF"));
}

TEST_F(ReplayTest, PointsOnlyGiveHeadPointsAndEnd) {
    // The point (10, 20) lies outside the sheet's corners, whose x runs from -1000 to -400, and is
    // still written: the replay does not clip.
    ASSERT_EQ(Convert(kSummary + PointEntry(1, 7101, 10.0, 20.0, 0.1)), IntermediateStatus::kIntermediateConverted);
    EXPECT_EQ(DxfCallNames(), (Names{"HEADER", "POINT", "TRAILER"}));
    EXPECT_EQ(DxfCalls()[1].x, 10.0);
    EXPECT_EQ(DxfCalls()[1].y, 20.0);
    // The angle reaches the writer as a float, so the expected value is the float 0.1f; the double
    // 0.1 would not compare equal.
    EXPECT_EQ(DxfCalls()[1].angle, 0.1f);
}

TEST_F(ReplayTest, TextSizesInDrawingUnits) {
    // Sizes are multiplied by textScale * 0.0001. For 2500 the factor is 0.25, so height 20 gives
    // 5 and spacing 4 gives 1; for 1000 it is 0.1, which gives 2 and 0.4. Scale 0 gives sizes of 0
    // and still writes the text.
    const struct {
        const char* textScale;
        float height, width, spacing;
    } cases[] = {
        {"2500", 5.0f, 5.0f, 1.0f},
        {"0", 0.0f, 0.0f, 0.0f},
        {"1000", 2.0f, 2.0f, 0.4f},
    };
    for (const auto& c : cases) {
        test::ResetDxfDoubles();
        ASSERT_EQ(Convert(SummaryEntry(0, 0, 1, 1, c.textScale) +
                          TextFigureEntry(1, 4321, 7.0, 8.0, TextLine5(0, 1, 30.5), TextLine6(20, 20, 4, 9), "AB")),
                  IntermediateStatus::kIntermediateConverted);
        ASSERT_EQ(DxfCalls().size(), 3u);
        const test::DxfCall& text = DxfCalls()[1];
        EXPECT_EQ(text.height, c.height) << c.textScale;
        EXPECT_EQ(text.width, c.width) << c.textScale;
        // Repeats the calculation with the factor narrowed to float before the multiplication,
        // because the comparison is exact.
        EXPECT_EQ(text.spacing, static_cast<float>(4 * static_cast<float>(std::stod(c.textScale) * 0.0001)))
            << c.textScale;
        EXPECT_EQ(text.spacing, c.spacing) << c.textScale;
        // Vertical text keeps its angle and y here because 30.5 is not above 85 degrees; beyond
        // that the parser sets the angle to 0 and may move y.
        EXPECT_EQ(text.angle, 30.5f);
        EXPECT_EQ(text.textKind, 0);
        EXPECT_EQ(text.vertical, 1);
        EXPECT_EQ(text.x, 7.0);
        EXPECT_EQ(text.y, 8.0);
        EXPECT_EQ(text.text, "AB");
    }
}

TEST_F(ReplayTest, LinesShareOneBufferSizedForTheLongest) {
    std::vector<std::pair<double, double>> longLine;
    // The short line comes first, so a buffer sized from the first line would be too small for the
    // 400 vertices of the second.
    for (int i = 0; i < 400; ++i) longLine.emplace_back(i, -i);
    ASSERT_EQ(Convert(kSummary + LineEntry(1, 2101, {{1, 2}, {3, 4}}) + LineEntry(2, 2102, longLine)),
              IntermediateStatus::kIntermediateConverted);
    ASSERT_EQ(DxfCalls().size(), 4u);
    // The count is that of the line itself, not the size of the shared buffer.
    EXPECT_EQ(DxfCalls()[1].count, 2);
    EXPECT_EQ(DxfCalls()[1].vertices[1].x, 3.0);
    EXPECT_EQ(DxfCalls()[1].linetype, 0);
    EXPECT_EQ(DxfCalls()[2].count, 400);
    EXPECT_EQ(DxfCalls()[2].vertices[399].y, -399.0);
}

TEST_F(ReplayTest, RecordsAcrossWorkFileBlocksComeBackWhole) {
    // 5000 vertices fill several 32 KiB blocks, and 152-byte annotation
    // records straddle the block boundaries.
    std::vector<std::pair<double, double>> longLine;
    // Multiples of 0.5 and 0.25 survive both the three decimals of the text and the binary double,
    // so the checks below can ask for equality. At 16 bytes a vertex the line takes 80000 bytes
    // plus its head.
    for (int i = 0; i < 5000; ++i) longLine.emplace_back(i * 0.5, -i * 0.25);
    std::string text = kSummary + LineEntry(1, 2101, longLine);
    for (int i = 0; i < 300; ++i) {
        // 300 records of 152 bytes make 45600 bytes. Record 215 runs from byte 32680 to 32832 and
        // so crosses the block boundary at 32768.
        text += TextFigureEntry(i, 4000 + i, i, -i, TextLine5(2, 0, i % 90), TextLine6(i, 1, 1, 1), "T" + std::to_string(i));
    }
    ASSERT_EQ(Convert(text), IntermediateStatus::kIntermediateConverted);
    // Head, one line, 300 texts and trailer.
    ASSERT_EQ(DxfCalls().size(), 1u + 1 + 300 + 1);
    const test::DxfCall& line = DxfCalls()[1];
    ASSERT_EQ(line.count, 5000);
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(line.vertices[i].x, i * 0.5) << i;
        ASSERT_EQ(line.vertices[i].y, -i * 0.25) << i;
    }
    for (int i = 0; i < 300; ++i) {
        // The texts start at index 2, after the head and the line.
        const test::DxfCall& t = DxfCalls()[2 + i];
        ASSERT_EQ(t.code, 4000 + i);
        ASSERT_EQ(t.x, i);
        ASSERT_EQ(t.angle, static_cast<float>(i % 90));
        ASSERT_EQ(t.text, "T" + std::to_string(i));
    }
}

TEST_F(ReplayTest, OutputFileThatCannotBeCreated) {
    // The conversion does not create the DXF folder, so without it the output file cannot be
    // opened.
    std::filesystem::remove(dir() / "DXF");
    EXPECT_EQ(Convert(kMixedSheet), IntermediateStatus::kIntermediateOutputFailed);
    // The output is opened before the first writer runs, so no call is recorded.
    EXPECT_TRUE(DxfCalls().empty());
    EXPECT_FALSE(Exists("DXF"));

    // An unknown mode names no output file.
    std::filesystem::create_directory(dir() / "DXF");
    EXPECT_EQ(Convert(kMixedSheet, 4), IntermediateStatus::kIntermediateOutputFailed);
    EXPECT_TRUE(std::filesystem::is_empty(dir() / "DXF"));
}

TEST_F(ReplayTest, HeadThatCannotBeWrittenRemovesTheOutput) {
    // Both template failures end in the same status; modes 1 and 3 are the ones that write a head.
    for (DxfHeaderStatus head :
         {DxfHeaderStatus::kDxfHeaderTemplateMissing, DxfHeaderStatus::kDxfHeaderTemplateReadFailed}) {
        for (std::int32_t mode : {1, 3}) {
            test::ResetDxfDoubles();
            test::SetHeaderResult(head);
            EXPECT_EQ(Convert(kMixedSheet, mode), IntermediateStatus::kIntermediateHeaderFailed) << mode;
            EXPECT_FALSE(Exists("DXF/A123.DXF")) << mode;
        }
    }
    // Mode 2 writes no head, so the template is not needed.
    test::SetHeaderResult(DxfHeaderStatus::kDxfHeaderTemplateMissing);
    EXPECT_EQ(Convert(kMixedSheet, 2), IntermediateStatus::kIntermediateConverted);
}

TEST_F(ReplayTest, VertexBufferThatCannotBeAllocated) {
    // The longest line of the sheet has 3 vertices.
    test::FailNextNothrowArrayOf(3 * sizeof(PolylineVertex));
    // The failure is armed for the exact size of 3 vertices, so it must change together with the
    // longest line of kMixedSheet.
    EXPECT_EQ(Convert(kMixedSheet), IntermediateStatus::kIntermediateNoVertexBuffer);
    // The buffer is allocated after the head is written, so output already begun has to be
    // discarded.
    EXPECT_EQ(DxfCallNames(), (Names{"HEADER"}));
    EXPECT_FALSE(Exists("DXF/A123.DXF"));

    // A sheet without lines needs no buffer.
    test::FailNextNothrowArrayOf(sizeof(PolylineVertex));
    EXPECT_EQ(Convert(kSummary + PointEntry(1, 7101, 1, 2, 0)), IntermediateStatus::kIntermediateConverted);
    // The sheet without lines did not use up the armed failure; it is replaced here so that it
    // cannot hit a later allocation.
    test::FailNextNothrowArrayOf(0);
}

TEST_F(ReplayTest, FailedWritesAreReportedNotPassedOver) {
    // A full disk under the line work file: the parse cannot be trusted.
    test::SetWriteFailureAfter(0, "LinWrk.bin");
    EXPECT_EQ(Convert(kMixedSheet), IntermediateStatus::kIntermediateWorkFileFailed);
    test::SetWriteFailureAfter(-1);
    // A failed parse removes all three work files, not just the one whose write failed.
    EXPECT_FALSE(Exists("PntWrk.bin") || Exists("TfgWrk.bin") || Exists("LinWrk.bin"));
    EXPECT_TRUE(DxfCalls().empty());

    // A full disk under the output file: nothing reaches its name, and the
    // drawing of an earlier run stays as it was.
    PutFile("DXF/A123.DXF", "earlier drawing\r\n");
    // "HEADER" with its CR LF takes 8 bytes, so a limit of 10 falls inside the second line of the
    // output.
    test::SetWriteFailureAfter(10, "A123.DXF");
    EXPECT_EQ(Convert(kMixedSheet), IntermediateStatus::kIntermediateOutputFailed);
    test::SetWriteFailureAfter(-1);
    EXPECT_EQ(FileBytes("DXF/A123.DXF"), "earlier drawing\r\n");
    // The earlier drawing is the only entry, so no partly written file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir() / "DXF"), {}), 1);
}

TEST_F(ReplayTest, WorkFileThatDoesNotComeBackWholeIsAFailure) {
    // The disk fails on the first read of each work file in turn: the
    // drawing would lack its lines, texts or points, so none is written.
    const struct {
        const char* what;
        std::string sheet;
    } cases[] = {
        {"lines", kSummary + LineEntry(1, 2101, {{1, 2}, {3, 4}})},
        {"texts", kSummary + TextFigureEntry(1, 4321, 7, 8, TextLine5(1, 0, 0), TextLine6(20, 20, 4, 1), "AB")},
        {"points", kSummary + PointEntry(1, 7101, 1, 2, 0)},
    };
    // Each sheet holds a single kind of entry, so the failing read concerns the work file of that
    // kind.
    for (const auto& c : cases) {
        // Only binary readers fail; ZavTmp is read as text, so the parse still succeeds and the
        // fault shows in the replay.
        test::SetReadFailureAfter(0, platform::ReaderKind::Binary);
        const IntermediateStatus failed = Convert(c.sheet);
        // Cleared before the checks, so that the fault does not act on anything they read.
        test::SetReadFailureAfter(-1, platform::ReaderKind::Binary);
        EXPECT_EQ(failed, IntermediateStatus::kIntermediateWorkFileReadFailed) << c.what;
        EXPECT_FALSE(Exists("DXF/A123.DXF")) << c.what;
        EXPECT_FALSE(Exists("PntWrk.bin") || Exists("LinWrk.bin") || Exists("TfgWrk.bin")) << c.what;
    }

    // A line work file cut short between the two phases.
    PutFile("ZavTmp", OnDisk(kMixedSheet));
    // Runs the parse alone, which leaves the work files in place for the cut below.
    ASSERT_EQ(ParseIntermediateFile(parser_, PathOf("ZavTmp").c_str(), nullptr), IntermediateStatus::kIntermediateConverted);
    // The first line has 2 vertices. Its head and one vertex remain, so the head promises more
    // than the file holds.
    std::filesystem::resize_file(dir() / "LinWrk.bin", kLineHeadSize + kVertexRecordSize);
    EXPECT_EQ(WriteSheetOutput(parser_, dxf_, 1, "A123"), IntermediateStatus::kIntermediateWorkFileReadFailed);
    EXPECT_FALSE(Exists("DXF/A123.DXF"));
    // The replay removes the work files even when it fails.
    EXPECT_FALSE(Exists("LinWrk.bin"));
    std::filesystem::remove(dir() / "ZavTmp");
}

// With heights, the sink writes contours (7101-7107) and control points and
// spot heights (7301-7312) with their heights; every other entity, and every
// entity without heights, goes to the plain writers.
TEST_F(ReplayTest, HeightsGoToTheElevatedWritersOnlyForTheirCodes) {
    // Number 40 stands under codes 7101 and 2101, and 579 under 7301 and 7313, so only the code
    // can decide whether a number is taken as a height. 7108 and 7313 lie just past their ranges.
    const std::string sheet = kSummary + LineEntry(40, 7101, {{-950, 2050}, {-850, 2150}}) +
                              LineEntry(40, 2101, {{-950, 2050}, {-850, 2150}}) +
                              LineEntry(0, 7108, {{-950, 2050}, {-850, 2150}}) +
                              PointEntry(579, 7301, -900.0, 2100.0, 0.0) + PointEntry(579, 7313, -900.0, 2100.0, 0.0) +
                              PointEntry(0, 3001, -900.0, 2100.0, 0.0) + "EOF\n";
    ASSERT_EQ(Convert(sheet, 1), IntermediateStatus::kIntermediateConverted);
    EXPECT_EQ(DxfCallNames(),
              (Names{"HEADER", "POLYLINE", "POLYLINE", "POLYLINE", "POINT", "POINT", "POINT", "TRAILER"}));
    test::ResetDxfDoubles();
    // Stays set for the mode 3 run below as well, where the relative writers have elevated forms
    // of their own.
    dxf_.heights = true;
    ASSERT_EQ(Convert(sheet, 1), IntermediateStatus::kIntermediateConverted);
    EXPECT_EQ(DxfCallNames(), (Names{"HEADER", "POLYLINE_ELEVATED", "POLYLINE", "POLYLINE", "POINT_ELEVATED", "POINT",
                                     "POINT", "TRAILER"}));
    test::ResetDxfDoubles();
    ASSERT_EQ(Convert(sheet, 3), IntermediateStatus::kIntermediateConverted);
    EXPECT_EQ(DxfCallNames(),
              (Names{"SetRelativeFrame", "HEADER_RELATIVE", "POLYLINE_ELEVATED_RELATIVE", "POLYLINE_RELATIVE", "POLYLINE_RELATIVE",
                     "POINT_ELEVATED_RELATIVE", "POINT_RELATIVE", "POINT_RELATIVE", "TRAILER"}));
}

TEST(EntityHeights, ContoursInMetresPointsInTenths) {
    struct Case {
        int code;
        std::int32_t number;
        bool contour;
        bool point;
        double height;
    };
    // A contour's number is its height as it stands: 40 gives 40.0. A point's number is divided by
    // ten: 579 gives 57.9 and -15 gives -1.5. The other codes, such as 7100, 7108 and 7313, belong
    // to neither range.
    for (const Case c : {Case{7101, 40, true, false, 40.0}, Case{7107, -3, true, false, -3.0},
                         Case{7100, 40, false, false, 0.0}, Case{7108, 40, false, false, 0.0},
                         Case{7301, 579, false, true, 57.9}, Case{7312, 0, false, true, 0.0},
                         Case{7311, -15, false, true, -1.5}, Case{7313, 579, false, false, 0.0},
                         Case{8173, 579, false, false, 0.0}}) {
        // No case expects -99, so a function that returns true without setting z is caught. After
        // false, z is not checked.
        double z = -99.0;
        EXPECT_EQ(ContourElevation(c.code, c.number, &z), c.contour) << c.code;
        if (c.contour) {
            EXPECT_DOUBLE_EQ(z, c.height) << c.code;
        }
        z = -99.0;
        EXPECT_EQ(PointHeight(c.code, c.number, &z), c.point) << c.code;
        if (c.point) {
            // Compared with a small tolerance, since tenths such as 57.9 have no exact binary
            // form.
            EXPECT_DOUBLE_EQ(z, c.height) << c.code;
        }
    }
}

TEST(IntermediateStatus, EveryStatusHasWordsOfItsOwn) {
    // The statuses come from kIntermediateStatuses, so a new one takes part only once it is in
    // that list.
    test::ExpectWordsOfTheirOwn(kIntermediateStatuses, DescribeIntermediateStatus, static_cast<IntermediateStatus>(0));
}

}  // namespace
}  // namespace kelvorin
