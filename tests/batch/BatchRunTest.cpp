/*
 * Runs whole batches against recording doubles and checks which steps were called, in what order,
 * which files remain and what the observer is told. A test sets the options, lists empty DM files
 * with their selection flags, sets the results of the doubles and calls RunBatchConversion, which
 * works through the table held in run_. BatchRunTest covers naming, selection, extents and
 * refusals; MergedDrawingTest starts with an earlier merged drawing in place and checks when it is
 * replaced and when it must survive. The expected strings have to match the line formats of the
 * doubles exactly.
 */
#include "batch/BatchRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "BatchDoubles.h"
#include "batch/ConversionOptions.h"
#include "batch/DmFileTable.h"
#include "platform/FileAccess.h"
#include "platform/Interrupt.h"
#include "platform/Paths.h"
#include "support/FileFaults.h"
#include "support/ScratchDir.h"

namespace kelvorin {
namespace {

using platform::MakePath;
using Calls = std::vector<std::string>;

class BatchRunTest : public test::ScratchDirTest {
protected:
    // Keeps its table, options and extents between calls of RunBatchConversion, which the tests
    // that run it twice depend on.
    ConversionRun run_;

    void SetUp() override {
        ScratchDirTest::SetUp();
        run_.directory = folder();
        // The doubles are one global object, so without this the calls and results of the previous
        // test would carry over.
        test::ResetDoubles();
        // The steps of the serial run; the parallel run has its own tests.
        run_.options.jobs = 1;
    }

    // Lists the given DM files (created empty) under `listExtension` and
    // selects them with the given flags.
    void List(const std::vector<std::string>& names, const char* listExtension, const std::vector<int>& flags) {
        for (const auto& name : names) PutFile("DM/" + name, "");
        int count = 0;
        DmFileName* tableNames = nullptr;
        std::int16_t* selected = nullptr;
        // A failed ASSERT leaves List but not the test that called it, so the test would go on
        // with whatever had been listed.
        ASSERT_EQ(ListDmFiles(run_.table, run_.directory, listExtension, &count, &tableNames, &selected), ListDmFilesStatus::kListFilled);
        ASSERT_EQ(count, static_cast<int>(flags.size()));
        // The flags follow the order of the table, not that of `names`: with A123.SHI, AB.C.SHI
        // and .SHI the first flag goes to .SHI. Writing through `selected` is what tells the run
        // about the selection.
        for (int i = 0; i < count; ++i) selected[i] = static_cast<std::int16_t>(flags[static_cast<std::size_t>(i)]);
    }

    // The calls of the conversion steps.
    Calls StepCalls() const { return test::Doubles().calls; }

