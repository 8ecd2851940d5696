#include "app/ModeDlg.h"

#include <memory>

#include <filesystem>

#include "DialogDriver.h"
#include "Doubles.h"
#include "app/ConvertApp.h"
#include "app/Resources.h"
#include "app/SettingDlg.h"
#include "batch/ConversionOptions.h"
#include "batch/DmFileTable.h"

namespace kelvorin::test {
namespace {

using namespace std::string_literals;

// The whole program: start-up, mode dialog, settings dialog, batch run, exit.
class ProgramTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        ResetDoubles();
        PutFile("curInf.bin", "\x01\x00" "SHI\x00\x00\x00\x00\x00"s);
        PutFile("DM/A1.SHI", "x");
        PutFile("DM/B2.SHI", "x");
    }

    // Runs the program; the application object (and its run) stays for the
    // test to look at afterwards.
    int RunProgram() {
        app_ = std::make_unique<CConvertApp>();
        char name[] = "kelvorin";
        char* argv[] = {name, nullptr};
        return app_->Run(1, argv);
    }

    std::unique_ptr<CConvertApp> app_;

    // Picks a mode in the mode dialog and presses OK with the Enter key.
    void ChooseMode(int buttonId, std::function<void(ui::Dialog&)> settingSteps) {
        WhenShown(kModeDialogResource, [this, buttonId, settingSteps](ui::Dialog& d) {
            EXPECT_TRUE(IsChecked(d, kIdModePerSheet)) << "the first mode is checked at every start";
            EXPECT_TRUE(HasIcon(d));
            WhenShown(kSettingDialogResource, settingSteps);
            Click(d, buttonId);
            PressKey(d, Key::Return);
        });
    }
};

TEST_F(ProgramTest, CancelInTheModeDialogConvertsNothing) {
    for (const bool escape : {false, true}) {
        ResetDoubles();
        WhenShown(kModeDialogResource, [escape](ui::Dialog& d) {
            if (escape) {
                PressKey(d, Key::Escape);
            } else {
                Click(d, ui::kIdCancel);
            }
        });
        std::filesystem::remove(dir() / "curInf.bin");
        EXPECT_EQ(RunProgram(), 0);
        EXPECT_EQ(BatchRuns().calls, 0);
        EXPECT_EQ(StrokeCalls().loads, 1);
        EXPECT_EQ(StrokeCalls().frees, 1);
        EXPECT_EQ(FileBytes("curInf.bin"), "\x00\x00SHI\x00\x00\x00\x00\x00"s) << "written at exit all the same";
    }
}

TEST_F(ProgramTest, CancelInTheSettingsDialogEndsTheProgram) {
    ChooseMode(kIdModeMerged, [](ui::Dialog& d) {
        EXPECT_EQ(static_cast<CSettingDlg&>(d).run().options.mode, 2);
        EXPECT_FALSE(IsEnabled(d, kIdRealLength));
        EXPECT_FALSE(IsEnabled(d, kIdScaledDrawing));
        EXPECT_FALSE(IsEnabled(d, kIdOutputGroup));
        // Read at start-up; what is found afterwards was written at exit.
        std::filesystem::remove("curInf.bin");
        Click(d, ui::kIdCancel);
    });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(BatchRuns().calls, 0);
    EXPECT_EQ(FileBytes("curInf.bin"), "\x01\x00" "SHI\x00\x00\x00\x00\x00"s);
    EXPECT_FALSE(app_->m_run.table.held);
    for (const ui::Dialog* dialog : ui::LiveDialogs()) {
        EXPECT_FALSE(dialog->IsWindowVisible()) << dialog->resource().id << " still shown";
    }
}

TEST_F(ProgramTest, SettingsOfARefusedOkAreWrittenAtExit) {
    ChooseMode(kIdModePerSheet, [](ui::Dialog& d) {
        Type(d, kIdExtension, "DM");
        ClickEntry(d, kIdKanjiCodeList, 0);
        Click(d, kIdSettingOk);  // nothing listed: refused after storing
        Click(d, ui::kIdCancel);
    });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(BatchRuns().calls, 0);
    EXPECT_EQ(messages(), Texts({std::string("変換すべきファイルがありません")}));
    EXPECT_EQ(FileBytes("curInf.bin"), "\x00\x00" "DM\x00\x00\x00\x00\x00\x00"s);
}

