// Differential test of a sheet's two conversion steps: the DM reader handing
// its text to the section parser as it writes it gives what the DM reader
// writing the intermediate file and the parser reading it back give, in
// statuses, warnings, parser state, extents, outputs and files left behind,
// over whole, damaged and cut-off sheets converted one after the other.
#include "batch/SheetPipeline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dm/DmReader.h"
#include "intermediate/ElementInfo.h"
#include "intermediate/IntermediateToDxf.h"
#include "intermediate/WorkFileMemory.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "support/FileFaults.h"
#include "support/ScratchDir.h"

// GCC 12 at -O2 and above reports the concatenations of a literal and a
// temporary std::string in this file as an overlapping memcpy (-Wrestrict,
// GCC bug 105329), which they are not: silenced for this file only.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace kelvorin {
namespace {

namespace fs = std::filesystem;

// The reference: the two steps one after the other, through the file.
SheetSteps TwoSteps(const char* dmPath, const char* intermediatePath, const char* elementPath,
                    SectionParserContext& parser, DxfOutputState& dxf, std::int32_t mode, const char* baseName,
                    SheetExtents& extents, WarningCollector& warnings) {
    SheetSteps steps;
    steps.dm = ConvertDmWithElementInfo(dmPath, intermediatePath, elementPath, 0, 0, &warnings);
    if (dm::DmFailed(steps.dm)) return steps;
    steps.dxf = ConvertIntermediateToDxf(parser, dxf, mode, baseName, &extents, &warnings);
    return steps;
}

std::string Describe(const WarningCollector& w) {
    std::string text = std::to_string(w.total()) + (w.truncated() ? " truncated\n" : "\n");
    for (const WarningKindCount& k : w.kinds()) {
        text += k.kind + " " + std::to_string(k.count) + " first " + k.firstMessage + " at";
        for (int r : k.firstRecords) text += " " + std::to_string(r);
        text += " records";
        for (int r : k.records) text += " " + std::to_string(r);
        text += k.moreRecords ? " more, messages" : ", messages";
        for (const std::string& m : k.messages) text += " " + m;
        text += k.moreMessages ? " more\n" : "\n";
    }
    for (const Warning& x : w.warnings()) text += std::to_string(x.record) + " " + x.kind + ": " + x.message + "\n";
    return text;
}

std::string Describe(const SectionParserContext& p, const SheetExtents& e) {
    const auto f = [](double v) { return std::to_string(v) + " "; };
    return std::to_string(p.counts.pointCount) + " " + std::to_string(p.counts.lineCount) + " " +
           std::to_string(p.counts.textFigureCount) + " " + std::to_string(p.counts.largestPointCount) + " carried " +
           std::to_string(p.readCarriedState) + " summary " + std::to_string(p.own.summary) + " zone " +
           std::to_string(p.summary.zone) + " scale " + f(p.summary.textScale) + "point " + f(p.point.x) +
           f(p.point.y) + "entries " + std::to_string(p.entryNumber) + " extents " + f(e.minX) + f(e.minY) +
           f(e.maxX) + f(e.maxY) + "state extents " + f(p.extents.minX) + f(p.extents.maxY);
}

// Every file under `folder`, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder).generic_string()] = test::ReadFileBytes(entry.path());
        }
    }
    return files;
}

// The names of the files whose bytes differ, or that only one side has.
std::string Differences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    std::string names;
    for (const auto& [name, bytes] : a) {
        const auto it = b.find(name);
        if (it == b.end() || it->second != bytes) names += name + " ";
    }
    for (const auto& entry : b) {
        if (a.count(entry.first) == 0) names += entry.first + " ";
    }
    return names;
}

class SheetPipelineTest : public test::ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        const std::string header = test::ReadFileBytes(test::TestDataPath("intermediate/dxfhdr-small.txt"));
        for (const char* side : {"file", "pipe"}) {
            fs::create_directories(dir() / side / "DXF");
            PutFile(std::string(side) + "/Def/dxfhdr.txt", header);
        }
    }

    // Writes DM/LARGE.SHI, a sheet of a few hundred kilobytes (a sample's
    // elements repeated, so that its text crosses many of the pipe's
    // pieces), DM/SMALL.SHI, a small sample, and DM/E1.SHI, a damaged
    // sheet; returns the size of DM/LARGE.SHI.
    long long PutSheets() {
        const std::string sample = test::ReadFileBytes(test::SourcePath("examples/DM/09LD353.SHI"));
        const std::size_t body = sample.find("\r\nH ") + 2;
        std::string large = sample.substr(0, body);
        for (int i = 0; i < 6; ++i) large += sample.substr(body);
        PutFile("DM/LARGE.SHI", large);
        PutFile("DM/SMALL.SHI", test::ReadFileBytes(test::SourcePath("examples/DM/09LD351.SHI")));
        PutFile("DM/E1.SHI", test::ReadFileBytes(test::TestDataPath("dm/e1_short.dm")));
        return static_cast<long long>(large.size());
    }
};

