#include "intermediate/SectionParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "DxfDoubles.h"
#include "IntermediateFixture.h"
#include "intermediate/IntermediateToDxf.h"
#include "intermediate/WorkFiles.h"
#include "platform/BinaryFile.h"
#include "platform/TextFile.h"
#include "support/FileFaults.h"
#include "support/StatusWords.h"

// GCC 12 at -O2 and above reports the concatenations of a literal and a
// temporary std::string in this file as an overlapping memcpy (-Wrestrict,
// GCC bug 105329), which they are not: silenced for this file only.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace kelvorin {
namespace {

using test::LineEntry;
using test::OnDisk;
using test::PointEntry;
using test::SummaryEntry;
using test::TextFigureEntry;
using test::TextLine5;
using test::TextLine6;

const std::string kSummary = SummaryEntry(-1000.0, 2000.0, -400.0, 2450.0);

class SectionParserTest : public test::ScratchDirTest {
protected:
    SectionParserContext parser_;
    DxfOutputState dxf_;

    void SetUp() override {
        ScratchDirTest::SetUp();
        parser_.workFolder = dxf_.directory = folder();
        test::ResetDxfDoubles();
    }

    void PutIntermediate(const std::string& text) { PutFile("ZavTmp", OnDisk(text)); }

    // Parses ZavTmp and keeps the work files for inspection.
    IntermediateStatus Parse(SheetExtents* extents = nullptr) {
        SheetExtents local;
        warnings_.clear();
        return ParseIntermediateFile(parser_, PathOf("ZavTmp").c_str(), extents != nullptr ? extents : &local, &warnings_);
    }

    // Runs the whole conversion in mode 1 and removes ZavTmp afterwards.
    IntermediateStatus Convert(const std::string& text, SheetExtents* extents = nullptr, std::int32_t mode = 1) {
        PutIntermediate(text);
        SheetExtents local;
        warnings_.clear();
        const IntermediateStatus status =
            ConvertIntermediateToDxf(parser_, dxf_, mode, "A123", extents != nullptr ? extents : &local, &warnings_);
        std::filesystem::remove(dir() / "ZavTmp");
        return status;
    }

    // The warnings of the last Parse or Convert.
    WarningCollector warnings_;

    void TearDown() override {
        RemoveWorkFiles(folder());
        std::filesystem::remove(dir() / "ZavTmp");
        ScratchDirTest::TearDown();
    }
};

TEST_F(SectionParserTest, SummaryAloneDrawsNothingButFillsTheExtents) {
    SheetExtents extents;
    EXPECT_EQ(Convert(kSummary + "EOF\n", &extents), IntermediateStatus::kIntermediateNothingToDraw);
    EXPECT_EQ(extents.minX, -1000.0);
    EXPECT_EQ(extents.minY, 2000.0);
    EXPECT_EQ(extents.maxX, -400.0);
    EXPECT_EQ(extents.maxY, 2450.0);
    EXPECT_FALSE(Exists("DXF/A123.DXF"));
    EXPECT_TRUE(test::DxfCalls().empty());

    const SummaryRecord& s = parser_.summary;
    EXPECT_STREQ(s.sheetName, "MAP00001");
    EXPECT_EQ(s.linePair[0], 800.0);
    EXPECT_EQ(s.linePair[1], 600.0);
    EXPECT_EQ(s.zone, 9);
    EXPECT_EQ(s.lineFourValue, 0);
    EXPECT_EQ(s.corners[1][0], -400.0);
    EXPECT_EQ(s.corners[3][1], 2450.0);
    EXPECT_EQ(s.textScale, 2500.0);
}

TEST_F(SectionParserTest, LineWithOnePointIsDroppedAndItsPointLinePassedOver) {
    // The point line reads like a keyword; it is passed over unread.
    EXPECT_EQ(Convert(kSummary + "LINE\n1 2101\n\"\"\n1\nPOINT\n1 7101\n\"\"\n1\n" + "EOF\n"),
              IntermediateStatus::kIntermediateNothingToDraw);
    EXPECT_EQ(parser_.counts.lineCount, 0);
    EXPECT_EQ(parser_.counts.largestPointCount, 0);

    // Count 0 has no point lines: the next line is a keyword again.
    EXPECT_EQ(Convert(kSummary + "LINE\n1 2101\n\"\"\n0\n" + PointEntry(2, 7101, 1, 2, 0)), IntermediateStatus::kIntermediateConverted);
    EXPECT_EQ(parser_.counts.pointCount, 1);
}

TEST_F(SectionParserTest, LineWorkFileHoldsHeadsAndVertices) {
    PutIntermediate(kSummary + LineEntry(1, 2101, {{1, 2}, {3, 4}}) +
                    LineEntry(2, 2102, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}) +
                    LineEntry(3, 2103, {{1, 1}, {2, 2}, {3, 3}}) + "EOF\n");
    ASSERT_EQ(Parse(), IntermediateStatus::kIntermediateConverted);
    EXPECT_EQ(parser_.counts.lineCount, 3);
    EXPECT_EQ(parser_.counts.largestPointCount, 5);

