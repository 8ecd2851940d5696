/*
 * Plays the events of a batch run into a RunSummary, without converting anything, and checks what
 * it concludes. A list of sheets, each with the way it ends, is turned into the matching sequence
 * of observer calls. The tests then ask whether the run converted everything and what became of
 * each sheet. The order of the calls matters, as each sheet is started before its other events
 * arrive and the merged drawing is reported last.
 */
#include "batch/RunSummary.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/Paths.h"

namespace kelvorin {
namespace {

// Feeds a summary the events of one sheet as the batch sends them.
struct Sheet {
    // Must end in a dot and three letters, because the base name is made by cutting four
    // characters: A.SHI gives A.
    const char* name;
    enum class Ends { Converted, WithWarnings, DmFailed, DxfFailed, NotRegular, Interrupted } ends;
};

// The merged result is passed on in mode 2 only; in the other modes the argument has no effect.
RunSummary Summarise(int mode, const std::vector<Sheet>& sheets, MergedOutcome::Result merged) {
    RunSummary summary(mode, true);
    int index = 0;
    for (const Sheet& sheet : sheets) {
        const std::string name = sheet.name;
        summary.entryStarted(index, sheet.name, name.substr(0, name.size() - 4).c_str());
        using Ends = Sheet::Ends;
        if (sheet.ends == Ends::NotRegular) {
            // A refused entry gets no conversion status and no warnings after its start, but it
            // still uses up an index.
            summary.entryRefused(index, kRefusalNotRegularFile);
        } else if (sheet.ends == Ends::Interrupted) {
            summary.interrupted(index, SIGTERM);
            // Sheets after the interrupted one are never started, and the index is not advanced,
            // so the interrupted sheet is not in the count given to the merged outcome.
            break;
        } else {
            const bool dmFailed = sheet.ends == Ends::DmFailed;
            summary.dmConverted(index, dmFailed ? dm::DmStatus::kDmFileNotOpened : dm::DmStatus::kDmOk);
            // A sheet whose DM conversion failed has no intermediate data, so it is neither read
            // nor given a DXF status. One that fails in the DXF step is read but reports no entity
            // counts.
            if (!dmFailed) {
                SummaryRecord record{};
                record.zone = 9;
                summary.sheetRead(index, record, SheetExtents{1, 2, 3, 4});
                const bool dxfFailed = sheet.ends == Ends::DxfFailed;
                if (!dxfFailed) summary.entitiesWritten(index, EntityCounts{{{"LINE", 3}}, {{"0-  12", 3}}});
                summary.dxfConverted(index, dxfFailed ? IntermediateStatus::kIntermediateOutputFailed : IntermediateStatus::kIntermediateConverted);
            }
            WarningCollector warnings;
            if (sheet.ends == Ends::WithWarnings) warnings.add("number-missing", 7, "a field holds no number");
            // Sent for failed sheets too, with an empty collector unless the sheet is meant to
            // have warnings.
            summary.sheetWarnings(index, warnings);
        }
        ++index;
    }
    if (mode == 2) summary.mergedWritten(MergedOutcome{merged, platform::MakePath("DXF", kMergedDrawingName), index});
    return summary;
}

TEST(RunSummaryTest, OneRuleForARunThatConvertedEverything) {
    using Ends = Sheet::Ends;
    using Merged = MergedOutcome::Result;
    struct Case {
        const char* what;
        int mode;
        std::vector<Sheet> sheets;
        Merged merged;
        // With this set, a sheet that converted with warnings no longer counts as converted;
        // without it the same run passes.
        bool strict;
        bool all;
    };
    const Case cases[] = {
        {"every sheet converted", 1, {{"A.SHI", Ends::Converted}, {"B.SHI", Ends::Converted}}, Merged::Written, false,
         true},
        {"warnings", 1, {{"A.SHI", Ends::WithWarnings}}, Merged::Written, false, true},
        {"warnings, strict", 1, {{"A.SHI", Ends::WithWarnings}}, Merged::Written, true, false},
        {"a DM failure", 1, {{"A.SHI", Ends::Converted}, {"B.SHI", Ends::DmFailed}}, Merged::Written, false, false},
        {"a DXF failure", 3, {{"A.SHI", Ends::DxfFailed}}, Merged::Written, false, false},
        {"a FIFO left out", 1, {{"A.SHI", Ends::Converted}, {"F.SHI", Ends::NotRegular}}, Merged::Written, false,
         false},
        {"interrupted", 1, {{"A.SHI", Ends::Converted}, {"B.SHI", Ends::Interrupted}}, Merged::Written, false, false},
        {"mode 2, merged", 2, {{"A.SHI", Ends::Converted}}, Merged::Written, false, true},
        {"mode 2, not merged", 2, {{"A.SHI", Ends::Converted}}, Merged::NotWritten, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunSummary summary = Summarise(c.mode, c.sheets, c.merged);
        // The last argument is the number of entries selected, which includes those an
        // interruption kept from finishing.
        EXPECT_EQ(summary.allConverted({}, c.strict, static_cast<int>(c.sheets.size())), c.all);
    }
    // An entry the listing left out counts as well, and one selected that the
    // run never got to.
    const RunSummary one = Summarise(1, {{"A.SHI", Ends::Converted}}, Merged::Written);
    // The one selected sheet did convert, so the left-out entry alone makes this false.
    EXPECT_FALSE(one.allConverted({LeftOutDmFile{"X.SHI", kNameTooLong}}, false, 1));
    // Two were selected but only one has a result: sheets without any events must not pass
    // unnoticed.
    EXPECT_FALSE(one.allConverted({}, false, 2));
}

TEST(RunSummaryTest, KeepsWhatEachSheetBecame) {
    using Ends = Sheet::Ends;
    const RunSummary summary = Summarise(
        1, {{"A.SHI", Ends::Converted}, {"B.SHI", Ends::NotRegular}, {"C.SHI", Ends::Interrupted}},
        MergedOutcome::Result::Written);
    // An assertion, not an expectation, because the lines below index the list and keep a
    // reference into it.
    ASSERT_EQ(summary.sheets().size(), 3u);
    const SheetResult& a = summary.sheets()[0];
    EXPECT_EQ(a.status, SheetStatus::Converted);
    EXPECT_EQ(a.output, platform::MakePath("DXF", "A.DXF"));
    EXPECT_EQ(a.zone, 9);
    EXPECT_EQ(a.entities.byType.at("LINE"), 3);
    EXPECT_EQ(summary.sheets()[1].status, SheetStatus::LeftOut);
    // The list from the listing is empty, so the one entry is B.SHI, which the run itself refused.
    EXPECT_EQ(summary.allLeftOut({}).size(), 1u);
    EXPECT_TRUE(summary.sheets()[2].interrupted);
    EXPECT_EQ(summary.sheets()[2].reason, "interrupted");
    EXPECT_EQ(summary.interruptSignal(), SIGTERM);
    // Only A.SHI counts: B.SHI was left out and C.SHI was interrupted.
    EXPECT_EQ(summary.finished(), 1);

    // In mode 2 a merged drawing that was not written holds no sheet.
    const RunSummary merged = Summarise(2, {{"A.SHI", Ends::Converted}}, MergedOutcome::Result::NotWritten);
    // Both conversion steps of the sheet succeeded, yet its output is empty, since in mode 2 that
    // depends on the merged drawing, whose result arrives after the sheet's own events.
    EXPECT_EQ(merged.sheets()[0].output, "");
    EXPECT_FALSE(merged.mergedOk());
}

}  // namespace
}  // namespace kelvorin
