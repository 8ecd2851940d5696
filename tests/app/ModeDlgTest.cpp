#include "app/ModeDlg.h"

#include <csignal>
#include <memory>

#include <filesystem>
#include <optional>

#include "DialogDriver.h"
#include "Doubles.h"
#include "app/ConvertApp.h"
#include "app/Resources.h"
#include "app/SettingDlg.h"
#include "batch/ConversionOptions.h"
#include "batch/DmFileTable.h"
#include "platform/Interrupt.h"
#include "platform/RunLock.h"
#include "support/ChildCase.h"

namespace kelvorin::test {
namespace {

using namespace std::string_literals;

// The whole program: start-up, mode dialog, settings dialog, batch run, exit.
class ProgramTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The records are shared by the whole test binary, so what an earlier test left must go
        // first.
        ResetDoubles();
        // Two bytes of kanji code, low byte first, then the extension filled up with zeros to
        // eight bytes: here code 1 and "SHI", ten bytes in all. The s suffix keeps the zeros, at
        // which a plain C string would end.
        PutFile("curInf.bin", "\x01\x00" "SHI\x00\x00\x00\x00\x00"s);
        PutFile("DM/A1.SHI", "x");
        PutFile("DM/B2.SHI", "x");
    }

    // Runs the program; the application object (and its run) stays for the
    // test to look at afterwards.
    int RunProgram(std::optional<std::filesystem::path> gisConverter = std::nullopt) {
        app_ = std::make_unique<CConvertApp>();
        if (gisConverter) app_->m_gisConverter = *gisConverter;
        return RunProgramOver(*app_, dir().string());
    }

    std::unique_ptr<CConvertApp> app_;

    // The message at the end of every run: what it did, then the output
    // folder in full and the question whether to open it.
    std::string EndMessage(const std::string& what) const {
        return what + "\n\n出力フォルダ：" + (dir() / "DXF").string() + "\n出力フォルダを開きますか？";
    }

    // Picks a mode in the mode dialog and presses OK with the Enter key.
    void ChooseMode(int buttonId, std::function<void(ui::Dialog&)> settingSteps) {
        WhenShown(kModeDialogResource, [this, buttonId, settingSteps](ui::Dialog& d) {
            EXPECT_TRUE(IsChecked(d, kIdModePerSheet)) << "the first mode is checked at every start";
            EXPECT_TRUE(HasIcon(d));
            // Queued before the mode is confirmed, because the settings dialog opens as a result
            // of that. In tests that cancel the mode dialog this step is not used.
            WhenShown(kSettingDialogResource, settingSteps);
            Click(d, buttonId);
            // The key comes last, as it confirms the dialog through its default button and so ends
            // this step's use of it.
            PressKey(d, Key::Return);
        });
    }
};

TEST_F(ProgramTest, CancelInTheModeDialogConvertsNothing) {
    for (const bool escape : {false, true}) {
        // The counts below are expected to be exactly 1, so each way of cancelling starts from
        // fresh records.
        ResetDoubles();
        WhenShown(kModeDialogResource, [escape](ui::Dialog& d) {
            if (escape) {
                PressKey(d, Key::Escape);
            } else {
                Click(d, ui::kIdCancel);
            }
        });
        // Without a settings file the program starts from its defaults, which are code 0 and "SHI"
        // as the check below shows. In the second pass this also removes the file that the first
        // one wrote.
        std::filesystem::remove(dir() / "curInf.bin");
        EXPECT_EQ(RunProgram(), 0);
        EXPECT_EQ(BatchRuns().calls, 0);
        EXPECT_EQ(StrokeCalls().loads, 1);
        EXPECT_EQ(StrokeCalls().frees, 1);
        EXPECT_EQ(FileBytes("curInf.bin"), "\x00\x00SHI\x00\x00\x00\x00\x00"s) << "written at exit all the same";
    }
}

