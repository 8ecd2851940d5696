// The report read back as its writer wrote it.
#include "report/RunReportJson.h"

#include <gtest/gtest.h>

#include <string>

#include "batch/BatchRun.h"
#include "batch/DmFileTable.h"

namespace kelvorin {
namespace {

// A report of everything the reader takes back: read and written again, it
// is the same text.
TEST(RunReportReadTest, WhatItReadsWritesTheSameReport) {
    // The report is filled by hand with values that differ from field to field, so two fields
    // swapped in reading would change the text written the second time.
    RunReport report;
    report.run.version = "0.1.0";
    report.run.workingDirectory = "/work/dm maps";
    report.run.mode = 2;
    report.run.startTime = "2027-01-02T07:00:00Z";
    report.run.endTime = "2027-01-02T07:00:09Z";
    report.run.exitStatus = 130;
    report.run.interrupted = "SIGINT";
    report.selected = 4;
    report.converted = 1;
    report.convertedWithWarnings = 1;
    report.notConverted = 2;
    report.leftOutCount = 1;
    report.merged = true;
    report.mergedPath = "DXF/DMmap1.dxf";
    report.mergedWritten = false;

    SheetResult converted;
    converted.dmName = "A.SHI";
    converted.status = SheetStatus::ConvertedWithWarnings;
    converted.dxfStatus = 1;
    converted.converted = true;
    converted.zone = 9;
    converted.crs = 6677;
    converted.extents = SheetExtents{-50000.0, -8000.0, -49700.5, -7600.25};
    converted.entities.byType = {{"POLYLINE", 12}, {"TEXT", 3}};
    converted.entities.byLayer = {{"0-2101", 12}, {"0-7101", 3}};
    // The two warnings fill different arguments: the first has 55 and no code, the second has 0
    // and the code 2101, so both shapes go through the text.
    converted.warnings.add("number-missing", 55, "");
    converted.warnings.add("unknown-tag", 0, "", 2101, "");
    // This sheet and the next leave the status unset, so the default of SheetResult makes the
    // round trip too.
    SheetResult dmFailed;
    dmFailed.dmName = "B.SHI";
    dmFailed.reason = "the DM file has no second record";
    dmFailed.dmStatus = -2;
    SheetResult cutShort;
    cutShort.dmName = "C.SHI";
    cutShort.reason = "interrupted";
    cutShort.interrupted = true;
    cutShort.dxfStatus = 1;
    SheetResult special;
    special.dmName = "F.SHI";
    special.status = SheetStatus::LeftOut;
    special.reason = kRefusalNotRegularFile;
    // The checks at the end pick sheets by position: index 0 is the converted one and index 2 the
    // interrupted one, so keep this order.
    report.sheets = {converted, dmFailed, cutShort, special};
    report.leftOut = {LeftOutDmFile{"L.SHI", kNameTooLong}};

    const std::string json = report::RunReportJson(report);
    const std::optional<RunReport> read = report::ReadRunReport(json);
    ASSERT_TRUE(read);
    EXPECT_EQ(report::RunReportJson(*read), json);
    // Equal text proves only what the writer puts out, so these two flags are also looked up in
    // the structure that was read.
    EXPECT_TRUE(read->sheets[2].interrupted);
    EXPECT_TRUE(read->sheets[0].converted);
}

TEST(RunReportReadTest, CountsWarningsBeyondTheKeptOnesAndRefusesWhatIsNoReport) {
    const std::optional<RunReport> read = report::ReadRunReport(
        R"({"sheets": [{"dm": "A.SHI", "status": "converted-with-warnings", "dmStatus": "x",
            "warnings": {"byKind": [{"kind": "number-missing", "count": 3}],
                         "list": [{"kind": "number-missing", "record": 7}], "truncated": true}}]})");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->sheets.size(), 1u);
    // The kind has a count of 3 but the list holds one entry, so the total must come from the
    // count and not from the length of the list.
    EXPECT_EQ(read->sheets[0].warnings.count("number-missing"), 3);
    EXPECT_EQ(read->sheets[0].warnings.kinds().front().firstRecords.front(), 7);
    EXPECT_EQ(read->sheets[0].dmStatus, 0) << "a value of another type reads as the default";
    // A wrong type deep inside a sheet falls back to a default, but an unusable whole is refused:
    // empty text, cut-off JSON, an array at the top, a number in place of the sheets, or plain
    // words.
    for (const char* text : {"", "{", "[]", R"({"sheets": 3})", "kelvorin-convert: nothing to convert"}) {
        EXPECT_FALSE(report::ReadRunReport(text)) << text;
    }
}

}  // namespace
}  // namespace kelvorin
