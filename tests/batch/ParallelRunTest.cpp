// Differential test of the parallel batch run: the same working directory
// converted with one job and with four gives the same tree, byte for byte,
// and the same reports in the same order, over the sample sheets and over
// sheets built to carry state from one sheet to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "batch/BatchRun.h"
#include "batch/ConversionRun.h"
#include "dm/DmReader.h"
#include "intermediate/IntermediateFixture.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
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

using test::LineEntry;
using test::OnDisk;
using test::PointEntry;
using test::SummaryEntry;
using test::TextFigureEntry;
using test::TextLine5;
using test::TextLine6;

// A DM file that begins with this line is taken as the intermediate file
// itself (the rest of it), so that a sheet can hold what the DM reader never
// writes: no SUMMARY entry, absent fields, entries cut short.
constexpr const char* kVerbatim = "ZAVTMP\r\n";

dm::DmStatus ConvertDmOrVerbatim(const char* dmPath, const char* intermediatePath, std::int16_t kanjiCode,
                        std::int16_t scaleOverride, WarningCollector* warnings) {
    const std::string bytes = test::ReadFileBytes(dmPath);
    if (bytes.rfind(kVerbatim, 0) != 0) {
        return ConvertDmToIntermediate(dmPath, intermediatePath, kanjiCode, scaleOverride, warnings);
    }
    test::WriteFileBytes(intermediatePath, bytes.substr(std::strlen(kVerbatim)));
    return dm::DmStatus::kDmOk;
}

// Every call the run makes, in order, as text.
class RecordingObserver final : public BatchObserver {
public:
    void entryStarted(int index, const char* name, const char* baseName) override {
        calls.push_back("start " + std::to_string(index) + " " + name + " " + baseName);
    }
    void dmConverted(int index, dm::DmStatus status) override {
        calls.push_back("dm " + std::to_string(index) + " " + std::to_string(dm::DmStatusNumber(status)));
    }
    void sheetRead(int index, const SummaryRecord& summary, const SheetExtents& e) override {
        calls.push_back("read " + std::to_string(index) + " " + summary.sheetName + " " + Real(e.minX) + " " +
                        Real(e.minY) + " " + Real(e.maxX) + " " + Real(e.maxY) + " " + Real(summary.textScale));
    }
    void dxfConverted(int index, IntermediateStatus status) override {
        calls.push_back("dxf " + std::to_string(index) + " " + std::to_string(IntermediateStatusNumber(status)));
    }
    void sheetWarnings(int index, const WarningCollector& warnings) override {
        calls.push_back("warnings " + std::to_string(index) + " " + std::to_string(warnings.total()));
    }
    void entryRefused(int index, const char* reason) override {
        calls.push_back("refused " + std::to_string(index) + " " + reason);
    }
    void mergedWritten(const MergedOutcome& outcome) override {
        calls.push_back("merged " + std::to_string(static_cast<int>(outcome.result)) + " " +
                        std::to_string(outcome.sheets) + " " + outcome.path);
    }
    std::vector<std::string> calls;

private:
    static std::string Real(double v) { return platform::FixedString(v, 3); }
};

// Every file under root, by relative path, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).generic_string();
        files[relative] = entry.is_regular_file() ? test::ReadFileBytes(entry.path()) : std::string("<folder>");
    }
    return files;
}

struct Options {
    int mode;
    int annotationStyle;
    int symbolStyle;
    int outputScaling;
    double scale;
    bool styled = false;  // linetypes, blocks and joined annotations with the layer styles
};

class ParallelRunTest : public test::ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        for (const char* name : {"dxfhdr.txt", "kstidx.bin", "kstrok.bin", "dmstidx.bin", "dmhcode.bin", "dmstrok.bin"}) {
            InstallDefFile(name);
        }
    }

    // Converts a copy of the scratch directory, named after it with "-"
    // and `copy`, with the given jobs and returns its tree; calls receives
    // what the observer heard.
    std::map<std::string, std::string> Convert(const fs::path& copy, int jobs, const Options& o,
                                               std::vector<std::string>& calls) {
        fs::path root = dir() / ".." / dir().filename();
        root += "-";
        root += copy;
        fs::remove_all(root);
        fs::create_directories(root);
        for (const char* sub : {"DM", "DXF", "Def"}) fs::copy(dir() / sub, root / sub, fs::copy_options::recursive);
        {
            ConversionRun run(platform::FromFilesystemPath(root));
            run.convertDm = &ConvertDmOrVerbatim;
            int count = 0;
            DmFileName* names = nullptr;
            std::int16_t* selected = nullptr;
            EXPECT_EQ(ListDmFiles(run.table, run.directory, "SHI", &count, &names, &selected), ListDmFilesStatus::kListFilled);
            for (int i = 0; i < count; ++i) selected[i] = 1;
            SetConversionMode(run.options, o.mode);
            SetConversionOptions(run.options, o.annotationStyle, o.symbolStyle, o.outputScaling, o.scale);
            run.options.jobs = jobs;
            run.dxf.declareCodepage = run.dxf.layerStyles = run.dxf.linetypes = run.dxf.blocks =
                run.dxf.joinAnnotations = o.styled;
            LoadStrokeData(run.strokes, run.path("Def"));
            RecordingObserver observer;
            RunBatchConversion(run, &observer);
            FreeStrokeData(run.strokes);
            calls = observer.calls;
        }
        std::map<std::string, std::string> tree = Tree(root);
        fs::remove_all(root);
        return tree;
    }

    // Serial and parallel runs over the scratch directory agree in every
    // mode and output option.
    void ExpectSameAsSerial() {
        const Options all[] = {
            {1, 0, 0, 0, 0.0}, {2, 0, 0, 0, 0.0}, {3, 0, 0, 0, 0.0}, {3, 1, 1, 1, 500.0}, {1, 1, 1, 0, 0.0},
            {2, 1, 1, 0, 0.0}, {1, 0, 0, 0, 0.0, true}, {2, 0, 0, 0, 0.0, true}, {3, 0, 0, 1, 500.0, true},
        };
        for (const Options& o : all) {
            SCOPED_TRACE("mode " + std::to_string(o.mode) + " strokes " + std::to_string(o.annotationStyle) +
                         (o.styled ? " styled" : ""));
            std::vector<std::string> serialCalls;
            std::vector<std::string> parallelCalls;
            const auto serial = Convert("serial", 1, o, serialCalls);
            const auto parallel = Convert("parallel", 4, o, parallelCalls);
            EXPECT_EQ(parallelCalls, serialCalls);
            ASSERT_EQ(parallel.size(), serial.size());
            for (const auto& [path, bytes] : serial) {
                auto it = parallel.find(path);
                ASSERT_NE(it, parallel.end()) << path << " missing after the parallel run";
                EXPECT_TRUE(it->second == bytes) << path << " differs";
            }
        }
    }

    void PutSample(const std::string& name, int which) {
        std::vector<fs::path> samples;
        for (const auto& entry : fs::directory_iterator(test::SourcePath("examples/DM"))) {
            if (entry.path().extension() == ".SHI") samples.push_back(entry.path());
        }
        std::sort(samples.begin(), samples.end());
        ASSERT_FALSE(samples.empty());
        fs::copy_file(samples[static_cast<std::size_t>(which) % samples.size()], dir() / "DM" / name,
                      fs::copy_options::overwrite_existing);
    }
    void PutVerbatim(const std::string& name, const std::string& intermediate) {
        PutFile("DM/" + name, kVerbatim + OnDisk(intermediate));
    }
};