TEST_F(ProgramTest, CancelInTheSettingsDialogEndsTheProgram) {
    ChooseMode(kIdModeMerged, [this](ui::Dialog& d) {
        EXPECT_EQ(static_cast<CSettingDlg&>(d).run().options.mode, 2);
        EXPECT_FALSE(IsEnabled(d, kIdRealLength));
        EXPECT_FALSE(IsEnabled(d, kIdScaledDrawing));
        EXPECT_FALSE(IsEnabled(d, kIdOutputGroup));
        // Read at start-up; what is found afterwards was written at exit.
        std::filesystem::remove(dir() / "curInf.bin");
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
        // The directory holds only SHI files, so nothing matches this extension and OK has nothing
        // to convert.
        Type(d, kIdExtension, "DM");
        ClickEntry(d, kIdKanjiCodeList, 0);
        Click(d, kIdSettingOk);  // nothing listed: refused after storing
        // The refused OK leaves the dialog open, so the program needs this to end.
        Click(d, ui::kIdCancel);
    });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(BatchRuns().calls, 0);
    EXPECT_EQ(messages(), Texts({std::string("変換すべきファイルがありません")}));
    // The literal is split because D is a hexadecimal digit: written together, "\x00DM" would take
    // it into the escape. Two letters need six zeros to fill the eight bytes.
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

    EXPECT_TRUE(run.onWorkerThread) << "the batch blocks the dialogs' thread";
    EXPECT_EQ(messages(), Texts({EndMessage("2 個のファイルを変換しました")}));
    EXPECT_EQ(FileBytes("curInf.bin"), "\x00\x00shi\x00\x00\x00\x00\x00"s);
    // The program's stroke data, and the copy the request's check at OK
    // looked at, are each released.
    EXPECT_EQ(StrokeCalls().frees, StrokeCalls().loads);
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
        Texts messages;  // the lines of each message, the end message last
        ui::MessageKind endKind;
    };
    constexpr dm::DmStatus ok = dm::DmStatus::kDmOk;
    constexpr IntermediateStatus drawn = IntermediateStatus::kIntermediateConverted;
    using Kind = ui::MessageKind;
    const Case cases[] = {
        {"a failure and warnings", kIdModePerSheet,
         {{dm::DmStatus::kDmFileNotOpened, drawn, {}}, {ok, drawn, {{"number-missing", 3}, {"unknown-tag", 1}}}}, true, 1,
         {failedHeading + "\n\nA1.SHI: ＤＭファイルを開けません",
          warnedHeading + "\n\nB2.SHI: 数値の欄が空か数値ではありません（０として読みました） ×3、"
                          "要素でないレコードを読み飛ばしました ×1",
          EndMessage("1 個のファイルを変換しました\nそのうち 1 個には警告があります\n変換できなかったものが 1 件あります")},
         Kind::Warning},
        {"warnings with a hint", kIdModePerSheet, {{ok, drawn, {}}, {ok, drawn, {{"kanji-code-suspect", 2}}}}, true, 0,
         {warnedHeading + "\n\nB2.SHI: 注記の文字が指定の漢字コードに合いません ×2\n\n"
                          "漢字コードを「ＪＩＳ」にしてみてください",
          EndMessage("2 個のファイルを変換しました\nそのうち 1 個には警告があります")},
         Kind::Warning},
        {"a truncated sheet", kIdModePerSheet, {{ok, drawn, {{"sheet-truncated", 1}}}, {ok, drawn, {}}}, true, 0,
         {warnedHeading + "\n\nA1.SHI: ファイルが途中で終わっています（要素数が足りません） ×1",
          EndMessage("2 個のファイルを変換しました\nそのうち 1 個には警告があります")},
         Kind::Warning},
        {"a DXF failure", kIdModePerSheet, {{ok, IntermediateStatus::kIntermediateOutputFailed, {{"text-cut", 1}}}}, true, 1,
         {failedHeading + "\n\nA1.SHI: 出力するＤＸＦファイルを作成または書き込みできません",
          EndMessage("1 個のファイルを変換しました\n変換できなかったものが 1 件あります")},
         Kind::Warning},
        {"no merged drawing", kIdModeMerged, {}, false, 1,
         {failedHeading + "\n\nDXF/DMmap1.dxf：一枚図面を書けませんでした（前の図面は残っています）",
          EndMessage("2 個のファイルを変換しました\n変換できなかったものが 1 件あります")},
         Kind::Warning},
        {"everything converted", kIdModePerSheet, {}, true, 0, {EndMessage("2 個のファイルを変換しました")},
         Kind::Information},
    };
    for (const Case& c : cases) {
        ResetDoubles();
        BatchRuns().script = c.script;
        BatchRuns().mergedWritten = c.mergedWritten;
        const std::size_t before = messages().size();
        ChooseMode(c.modeButton, selectAll);
        EXPECT_EQ(RunProgram(), c.exitCode) << c.what;
        EXPECT_EQ(Since(messages(), before), c.messages) << c.what;
        ASSERT_FALSE(messageKinds().empty());
        EXPECT_EQ(messageKinds().back(), c.endKind) << c.what;
        EXPECT_TRUE(questions().back()) << c.what;
        // The notice named each sheet with its place in the run, the bar
        // standing at the sheets done before it.
        EXPECT_EQ(BatchRuns().sheetLines, Texts({"1 / 2: A1.SHI", "2 / 2: B2.SHI"})) << c.what;
        EXPECT_EQ(BatchRuns().barValues, std::vector<int>({0, 1})) << c.what;
    }
    EXPECT_TRUE(openedFolders().empty()) << "the answer was no";
}