    const std::string bytes = FileBytes("LinWrk.bin");
    ASSERT_EQ(bytes.size(), 3u * 56 + (2 + 5 + 3) * 16);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    // First head: number 1, code 2101 (0x0835), empty name, count 2, two zero bytes.
    EXPECT_EQ(std::string(bytes, 0, 8), std::string("\x01\0\0\0\x35\x08\0\0", 8));
    EXPECT_EQ(b[8], 0);
    EXPECT_EQ(std::string(bytes, 52, 4), std::string("\x02\0\0\0", 4));
    // Its vertices: 1.0 is 0x3FF0000000000000, 4.0 is 0x4010000000000000.
    EXPECT_EQ(std::string(bytes, 56, 8), std::string("\0\0\0\0\0\0\xf0\x3f", 8));
    EXPECT_EQ(platform::GetDouble(b + 56 + 16 + 8), 4.0);
    // Second head follows the two vertices.
    EXPECT_EQ(platform::GetLE32(b + 88 + 4), 2102u);
    EXPECT_EQ(platform::GetLE16(b + 88 + 52), 5);
    EXPECT_EQ(FileBytes("PntWrk.bin"), "");
    EXPECT_EQ(FileBytes("TfgWrk.bin"), "");
}

TEST_F(SectionParserTest, PointAndTextFigureRecordLayouts) {
    PutIntermediate(kSummary + PointEntry(12, 7101, -512.25, 2100.5, 45.0) +
                    TextFigureEntry(13, 4321, -600.0, 2200.0, TextLine5(2, 0, 30.0), TextLine6(20, 16, 4, 7),
                                    "ABC") +
                    "EOF\n");
    ASSERT_EQ(Parse(), IntermediateStatus::kIntermediateConverted);

    const std::string point = FileBytes("PntWrk.bin");
    ASSERT_EQ(point.size(), 80u);
    const auto* p = reinterpret_cast<const unsigned char*>(point.data());
    EXPECT_EQ(platform::GetLE32(p + 0), 12u);
    EXPECT_EQ(platform::GetLE32(p + 4), 7101u);
    EXPECT_EQ(p[8], 0);
    EXPECT_EQ(platform::GetDouble(p + 56), -512.25);
    EXPECT_EQ(platform::GetDouble(p + 64), 2100.5);
    EXPECT_EQ(platform::GetDouble(p + 72), 45.0);

    const std::string text = FileBytes("TfgWrk.bin");
    ASSERT_EQ(text.size(), 152u);
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    EXPECT_EQ(platform::GetLE32(t + 0), 13u);
    EXPECT_EQ(platform::GetLE32(t + 4), 4321u);
    EXPECT_EQ(platform::GetDouble(t + 56), -600.0);
    EXPECT_EQ(platform::GetDouble(t + 64), 2200.0);
    EXPECT_EQ(platform::GetLE32(t + 72), 2u);
    EXPECT_EQ(platform::GetLE32(t + 76), 0u);
    EXPECT_EQ(platform::GetDouble(t + 80), 30.0);
    EXPECT_EQ(platform::GetLE32(t + 88), 20u);
    EXPECT_EQ(platform::GetLE32(t + 92), 16u);
    EXPECT_EQ(platform::GetLE32(t + 96), 4u);
    EXPECT_EQ(platform::GetLE32(t + 100), 7u);
    EXPECT_EQ(std::string(text, 104, 4), std::string("ABC\0", 4));
}

