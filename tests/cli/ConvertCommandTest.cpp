/*
 * Runs the whole converter inside the test process: a scratch directory is filled with sheets, a
 * DXF template and, where needed, stroke files, ConvertMain gets a built argument list and two
 * string streams, and the exit status, both texts and the files left are checked. Status 0 stands
 * for a run without failures, even with warnings, 1 for one where a sheet failed, was left out or
 * was refused by --strict, and 2 for one that did not start. Files stay in place between the runs
 * of one test, so the order of runs and clean-ups within it matters.
 */
#include "cli/ConvertCommand.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <filesystem>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <nlohmann/json.hpp>

#include "batch/BatchRun.h"
#include "platform/RunLock.h"
#include "batch/ConversionOptions.h"
#include "batch/GisHandOver.h"
#include "batch/RunRequest.h"
#include "dxf/DxfFrame.h"
#include "platform/Paths.h"
#include "support/AllocationFailure.h"
#include "support/ChildCase.h"
#include "support/ScratchDir.h"

namespace kelvorin::cli {
namespace {

namespace fs = std::filesystem;

// A path in a message, with the native separator ("DXF\\A.DXF" on Windows).
std::string Native(std::string path) {
    // Changes every slash in the text, so it fits expected messages whose slashes are all path
    // separators. Where the separator is a slash already, the text comes back as it was.
    for (char& c : path) {
        if (c == '/') c = platform::kPathSeparator;
    }
    return path;
}

// The two streams are kept apart because the tests check that results alone go to out and that
// notices and failures go to err. Run fills the members by position, so their order counts.
struct Result {
    int status;
    std::string out;
    std::string err;
};

class ConvertCommandTest : public test::ScratchDirTest {
protected:
    // Runs the converter over the scratch directory (-C, unless the
    // arguments name a working directory themselves).
    Result Run(std::vector<std::string> args) {
        // Both insertions go to the front, the program name last, so Run({"--list"}) becomes
        // kelvorin-convert -C <folder> --list. Arguments that hold their own -C are passed on
        // without a second one.
        if (std::find(args.begin(), args.end(), "-C") == args.end()) args.insert(args.begin(), {"-C", folder()});
        args.insert(args.begin(), "kelvorin-convert");
        // The pointers lead into the strings of args, which therefore must not grow or change once
        // this loop has begun.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        std::ostringstream out, err;
        int status = ConvertMain(static_cast<int>(argv.size()), argv.data(), out, err, "test");
        return {status, out.str(), err.str()};
    }

    // A DM file that the reader converts: records 1 and 2 and one line.
    void PutSheet(const std::string& name) { PutFile("DM/" + name, test::ReadFileBytes(SampleSheet())); }