TEST_F(ProgramTest, TheEndMessageOpensTheOutputFolder) {
    AnswerQuestions(ui::kIdYes);
    ChooseMode(kIdModePerSheet, [](ui::Dialog& d) {
        Click(d, kIdShowFiles);
        Click(d, kIdSelectAll);
        Click(d, kIdSettingOk);
    });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(openedFolders(), Texts({(dir() / "DXF").string()}));
}

// Cancel, the close button and Escape of the notice stop the run as an
// interrupt does: the sheet under way is cut short, the rest is not
// converted, the end says so, and the status is 1. An interrupt by a signal
// names itself.
TEST_F(ProgramTest, CancellingTheNoticeStopsTheRun) {
    PutFile("DM/C3.SHI", "x");
    struct Case {
        const char* what;
        std::function<void(ui::Dialog&)> stop;
        Texts messages;
    };
    const std::string heading = "変換できなかったファイルがあります\n\n";
    const Texts cancelled = {
        heading + "B2.SHI: 変換を中止したため変換していません（書きかけの出力は消しました）\n"
                  "1 個のファイル：変換を中止したため変換していません",
        EndMessage("変換を中止しました\n\n1 個のファイルを変換しました\n変換できなかったものが 2 件あります")};
    const Case cases[] = {
        {"Cancel", [](ui::Dialog& notice) { Click(notice, ui::kIdCancel); }, cancelled},
        {"the close button", [](ui::Dialog& notice) { CloseWindow(notice); }, cancelled},
        {"SIGTERM", [](ui::Dialog&) { platform::RequestInterrupt(SIGTERM); },
         {heading + "B2.SHI: 変換が中断されたため（SIGTERM）変換していません（書きかけの出力は消しました）\n"
                    "1 個のファイル：変換が中断されたため（SIGTERM）変換していません",
          EndMessage("変換が中断されました（SIGTERM）\n\n1 個のファイルを変換しました\n変換できなかったものが 2 件あります")}},
#ifndef _WIN32
        // The terminal closed: the end names that signal, as the report does.
        {"SIGHUP", [](ui::Dialog&) { platform::RequestInterrupt(SIGHUP); },
         {heading + "B2.SHI: 変換が中断されたため（SIGHUP）変換していません（書きかけの出力は消しました）\n"
                    "1 個のファイル：変換が中断されたため（SIGHUP）変換していません",
          EndMessage("変換が中断されました（SIGHUP）\n\n1 個のファイルを変換しました\n変換できなかったものが 2 件あります")}},
#endif
    };
    for (const Case& c : cases) {
        ResetDoubles();
        BatchRuns().stepBefore = 1;
        bool noticeStayed = false;
        BatchRuns().step = [&](ui::Dialog& notice) {
            c.stop(notice);
            noticeStayed = notice.IsWindowVisible();
        };
        const std::size_t before = messages().size();
        ChooseMode(kIdModePerSheet, [](ui::Dialog& d) {
            Click(d, kIdShowFiles);
            Click(d, kIdSelectAll);
            Click(d, kIdSettingOk);
        });
        EXPECT_EQ(RunProgram(), 1) << c.what;
        EXPECT_TRUE(noticeStayed) << c.what << ": the notice stays up until the run has stopped";
        EXPECT_EQ(BatchRuns().sheetLines, Texts({"1 / 3: A1.SHI"})) << c.what;
        EXPECT_EQ(Since(messages(), before), c.messages) << c.what;
    }
}