TEST_F(SheetPipelineTest, StreamedStepsGiveWhatTheFileGives) {
    const long long largeSize = PutSheets();
    PutFile("DM/EMPTY.SHI", "");
    PutFile("DM/JUNK.SHI", "not a DM file\r\n");

    struct Case {
        const char* dm;
        long long readCut;  // the read seam; -1: off
        bool elementInfo;
        std::int32_t mode;
    };
    const std::vector<Case> cases = {
        {"DM/SMALL.SHI", -1, false, 1},
        {"DM/LARGE.SHI", -1, false, 1},
        {"DM/LARGE.SHI", largeSize / 3, false, 1},      // the DM reader fails part-way
        {"DM/SMALL.SHI", -1, true, 2},
        {"DM/LARGE.SHI", largeSize * 5 / 4, false, 1},  // the DM file is read, the text is not
        {"DM/E1.SHI", -1, false, 1},                    // a damaged element fails the sheet
        {"DM/LARGE.SHI", -1, true, 1},
        {"DM/JUNK.SHI", -1, false, 1},
        {"DM/LARGE.SHI", largeSize - 1000, true, 2},
        {"DM/EMPTY.SHI", -1, false, 1},
        {"DM/NONE.SHI", -1, false, 1},                  // no DM file at all
        {"DM/SMALL.SHI", -1, false, 2},
    };
    // Both sides keep their parser state from sheet to sheet, as a run does.
    SectionParserContext fileParser, pipeParser;
    fileParser.workFolder = PathOf("file");
    pipeParser.workFolder = PathOf("pipe");
    DxfOutputState fileDxf, pipeDxf;
    fileDxf.directory = PathOf("file");
    pipeDxf.directory = PathOf("pipe");
    SheetExtents fileExtents, pipeExtents;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dm) + " case " + std::to_string(n++));
        fileParser.elementInfo = pipeParser.elementInfo = c.elementInfo;
        const std::string base = "S" + std::to_string(n);
        WarningCollector fileWarnings, pipeWarnings;
        test::SetReadFailureAfter(c.readCut);
        const std::string dm = PathOf(c.dm);
        const std::string fileZav = PathOf("file/ZavTmp"), fileElements = PathOf("file/ElmWrk.bin");
        const std::string pipeZav = PathOf("pipe/ZavTmp"), pipeElements = PathOf("pipe/ElmWrk.bin");
        const SheetSteps viaFile = TwoSteps(dm.c_str(), fileZav.c_str(), c.elementInfo ? fileElements.c_str() : nullptr,
                                            fileParser, fileDxf, c.mode, base.c_str(), fileExtents, fileWarnings);
        const SheetSteps viaPipe =
            ConvertSheetSteps(dm.c_str(), pipeZav.c_str(), c.elementInfo ? pipeElements.c_str() : nullptr, 0, pipeParser,
                              pipeDxf, c.mode, base.c_str(), pipeExtents, pipeWarnings);
        test::SetReadFailureAfter(-1);
        EXPECT_EQ(viaPipe.dm, viaFile.dm);
        if (!dm::DmFailed(viaFile.dm)) {
            EXPECT_EQ(viaPipe.dxf, viaFile.dxf);
            // Every caller removes the intermediate file after a DM success.
            platform::RemoveFile(fileZav);
            platform::RemoveFile(pipeZav);
        }
        RemoveElementWorkFile(PathOf("file"));
        RemoveElementWorkFile(PathOf("pipe"));
        EXPECT_EQ(Describe(pipeWarnings), Describe(fileWarnings));
        EXPECT_EQ(Describe(pipeParser, pipeExtents), Describe(fileParser, fileExtents));
        EXPECT_EQ(Differences(Tree(dir() / "pipe"), Tree(dir() / "file")), "");
    }
    for (const char* side : {"file", "pipe"}) platform::RemoveFile(PathOf(std::string(side) + "/ZavTmp"));
}