    // A DM file's path as the run hands it on.
    std::string DmPath(const std::string& name) const { return PathOf(MakePath("DM", name)); }
    // Builds the line ConvertDmToIntermediate records. The last 0 is the scale override, which
    // ConvertSheetSteps passes as a fixed value.
    std::string Dm(const std::string& name, int kanjiCode = 0) const {
        return "dm " + DmPath(name) + " " + PathOf("ZavTmp") + " " + std::to_string(kanjiCode) + " 0";
    }
};

// Only the last extension comes off, so AB.C.SHI gives AB.C. Mode 1 makes no merged drawing, and
// the intermediate file is gone after the run.
TEST_F(BatchRunTest, BaseNamesAndPathsInTableOrder) {
    SetInputSettings(run_.options, 0, "SHI");
    SetConversionMode(run_.options, 1);
    List({"A123.SHI", "AB.C.SHI", ".SHI"}, "SHI", {1, 1, 1});
    RunBatchConversion(run_);
    // ".SHI" leaves no base name and converts nothing; the table order puts
    // it first.
    EXPECT_EQ(StepCalls(), (Calls{Dm("A123.SHI"), "dxf 1 A123", Dm("AB.C.SHI"), "dxf 1 AB.C"}));
    EXPECT_FALSE(Exists("ZavTmp"));
    EXPECT_FALSE(Exists(MakePath("DXF", "DMmap1.dxf")));
}

// The number of characters cut comes from the extension in the options. With "DM" that is two
// letters and the dot, three in all, so the eight characters of A123.SHI become the five of
// "A123.", dot included.
TEST_F(BatchRunTest, StripsTheStoredExtensionLengthNotTheListedOne) {
    SetInputSettings(run_.options, 1, "DM");
    SetConversionMode(run_.options, 3);
    List({"A123.SHI"}, "SHI", {1});
    RunBatchConversion(run_);
    EXPECT_EQ(StepCalls(), (Calls{Dm("A123.SHI", 1), "dxf 3 A123."}));
}

// Every sheet is drawn with the run's options, the first one included.
TEST_F(BatchRunTest, EverySheetIsDrawnWithTheRunsOptions) {
    SetConversionMode(run_.options, 3);
    SetConversionOptions(run_.options, 1, 1, 1, 500.0);
    List({"A.SHI", "B.SHI"}, "SHI", {1, 1});
    RunBatchConversion(run_);
    // One entry per sheet; "none" in either place would mean that the sheet was drawn with a state
    // on which no options had been set.
    EXPECT_EQ(test::Doubles().drawnWith, (Calls{"1 1 1 500.0", "1 1 1 500.0"}));
}

TEST_F(BatchRunTest, UnselectedAndFailedEntriesAreSkipped) {
    AllowLeftoverFiles();  // ZavTmp stays after a failed DM conversion
    SetConversionMode(run_.options, 1);
    // Both 0 and -1 leave an entry out. D.SHI is selected but fails in its DM step, so no "dxf"
    // line follows its "dm" line.
    List({"A.SHI", "B.SHI", "C.SHI", "D.SHI"}, "SHI", {0, -1, 1, 1});
    test::Doubles().dmResults[DmPath("D.SHI")] = dm::DmStatus::kDmNoSecondRecord;
    RunBatchConversion(run_);
    EXPECT_EQ(StepCalls(), (Calls{Dm("C.SHI"), "dxf 1 C", Dm("D.SHI")}));
    EXPECT_TRUE(Exists("ZavTmp"));
}

TEST_F(BatchRunTest, MergedDrawingFromPiecesInTableOrderWithAFailedSheet) {
    SetConversionMode(run_.options, 2);
    List({"S1.SHI", "S2.SHI", "S3.SHI"}, "SHI", {1, 1, 1});
    // The merged box takes the smallest minimum and the largest maximum of each axis: minX of 0
    // and 5 is 0, minY of 0 and -3 is -3, maxX of 10 and 8 is 10, maxY of 10 and 20 is 20. Neither
    // sheet spans the result alone.
    test::Doubles().sheets["S1"] = {0, 0, 10, 10};
    test::Doubles().sheets["S3"] = {5, -3, 8, 20};
    // S2 fails before it is drawn, so it has a "remove" at its start but no "append" and no second
    // "remove".
    test::Doubles().dmResults[DmPath("S2.SHI")] = dm::DmStatus::kDmIntermediateNotCreated;
    AllowLeftoverFiles();
    RunBatchConversion(run_);

    // Each sheet's piece of an earlier run goes first; only the pieces of this
    // run are merged, and removed once the merged drawing is complete.
    EXPECT_EQ(StepCalls(), (Calls{"remove S1", Dm("S1.SHI"), "dxf 2 S1", "remove S2", Dm("S2.SHI"), "remove S3",
                                  Dm("S3.SHI"), "dxf 2 S3", "header 0.0 -3.0 10.0 20.0", "append S1", "append S3",
                                  "trailer", "remove S1", "remove S3"}));
    // The doubles write "\n", while the bytes on disk end each line with "\r\n".
    EXPECT_EQ(FileBytes(MakePath("DXF", "DMmap1.dxf")),
              "HEADER 0.0 -3.0 10.0 20.0\r\nbody of S1\r\nbody of S3\r\nTRAILER\r\n");
    EXPECT_FALSE(Exists(MakePath("DXF", "S1.dfTmp")));
    EXPECT_FALSE(Exists(MakePath("DXF", "S3.dfTmp")));
}

TEST_F(BatchRunTest, NoSheetConvertedWritesNoMergedDrawing) {
    SetConversionMode(run_.options, 2);
    List({"S1.SHI"}, "SHI", {0});
    RunBatchConversion(run_);
    EXPECT_EQ(StepCalls(), Calls{});
    // With no sheet merged the box stays inside out, its minimum at 1e20 and its maximum at -1e20,
    // so that the ordinary coordinates of a first sheet would replace both.
    const SheetExtents& merged = run_.batch.mergedExtents;
    EXPECT_EQ(merged.minX, 1e20);
    EXPECT_EQ(merged.maxY, -1e20);
    EXPECT_FALSE(Exists(MakePath("DXF", "DMmap1.dxf")));
}

// The double leaves the extents alone for S2, so sheetExtents still holds S1's 1, 2, 3, 4 when S2
// is merged. Merging the same box twice changes nothing.
TEST_F(BatchRunTest, SheetWithoutSummaryMergesThePreviousExtents) {
    SetConversionMode(run_.options, 2);
    List({"S1.SHI", "S2.SHI"}, "SHI", {1, 1});
    test::Doubles().sheets["S1"] = {1, 2, 3, 4};  // S2 reports nothing
    RunBatchConversion(run_);
    const SheetExtents& merged = run_.batch.mergedExtents;
    EXPECT_EQ(merged.minX, 1);
    EXPECT_EQ(merged.maxY, 4);
    EXPECT_EQ(run_.batch.sheetExtents.maxX, 3);
}

TEST_F(BatchRunTest, OtherModesLeaveTheMergedExtentsAlone) {
    SetConversionMode(run_.options, 2);
    List({"S1.SHI"}, "SHI", {1});
    test::Doubles().sheets["S1"] = {1, 2, 3, 4};
    RunBatchConversion(run_);
    SetConversionMode(run_.options, 1);
    test::Doubles().sheets["S1"] = {-50, -50, 50, 50};
    // The first run wrote this file; it has to go so that the last check speaks for the second run
    // alone.
    std::filesystem::remove(dir() / "DXF" / "DMmap1.dxf");
    RunBatchConversion(run_);
    // Still 1 from the mode 2 run; merging the second run's sheet would have made it -50.
    EXPECT_EQ(run_.batch.mergedExtents.minX, 1);
    EXPECT_FALSE(Exists(MakePath("DXF", "DMmap1.dxf")));
}

// What the observer hears, one line per call.
struct Recorder : BatchObserver {
    Calls heard;
    MergedOutcome merged;
    int mergedCalls = 0;
    void entryStarted(int, const char* name, const char*) override { heard.push_back(std::string("start ") + name); }
    // Records the number of the status; a converted sheet reads "dxf 1".
    void dxfConverted(int, IntermediateStatus status) override {
        heard.push_back("dxf " + std::to_string(IntermediateStatusNumber(status)));
    }
    void entryRefused(int, const char* reason) override { heard.push_back(std::string("refused: ") + reason); }
    void interrupted(int index, int signal) override {
        heard.push_back("interrupted " + std::to_string(index) + " " + std::to_string(signal));
    }
    // Kept out of `heard`, so the expected lists hold entry events alone; the count lets a test
    // insist on exactly one report per run.
    void mergedWritten(const MergedOutcome& outcome) override {
        ++mergedCalls;
        merged = outcome;
    }
};

// A name that is its extension alone names no output: the entry is refused
// (so that a front end counts it as not converted) and the others convert.
TEST_F(BatchRunTest, AnEntryWithoutABaseNameIsRefused) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        SetConversionMode(run_.options, mode);
        List({".SHI", "A.SHI"}, "SHI", {1, 1});
        // A new recorder for each mode, as `heard` grows with every call and would otherwise still
        // hold the lines of mode 1.
        Recorder recorder;
        RunBatchConversion(run_, &recorder);
        EXPECT_EQ(recorder.heard,
                  (Calls{"start .SHI", std::string("refused: ") + kRefusalNoBaseName, "start A.SHI", "dxf 1"}));
        // In mode 2 the refused entry does not count as a sheet, so A.SHI alone makes 1; in mode 1
        // there is no merged drawing and the count stays 0.
        EXPECT_EQ(recorder.merged.sheets, mode == 2 ? 1 : 0);
    }
}

