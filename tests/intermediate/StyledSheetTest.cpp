// A small DM sheet through the real reader, parser, replay and DXF writers
// with the linetypes, blocks and joined annotations: the map scale comes from
// the sheet's record 1, the blocks from the points the sheet places, the
// split annotation comes whole; compared byte for byte with golden files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dm/DmReader.h"
#include "dm/DmTestRecords.h"
#include "dxf/DxfFrame.h"
#include "intermediate/ElementInfo.h"
#include "intermediate/IntermediateToDxf.h"
#include "intermediate/SectionParser.h"
#include "stroke/SymbolLibrary.h"
#include "support/ScratchDir.h"
#include "support/StrokeFiles.h"

namespace kelvorin {
namespace {

using test::Elem;
using test::Fields;
using test::Rec;
using test::Right;

// An annotation of one-byte characters at (x, y) in DM units, size 300,
// spacing 20, horizontal or vertical.
std::vector<std::string> Annotation(int code, const std::string& text, int x, int y, bool vertical) {
    const std::string element = Rec({{1, Elem("E7", code, 2, static_cast<int>(text.size()), 1)}, {24, "2"},
                                     {36, Right(y, 7)}, {43, Right(x, 7)}});
    const std::string style =
        Rec({{1, vertical ? "1" : "0"}, {2, "   0.0"}, {9, Right(300, 5)}, {14, Right(20, 5)}, {19, " 0"}, {21, text}});
    return {element, style};
}

// A sheet of 1:1000 (so the linetypes are not at the 1:2500 taken when the
// scale is unknown): a footpath and a road edge, a post office, a point of a
// code the library lacks, an annotation of 50 characters (written as two
// entries) and a vertical one.
std::string Sheet() {
    std::vector<std::string> records = {
        Rec({{1, "I "}, {3, "09LD351 "}, {31, "20230920"}, {39, Right(1000, 8)}, {66, "00"}}),
        " -40500 -20000 -39000 -18000                999",
        "M PLANE RECTANGULAR ZONE IX",
        "H 21     2",
        Elem("E2", 2103, 2, 3, 1),
        Fields({0, 0, 40, 0, 40, 30}),
        Elem("E2", 2101, 2, 2, 1),
        Fields({0, 10, 50, 10}),
        Rec({{1, Elem("E5", 3509, 2, 1, 0)}, {36, Right(20, 7)}, {43, Right(30, 7)}}),
        Rec({{1, Elem("E5", 4444, 2, 1, 0)}, {36, Right(25, 7)}, {43, Right(35, 7)}}),
    };
    for (const std::string& r : Annotation(8131, std::string(30, 'A') + std::string(20, 'B'), 100, 200, false)) {
        records.push_back(r);
    }
    for (const std::string& r : Annotation(8121, "TATE", 300, 400, true)) records.push_back(r);
    std::string bytes;
    for (const std::string& r : records) bytes += r + "\r\n";
    return bytes;
}

class StyledSheetTest : public test::ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        PutFile("Def/dxfhdr.txt", test::ReadFileBytes(test::TestDataPath("intermediate/dxfhdr-small.txt")));
        test::InstallLibrary(dir(), {{3509, {{{0.0f, 0.0f}, {2.0f, 0.0f}, {2.0f, 1.0f}}}}, {8199, {{{-0.25f, 0.0f}, {0.25f, 0.0f}}}}});
        LoadStrokeData(strokes_, PathOf("Def"));
        ASSERT_TRUE(SymbolLibraryAvailable(strokes_.symbols));
        dxf_.strokes = &strokes_;
        dxf_.directory = folder();
        dxf_.linetypes = dxf_.blocks = dxf_.joinAnnotations = true;
        PutFile("DM/A.SHI", Sheet());
    }
    void TearDown() override {
        FreeStrokeData(strokes_);
        ScratchDirTest::TearDown();
    }

    std::string Convert(std::int32_t mode, const char* output) {
        EXPECT_EQ(ConvertDmWithElementInfo(PathOf("DM/A.SHI").c_str(), PathOf("ZavTmp").c_str(), PathOf(kElementWorkFileName).c_str(), 0, 0), dm::DmStatus::kDmOk);
        SectionParserContext parser;
        parser.workFolder = folder();
        parser.elementInfo = true;
        SheetExtents extents;
        EXPECT_EQ(ConvertIntermediateToDxf(parser, dxf_, mode, "A123", &extents), IntermediateStatus::kIntermediateConverted);
        RemoveElementWorkFile(folder());
        std::remove(PathOf("ZavTmp").c_str());
        return FileBytes(output);
    }

    static std::string Golden(const char* name) {
        return test::ReadFileBytes(test::TestDataPath(std::string("intermediate/") + name));
    }

    StrokeData strokes_;
    DxfOutputState dxf_;
};

TEST_F(StyledSheetTest, SheetInPlaneCoordinates) {
    SetOutputOptions(dxf_, 0, 0, 0, 0.0);
    EXPECT_EQ(Convert(1, "DXF/A123.DXF"), Golden("sheet-styled-mode1.dxf"));
    EXPECT_EQ(dxf_.mapScale, 1000.0);
    EXPECT_EQ(dxf_.blockCodes, (std::vector<int>{3509, 4444}));
}

TEST_F(StyledSheetTest, RelativeDrawingAtOneTo500) {
    SetOutputOptions(dxf_, 0, 0, 1, 500.0);
    EXPECT_EQ(Convert(3, "DXF/A123.DXF"), Golden("sheet-styled-mode3-500.dxf"));
}

}  // namespace
}  // namespace kelvorin