// The work files' records held in memory, spilled to the files part-way or
// not at all, give what the work files alone give: statuses, warnings,
// parser state, outputs and the files left, sheet after sheet.
TEST_F(SheetPipelineTest, WorkFilesHeldInMemoryGiveWhatTheFilesGive) {
    PutSheets();
    const struct {
        const char* what;
        std::size_t limit;
        std::size_t chunk;
    } bounds[] = {
        {"none", 0, WorkFileMemory::kChunkSize},
        {"a few small chunks", 6 * 1024, 2048},
        {"spilled late", 24 * 1024, 1024},
        {"all", kRunWorkFileMemory, WorkFileMemory::kChunkSize},
    };
    const struct {
        const char* dm;
        bool elementInfo;
        std::int32_t mode;
    } sheets[] = {
        {"DM/LARGE.SHI", false, 1}, {"DM/SMALL.SHI", true, 2}, {"DM/E1.SHI", false, 1},
        {"DM/LARGE.SHI", true, 3},  {"DM/SMALL.SHI", false, 1},
    };
    for (const auto& b : bounds) {
        SCOPED_TRACE(b.what);
        WorkFileMemory memory(b.limit, b.chunk);
        SectionParserContext fileParser, memoryParser;
        fileParser.workFolder = PathOf("file");
        memoryParser.workFolder = PathOf("pipe");
        memoryParser.workMemory = &memory;
        DxfOutputState fileDxf, memoryDxf;
        fileDxf.directory = PathOf("file");
        memoryDxf.directory = PathOf("pipe");
        SheetExtents fileExtents, memoryExtents;
        bool spilled = false;
        int n = 0;
        for (const auto& c : sheets) {
            SCOPED_TRACE(std::string(c.dm) + " case " + std::to_string(n++));
            fileParser.elementInfo = memoryParser.elementInfo = c.elementInfo;
            const std::string base = "M" + std::to_string(n);
            WarningCollector fileWarnings, memoryWarnings;
            const std::string dm = PathOf(c.dm);
            const std::string fileZav = PathOf("file/ZavTmp"), fileElements = PathOf("file/ElmWrk.bin");
            const std::string pipeZav = PathOf("pipe/ZavTmp"), pipeElements = PathOf("pipe/ElmWrk.bin");
            const SheetSteps viaFile =
                ConvertSheetSteps(dm.c_str(), fileZav.c_str(), c.elementInfo ? fileElements.c_str() : nullptr, 0,
                                  fileParser, fileDxf, c.mode, base.c_str(), fileExtents, fileWarnings);
            const SheetSteps viaMemory =
                ConvertSheetSteps(dm.c_str(), pipeZav.c_str(), c.elementInfo ? pipeElements.c_str() : nullptr, 0,
                                  memoryParser, memoryDxf, c.mode, base.c_str(), memoryExtents, memoryWarnings);
            spilled = spilled || memory.lines().spilled();
            EXPECT_EQ(viaMemory.dm, viaFile.dm);
            EXPECT_EQ(viaMemory.dxf, viaFile.dxf);
            for (const char* side : {"file", "pipe"}) {
                platform::RemoveFile(PathOf(std::string(side) + "/ZavTmp"));
                RemoveElementWorkFile(PathOf(side));
            }
            EXPECT_EQ(Describe(memoryWarnings), Describe(fileWarnings));
            EXPECT_EQ(Describe(memoryParser, memoryExtents), Describe(fileParser, fileExtents));
            EXPECT_EQ(Differences(Tree(dir() / "pipe"), Tree(dir() / "file")), "");
        }
        EXPECT_EQ(spilled, b.limit < kRunWorkFileMemory);
    }
}

// Warnings collected apart and appended are those collected in one.
TEST(WarningCollectorTest, AppendEqualsAddingInTurn) {
    // Every warning of its own record and words, and warnings that share
    // them (a record warned of twice, the same words at many records).
    bool repeats = false;
    const auto add = [&repeats](WarningCollector& w, int from, int to) {
        for (int i = from; i < to; ++i) {
            const char* kind = i % 3 == 0 ? "a" : i % 7 == 0 ? "b" : "c";
            w.add(kind, repeats ? i / 4 : i, "w" + std::to_string(repeats ? i % 9 : i));
        }
    };
    const int kMany = static_cast<int>(WarningCollector::kKeptWarnings) + 50;
    for (const bool shared : {false, true}) {
        repeats = shared;
        for (const auto& [first, second] : std::vector<std::pair<int, int>>{
                 {0, 0}, {0, 4}, {4, 0}, {2, 9}, {20, 3}, {kMany, 10}, {10, kMany}, {kMany - 60, 100}}) {
            WarningCollector whole, head, tail;
            add(whole, 0, first + second);
            add(head, 0, first);
            add(tail, first, first + second);
            head.append(tail);
            EXPECT_EQ(Describe(head), Describe(whole)) << first << " + " << second << (shared ? " shared" : "");
        }
    }
}

}  // namespace
}  // namespace kelvorin