// Fixture for mode 2 runs that find a merged drawing from an earlier run in the DXF folder. Its
// known text shows whether a run replaced the file or left it alone.
class MergedDrawingTest : public BatchRunTest {
protected:
    void SetUp() override {
        BatchRunTest::SetUp();
        SetConversionMode(run_.options, 2);
        PutFile(MakePath("DXF", "DMmap1.dxf"), kEarlier);
    }
    void TearDown() override {
        // The write failure and the interrupt flag are set outside the fixture and would outlast
        // it, so both are cleared here even when a test has failed halfway.
        test::SetWriteFailureAfter(-1);
        platform::ClearInterrupt();
        BatchRunTest::TearDown();
    }
    // The DXF folder's entries besides the merged drawing.
    std::vector<std::string> Pieces() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir() / "DXF")) {
            if (entry.path().filename() != "DMmap1.dxf") names.push_back(entry.path().filename().string());
        }
        // A directory iterator gives its entries in no set order, so the names are sorted before
        // they are compared with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    static constexpr const char* kEarlier = "earlier merged drawing\r\n";
    Recorder recorder_;
};

TEST_F(MergedDrawingTest, SaysAndDoesTheSameThing) {
    using Result = MergedOutcome::Result;
    // One run over three sheets: the results the doubles give, then what the observer must be told
    // and what must be left on disk. The result and the files are checked together, so a report
    // that does not fit the folder fails the test.
    struct Case {
        const char* what;
        std::vector<dm::DmStatus> dmResults;          // per sheet S1, S2, S3
        std::vector<IntermediateStatus> dxfResults;  // per sheet
        long long mergedFailsAfter;   // -1: the merged drawing can be written
        Result result;
        int sheets;
        std::vector<std::string> piecesLeft;
        bool earlierStays;
    };
    constexpr dm::DmStatus ok = dm::DmStatus::kDmOk;
    constexpr dm::DmStatus noZavTmp = dm::DmStatus::kDmIntermediateNotCreated;
    constexpr IntermediateStatus drawn = IntermediateStatus::kIntermediateConverted;
    constexpr IntermediateStatus noPiece = IntermediateStatus::kIntermediateOutputFailed;
    // The second case fails two sheets in the DM step and one in the DXF step, and the last fails
    // all three in the DXF step; both count as nothing converted. In the third, S1 and S3 convert
    // but the merged file cannot be completed, so their pieces stay beside the earlier drawing.
    const Case cases[] = {
        {"all convert", {ok, ok, ok}, {drawn, drawn, drawn}, -1, Result::Written, 3, {}, false},
        {"every sheet fails", {noZavTmp, noZavTmp, ok}, {drawn, drawn, noPiece}, -1, Result::NothingConverted, 0, {},
         true},
        {"merged body cannot be written", {ok, noZavTmp, ok}, {drawn, drawn, drawn}, 40, Result::NotWritten, 2,
         {"S1.dfTmp", "S3.dfTmp"}, true},
        {"no piece could be written", {ok, ok, ok}, {noPiece, noPiece, noPiece}, -1, Result::NothingConverted, 0, {},
         true},
    };
    AllowLeftoverFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ResetDoubles();
        // Put back for every case, because a case that succeeds replaces it.
        PutFile(MakePath("DXF", "DMmap1.dxf"), kEarlier);
        for (int i = 0; i < 3; ++i) {
            const std::string base = "S" + std::to_string(i + 1);
            // DM results are looked up by full path, DXF results by base name, so the two keys
            // differ for the same sheet.
            test::Doubles().dmResults[DmPath(base + ".SHI")] = c.dmResults[static_cast<std::size_t>(i)];
            test::Doubles().dxfResults[base] = c.dxfResults[static_cast<std::size_t>(i)];
            // A piece left by an earlier run is never merged.
            PutFile(MakePath("DXF", base + ".dfTmp"), "stale piece\r\n");
        }
        List({"S1.SHI", "S2.SHI", "S3.SHI"}, "SHI", {1, 1, 1});
        // The failure is tied to the name of the merged file, so the pieces of the sheets are
        // still written.
        test::SetWriteFailureAfter(c.mergedFailsAfter, "DMmap1.dxf");
        Recorder recorder;
        RunBatchConversion(run_, &recorder);
        // Lifted before the next case puts its own DMmap1.dxf in place.
        test::SetWriteFailureAfter(-1);
        EXPECT_EQ(recorder.mergedCalls, 1);
        EXPECT_EQ(recorder.merged.result, c.result);
        EXPECT_EQ(recorder.merged.sheets, c.sheets);
        EXPECT_EQ(recorder.merged.path, MakePath("DXF", "DMmap1.dxf"));
        // Every sheet started with a stale piece, so this also shows that the pieces of failed
        // sheets were cleared: S2.dfTmp is gone in the third case.
        EXPECT_EQ(Pieces(), c.piecesLeft);
        const std::string merged = FileBytes(MakePath("DXF", "DMmap1.dxf"));
        if (c.earlierStays) {
            EXPECT_EQ(merged, kEarlier);
        } else {
            EXPECT_EQ(merged.find("stale"), std::string::npos);
            // The head and the trailer take one line each and every piece one more, so three
            // sheets make five line ends.
            EXPECT_EQ(std::count(merged.begin(), merged.end(), '\n'), c.sheets + 2);
        }
        for (const std::string& piece : Pieces()) {
            EXPECT_EQ(FileBytes(MakePath("DXF", piece)).find("stale"), std::string::npos);
        }
        // A failed DM step leaves the intermediate file behind; it is removed so that no case
        // starts with that of the one before.
        std::filesystem::remove(dir() / "ZavTmp");
    }
}

