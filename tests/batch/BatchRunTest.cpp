#include "batch/BatchRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "BatchDoubles.h"
#include "batch/ConversionOptions.h"
#include "batch/DmFileTable.h"
#include "platform/Paths.h"
#include "support/ScratchDir.h"

namespace kelvorin {
namespace {

using platform::MakePath;
using Calls = std::vector<std::string>;

class BatchRunTest : public test::ScratchDirTest {
protected:
    ConversionRun run_;

    void SetUp() override {
        ScratchDirTest::SetUp();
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
        ASSERT_EQ(ListDmFiles(run_.table, run_.directory, listExtension, &count, &tableNames, &selected), 1);
        ASSERT_EQ(count, static_cast<int>(flags.size()));
        for (int i = 0; i < count; ++i) selected[i] = static_cast<std::int16_t>(flags[static_cast<std::size_t>(i)]);
    }

    // The calls of the conversion steps only (not the options call).
    Calls StepCalls() const {
        Calls steps;
        for (const auto& call : test::Doubles().calls) {
            if (call.rfind("options", 0) != 0) steps.push_back(call);
        }
        return steps;
    }

    static std::string Dm(const std::string& name) { return "dm " + MakePath("DM", name) + " ZavTmp 0 0"; }
};

TEST_F(BatchRunTest, BaseNamesAndPathsInTableOrder) {
    SetInputSettings(run_.options, 0, "SHI");
    SetConversionMode(run_.options, 1);
    List({"A123.SHI", "AB.C.SHI", ".SHI"}, "SHI", {1, 1, 1});
    RunBatchConversion(run_);
    // ".SHI" leaves no base name and is skipped; the table order puts it first.
    EXPECT_EQ(StepCalls(), (Calls{Dm("A123.SHI"), "dxf 1 A123", Dm("AB.C.SHI"), "dxf 1 AB.C"}));
    EXPECT_FALSE(Exists("ZavTmp"));
    EXPECT_FALSE(Exists(MakePath("DXF", "DMmap1.dxf")));
}

TEST_F(BatchRunTest, StripsTheStoredExtensionLengthNotTheListedOne) {
    SetInputSettings(run_.options, 1, "DM");
    SetConversionMode(run_.options, 3);
    List({"A123.SHI"}, "SHI", {1});
    RunBatchConversion(run_);
    EXPECT_EQ(StepCalls(), (Calls{"dm " + MakePath("DM", "A123.SHI") + " ZavTmp 1 0", "dxf 3 A123."}));
}

TEST_F(BatchRunTest, PassesOptionsOnceBeforeTheFirstFile) {
    SetConversionMode(run_.options, 3);
    SetConversionOptions(run_.options, 1, 1, 1, 500.0);
    List({"A.SHI", "B.SHI"}, "SHI", {1, 1});
    RunBatchConversion(run_);
    ASSERT_FALSE(test::Doubles().calls.empty());
    EXPECT_EQ(test::Doubles().calls.front(), "options 1 1 1 500.0");
    EXPECT_EQ(std::count(test::Doubles().calls.begin(), test::Doubles().calls.end(), "options 1 1 1 500.0"), 1);
}

TEST_F(BatchRunTest, UnselectedAndFailedEntriesAreSkipped) {
    AllowLeftoverFiles();  // ZavTmp stays after a failed DM conversion
    SetConversionMode(run_.options, 1);
    List({"A.SHI", "B.SHI", "C.SHI", "D.SHI"}, "SHI", {0, -1, 1, 1});
    test::Doubles().dmResults[MakePath("DM", "D.SHI")] = -5;
    RunBatchConversion(run_);
    EXPECT_EQ(StepCalls(), (Calls{Dm("C.SHI"), "dxf 1 C", Dm("D.SHI")}));
    EXPECT_TRUE(Exists("ZavTmp"));
}

TEST_F(BatchRunTest, MergedDrawingFromPiecesInTableOrderWithAFailedSheet) {
    SetConversionMode(run_.options, 2);
    List({"S1.SHI", "S2.SHI", "S3.SHI"}, "SHI", {1, 1, 1});
    test::Doubles().sheets["S1"] = {0, 0, 10, 10};
    test::Doubles().sheets["S3"] = {5, -3, 8, 20};
    test::Doubles().dmResults[MakePath("DM", "S2.SHI")] = -2;
    AllowLeftoverFiles();
    RunBatchConversion(run_);

    EXPECT_EQ(StepCalls(), (Calls{Dm("S1.SHI"), "dxf 2 S1", Dm("S2.SHI"), Dm("S3.SHI"), "dxf 2 S3",
                                  "header 0.0 -3.0 10.0 20.0", "append S1", "remove S1", "append S2", "remove S2",
                                  "append S3", "remove S3", "trailer"}));
    EXPECT_EQ(FileBytes(MakePath("DXF", "DMmap1.dxf")),
              "HEADER 0.0 -3.0 10.0 20.0\r\nbody of S1\r\nbody of S3\r\nTRAILER\r\n");
    EXPECT_FALSE(Exists(MakePath("DXF", "S1.dfTmp")));
    EXPECT_FALSE(Exists(MakePath("DXF", "S3.dfTmp")));
}

TEST_F(BatchRunTest, EmptyMergedDrawingKeepsTheInitialExtents) {
    SetConversionMode(run_.options, 2);
    List({"S1.SHI"}, "SHI", {0});
    RunBatchConversion(run_);
    EXPECT_EQ(StepCalls(), (Calls{"header 100000000000000000000.0 100000000000000000000.0 "
                                  "-100000000000000000000.0 -100000000000000000000.0",
                                  "trailer"}));
    const SheetExtents& merged = run_.batch.mergedExtents;
    EXPECT_EQ(merged.minX, 1e20);
    EXPECT_EQ(merged.maxY, -1e20);
    EXPECT_TRUE(Exists(MakePath("DXF", "DMmap1.dxf")));
}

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
    std::filesystem::remove(MakePath("DXF", "DMmap1.dxf"));
    RunBatchConversion(run_);
    EXPECT_EQ(run_.batch.mergedExtents.minX, 1);
    EXPECT_FALSE(Exists(MakePath("DXF", "DMmap1.dxf")));
}

struct MergedOutcome : BatchObserver {
    int calls = 0;
    bool ok = true;
    void mergedWritten(bool written, const char*) override {
        ++calls;
        ok = written;
    }
};

TEST_F(BatchRunTest, MergedDrawingThatCannotBeWrittenLeavesThePieces) {
    SetConversionMode(run_.options, 2);
    List({"S1.SHI"}, "SHI", {1});
    test::Doubles().headerFails = true;
    MergedOutcome outcome;
    RunBatchConversion(run_, &outcome);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(Exists(MakePath("DXF", "DMmap1.dxf")));
    EXPECT_TRUE(Exists(MakePath("DXF", "S1.dfTmp")));
}

TEST_F(BatchRunTest, MissingOutputFolderIsReported) {
    SetConversionMode(run_.options, 2);
    List({"S1.SHI"}, "SHI", {0});
    std::filesystem::remove_all("DXF");
    MergedOutcome outcome;
    RunBatchConversion(run_, &outcome);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(StepCalls(), Calls{});
}

}  // namespace
}  // namespace kelvorin
