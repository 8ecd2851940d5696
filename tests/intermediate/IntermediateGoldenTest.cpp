// The conversion with the real DXF writers: small sheets converted in each
// mode and compared byte for byte with checked-in DXF files.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <locale>
#include <stdexcept>
#include <string>

#include "dxf/DxfFrame.h"
#include "intermediate/IntermediateToDxf.h"
#include "intermediate/SectionParser.h"
#include "support/ScratchDir.h"

namespace kelvorin {
namespace {

// Converts one small stored sheet through the parser and the DXF writers and compares the bytes,
// not the parsed content, with stored results. SetUp points the parser and the writer state at the
// same scratch folder and puts a head template there. A test then calls SetOutputOptions, since
// Convert does not, and Convert stages the input as ZavTmp, runs the conversion and returns the
// bytes of the named output file. The mode decides that name, so each test passes the two
// together.
class IntermediateGoldenTest : public test::ScratchDirTest {
protected:
    SectionParserContext parser_;
    DxfOutputState dxf_;

    void SetUp() override {
        ScratchDirTest::SetUp();
        // Both members need the same root: Def/dxfhdr.txt and the DXF output are found below it.
        parser_.workFolder = dxf_.directory = folder();
        PutFile("Def/dxfhdr.txt", test::ReadFileBytes(test::TestDataPath("intermediate/dxfhdr-small.txt")));
    }
    void TearDown() override {
        ScratchDirTest::TearDown();
    }

    // Converts tests/data/intermediate/<input> and returns the output bytes.
    std::string Convert(const char* input, std::int32_t mode, const char* output) {
        PutFile("ZavTmp", test::ReadFileBytes(test::TestDataPath(std::string("intermediate/") + input)));
        SheetExtents extents;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns a string.
        EXPECT_EQ(ConvertIntermediateToDxf(parser_, dxf_, mode, "A123", &extents), IntermediateStatus::kIntermediateConverted);
        std::filesystem::remove(dir() / "ZavTmp");
        return FileBytes(output);
    }

    static std::string Golden(const char* name) {
        return test::ReadFileBytes(test::TestDataPath(std::string("intermediate/") + name));
    }
};

TEST_F(IntermediateGoldenTest, PlaneCoordinatesOneFilePerSheet) {
    SetOutputOptions(dxf_, 0, 0, 0, 0.0);
    EXPECT_EQ(Convert("sheet-small.zav", 1, "DXF/A123.DXF"), Golden("sheet-small-mode1.dxf"));
}

TEST_F(IntermediateGoldenTest, PieceOfTheMergedDrawing) {
    SetOutputOptions(dxf_, 0, 0, 0, 0.0);
    EXPECT_EQ(Convert("sheet-small.zav", 2, "DXF/A123.dfTmp"), Golden("sheet-small-mode2.dfTmp"));
}

TEST_F(IntermediateGoldenTest, RelativeDrawingAtOneTo500) {
    SetOutputOptions(dxf_, 0, 0, 1, 500.0);
    EXPECT_EQ(Convert("sheet-small.zav", 3, "DXF/A123.DXF"), Golden("sheet-small-mode3-500.dxf"));
}

TEST_F(IntermediateGoldenTest, MissingTemplateLeavesNoOutput) {
    SetOutputOptions(dxf_, 0, 0, 0, 0.0);
    // SetUp has already put the template in place, so it must be taken away here, before the
    // conversion.
    std::filesystem::remove(dir() / "Def/dxfhdr.txt");
    PutFile("ZavTmp", Golden("sheet-small.zav"));
    SheetExtents extents;
    // Called directly because Convert expects success and then reads an output file, which must
    // not exist here.
    EXPECT_EQ(ConvertIntermediateToDxf(parser_, dxf_, 1, "A123", &extents), IntermediateStatus::kIntermediateHeaderFailed);
    EXPECT_FALSE(Exists("DXF/A123.DXF"));
    std::filesystem::remove(dir() / "ZavTmp");
}

TEST_F(IntermediateGoldenTest, OutputUnderADecimalCommaLocaleIsUnchanged) {
    const char* found = test::SetCommaLocale();
    if (found == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma is installed (localedef -i de_DE -f UTF-8 de_DE.UTF-8)";
    }
    // The C++ locale follows where the library knows the name (the mingw-w64
    // runtime knows only "C").
    std::locale previous = std::locale::classic();
    // An unknown name throws while the new locale is being built, before the global one changes;
    // previous then stays classic.
    try {
        previous = std::locale::global(std::locale(found));
    } catch (const std::runtime_error&) {
    }
    SetOutputOptions(dxf_, 0, 0, 1, 500.0);
    const std::string relative = Convert("sheet-small.zav", 3, "DXF/A123.DXF");
    SetOutputOptions(dxf_, 0, 0, 0, 0.0);
    const std::string plane = Convert("sheet-small.zav", 1, "DXF/A123.DXF");
    // Both locales are put back before the comparisons, so a mismatch cannot leave the comma
    // locale set for later tests.
    std::setlocale(LC_ALL, "C");
    std::locale::global(previous);
    EXPECT_EQ(relative, Golden("sheet-small-mode3-500.dxf"));
    EXPECT_EQ(plane, Golden("sheet-small-mode1.dxf"));
}

}  // namespace
}  // namespace kelvorin
