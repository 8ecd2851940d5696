// The table of run requests that validation is tested with, asked through
// the program's dialogs: the files listed and selected, each choice made
// with its control, then OK. Where the table expects refusals, OK says every
// one of them in the Japanese words that the command line's request gets
// for the same choices, and the dialog stays; where it expects none, OK
// passes without a word. The working folder is the program's argument.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DialogDriver.h"
#include "app/ConvertApp.h"
#include "app/OptionsDlg.h"
#include "app/OutputChoices.h"
#include "app/Resources.h"
#include "app/SettingDlg.h"
#include "batch/ConversionRun.h"
#include "batch/RequestCases.h"
#include "batch/RunRequest.h"
#include "platform/Paths.h"

namespace kelvorin::test {
namespace {

namespace fs = std::filesystem;

// What the dialogs ask for when nothing is changed: the table's starting
// request over the scratch folder.
const RunRequest kDefaults;

class RequestTableTest : public DialogTest {
protected:
    // The working folder every case starts from, as the table has it.
    void StartCase() {
        TearDown();
        SetUp();
        InstallDefFile("dxfhdr.txt");
        PutFile("DM/A.SHI", "");
    }

    // The options dialog's steps for the request's choices beyond the
    // settings dialog's; none when it keeps its defaults.
    static std::function<void(ui::Dialog&)> OptionsSteps(const RunRequest& asked) {
        const bool report = !asked.reportPath.empty();
        if (asked.format == kDefaults.format && !asked.heights && !asked.strict && !asked.declareCodepage &&
            !asked.layerStyles && !report) {
            return {};
        }
        return [asked, report](ui::Dialog& d) {
            if (asked.declareCodepage) Click(d, kIdDeclareCodepage);
            if (asked.layerStyles) Click(d, kIdLayerStyles);
            if (asked.format == OutputFormat::GeoPackage) Click(d, kIdFormatGeoPackage);
            if (asked.format == OutputFormat::Shapefile) Click(d, kIdFormatShapefile);
            if (asked.heights) Click(d, kIdHeights);
            if (asked.strict) Click(d, kIdStrict);
            if (report) {
                Click(d, kIdWriteReport);
                Type(d, kIdReportName, asked.reportPath);
            }
            Click(d, kIdOptionsOk);
        };
    }

    // Asks for `asked` in the settings dialog (and its options dialog) of
    // a run over the scratch folder; the case's prepare runs once the files
    // are listed and selected, just before OK. Returns the dialog's result.
    int AskInTheDialogs(const RequestCase& c, const RunRequest& asked) {
        ConversionRun run;
        run.directory = folder();
        OutputChoices choices;
        CSettingDlg dialog(run);
        dialog.m_mode = static_cast<int>(asked.mode);
        dialog.m_choices = &choices;
        if (c.capabilities.geoPackage) {
            PutFile("gis-converter", "");
            dialog.m_gisConverter = dir() / "gis-converter";
        }
        WhenShown(kSettingDialogResource, [&](ui::Dialog& d) {
            Click(d, kIdShowFiles);
            Click(d, kIdSelectAll);
            if (asked.extension != kDefaults.extension) Type(d, kIdExtension, asked.extension);
            if (asked.kanji == KanjiCode::ShiftJis) ClickEntry(d, kIdKanjiCodeList, 1);
            if (asked.annotations == AnnotationStyle::Strokes) Click(d, kIdAnnotationStrokes);
            if (asked.symbols == SymbolStyle::Strokes) Click(d, kIdSymbolStrokes);
            if (asked.scale) {
                Click(d, kIdScaledDrawing);
                Type(d, kIdScale, *asked.scale);
            }
            if (const auto steps = OptionsSteps(asked)) {
                WhenShown(kOptionsDialogResource, steps);
                Click(d, kIdMoreOptions);
            }
            if (c.prepare) c.prepare(dir());
            Click(d, kIdSettingOk);
            if (d.IsWindowVisible()) Click(d, ui::kIdCancel);
        });
        return dialog.DoModal();
    }
};

// Whether the dialogs have a control for every choice of the request that
// differs from the defaults (the working folder is the program's argument).
std::string ChoiceWithoutControl(const RunRequest& asked) {
    if (asked.listOnly) return "a listing only";
    if (asked.datumGiven) return "a datum";
    if (asked.scale && asked.mode != ConversionMode::Relative) return "a scale outside mode 3";
    if (asked.linetypes || asked.blocks || asked.joinAnnotations) return "a drawing option of the styled drawing alone";
    if (!asked.files.empty() || asked.jobs != 0) return "files or jobs";
    if (!asked.reportPath.empty() && fs::path(asked.reportPath).has_parent_path()) return "a report path";
    return {};
}

std::string Joined(const std::vector<Refusal>& refusals) {
    std::string words;
    for (const Refusal& refusal : refusals) words += (words.empty() ? "" : "\n\n") + refusal.japanese;
    return words;
}

TEST_F(RequestTableTest, TheDialogsRefuseWhatTheCommandLineRefuses) {
    std::vector<std::string> skipped;
    for (const RequestCase& c : RequestCases()) {
        SCOPED_TRACE(c.name);
#ifdef _WIN32
        if (c.posixOnly) continue;
#endif
        if (c.notInDialogs != nullptr) {
            skipped.push_back(std::string(c.name) + ": " + c.notInDialogs);
            continue;
        }
        StartCase();
        RunRequest asked;
        if (c.ask) c.ask(asked);
        const std::string missing = ChoiceWithoutControl(asked);
        if (!missing.empty()) {
            ADD_FAILURE() << "the dialogs have no control for " << missing << ": say why in the table";
            continue;
        }
        EXPECT_TRUE(c.notices.empty()) << "the dialogs show no notices";
        const std::size_t before = messages().size();

        // The folder given to the program.
        if (asked.workingDirectory != kDefaults.workingDirectory) {
            if (c.prepare) c.prepare(dir());
            // The case's relative folder is the scratch directory's.
            RunRequest given = asked;
            given.workingDirectory = PathOf(asked.workingDirectory);
            const std::vector<Refusal> expected = Validate(given, c.capabilities).refusals;
            CConvertApp app;
            EXPECT_EQ(RunProgramOver(app, given.workingDirectory), expected.empty() ? 0 : 2);
            ASSERT_EQ(expected.size(), 1u);
            EXPECT_EQ(expected.front().kind, c.refusals.front());
            EXPECT_EQ(Since(messages(), before), Texts({expected.front().japanese}));
            continue;
        }

        const int result = AskInTheDialogs(c, asked);
        // The command line's request for the same choices, over the same
        // folder (the program names it in full, and its report lies in it).
        RunRequest command = asked;
        command.workingDirectory = platform::FullPath(folder());
        if (!asked.reportPath.empty()) command.reportPath = platform::MakePath(command.workingDirectory, asked.reportPath);
        const std::vector<Refusal> expected = Validate(command, c.capabilities).refusals;
        std::vector<RefusalKind> kinds;
        for (const Refusal& refusal : expected) kinds.push_back(refusal.kind);
        EXPECT_EQ(kinds, c.refusals);
        if (expected.empty()) {
            EXPECT_EQ(result, ui::kIdOk);
            EXPECT_EQ(Since(messages(), before), Texts{});
        } else {
            EXPECT_EQ(result, ui::kIdCancel);
            EXPECT_EQ(Since(messages(), before), Texts({Joined(expected)}));
        }
    }
    // What the dialogs cannot ask, said with the reason.
    for (const std::string& line : skipped) std::printf("not asked through the dialogs: %s\n", line.c_str());
}

}  // namespace
}  // namespace kelvorin::test