    // Takes the first .SHI file the directory iterator meets. That order is unspecified, so the
    // tests compare runs with each other or look for messages and do not count on one sample's
    // content.
    static fs::path SampleSheet() {
        for (const auto& entry : fs::directory_iterator(test::SourcePath("examples/DM"))) {
            if (entry.path().extension() == ".SHI") return entry.path();
        }
        // An empty path means that there is no sample; some tests assert against it first, so that
        // they stop with a clear cause.
        return {};
    }
};

// No template is installed, so this also shows that --list does not need one. The order ignores
// case (A, b, D), the extension must match whole (SHIX does not), and a directory with a fitting
// name is listed as well.
TEST_F(ConvertCommandTest, ListsTheTableInSearchOrder) {
    for (const char* name : {"b.shi", "A.SHI", "c.SHIX", "e.txt"}) PutFile(std::string("DM/") + name, "");
    fs::create_directory(dir() / "DM/D.SHI");
    Result r = Run({"--list"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "A.SHI\nb.shi\nD.SHI\n");
}

TEST_F(ConvertCommandTest, ATableThatCannotBeAllocatedIsNotNothingToConvert) {
    InstallDefFile("dxfhdr.txt");
    for (const char* name : {"A.SHI", "B.SHI", "C.SHI"}) PutFile(std::string("DM/") + name, "");
    // The failure is chosen by the size of the request: three files at two bytes a flag make 6
    // bytes. Another number of files in DM would change that size, and the allocation would no
    // longer be the one that fails.
    test::FailNextNothrowArrayOf(3 * sizeof(std::int16_t));  // the three selection flags
    Result r = Run({});
    // Zero switches the failure off again, so that it cannot hit a later allocation if the run
    // never asked for this size.
    test::FailNextNothrowArrayOf(0);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("not enough memory to list the DM files"), std::string::npos) << r.err;
    // The other half of the rule: a table that could not be made must not read as an empty one.
    EXPECT_EQ(r.err.find("nothing to convert"), std::string::npos) << r.err;
}

TEST_F(ConvertCommandTest, RefusesToStartWithoutItsFolders) {
    struct Case {
        const char* remove;
        const char* named;
    };
    for (const Case c : {Case{"DXF", "DXF"}, Case{"Def/dxfhdr.txt", "dxfhdr.txt"}, Case{"DM", "DM"}}) {
        // Puts back what the round before removed, so that exactly one thing is absent in each
        // run. remove_all below takes a file as well as a folder.
        fs::create_directories(dir() / "DXF");
        fs::create_directories(dir() / "DM");
        InstallDefFile("dxfhdr.txt");
        PutFile("DM/A.SHI", "");
        fs::remove_all(dir() / c.remove);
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
    // The bad scales come with --mode 3 because outside that mode a scale is only warned of and
    // the run goes on. B.SHI is a well-formed name that DM does not hold, and --extension DM is a
    // valid extension that fits no file; both still end with status 2.
    const Case cases[] = {
        {{"--mode", "4"}, "--mode"},
        {{"--jobs", "0"}, "--jobs"},
        {{"--extension", "TOOLONGX"}, "extension"},
        {{"--extension", "S.H"}, "extension"},
        {{"--kanji", "utf8"}, "--kanji"},
        {{"--mode", "3", "--scale", "9.99"}, "scale"},
        {{"--mode", "3", "--scale", "1:2500"}, "scale"},
        {{"--mode", "3", "--scale", "inf"}, "scale"},
        {{"B.SHI"}, "B.SHI"},
        {{"--extension", "DM"}, "nothing to convert"},
        {{"--extension", "*"}, "* or ?"},
        {{"--extension", "S?I"}, "* or ?"},
    };
    for (const Case& c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.args[0];
        // Only a fragment is looked for here; the test after this one holds the exact wording.
        EXPECT_NE(r.err.find(Native(c.says)), std::string::npos) << r.err;
    }
}

TEST_F(ConvertCommandTest, SaysWhatAnOptionExpects) {
    InstallDefFile("dxfhdr.txt");
    PutSheet("A.SHI");
    struct Case {
        std::vector<std::string> args;
        const char* says;  // the whole first line of the error stream
    };
    // An option in the place of a value counts as a missing value: --mode --quiet does not take
    // --quiet as the mode, nor --report the -j. Words are compared with their case, so TEXT is
    // refused where text is expected.
    const Case cases[] = {
        {{"--jobs", "0"}, "kelvorin-convert: --jobs: expected a whole number of at least 1, got 0"},
        {{"--jobs", "2.5"}, "kelvorin-convert: --jobs: expected a whole number of at least 1, got 2.5"},
        {{"--mode", "abc"}, "kelvorin-convert: --mode: expected 1, 2 or 3, got abc"},
        {{"--mode", "4"}, "kelvorin-convert: --mode: expected 1, 2 or 3, got 4"},
        {{"--mode"}, "kelvorin-convert: --mode needs a value"},
        {{"--mode", "--quiet"}, "kelvorin-convert: --mode needs a value"},
        {{"--report", "-j", "2"}, "kelvorin-convert: --report needs a value"},
        {{"--kanji", "utf8"}, "kelvorin-convert: --kanji: expected jis or sjis, got utf8"},
        {{"--annotations", "TEXT"}, "kelvorin-convert: --annotations: expected text or strokes, got TEXT"},
        {{"--format", "pdf"}, "kelvorin-convert: --format: expected dxf, gpkg or shp, got pdf"},
        {{"--datum", "wgs84"}, "kelvorin-convert: --datum: expected jgd2011, jgd2000 or tokyo, got wgs84"},
    };
    for (const Case& c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.args[0];
        // Compares the first line whole, so the message must come before anything else on the
        // error stream; text after it is left open.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.says);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(Exists("DXF/A.DXF"));
    }
}

TEST_F(ConvertCommandTest, WarnsOfChoicesWithoutEffectAndKeepsNoticesOffTheResults) {
    InstallDefFile("dxfhdr.txt");
    PutSheet("A.SHI");
    // The plain run writes DXF in mode 1, where neither a datum nor a scale has any effect. The
    // choice gives a warning and still status 0, and the sheet is converted as usual.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--datum", "tokyo"}, std::vector<std::string>{"--scale", "500"}}) {
        Result r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("kelvorin-convert: warning: " + args[0] + " applies to "), std::string::npos) << r.err;
        // Equality, not a search: the warning must not show up among the results.
        EXPECT_EQ(r.out, Native("A.SHI -> DXF/A.DXF\n"));
    }
}

TEST_F(ConvertCommandTest, MatchesFileArgumentsAsTheExtensionIsMatched) {
    InstallDefFile("dxfhdr.txt");
    PutSheet("A.SHI");
    PutSheet("B.SHI");
    // Case is ignored in the file name and in a leading DM/ folder. The result line gives the name
    // as it stands in DM, not as it was typed.
    for (const char* arg : {"a.shi", "DM/A.SHI", "dm/a.Shi"}) {
        Result r = Run({arg});
        EXPECT_EQ(r.status, 0) << arg << ": " << r.err;
        EXPECT_EQ(r.out, Native("A.SHI -> DXF/A.DXF\n")) << arg;
    }
    // A wildcard is no name.
    EXPECT_EQ(Run({"*.SHI"}).status, 2);
}

// The command line that hands a run over to the GIS converter carries each
// value whole, also one that looks like an option. This converter has no GIS
// output, so the hand-over's arguments ask it for DXF here.
TEST_F(ConvertCommandTest, TheGisHandOverKeepsValuesThatLookLikeOptions) {
    InstallDefFile("dxfhdr.txt");
    // Each of these is a legal extension that a parser could take for an option if it stood alone
    // as an argument. The sheet is then named A.-x or A.--quiet.
    for (const std::string extension : {"-x", "--quiet"}) {
        SCOPED_TRACE(extension);
        const std::string name = "A." + extension;
        PutSheet(name);
        RunRequest request;
        request.workingDirectory = folder();
        request.extension = extension;
        request.reportPath = platform::MakePath(folder(), "run.json");
        // The list goes to ConvertMain as it is and not through Run, so that the hand-over's own
        // arguments are tested, with the program name and working directory they carry.
        std::vector<std::string> args = GisConverterArguments(request, {name});
        // Standard input is the test's own: nothing watches it here.
        args.erase(std::find(args.begin(), args.end(), "--stop-when-input-closes"));
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        std::ostringstream out, err;
        EXPECT_EQ(ConvertMain(static_cast<int>(argv.size()), argv.data(), out, err, "test"), 0) << err.str();
        // If --quiet had been read as an option, the output stream would be empty and this would
        // fail.
        EXPECT_EQ(out.str(), Native(name + " -> DXF/A.DXF\n"));
        EXPECT_TRUE(Exists("run.json"));
        platform::RemoveFile(platform::MakePath(folder(), platform::MakePath("DM", name)));
    }
}

TEST_F(ConvertCommandTest, AWarningGroupNamesEachRecordAndFieldOnce) {
    InstallDefFile("dxfhdr.txt");
    // Record 6 lacks four coordinates; record 9 two, one of them twice over.
    PutFile("DM/L.SHI", test::ReadFileBytes(test::TestDataPath("warnings/line-too-long.dm")));
    PutFile("DM/N.SHI", test::ReadFileBytes(test::TestDataPath("warnings/number-missing.dm")));
    Result r = Run({});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string field = "the coordinate field at columns ";
    // The number in brackets counts warnings, the record list names each record once: four
    // warnings at record 6 give 4x, record 6. The text searched for ends in the second field, so
    // the rest of the list is not held here.
    EXPECT_NE(r.err.find("L.SHI: warning: number-missing (4x, record 6): " + field + "1-7 holds no number and reads as "
                         "0; " + field + "8-14 holds no number"),
              std::string::npos)
        << r.err;
    // Three warnings at records 7, 9 and 9 give 3x, records 7, 9. Columns 15-21 stand twice
    // because the words differ: once the field holds no number, once it is blank. The line end in
    // the expected text shows that nothing follows the third entry.
    EXPECT_NE(r.err.find("N.SHI: warning: number-missing (3x, records 7, 9): " + field + "15-21 holds no number and "
                         "reads as 0; " + field + "15-21 is blank and reads as 0; " + field + "22-28 is blank and "
                         "reads as 0\n"),
              std::string::npos)
        << r.err;
}

TEST_F(ConvertCommandTest, HelpShowsDefaultsTypesAndExitStatuses) {
    Result r = Run({"--help"});
    EXPECT_EQ(r.status, 0);
    // These are fragments of the help text: option names with their values, defaults and exit
    // statuses. Help comes with status 0 and without a template in Def.
    for (const char* shown : {"--mode 1|2|3", "(default: 1)", "--scale N", "(default: real length)", "-j,--jobs N",
                              "(default: one per processor core)", "Exit status:", "  2    bad usage", "130, 141, 143"}) {
        EXPECT_NE(r.out.find(shown), std::string::npos) << shown;
    }
#ifdef _WIN32
    // As Windows programs take it.
    EXPECT_EQ(Run({"/?"}).out, r.out);
#endif
}

TEST_F(ConvertCommandTest, ASecondRunInTheWorkingDirectoryTouchesNothing) {
    InstallDefFile("dxfhdr.txt");
    PutSheet("A.SHI");
    platform::RunLock first;
    // An assertion, because without the lock held here the refusal below would prove nothing.
    ASSERT_EQ(first.acquire(dir().string()), platform::RunLock::Result::Acquired);
    Result r = Run({});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("another conversion is running in this working directory"), std::string::npos) << r.err;
    EXPECT_FALSE(Exists("DXF/A.DXF"));
    // Listing reads only and takes no lock.
    EXPECT_EQ(Run({"--list"}).status, 0);
    // The lock must be given back before the next run, which takes it itself. That run also has to
    // remove the lock file when it ends.
    first.release();
    EXPECT_EQ(Run({}).status, 0);
    EXPECT_FALSE(Exists(platform::kRunLockFileName));
}