// The run lock is the run's alone: taken at the settings dialog's OK and
// given back at the end. Held by another run, OK says so and the dialog
// stays for another try.
TEST_F(ProgramTest, TheLockIsTakenAtOkForTheRunAlone) {
    platform::RunLock other;
    WhenShown(kModeDialogResource, [this, &other](ui::Dialog& d) {
        EXPECT_EQ(other.acquire(folder()), platform::RunLock::Result::Acquired) << "the idle program holds no lock";
        WhenShown(kSettingDialogResource, [this, &other](ui::Dialog& s) {
            Click(s, kIdShowFiles);
            Click(s, kIdSelectAll);
            Click(s, kIdSettingOk);
            ASSERT_EQ(messages().size(), 1u);
            EXPECT_EQ(messages().back(), "作業フォルダ " + dir().string() +
                                             " では別の変換が実行中です\n\n終わってからもう一度ＯＫを押してください");
            EXPECT_TRUE(s.IsWindowVisible());
            other.release();
            Click(s, kIdSettingOk);
        });
        Click(d, kIdModeOk);
    });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(BatchRuns().calls, 1);
    EXPECT_FALSE(Exists("kelvorin.lock")) << "given back at the end";
    EXPECT_EQ(other.acquire(folder()), platform::RunLock::Result::Acquired);
}

// A folder given as the argument is the working folder, named in full.
// A relative folder is the current directory's: the case runs in a child of
// the test program whose current directory is the scratch directory.
TEST_F(ProgramTest, AFolderArgumentIsTheWorkingFolder) {
    if (!test::InChildCase()) return test::RunInChild(dir(), dir());
    std::filesystem::remove(dir() / "curInf.bin");
    PutFile("work/DM/W1.SHI", "x");
    PutFile("work/Def/dxfhdr.txt", "x");
    std::filesystem::create_directories(dir() / "work" / "DXF");
    ChooseMode(kIdModePerSheet, [](ui::Dialog& d) {
        Click(d, kIdShowFiles);
        EXPECT_EQ(ListEntries(d, kIdFileList), Texts({"W1.SHI"}));
        Click(d, kIdSelectAll);
        Click(d, kIdSettingOk);
    });
    app_ = std::make_unique<CConvertApp>();
    EXPECT_EQ(RunProgramOver(*app_, "work/./"), 0);
    EXPECT_EQ(app_->m_run.directory, (dir() / "work").string());
    EXPECT_EQ(BatchRuns().names, Texts({"W1.SHI"}));
    ASSERT_FALSE(messages().empty());
    EXPECT_NE(messages().back().find((dir() / "work" / "DXF").string()), std::string::npos) << messages().back();
    EXPECT_TRUE(Exists("work/curInf.bin"));
    EXPECT_FALSE(Exists("curInf.bin"));

    // A folder that is not there: said, and nothing is touched.
    app_ = std::make_unique<CConvertApp>();
    const std::size_t before = messages().size();
    EXPECT_EQ(RunProgramOver(*app_, "nowhere"), 2);
    EXPECT_EQ(Since(messages(), before),
              Texts({"作業フォルダ " + (dir() / "nowhere").string() + " がありません"}));
    EXPECT_FALSE(Exists("curInf.bin"));
}