TEST_F(MergedDrawingTest, MissingOutputFolderIsReported) {
    List({"S1.SHI"}, "SHI", {1});
    // This also deletes the earlier drawing put there by SetUp. The expected answer is NotWritten,
    // not the NothingConverted of a run whose sheets all fail.
    std::filesystem::remove_all(dir() / "DXF");
    RunBatchConversion(run_, &recorder_);
    EXPECT_EQ(recorder_.merged.result, MergedOutcome::Result::NotWritten);
}

TEST_F(MergedDrawingTest, HeadThatCannotBeWrittenLeavesThePiecesAndTheEarlierDrawing) {
    List({"S1.SHI"}, "SHI", {1});
    // S1 itself converts and only the head fails, so its piece must stay and the earlier drawing
    // must keep its bytes.
    test::Doubles().header = DxfHeaderStatus::kDxfHeaderTemplateMissing;
    RunBatchConversion(run_, &recorder_);
    EXPECT_EQ(recorder_.merged.result, MergedOutcome::Result::NotWritten);
    EXPECT_EQ(FileBytes(MakePath("DXF", "DMmap1.dxf")), kEarlier);
    EXPECT_EQ(Pieces(), std::vector<std::string>{"S1.dfTmp"});
}

TEST_F(MergedDrawingTest, InterruptionStopsAfterTheCurrentWrite) {
    AllowLeftoverFiles();
    List({"S1.SHI", "S2.SHI", "S3.SHI"}, "SHI", {1, 1, 1});
    test::Doubles().interruptInDxf = "S2";
    RunBatchConversion(run_, &recorder_);
    // S2 gets no "dxf" line: the interruption is reported in its place, with the zero-based index
    // 1 and signal 15, which is SIGTERM.
    EXPECT_EQ(recorder_.heard, (Calls{"start S1.SHI", "dxf 1", "start S2.SHI", "interrupted 1 15"}));
    EXPECT_EQ(recorder_.merged.result, MergedOutcome::Result::Interrupted);
    // Only S1 was finished before the signal.
    EXPECT_EQ(recorder_.merged.sheets, 1);
    // The finished sheet's piece stays; nothing of the sheet cut short does.
    EXPECT_EQ(Pieces(), std::vector<std::string>{"S1.dfTmp"});
    EXPECT_EQ(FileBytes(MakePath("DXF", "DMmap1.dxf")), kEarlier);
    // Unlike after a failed DM step, the intermediate file is cleared away when the run is
    // interrupted.
    EXPECT_FALSE(Exists("ZavTmp"));
    const Calls steps = StepCalls();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), Dm("S3.SHI")), 0);
}