TEST_F(SectionParserTest, VerticalTextRule) {
    const struct {
        int vertical;
        double angle;
        const char* line6;
        double storedAngle;
        double storedY;
    } cases[] = {
        {1, 90.0, "   20   20    4    1", 0.0, 105.0},
        {1, 85.0, "   20   20    4    1", 85.0, 100.0},
        {0, 90.0, "   20   20    4    1", 90.0, 100.0},
        {2, 85.001, "   20", 0.0, 105.0},
        {1, 90.0, "", 0.0, 100.0},  // no field on line 6: the angle is reset, y kept
    };
    for (const auto& c : cases) {
        PutIntermediate(kSummary + TextFigureEntry(1, 4321, 50.0, 100.0, TextLine5(1, c.vertical, c.angle), c.line6, "X"));
        ASSERT_EQ(Parse(), IntermediateStatus::kIntermediateConverted);
        const TextFigureRecord& t = parser_.textFigure;
        EXPECT_EQ(t.angle, c.storedAngle) << c.vertical << " " << c.angle;
        EXPECT_EQ(t.y, c.storedY) << c.vertical << " " << c.angle;
    }
}

TEST_F(SectionParserTest, TextFigureFieldsAndDefaults) {
    const struct {
        const char* line5;
        const char* line6;
        const char* text;
        int textKind, vertical;
        double angle;
        int height, width, spacing, extra;
        const char* stored;
    } cases[] = {
        {"    0    1   10.000", "", "ABC", 0, 1, 10.0, 0, 0, 0, 1, "ABC"},
        {"1 0 10 20", "10,,20", "ABC DEF", 1, 0, 20.0, 10, 0, 0, 1, "ABC"},
        {"", "1 2 3 4 5 6", "\"ABC DEF\"", 1, 0, 0.0, 1, 2, 3, 6, "ABC DEF"},
        {"3", "8", "", 3, 0, 0.0, 8, 0, 0, 1, ""},
        {"# all comment", "# all comment", "# all comment", 1, 0, 0.0, 0, 0, 0, 1, ""},
    };
    for (const auto& c : cases) {
        PutIntermediate(kSummary + TextFigureEntry(1, 4321, 50.0, 100.0, c.line5, c.line6, c.text));
        ASSERT_EQ(Parse(), IntermediateStatus::kIntermediateConverted) << c.line5;
        const TextFigureRecord& t = parser_.textFigure;
        EXPECT_EQ(t.textKind, c.textKind) << c.line5;
        EXPECT_EQ(t.vertical, c.vertical) << c.line5;
        EXPECT_EQ(t.angle, c.angle) << c.line5;
        EXPECT_EQ(t.height, c.height) << c.line6;
        EXPECT_EQ(t.width, c.width) << c.line6;
        EXPECT_EQ(t.spacing, c.spacing) << c.line6;
        EXPECT_EQ(t.extraValue, c.extra) << c.line6;
        EXPECT_STREQ(t.text, c.stored) << c.text;
    }
}

TEST_F(SectionParserTest, StrayCarriageReturnInATextBecomesABlank) {
    // "AB\rCD\r\n" on disk: the reader keeps the first CR as a character.
    PutFile("ZavTmp", OnDisk(kSummary + TextFigureEntry(1, 8110, 1, 2, TextLine5(2, 0, 0), TextLine6(4, 4, 1, 1), "AB\rCD")));
    ASSERT_EQ(Parse(), IntermediateStatus::kIntermediateConverted);
    EXPECT_STREQ(parser_.textFigure.text, "AB CD");
    EXPECT_EQ(warnings_.count(warn::kTextCharReplaced), 1);
    EXPECT_EQ(warnings_.total(), 1);
}

