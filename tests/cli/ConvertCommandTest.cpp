#include "cli/ConvertCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "batch/BatchRun.h"
#include "batch/ConversionOptions.h"
#include "dxf/DxfFrame.h"
#include "support/ScratchDir.h"

namespace kelvorin::cli {
namespace {

namespace fs = std::filesystem;

struct Result {
    int status;
    std::string out;
    std::string err;
};

class ConvertCommandTest : public test::ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        ResetConversionOptions();
        ResetBatchState();
        ResetDxfOutputState();
    }

    Result Run(std::vector<std::string> args) {
        args.insert(args.begin(), "kelvorin-convert");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        std::ostringstream out, err;
        int status = ConvertMain(static_cast<int>(argv.size()), argv.data(), out, err, "test");
        return {status, out.str(), err.str()};
    }

    // A DM file that the reader converts: records 1 and 2 and one line.
    void PutSheet(const std::string& name) { PutFile("DM/" + name, test::ReadFileBytes(SampleSheet())); }

    static fs::path SampleSheet() {
        for (const auto& entry : fs::directory_iterator(test::SourcePath("examples/DM"))) {
            if (entry.path().extension() == ".SHI") return entry.path();
        }
        return {};
    }
};

TEST_F(ConvertCommandTest, ListsTheTableInSearchOrder) {
    for (const char* name : {"b.shi", "A.SHI", "c.SHIX", "e.txt"}) PutFile(std::string("DM/") + name, "");
    fs::create_directory("DM/D.SHI");
    Result r = Run({"--list"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "A.SHI\nb.shi\nD.SHI\n");
}

TEST_F(ConvertCommandTest, RefusesToStartWithoutItsFolders) {
    struct Case {
        const char* remove;
        const char* named;
    };
    for (const Case c : {Case{"DXF", "DXF"}, Case{"Def/dxfhdr.txt", "dxfhdr.txt"}, Case{"DM", "DM"}}) {
        fs::create_directories("DXF");
        fs::create_directories("DM");
        InstallDefFile("dxfhdr.txt");
        PutFile("DM/A.SHI", "");
        fs::remove_all(c.remove);
        Result r = Run({});
        EXPECT_EQ(r.status, 2) << c.remove;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_FALSE(Exists("DXF/A.DXF"));
    }
}

TEST_F(ConvertCommandTest, UsageErrors) {
    InstallDefFile("dxfhdr.txt");
    PutFile("DM/A.SHI", "");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--mode", "4"}, "--mode"},
        {{"--extension", "TOOLONGX"}, "extension"},
        {{"--extension", "S.H"}, "extension"},
        {{"--kanji", "utf8"}, "--kanji"},
        {{"--mode", "3", "--scale", "9.99"}, "scale"},
        {{"--mode", "3", "--scale", "1:2500"}, "scale"},
        {{"--mode", "3", "--scale", "inf"}, "scale"},
        {{"B.SHI"}, "B.SHI"},
        {{"--extension", "DM"}, "nothing to convert"},
    };
    for (const Case& c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

TEST_F(ConvertCommandTest, ConvertsSelectedSheetsAndReportsFailures) {
    InstallDefFile("dxfhdr.txt");
    ASSERT_FALSE(SampleSheet().empty());
    PutSheet("GOOD.SHI");
    PutFile("DM/EMPTY.SHI", "");
    Result r = Run({"--scale", "500"});  // ignored outside mode 3
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("ignored"), std::string::npos);
    EXPECT_NE(r.out.find("EMPTY.SHI: not converted"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("GOOD.SHI -> DXF"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 of 2 file(s) converted, 1 failed"), std::string::npos) << r.out;
    EXPECT_TRUE(Exists("DXF/GOOD.DXF"));

    r = Run({"GOOD.SHI"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("1 of 1 file(s) converted"), std::string::npos) << r.out;
}

TEST_F(ConvertCommandTest, MergedDrawing) {
    InstallDefFile("dxfhdr.txt");
    ASSERT_FALSE(SampleSheet().empty());
    PutSheet("S1.SHI");
    PutSheet("S2.SHI");
    Result r = Run({"--mode", "2"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Exists("DXF/DMmap1.dxf"));
    EXPECT_FALSE(Exists("DXF/S1.dfTmp"));
    EXPECT_NE(r.out.find("merged drawing 2 sheet(s)"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace kelvorin::cli