#ifndef _WIN32
// Names equal but for case, and FIFOs, exist only on POSIX file systems.
TEST_F(BatchRunTest, OutputsEqualButForCaseAndSpecialFilesAreRefused) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        test::ResetDoubles();
        SetConversionMode(run_.options, mode);
        List({"X.SHI", "X.shi", "x.SHI", "Y.SHI"}, "SHI", {1, 1, 1, 1});
        // A FIFO among the DM files would hang a reader that waits for a writer.
        std::filesystem::remove(dir() / "DM" / "Y.SHI");
        // Y.SHI is listed as an ordinary file and swapped for a FIFO afterwards, so the refusal
        // has to come from the run itself and not from the listing.
        ASSERT_EQ(mkfifo((dir() / "DM" / "Y.SHI").c_str(), 0600), 0);
        Recorder recorder;
        RunBatchConversion(run_, &recorder);
        // The output that is claimed depends on the mode: the sheet's piece in mode 2, its own
        // drawing in mode 1. X.shi would write the very file of X.SHI, and x.SHI one that differs
        // from it in case alone.
        const std::string ext = mode == 2 ? ".dfTmp" : ".DXF";
        // Table order: upper-cased names equal, then by bytes.
        EXPECT_EQ(recorder.heard, (Calls{"start X.SHI", "dxf 1", "start X.shi",
                                         "refused: its output " + MakePath("DXF", "X" + ext) + " belongs to X.SHI",
                                         "start x.SHI",
                                         "refused: its output " + MakePath("DXF", "x" + ext) + " belongs to X.SHI",
                                         "start Y.SHI", "refused: not a regular file"}));
        const Calls steps = StepCalls();
        // rfind with position 0 tests for the prefix "dm ". One such call means that the three
        // refused entries never reached the DM step.
        EXPECT_EQ(std::count_if(steps.begin(), steps.end(), [](const std::string& call) { return call.rfind("dm ", 0) == 0; }), 1);
        if (mode == 2) {
            EXPECT_EQ(recorder.merged.sheets, 1);
        }
        // The FIFO has to go before the next mode lists Y.SHI again, since opening a FIFO for
        // writing normally waits for a reader.
        for (const char* name : {"X.SHI", "X.shi", "x.SHI", "Y.SHI"}) std::filesystem::remove(dir() / "DM" / name);
        // In mode 1 there is no such file, and remove then returns false without an error.
        std::filesystem::remove(dir() / "DXF" / "DMmap1.dxf");
    }
}
#endif

}  // namespace
}  // namespace kelvorin