TEST_F(ConvertCommandTest, ConvertsSelectedSheetsAndReportsFailures) {
    InstallDefFile("dxfhdr.txt");
    ASSERT_FALSE(SampleSheet().empty());
    PutSheet("GOOD.SHI");
    PutFile("DM/EMPTY.SHI", "");
    // One sheet converts and the empty one fails, which makes status 1 while the good drawing is
    // still written. A single job gives the reference for the parallel run below.
    Result r = Run({"--jobs", "1", "--scale", "500"});  // ignored outside mode 3
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("ignored"), std::string::npos);
    // Results alone on the output stream; failures and the summary beside it.
    EXPECT_EQ(r.out, Native("GOOD.SHI -> DXF/GOOD.DXF\n"));
    EXPECT_NE(r.err.find("EMPTY.SHI: not converted: the DM file has no first record\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("summary: 1 converted, 0 converted with warnings, 1 not converted, 0 left out\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(Exists("DXF/GOOD.DXF"));

    // Any number of jobs gives the same files and the same report.
    const std::string serialBytes = FileBytes("DXF/GOOD.DXF");
    // Only the number of jobs differs from the first run. The drawing is written again over the
    // old one, so equal bytes show that the result does not depend on the jobs.
    Result parallel = Run({"--jobs", "3", "--scale", "500"});
    EXPECT_EQ(parallel.status, 1);
    EXPECT_EQ(parallel.out, r.out);
    EXPECT_EQ(FileBytes("DXF/GOOD.DXF"), serialBytes);

    // Naming a sheet limits the run to it: EMPTY.SHI is neither tried nor counted, and the status
    // is 0.
    r = Run({"GOOD.SHI"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("summary: 1 converted, 0 converted with warnings, 0 not converted"), std::string::npos)
        << r.err;

    // Quiet takes away the result lines, not the failures; the status stays 1.
    r = Run({"--quiet"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("EMPTY.SHI: not converted"), std::string::npos) << r.err;
}

// A sheet cut at a record boundary and one cut inside a record both convert
// with a sheet-truncated warning: --strict fails them, the report lists
// them, and their drawings are the same with and without --strict.
TEST_F(ConvertCommandTest, ATruncatedSheetFailsStrictAndItsReportListsIt) {
    InstallDefFile("dxfhdr.txt");
    const std::string sample = test::ReadFileBytes(SampleSheet());
    std::size_t lines300 = 0;
    for (int i = 0; i < 300; ++i) lines300 = sample.find('\n', lines300) + 1;
    ASSERT_LT(lines300 + 20, sample.size());
    PutFile("DM/LINES.SHI", sample.substr(0, lines300));
    // Twenty bytes further on, the cut falls inside the next record. The assertion above makes
    // sure that the sample goes on that far, so that this sheet really is cut short.
    PutFile("DM/BYTES.SHI", sample.substr(0, lines300 + 20));
    Result r = Run({"--jobs", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* sheet : {"BYTES.SHI", "LINES.SHI"}) {
        EXPECT_NE(r.err.find(std::string(sheet) + ": warning: sheet-truncated (1x, record "), std::string::npos)
            << r.err;
    }
    // Both drawings are kept now, because the strict run below writes to the same names.
    const std::string lines = FileBytes("DXF/LINES.DXF");
    const std::string bytes = FileBytes("DXF/BYTES.DXF");

    // With --strict the same warnings turn status 0 into 1, but the drawings are written all the
    // same.
    r = Run({"--jobs", "1", "--strict", "--report", PathOf("report.json")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(FileBytes("DXF/LINES.DXF"), lines);
    EXPECT_EQ(FileBytes("DXF/BYTES.DXF"), bytes);
    const nlohmann::json report = nlohmann::json::parse(FileBytes("report.json"));
    ASSERT_EQ(report["sheets"].size(), 2u);
    for (const nlohmann::json& sheet : report["sheets"]) {
        bool listed = false;
        // A cut sheet may report other kinds too, so the list is searched and not compared whole.
        for (const nlohmann::json& kind : sheet["warnings"]["byKind"]) listed = listed || kind["kind"] == "sheet-truncated";
        EXPECT_TRUE(listed) << sheet.dump();
        // Strictness changes the exit status of the run, not the status of a sheet in the report.
        EXPECT_EQ(sheet["status"], "converted-with-warnings");
    }
}

TEST_F(ConvertCommandTest, MergedDrawing) {
    InstallDefFile("dxfhdr.txt");
    ASSERT_FALSE(SampleSheet().empty());
    PutSheet("S1.SHI");
    PutSheet("S2.SHI");
    Result r = Run({"--mode", "2"});
    // Mode 2 puts the sheets together into DXF/DMmap1.dxf. The part file of a sheet, S1.dfTmp,
    // must be gone once the merged drawing is made.
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Exists("DXF/DMmap1.dxf"));
    EXPECT_FALSE(Exists("DXF/S1.dfTmp"));
    EXPECT_NE(r.out.find("merged drawing 2 sheet(s)"), std::string::npos) << r.out;
}

TEST_F(ConvertCommandTest, RefusesATemplateThatCannotMakeAReadableDxf) {
    PutSheet("A.SHI");
    struct Case {
        const char* templ;
        const char* says;  // empty: accepted
    };
    // A template is read in pairs of lines, a group code and its value, so the third row with its
    // three lines has an odd number. What is copied ends at a line that begins with #: in the
    // second row that is the first line, so nothing is copied, while an accepted row has it after
    // ENTITIES and loses only the text behind it. Values keep their case, so entities does not end
    // a template. The accepted rows must stay last, because DXF is not emptied between rounds and
    // a refused row expects no A.DXF.
    const Case cases[] = {
        {"", "copies nothing"},
        {"# only a comment\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n", "copies nothing"},
        {"  0\r\nSECTION\r\n  2\r\n", "odd number"},
        {"  0\r\nSECTION\r\n  2\r\nTABLES\r\n", "does not end with"},
        {"  0\r\nSECTION\r\n  2\r\nentities\r\n", "does not end with"},
        {"  0\r\nENDSEC\r\n  2\r\nENTITIES\r\n", "does not follow"},
        {"  2\r\nENTITIES\r\n", "does not follow"},
        {"0\nSECTION\n 70 \n1\n2\nENTITIES", "does not follow"},  // a group between
        // What GDAL and ezdxf need besides (tests/dxf/template_readers_test.py
        // reads the result of each kind with both).
        {"  0\r\nSECTION\r\n  2\r\nENTITIES\r\n", "before the TABLES section is ended"},
        {"  0\r\nTABLE\r\n  2\r\nLTYPE\r\n  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n",
         "is not ended by the group 0 \"ENDTAB\""},
        {"  0\r\nTABLE\r\n 70\r\n1\r\n  0\r\nENDTAB\r\n  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n",
         "has no name"},
        {"  0\r\nLINE\r\n  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n", "outside a table"},
        {"  0\r\nENDSEC\r\n  5\r\n1A\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n", "follows the end of a section"},
        {"  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nOBJECTS\r\n  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n",
         "only one BLOCKS section"},
        {"  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n",
         "is not the last thing copied"},
        {"  x\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n", "is no group code"},
        {"  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n#\r\nleft over\r\n", ""},
        {"0\nENDSEC\n +0 \nSECTION\n2\nENTITIES", ""},  // LF line ends, no last line end, blanks and a sign
        {"  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nBLOCKS\r\n  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n",
         ""},
    };
    for (const Case& c : cases) {
        PutFile("Def/dxfhdr.txt", c.templ);
        Result r = Run({});
        // An empty text marks a row that is accepted, so a row with a forgotten message would be
        // tested for success.
        if (c.says[0] == '\0') {
            EXPECT_EQ(r.status, 0) << c.templ << r.err;
        } else {
            EXPECT_EQ(r.status, 2) << c.templ;
            EXPECT_NE(r.err.find(Native("Def/dxfhdr.txt cannot make a readable DXF")), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.says), std::string::npos) << c.templ << r.err;
            EXPECT_FALSE(Exists("DXF/A.DXF"));
        }
    }
    // The shipped template passes.
    InstallDefFile("dxfhdr.txt");
    EXPECT_EQ(Run({}).status, 0);
}

TEST_F(ConvertCommandTest, RefusesStrokesThatCannotBeDrawn) {
    InstallDefFile("dxfhdr.txt");
    PutSheet("A.SHI");
    const char* all[] = {"kstidx.bin", "kstrok.bin", "dmstidx.bin", "dmhcode.bin", "dmstrok.bin"};
    struct Case {
        std::vector<std::string> args;
        const char* absent;    // removed from Def
        const char* truncate;  // cut to `size` bytes
        const char* says;
        // The usual cut leaves three bytes, a file that cannot be read whole; the last two rows
        // set 0 to get an empty one.
        std::uintmax_t size = 3;
    };
    const Case cases[] = {
        {{"--annotations", "strokes"}, "kstidx.bin", nullptr, "Def/kstidx.bin is missing"},
        {{"--annotations", "strokes"}, "kstrok.bin", nullptr, "Def/kstrok.bin is missing"},
        {{"--symbols", "strokes"}, "dmhcode.bin", nullptr, "Def/dmhcode.bin is missing"},
        {{"--symbols", "strokes"}, nullptr, "dmstrok.bin", "cannot be read whole"},
        // Files that are there but hold nothing to draw are refused alike.
        {{"--annotations", "strokes"}, nullptr, "kstrok.bin", "hold no glyph that draws a stroke", 0},
        {{"--symbols", "strokes"}, nullptr, "dmstidx.bin", "hold no symbol that draws a stroke", 0},
    };
    for (const Case& c : cases) {
        // Puts back all five files, which undoes the removal or the cut of the round before; only
        // the one named by this case is then missing or short.
        for (const char* name : all) InstallDefFile(name);
        if (c.absent != nullptr) fs::remove(dir() / "Def" / c.absent);
        if (c.truncate != nullptr) fs::resize_file(dir() / "Def" / c.truncate, c.size);
        Result r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_NE(r.err.find(Native(c.says)), std::string::npos) << r.err;
        EXPECT_FALSE(Exists("DXF/A.DXF"));
        // Without strokes the same folder converts.
        EXPECT_EQ(Run({}).status, 0);
        // This run made the drawing that the next round expects not to find.
        fs::remove(dir() / "DXF/A.DXF");
    }
}

TEST_F(ConvertCommandTest, NamesTheEntriesItLeavesOut) {
    InstallDefFile("dxfhdr.txt");
    PutSheet("A.SHI");
    // 22 letters and the four bytes of .SHI make 26, one more than the 25 that are allowed.
    const std::string longName = std::string(22, 'L') + ".SHI";  // 26 bytes
    PutSheet(longName);
    Result r = Run({"--list"});
    EXPECT_EQ(r.status, 0);
    // The list still shows the entry, with the reason after a tab, and the status stays 0.
    EXPECT_EQ(r.out, "A.SHI\n" + longName + "\t(left out: name longer than 25 bytes)\n");

    r = Run({});
    // Leaving a sheet out counts like a failure for the status, although each sheet that was tried
    // converted.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, Native("A.SHI -> DXF/A.DXF\n"));
    EXPECT_NE(r.err.find(longName + ": left out: name longer than 25 bytes"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 left out (1 name longer than 25 bytes)"), std::string::npos) << r.err;

    // Asked for by name, the same entry is an error in the request: status 2 and not 1.
    r = Run({longName});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("is left out: name longer than 25 bytes"), std::string::npos) << r.err;

#ifndef _WIN32
    // An entry that is no regular file (here a FIFO) is left out by the run.
    fs::remove(dir() / "DM" / longName);
    // Opening a FIFO for reading normally waits for a writer, so a run that tried to read it as a
    // sheet could hang.
    ASSERT_EQ(::mkfifo((dir() / "DM/F.SHI").c_str(), 0600), 0);
    r = Run({});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "A.SHI -> DXF/A.DXF\n");
    EXPECT_NE(r.err.find("F.SHI: left out: not a regular file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("0 not converted, 1 left out (1 not a regular file)"), std::string::npos) << r.err;
#endif
}

TEST_F(ConvertCommandTest, WorkingDirectoryIsNamedNotEntered) {
    // Run from inside DM (a child of the test program started there): every
    // file of the run is named from -C, and the process's current directory
    // is the same afterwards.
    const fs::path inside = dir() / "DM";
    // The current directory belongs to the whole process, so the test runs in two halves. The
    // first pass fills the scratch directory, starts this test again as a child inside DM and
    // returns; the child skips this block and does the checks below.
    if (!test::InChildCase()) {
        InstallDefFile("dxfhdr.txt");
        ASSERT_FALSE(SampleSheet().empty());
        PutSheet("S1.SHI");
        return test::RunInChild(dir(), inside);
    }
    Result r = Run({"-C", dir().string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(fs::current_path(), inside);
    EXPECT_TRUE(Exists("DXF/S1.DXF"));
    // A folder or work file under DM would show that some path was taken from the current
    // directory and not from -C.
    EXPECT_FALSE(Exists("DM/DXF"));
    for (const char* name : {"ZavTmp", "PntWrk.bin", "LinWrk.bin", "TfgWrk.bin"}) {
        EXPECT_FALSE(Exists(std::string("DM/") + name)) << name;
    }

    // A working directory that does not exist stops the run with status 2, and the message names
    // it.
    r = Run({"-C", (dir() / "missing").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("missing"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kelvorin::cli