TEST_F(ProgramTest, OkRunsTheBatchUnderTheNoticeAndEnds) {
    ChooseMode(kIdModeRelative, [](ui::Dialog& d) {
        EXPECT_TRUE(IsEnabled(d, kIdRealLength));
        Type(d, kIdExtension, "shi");
        ClickEntry(d, kIdKanjiCodeList, 0);
        Click(d, kIdShowFiles);
        Click(d, kIdSelectAll);
        Click(d, kIdAnnotationStrokes);
        Click(d, kIdScaledDrawing);
        Type(d, kIdScale, "2500");
        Click(d, kIdSettingOk);
    });
    EXPECT_EQ(RunProgram(), 0);

    const BatchRunRecord& run = BatchRuns();
    ASSERT_EQ(run.calls, 1);
    EXPECT_EQ(run.options.mode, 3);
    EXPECT_EQ(run.options.kanjiCode, 0);
    EXPECT_STREQ(run.options.extension, "shi");
    EXPECT_EQ(run.options.annotationStyle, 1);
    EXPECT_EQ(run.options.symbolStyle, 0);
    EXPECT_EQ(run.options.outputScaling, 1);
    EXPECT_EQ(run.options.scaleDenominator, 2500.0);
    EXPECT_EQ(run.names, std::vector<std::string>({"A1.SHI", "B2.SHI"}));
    EXPECT_EQ(run.selected, std::vector<std::int16_t>({1, 1}));
    EXPECT_TRUE(run.noticeVisible);
    EXPECT_TRUE(run.noticeEnabled);
    EXPECT_EQ(run.noticeText, std::string("ＤＸＦ変換を実行中です・・・"));
    EXPECT_FALSE(run.modeDialogEnabled);

    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(FileBytes("curInf.bin"), "\x00\x00shi\x00\x00\x00\x00\x00"s);
    EXPECT_EQ(StrokeCalls().frees, 1);
    for (const ui::Dialog* dialog : ui::LiveDialogs()) {
        EXPECT_FALSE(dialog->IsWindowVisible()) << dialog->resource().id << " still shown";
    }
}

TEST_F(ProgramTest, TheEndOfARunSaysWhatWasNotConvertedOrWarned) {
    const auto selectAll = [](ui::Dialog& d) {
        Click(d, kIdShowFiles);
        Click(d, kIdSelectAll);
        Click(d, kIdSettingOk);
    };
    const std::string failedHeading = std::string("変換できなかったファイルがあります");
    const std::string warnedHeading = std::string("警告のあるファイルがあります");
    struct Case {
        const char* what;
        int modeButton;
        std::vector<ScriptedSheet> script;
        bool mergedWritten;
        int exitCode;
        Texts messages;  // the lines of each message
    };
    constexpr dm::DmStatus ok = dm::kDmOk;
    constexpr IntermediateStatus drawn = kIntermediateConverted;
    const Case cases[] = {
        {"a failure and warnings", kIdModePerSheet,
         {{dm::kDmFileNotOpened, drawn, {}}, {ok, drawn, {{"number-missing", 3}, {"unknown-tag", 1}}}}, true, 1,
         {failedHeading + "\n\nA1.SHI: the DM reader failed",
          warnedHeading + "\n\nB2.SHI: number-missing ×3, unknown-tag ×1"}},
        {"warnings only", kIdModePerSheet, {{ok, drawn, {}}, {ok, drawn, {{"text-cut", 2}}}}, true, 0,
         {warnedHeading + "\n\nB2.SHI: text-cut ×2"}},
        {"a truncated sheet", kIdModePerSheet, {{ok, drawn, {{"sheet-truncated", 1}}}, {ok, drawn, {}}}, true, 0,
         {warnedHeading + "\n\nA1.SHI: sheet-truncated（ファイルが途中で切れています） ×1"}},
        {"a DXF failure", kIdModePerSheet, {{ok, kIntermediateOutputFailed, {{"text-cut", 1}}}}, true, 1,
         {failedHeading + "\n\nA1.SHI: the DXF conversion failed"}},
        {"no merged drawing", kIdModeMerged, {}, false, 1,
         {failedHeading + "\n\nDXF/DMmap1.dxf: the merged drawing could not be written"}},
        {"everything converted", kIdModePerSheet, {}, true, 0, {}},
    };
    for (const Case& c : cases) {
        ResetDoubles();
        BatchRuns().script = c.script;
        BatchRuns().mergedWritten = c.mergedWritten;
        const std::size_t before = messages().size();
        ChooseMode(c.modeButton, selectAll);
        EXPECT_EQ(RunProgram(), c.exitCode) << c.what;
        EXPECT_EQ(Since(messages(), before), c.messages) << c.what;
        // The notice named each sheet with its place in the run, the bar
        // standing at the sheets done before it.
        EXPECT_EQ(BatchRuns().sheetLines, Texts({"1 / 2: A1.SHI", "2 / 2: B2.SHI"})) << c.what;
        EXPECT_EQ(BatchRuns().barValues, std::vector<int>({0, 1})) << c.what;
    }
}

TEST_F(ProgramTest, ModeIsTheCheckedButtonPlusOne) {
    for (const auto& [button, mode] : {std::pair{kIdModePerSheet, 1}, {kIdModeMerged, 2}, {kIdModeRelative, 3}}) {
        ResetDoubles();
        ChooseMode(button, [](ui::Dialog& d) {
            Click(d, kIdShowFiles);
            ClickEntry(d, kIdFileList, 1);
            Click(d, kIdSettingOk);
        });
        RunProgram();
        ASSERT_EQ(BatchRuns().calls, 1);
        EXPECT_EQ(BatchRuns().options.mode, mode);
        EXPECT_EQ(BatchRuns().selected, std::vector<std::int16_t>({0, 1}));
        EXPECT_EQ(BatchRuns().options.kanjiCode, 1) << "the stored code stays when the list is not touched";
    }
}

}  // namespace
}  // namespace kelvorin::test