TEST_F(SectionParserTest, LongStringsAreCutToTheirRecordFields) {
    // 30 two-byte characters: 47 bytes hold 23 of them whole.
    std::string kanji;
    for (int i = 0; i < 30; ++i) kanji += "\x93\x8c";
    const std::string longName = "\"" + std::string(60, 'n') + "\"";
    PutIntermediate(SummaryEntry(0, 0, 1, 1, "2500", "SHEETNAME-LONGER-THAN-23-BYTES") +
                    TextFigureEntry(1, 4321, 0, 0, TextLine5(1, 0, 0), TextLine6(1, 1, 1, 1), kanji) + "POINT\n" +
                    test::Head(2, 7101) + longName + "\n1\n" + test::Position(1, 1) + "0\nLINE\n" + test::Head(3, 2101) +
                    longName + "\n2\n" + test::Position(1, 1) + test::Position(2, 2));
    ASSERT_EQ(Parse(), IntermediateStatus::kIntermediateConverted);
    EXPECT_STREQ(parser_.summary.sheetName, "SHEETNAME-LONGER-THAN-2");
    EXPECT_EQ(std::string(parser_.textFigure.text), kanji.substr(0, 46));
    EXPECT_EQ(std::string(parser_.point.name), std::string(47, 'n'));
    EXPECT_EQ(std::string(parser_.lineHead.name), std::string(43, 'n'));
    // Each cut is reported with its entry: the summary's sheet name, the
    // text, the point's and the line's names.
    ASSERT_EQ(warnings_.count(warn::kEntryStringCut), 4);
    EXPECT_EQ(warnings_.total(), 4);
    EXPECT_NE(warnings_.warnings()[0].message.find("SUMMARY entry 1"), std::string::npos);
    EXPECT_NE(warnings_.warnings()[1].message.find("TXTFIG entry 2 of the intermediate file: its text of 60 bytes is cut to the 46"),
              std::string::npos)
        << warnings_.warnings()[1].message;
    EXPECT_NE(warnings_.warnings()[3].message.find("LINE entry 4"), std::string::npos);
}

TEST_F(SectionParserTest, AbsentPositionKeepsTheEarlierPoint) {
    const std::string leadingComma = "POINT\n5 7101\n\"\"\n1\n,   300.000\n0\n";
    EXPECT_EQ(Convert(kSummary + PointEntry(4, 7101, 100.0, 200.0, 0) + leadingComma), IntermediateStatus::kIntermediateConverted);
    ASSERT_EQ(test::DxfCalls().size(), 4u);
    EXPECT_EQ(test::DxfCalls()[2].x, 100.0);
    EXPECT_EQ(test::DxfCalls()[2].y, 200.0);

    // The record also outlives the conversion: the next sheet's first point
    // starts from it.
    test::ResetDxfDoubles();
    EXPECT_EQ(Convert(kSummary + leadingComma), IntermediateStatus::kIntermediateConverted);
    ASSERT_EQ(test::DxfCalls().size(), 3u);
    EXPECT_EQ(test::DxfCalls()[1].x, 100.0);
    EXPECT_EQ(test::DxfCalls()[1].y, 200.0);
}

