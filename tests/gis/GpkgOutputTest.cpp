// The GeoPackage output of kelvorin-convert, run in-process where the work
// files' reads can be made to fail part-way.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ConvertCommand.h"
#include "platform/Paths.h"
#include "support/FileFaults.h"
#include "support/ScratchDir.h"

namespace kelvorin::cli {
namespace {

struct Result {
    int status;
    std::string out;
    std::string err;
};

class GpkgOutputTest : public test::ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        InstallDefFile("dxfhdr.txt");
        const std::string sample = test::ReadFileBytes(test::SourcePath("examples/DM/09LD351.SHI"));
        PutFile("DM/A.SHI", sample);
        // The same sheet with its elements repeated: its work files are far
        // larger than the small sheet's.
        const std::size_t body = sample.find("\r\nH ") + 2;
        std::string large = sample.substr(0, body);
        for (int i = 0; i < 40; ++i) large += sample.substr(body);
        PutFile("DM/B.SHI", large);
    }
    void TearDown() override {
        test::SetReadFailureAfter(-1, platform::ReaderKind::Binary);
        ScratchDirTest::TearDown();
    }

    Result Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"kelvorin-convert", "-C", folder()});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        std::ostringstream out, err;
        const int status = ConvertMain(static_cast<int>(argv.size()), argv.data(), out, err, "test");
        return {status, out.str(), err.str()};
    }
};

// A sheet whose work files fail to read part-way has already put some of its
// features into the merged output, where they cannot be told from a whole
// sheet's: the merged output is not written, an earlier one stays, and no
// temporary file or folder is left. For Shapefiles the earlier output is a
// folder that also holds a file of the user's.
TEST_F(GpkgOutputTest, ASheetThatFailsPartWayKeepsTheEarlierMergedOutput) {
    const std::string earlier = "an earlier output\n";
    struct Case {
        const char* format;
        const char* target;  // the file that stands for the earlier output
        const char* merged;  // the merged output as the messages name it
    };
    const Case cases[] = {
        {"gpkg", "DXF/DMmap1.gpkg", "DXF/DMmap1.gpkg"},
        {"shp", "DXF/DMmap1/road_lines.shp", "DXF/DMmap1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        std::filesystem::remove_all(dir() / "DXF" / "DMmap1");
        std::filesystem::remove_all(dir() / "DXF" / "DMmap1.gpkg");
        if (std::string(c.format) == "shp") {
            std::filesystem::create_directory(dir() / "DXF" / "DMmap1");
            PutFile("DXF/DMmap1/notes.txt", "mine");
        }
        PutFile(c.target, earlier);
        Result whole = Run({"--mode", "2", "--format", c.format, "--jobs", "1", "--quiet"});
        ASSERT_EQ(whole.status, 0) << whole.err;
        ASSERT_NE(FileBytes(c.target), earlier);

        PutFile(c.target, earlier);
        // Larger than every work file of A.SHI, smaller than B.SHI's largest.
        test::SetReadFailureAfter(200000, platform::ReaderKind::Binary);
        Result cut = Run({"--mode", "2", "--format", c.format, "--jobs", "1"});
        test::SetReadFailureAfter(-1, platform::ReaderKind::Binary);
        EXPECT_EQ(cut.status, 1);
        EXPECT_NE(cut.err.find("B.SHI: not converted"), std::string::npos) << cut.err;
        EXPECT_NE(cut.err.find(platform::MakePath("DXF", c.merged + 4) + " not written: sheet B failed after part of it went in"),
                  std::string::npos)
            << cut.err;
        EXPECT_NE(cut.err.find("merged drawing not written"), std::string::npos) << cut.err;
        EXPECT_EQ(cut.out.find("merged drawing 1 sheet(s)"), std::string::npos) << cut.out;
        EXPECT_EQ(FileBytes(c.target), earlier);
        if (std::string(c.format) == "shp") {
            EXPECT_EQ(FileBytes("DXF/DMmap1/notes.txt"), "mine");
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir() / "DXF")) {
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
        }
    }
}

}  // namespace
}  // namespace kelvorin::cli