TEST_F(ParallelRunTest, SampleSheetsGiveTheSerialTree) {
    for (int i = 0; i < 12; ++i) PutSample("S" + std::to_string(10 + i) + ".SHI", i);
    ExpectSameAsSerial();
}

TEST_F(ParallelRunTest, CarriedStateAndFailuresGiveTheSerialTree) {
    const std::string summary = SummaryEntry(-1000.0, 2000.0, -400.0, 2450.0, "1000", "CARRIED");
    const std::string points = PointEntry(1, 7101, -900.0, 2100.0, 0.0) + PointEntry(2, 7102, -800.0, 2200.0, 30.0);
    const std::string text = TextFigureEntry(3, 4321, -700.0, 2300.0, TextLine5(1, 1, 90.0), TextLine6(20, 20, 4, 1),
                                             "\x93\x8c\x8b\x9e");
    const std::string line = LineEntry(4, 2101, {{-950, 2050}, {-850, 2150}, {-950, 2050}});
    // Entries whose first fields are absent take the previous sheet's values.
    const std::string absent = "POINT\n,7102\n\"\"\n1\n,   300.000\n0\n" "LINE\n,2102\n\"\"\n2\n 5 5\n 6 6\n"
                               "TXTFIG\n7,,4322\n\"\"\n1\n,  300\n    1    0    0.000\n   20   20    4    1\nAB\n";

    PutSample("A01.SHI", 0);
    PutVerbatim("A02.SHI", summary + points + text + line + "EOF\n");
    PutVerbatim("A03.SHI", points + line + "EOF\n");            // no SUMMARY: the previous extents
    PutVerbatim("A04.SHI", absent + "EOF\n");                   // absent fields at the start, no SUMMARY
    PutSample("A05.SHI", 1);
    PutVerbatim("A06.SHI", summary + absent + text + "EOF\n");  // absent fields, own SUMMARY
    PutFile("DM/A07.SHI", "");                                   // the DM conversion fails
    PutVerbatim("A08.SHI", "SUMMARY\nCUT\n800 600\n");          // a SUMMARY cut short
    PutVerbatim("A09.SHI", absent + "EOF\n");                   // after the cut summary
    PutSample("A10.SHI", 2);
    PutVerbatim("A11.SHI", summary + "POINT\n1 7101\n");        // an entry cut short
    PutVerbatim("A12.SHI", summary + "EOF\n");                  // nothing to draw
    PutSample("A13.SHI", 3);
    PutVerbatim("a13.shi", summary + points + "EOF\n");         // the same output name but for case
    fs::create_directory(dir() / "DM" / "A14.SHI");             // a folder: the DM conversion fails
    PutFile("DM/A15.SHI", "not a DM file\r\n");                 // the last sheet fails: its ZavTmp stays
    ExpectSameAsSerial();
}

// Also in a working directory whose name is not ASCII (in the ANSI code
// page on Windows), where the job folders' files must be found by their
// names in that code page.
TEST_F(ParallelRunTest, PrivateFoldersAreRemovedAndTheIntermediateFileOfTheLastFailureStays) {
    PutSample("B1.SHI", 0);
    PutSample("B2.SHI", 1);
    PutFile("DM/B3.SHI", "x\r\n");
    const struct {
        const char* what;
        fs::path copy;
    } cases[] = {{"ASCII", "parallel"}, {"not ASCII", u8"\u4f5c\u696d"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> calls;
        const auto tree = Convert(c.copy, 4, Options{1, 0, 0, 0, 0.0}, calls);
        for (const auto& [path, bytes] : tree) EXPECT_EQ(path.find(".kelvorin"), std::string::npos) << path;
        EXPECT_EQ(tree.count("ZavTmp"), 1u);
        EXPECT_EQ(tree.count("DXF/B1.DXF"), 1u);
        EXPECT_EQ(tree.count("DXF/B2.DXF"), 1u);
    }
}

}  // namespace
}  // namespace kelvorin