TEST_F(SectionParserTest, AbsentFieldsKeepWhatTheRecordHeld) {
    // A first entry of each kind fills its record; the second one stops at an
    // absent field, and what it does not read stays from the first. Each kind
    // has a record of its own.
    const std::string first = PointEntry(4, 7101, 100.0, 200.0, 0) +
                              TextFigureEntry(6, 4321, 50.0, 60.0, TextLine5(1, 0, 0), TextLine6(4, 4, 1, 1), "A") +
                              LineEntry(3, 2101, {{1, 2}, {3, 4}});
    const std::string rest = "\"\"\n1\n" + test::Position(1, 1);
    const std::string tail5 = TextLine5(1, 0, 0) + "\n" + TextLine6(4, 4, 1, 1) + "\nB\n";
    enum Kind { kPoint, kText, kLine };
    const struct {
        const char* what;
        Kind kind;
        std::string second;
        std::int32_t number, code;
        double x, y;
    } cases[] = {
        {"POINT code absent", kPoint, "POINT\n5,,7102\n" + rest + "0\n", 5, 7101, 1.0, 1.0},
        {"POINT number absent", kPoint, "POINT\n,9 7102\n" + rest + "0\n", 4, 7101, 1.0, 1.0},
        {"POINT x absent", kPoint, "POINT\n5 7102\n\"\"\n1\n,   300.000\n0\n", 5, 7102, 100.0, 200.0},
        {"POINT y absent", kPoint, "POINT\n5 7102\n\"\"\n1\n70,,300\n0\n", 5, 7102, 70.0, 200.0},
        {"TXTFIG code absent", kText, "TXTFIG\n7,,4322\n" + rest + tail5, 7, 4321, 1.0, 1.0},
        {"TXTFIG x absent", kText, "TXTFIG\n7 4322\n\"\"\n1\n,  300\n" + tail5, 7, 4322, 50.0, 60.0},
        {"LINE number absent", kLine, "LINE\n,2102\n\"\"\n2\n 5 5\n 6 6\n", 3, 2101, 0, 0},
        {"LINE code absent", kLine, "LINE\n8,,2102\n\"\"\n2\n 5 5\n 6 6\n", 8, 2101, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        parser_ = SectionParserContext{};
        parser_.workFolder = folder();
        test::ResetDxfDoubles();
        ASSERT_EQ(Convert(kSummary + first + c.second), IntermediateStatus::kIntermediateConverted);
        // The replay groups by kind: the second entry is the last call of its kind.
        const char* callName = c.kind == kPoint ? "POINT" : c.kind == kText ? "TEXT" : "POLYLINE";
        const test::DxfCall* call = nullptr;
        for (const test::DxfCall& d : test::DxfCalls()) {
            if (d.name == callName) call = &d;
        }
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->code, c.code);
        if (c.kind == kPoint) {
            EXPECT_EQ(parser_.point.number, c.number);
            EXPECT_EQ(call->x, c.x);
            EXPECT_EQ(call->y, c.y);
        } else if (c.kind == kText) {
            EXPECT_EQ(parser_.textFigure.number, c.number);
            EXPECT_EQ(call->x, c.x);
            EXPECT_EQ(call->y, c.y);
        } else {
            EXPECT_EQ(parser_.lineHead.number, c.number);
            ASSERT_EQ(call->count, 2);
            EXPECT_EQ(call->vertices[0].x, 5.0);
        }
    }
}

TEST_F(SectionParserTest, MalformedEntriesEndTheSheet) {
    const std::string point = "POINT\n1 7101\n\"\"\n1\n  10.0 20.0\n0\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"POINT line 1 with one field", "POINT\n1\n\"\"\n1\n 10 20\n0\n"},
        {"POINT line 4 with one field", "POINT\n1 7101\n\"\"\n1\n  10.0\n0\n"},
        {"TXTFIG line 1 empty", "TXTFIG\n\n\"\"\n1\n 1 2\n1 0 0\n1 1 1 1\nA\n"},
        {"TXTFIG line 4 a comment", "TXTFIG\n1 2\n\"\"\n1\n# 1 2\n1 0 0\n1 1 1 1\nA\n"},
        {"TXTFIG cut short", "TXTFIG\n1 4321\n\"\"\n1\n 1 2\n1 0 0\n"},
        {"LINE count absent", "LINE\n1 2101\n\"\"\n,5\n 1 1\n 2 2\n"},
        {"LINE count missing", "LINE\n1 2101\n\"\"\n\n 1 1\n 2 2\n"},
        {"LINE point without y", "LINE\n1 2101\n\"\"\n2\n 1 1\n 2\n"},
        {"LINE point with y absent", "LINE\n1 2101\n\"\"\n2\n 1 1\n 2,,3\n"},
        {"LINE cut short", "LINE\n1 2101\n\"\"\n3\n 1 1\n 2 2\n"},
        {"LINE longer than 32767 points", "LINE\n1 2101\n\"\"\n32768\n 1 1\n 2 2\n"},
        {"SUMMARY cut short", "SUMMARY\nMAP\n800 600\n9\n"},
    };
    for (const auto& c : cases) {
        SheetExtents extents{7, 7, 7, 7};
        EXPECT_EQ(Convert(kSummary + point + c.text, &extents), IntermediateStatus::kIntermediateMalformedEntry) << c.what;
        EXPECT_EQ(warnings_.count(warn::kEntryMalformed), 1) << c.what;
        EXPECT_EQ(warnings_.total(), 1) << c.what;
        EXPECT_FALSE(Exists("PntWrk.bin") || Exists("LinWrk.bin") || Exists("TfgWrk.bin")) << c.what;
        EXPECT_FALSE(Exists("DXF/A123.DXF")) << c.what;
    }
    EXPECT_TRUE(test::DxfCalls().empty());
}