// The options beyond the settings dialog: reached from its button, stored
// at the options dialog's OK (Cancel keeps them), used by the run,
// remembered in their own file and shown again at the next start. The
// styled drawing turns on what kelvorin-convert --styled turns on; while it
// is chosen the declaration and the layer styles show on and take no click,
// and clearing it gives back the user's own choices of them.
TEST_F(ProgramTest, TheOptionsDialogRoundTrip) {
    const auto settings = [this](bool change) {
        return [this, change](ui::Dialog& s) {
            WhenShown(kOptionsDialogResource, [change](ui::Dialog& o) {
                EXPECT_TRUE(IsChecked(o, kIdFormatDxf));
                EXPECT_TRUE(IsEnabled(o, kIdFormatGeoPackage));
                EXPECT_TRUE(IsEnabled(o, kIdFormatShapefile));
                EXPECT_FALSE(IsEnabled(o, kIdDatumJgd2011)) << "the datum of a GIS output only";
                EXPECT_EQ(IsChecked(o, kIdStyled), !change);
                EXPECT_EQ(IsChecked(o, kIdDeclareCodepage), !change);
                EXPECT_EQ(IsChecked(o, kIdLayerStyles), !change);
                EXPECT_EQ(IsEnabled(o, kIdDeclareCodepage), change);
                EXPECT_EQ(IsEnabled(o, kIdLayerStyles), change);
                EXPECT_EQ(IsChecked(o, kIdHeights), !change);
                EXPECT_EQ(IsChecked(o, kIdStrict), !change);
                if (!change) {
                    Click(o, kIdStyled);  // undone by Cancel
                    EXPECT_TRUE(IsChecked(o, kIdDeclareCodepage)) << "the user's own choice";
                    EXPECT_FALSE(IsChecked(o, kIdLayerStyles)) << "the user's own choice";
                    EXPECT_TRUE(IsEnabled(o, kIdLayerStyles));
                    Click(o, ui::kIdCancel);
                    return;
                }
                Click(o, kIdDeclareCodepage);
                Click(o, kIdStyled);
                EXPECT_TRUE(IsChecked(o, kIdLayerStyles));
                EXPECT_FALSE(IsEnabled(o, kIdLayerStyles));
                Click(o, kIdHeights);
                Click(o, kIdStrict);
                Click(o, kIdOptionsOk);
            });
            Click(s, kIdMoreOptions);
            Click(s, kIdShowFiles);
            Click(s, kIdSelectAll);
            Click(s, kIdSettingOk);
        };
    };
    BatchRuns().script = {{dm::DmStatus::kDmOk, IntermediateStatus::kIntermediateConverted, {{"text-cut", 1}}}};
    ChooseMode(kIdModePerSheet, settings(true));
    EXPECT_EQ(RunProgram(), 1) << "strict: a sheet with warnings is not converted";
    const auto expectStyled = [] {
        EXPECT_TRUE(BatchRuns().declareCodepage);
        EXPECT_TRUE(BatchRuns().layerStyles);
        EXPECT_TRUE(BatchRuns().linetypes);
        EXPECT_TRUE(BatchRuns().blocks);
        EXPECT_TRUE(BatchRuns().joinAnnotations);
        EXPECT_TRUE(BatchRuns().heights);
    };
    expectStyled();
    EXPECT_EQ(FileBytes("kelvorin-options.txt"),
              "format=dxf\r\ndatum=jgd2011\r\ndeclare-codepage=1\r\nlayer-styles=0\r\nstyled=1\r\nheights=1\r\n"
              "strict=1\r\nreport=0\r\nreport-file=kelvorin-report.json\r\n");

    ResetDoubles();
    ChooseMode(kIdModePerSheet, settings(false));
    EXPECT_EQ(RunProgram(), 0);
    // Read at the start, kept by Cancel.
    expectStyled();
}