TEST_F(SectionParserTest, ReadFailureIsNoEndOfTheFile) {
    // The disk fails after the first point (between entries), inside the
    // second point (which alone would be malformed), and inside the point
    // lines of a dropped LINE entry: each time the sheet is not drawn.
    const std::string first = kSummary + PointEntry(1, 7101, 1, 2, 0);
    const std::string dropped = "LINE\n2 2101\n\"\"\n1\n";
    const struct {
        const char* what;
        std::string text;
        std::size_t failAfter;  // bytes of the text (before CR LF) read before the failure
    } cases[] = {
        {"between entries", first + PointEntry(2, 7101, 3, 4, 0) + "EOF\n", first.size()},
        {"inside an entry", first + PointEntry(2, 7101, 3, 4, 0) + "EOF\n", first.size() + 10},
        {"inside a dropped line", first + dropped + "  1.0  2.0    0\nEOF\n", first.size() + dropped.size() + 3},
    };
    for (const auto& c : cases) {
        PutIntermediate(c.text);
        const std::string onDisk = OnDisk(c.text.substr(0, c.failAfter));
        test::SetReadFailureAfter(static_cast<long long>(onDisk.size()));
        SheetExtents extents;
        const IntermediateStatus failed = ConvertIntermediateToDxf(parser_, dxf_, 1, "A123", &extents);
        test::SetReadFailureAfter(-1);
        EXPECT_EQ(failed, IntermediateStatus::kIntermediateReadFailed) << c.what;
        EXPECT_FALSE(Exists("PntWrk.bin") || Exists("LinWrk.bin") || Exists("TfgWrk.bin")) << c.what;
        EXPECT_FALSE(Exists("DXF/A123.DXF")) << c.what;
        EXPECT_TRUE(test::DxfCalls().empty()) << c.what;
        // Without the failure the same file converts.
        EXPECT_EQ(ConvertIntermediateToDxf(parser_, dxf_, 1, "A123", &extents), IntermediateStatus::kIntermediateConverted) << c.what;
        std::filesystem::remove(dir() / "DXF/A123.DXF");
        test::ResetDxfDoubles();
    }
}

TEST_F(SectionParserTest, SummaryCutShortStillHandsBackItsCorners) {
    SheetExtents extents{7, 7, 7, 7};
    EXPECT_EQ(Convert("SUMMARY\nMAP\n800 600\n9\n0\n  -50.0 -60.0\n", &extents), IntermediateStatus::kIntermediateMalformedEntry);
    EXPECT_EQ(extents.minX, -50.0);
    EXPECT_EQ(extents.minY, -60.0);
    // Corner 3 was not read: it keeps what an earlier summary left (zero here).
    EXPECT_EQ(extents.maxX, 0.0);
}

TEST_F(SectionParserTest, LinesBetweenEntriesAndTheEndOfReading) {
    // Remarks, blank and unknown lines between entries are skipped; SURFACE
    // and TEXT open nothing; lower-case "eof" ends reading.
    EXPECT_EQ(Convert("# remark\n\nX\n" + kSummary + "SURFACE\n" + PointEntry(1, 7101, 1, 2, 0) + "Text\nnoise\n" +
                      "eof\n" + PointEntry(2, 7101, 3, 4, 0)),
              IntermediateStatus::kIntermediateConverted);
    EXPECT_EQ(parser_.counts.pointCount, 1);

    // A file may end without EOF.
    EXPECT_EQ(Convert(kSummary + PointEntry(1, 7101, 1, 2, 0)), IntermediateStatus::kIntermediateConverted);
    // A remark inside an entry is one of its lines and has no fields: here
    // it stands for the name line, and the entry is still complete.
    // A position line with a trailing remark still gives x and y, and an
    // angle line without a field gives angle 0, not the previous angle.
    EXPECT_EQ(Convert(kSummary + PointEntry(1, 7101, 1, 2, 45.0) +
                      "POINT\n2 7101\n# remark\n1\n  100.000  200.000    0 # note\n# no angle\n"),
              IntermediateStatus::kIntermediateConverted);
    EXPECT_EQ(parser_.point.x, 100.0);
    EXPECT_EQ(parser_.point.y, 200.0);
    EXPECT_EQ(parser_.point.angle, 0.0);
}

TEST_F(SectionParserTest, LongLinesArriveInPieces) {
    // A name line of 127 characters leaves its line feed as the next line,
    // which shifts the entry: line 4 becomes "1" and the entry is malformed.
    const std::string point = "\n1\n  1.0  2.0    0\n0\n";
    EXPECT_EQ(Convert(kSummary + "POINT\n1 7101\n" + std::string(127, 'n') + point), IntermediateStatus::kIntermediateMalformedEntry);
    EXPECT_EQ(Convert(kSummary + "POINT\n1 7101\n" + std::string(126, 'n') + point), IntermediateStatus::kIntermediateConverted);
    // 200 characters come as two lines; the second one ("n..." ) is then the
    // passed-over line 3 and the entry stays whole.
    EXPECT_EQ(Convert(kSummary + "POINT\n1 7101\n" + std::string(200, 'n') + "\n  1.0  2.0    0\n0\n"),
              IntermediateStatus::kIntermediateConverted);
}

TEST_F(SectionParserTest, LastSummaryGoverns) {
    SheetExtents extents;
    EXPECT_EQ(Convert(kSummary + PointEntry(1, 7101, 1, 2, 0) + SummaryEntry(10, 20, 30, 40, "1000"), &extents),
              IntermediateStatus::kIntermediateConverted);
    EXPECT_EQ(extents.minX, 10.0);
    EXPECT_EQ(extents.maxY, 40.0);
    ASSERT_FALSE(test::DxfCalls().empty());
    EXPECT_EQ(test::DxfCalls()[0].extents.minX, 10.0);
    EXPECT_EQ(parser_.summary.textScale, 1000.0);
}

TEST_F(SectionParserTest, FileWithoutSummaryUsesTheCallersExtents) {
    SheetExtents extents{1, 2, 3, 4};
    EXPECT_EQ(Convert(PointEntry(1, 7101, 1, 2, 0), &extents), IntermediateStatus::kIntermediateConverted);
    EXPECT_EQ(warnings_.count(warn::kNoSummary), 1);
    EXPECT_EQ(extents.minX, 1.0);
    EXPECT_EQ(extents.maxY, 4.0);
    ASSERT_FALSE(test::DxfCalls().empty());
    EXPECT_EQ(test::DxfCalls()[0].extents.maxX, 3.0);
}

TEST_F(SectionParserTest, FilesThatCannotBeOpenedOrCreated) {
    SheetExtents extents{7, 7, 7, 7};
    EXPECT_EQ(ConvertIntermediateToDxf(parser_, dxf_, 1, "A123", &extents), IntermediateStatus::kIntermediateCannotOpen);
    EXPECT_EQ(extents.minX, 7.0);
    EXPECT_FALSE(Exists("PntWrk.bin"));

    // A folder in the way of the line work file: the two files created
    // before it are closed and stay.
    PutIntermediate(kSummary + PointEntry(1, 7101, 1, 2, 0));
    std::filesystem::create_directory(dir() / "LinWrk.bin");
    EXPECT_EQ(ConvertIntermediateToDxf(parser_, dxf_, 1, "A123", &extents), IntermediateStatus::kIntermediateWorkFileFailed);
    EXPECT_EQ(extents.minX, 7.0);
    EXPECT_TRUE(Exists("PntWrk.bin"));
    EXPECT_TRUE(Exists("TfgWrk.bin"));
    EXPECT_FALSE(Exists("DXF/A123.DXF"));
    std::filesystem::remove(dir() / "LinWrk.bin");
    std::filesystem::remove(dir() / "ZavTmp");
}

TEST(EntryResult, EveryResultHasWordsOfItsOwn) {
    test::ExpectWordsOfTheirOwn(kEntryResults, DescribeEntryResult, static_cast<EntryResult>(2));
}

}  // namespace
}  // namespace kelvorin