// The GIS formats: disabled, with a note, where the program has no GIS
// converter; where its converter is missing, the settings dialog's OK says
// so, naming it, and stays open.
TEST_F(ProgramTest, AGisFormatNeedsTheConverter) {
    namespace fs = std::filesystem;
    const fs::path missing = dir() / "libexec" / "kelvorin-convert-gpkg";
    ChooseMode(kIdModePerSheet, [this, missing](ui::Dialog& s) {
        WhenShown(kOptionsDialogResource, [](ui::Dialog& o) {
            EXPECT_TRUE(IsEnabled(o, kIdFormatShapefile));
            Click(o, kIdFormatShapefile);
            EXPECT_TRUE(IsEnabled(o, kIdDatumTokyo));
            EXPECT_FALSE(IsEnabled(o, kIdStyled)) << "a drawing style";
            Click(o, kIdOptionsOk);
        });
        Click(s, kIdMoreOptions);
        Click(s, kIdShowFiles);
        Click(s, kIdSelectAll);
        Click(s, kIdSettingOk);
        ASSERT_FALSE(messages().empty());
        EXPECT_EQ(messages().back(),
                  "GIS 変換プログラム " + missing.string() + " がありません（Kelvorin を入れ直してください）");
        EXPECT_TRUE(s.IsWindowVisible());
        Click(s, ui::kIdCancel);
    });
    EXPECT_EQ(RunProgram(missing), 0) << "nothing ran";
    EXPECT_EQ(BatchRuns().calls, 0);
    EXPECT_NE(FileBytes("kelvorin-options.txt").find("format=shp\r\n"), std::string::npos);

    ChooseMode(kIdModePerSheet, [this](ui::Dialog& s) {
        WhenShown(kOptionsDialogResource, [](ui::Dialog& o) {
            EXPECT_TRUE(IsChecked(o, kIdFormatDxf)) << "a stored GIS format that cannot be written";
            EXPECT_FALSE(IsEnabled(o, kIdFormatGeoPackage));
            EXPECT_FALSE(IsEnabled(o, kIdFormatShapefile));
            EXPECT_EQ(o.GetDlgItemText(kIdFormatNote), "ＧｅｏＰａｃｋａｇｅ は kelvorin-convert で書けます");
            Click(o, ui::kIdCancel);
        });
        Click(s, kIdMoreOptions);
        Click(s, ui::kIdCancel);
    });
    RunProgram(fs::path());
}

#ifdef KELVORIN_APP_REPORT
// A report file chosen in the options dialog: checked at OK like the command
// line's (a file of the run is refused, naming it), then written after the
// run, as the command line writes it.
TEST_F(ProgramTest, TheReportOfTheOptionsIsCheckedAtOkAndWritten) {
    const auto chooseReport = [this](ui::Dialog& s, const std::string& name) {
        WhenShown(kOptionsDialogResource, [name](ui::Dialog& o) {
            EXPECT_TRUE(IsEnabled(o, kIdWriteReport));
            if (!IsChecked(o, kIdWriteReport)) Click(o, kIdWriteReport);
            Type(o, kIdReportName, name);
            Click(o, kIdOptionsOk);
        });
        Click(s, kIdMoreOptions);
    };
    ChooseMode(kIdModePerSheet, [this, chooseReport](ui::Dialog& s) {
        Click(s, kIdShowFiles);
        Click(s, kIdSelectAll);
        chooseReport(s, "kelvorin.lock");
        Click(s, kIdSettingOk);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_NE(messages().back().find("は変換に使うファイル"), std::string::npos) << messages().back();
        EXPECT_NE(messages().back().find((dir() / "kelvorin.lock").string()), std::string::npos) << messages().back();
        chooseReport(s, "run.json");
        Click(s, kIdSettingOk);
    });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(BatchRuns().calls, 1);
    const std::string json = FileBytes("run.json");
    EXPECT_NE(json.find("\"A1.SHI\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"B2.SHI\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"converted\""), std::string::npos) << json;
    EXPECT_EQ(FileBytes("kelvorin-options.txt").find("report=1\r\nreport-file=run.json\r\n") != std::string::npos, true);
}
#endif

TEST_F(ProgramTest, ModeIsTheCheckedButtonPlusOne) {
    // The first pair is spelled out to give the list its element type; the others are converted to
    // it.
    for (const auto& [button, mode] : {std::pair{kIdModePerSheet, 1}, {kIdModeMerged, 2}, {kIdModeRelative, 3}}) {
        ResetDoubles();
        ChooseMode(button, [](ui::Dialog& d) {
            Click(d, kIdShowFiles);
            // Indexes start at 0, so this picks B2.SHI and leaves A1.SHI out, which the batch sees
            // as {0, 1}.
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
