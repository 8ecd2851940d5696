#include "app/ModeDlg.h"

#include <exception>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/Messages.h"
#include "app/GisRun.h"
#include "app/OutputChoices.h"
#include "app/ProgressDlg.h"
#include "app/Resources.h"
#include "app/SettingDlg.h"
#include "app/dialog/MessageBox.h"
#include "batch/BatchRun.h"
#include "batch/ConversionOptions.h"
#include "batch/ConversionRun.h"
#include "batch/GisHandOver.h"
#include "batch/RunReport.h"
#include "batch/RunRequest.h"
#include "batch/RunSummary.h"
#ifdef KELVORIN_APP_REPORT
#include "report/RunReportJson.h"
#endif
#include "dm/DmRecords.h"
#include "platform/Interrupt.h"
#include "platform/Paths.h"
#include "platform/TempFolder.h"

namespace kelvorin {

namespace {

// The notice while the batch runs, on the dialogs' thread: the sheet line
// and the bar; and what stopped the run as a whole. What became of each
// sheet the run's summary keeps.
class RunReportUi final {
public:
    RunReportUi(CProgressDlg& notice, int total) : notice_(notice), total_(total) {}

    // A sheet starts: its name and number in the notice.
    void entryStarted(const std::string& name) {
        ++started_;
        notice_.SetDlgItemText(kIdProgressSheet,
                               std::to_string(started_) + " / " + std::to_string(total_) + ": " + ui::NarrowToText(name));
        notice_.SetProgress(kIdProgressBar, started_ - 1, total_);
    }
    // A sheet's last result came.
    void sheetEnded() { notice_.SetProgress(kIdProgressBar, started_, total_); }
    // The batch runs on this thread: the window system is answered.
    void working() { ui::ProcessPendingEvents(); }
    // The run failed as a whole (the words of what went wrong).
    void runFailed(const std::string& words) { runFailures_.push_back("変換を続けられませんでした（" + words + "）"); }
    const std::vector<std::string>& runFailures() const { return runFailures_; }

private:
    CProgressDlg& notice_;
    int total_;
    int started_ = 0;
    std::vector<std::string> runFailures_;
};

// What the end messages list: the sheets that did not convert and those with
// warnings, in the order they ran, and the hints of the warnings' kinds.
struct EndLists {
    std::vector<std::string> failures;
    std::vector<std::string> warned;
    std::set<std::string> hints;
};

// The lists of the sheets of a run's summary (or of the GIS converter's
// report); `stopped` is said of a sheet an interruption cut short.
EndLists SheetLists(const std::vector<SheetResult>& sheets, std::int16_t kanjiCode, const std::string& stopped) {
    EndLists lists;
    for (const SheetResult& sheet : sheets) {
        const std::string name = ui::NarrowToText(sheet.dmName);
        if (!sheet.converted) {
            lists.failures.push_back(name + ": " + SheetFailureWords(sheet, stopped));
        } else if (!sheet.warnings.empty()) {
            lists.warned.push_back(name + ": " + WarningKindsLine(KindCounts(sheet.warnings), kanjiCode, lists.hints));
        }
    }
    return lists;
}

// Why the sheets the run did not get to were not converted: the notice's
// Cancel or the signal that interrupted the run.
std::string StoppedWords(bool cancelled, const std::string& signal) {
    if (cancelled) return "変換を中止したため変換していません";
    return "変換が中断されたため" + (signal.empty() ? std::string() : "（" + signal + "）") + "変換していません";
}
constexpr const char* kOutputDiscarded = "（書きかけの出力は消しました）";

// Hears the batch: the run's summary takes every event where the batch runs,
// and the notice gets the start and end of each sheet on the dialogs'
// thread in the order they came (handed over when the batch runs on a
// worker, at once when it runs on the dialogs' thread).
class ForwardingObserver final : public BatchObserver {
public:
    ForwardingObserver(RunReportUi& target, RunSummary& summary, bool handOver)
        : target_(target), summary_(summary), handOver_(handOver) {}

    void entryStarted(int index, const char* name, const char* baseName) override {
        summary_.entryStarted(index, name, baseName);
        Post([n = std::string(name)](RunReportUi& t) { t.entryStarted(n); });
    }
    void dmConverted(int index, dm::DmStatus status) override { summary_.dmConverted(index, status); }
    void sheetRead(int index, const SummaryRecord& summary, const SheetExtents& extents) override {
        summary_.sheetRead(index, summary, extents);
    }
    void entitiesWritten(int index, const EntityCounts& counts) override { summary_.entitiesWritten(index, counts); }
    void dxfConverted(int index, IntermediateStatus status) override { summary_.dxfConverted(index, status); }
    void sheetWarnings(int index, const WarningCollector& warnings) override {
        summary_.sheetWarnings(index, warnings);
        Post([](RunReportUi& t) { t.sheetEnded(); });
    }
    void entryRefused(int index, const char* reason) override { summary_.entryRefused(index, reason); }
    void interrupted(int index, int signal) override { summary_.interrupted(index, signal); }
    void workersReduced(int asked, int started) override { summary_.workersReduced(asked, started); }
    void mergedWritten(const MergedOutcome& outcome) override { summary_.mergedWritten(outcome); }
    // On a worker the dialogs' thread is free; on that thread the window
    // system is answered now and then.
    void working() override {
        if (!handOver_) target_.working();
    }

    template <typename Task>
    void Post(Task task) {
        if (!handOver_) {
            task(target_);
            return;
        }
        ui::PostToUiThread([this, task = std::move(task)] { task(target_); });
    }

private:
    RunReportUi& target_;
    RunSummary& summary_;
    bool handOver_;
};

// Runs the batch on a worker thread while the dialogs' thread handles the
// notice (its Cancel, its repainting) and the events the worker hands over.
// Where no thread can be started the batch runs here, answering the window
// system while it works.
void RunBatchBesideTheDialogs(ConversionRun& run, RunReportUi& report, RunSummary& summary) {
    bool finished = false;
    ForwardingObserver posting(report, summary, true);
    std::thread worker;
    try {
        worker = std::thread([&run, &posting, &finished] {
            std::string failure;
            try {
                RunBatchConversion(run, &posting);
            } catch (const std::exception& e) {
                failure = e.what();
            } catch (...) {
                failure = "unknown error";
            }
            posting.Post([failure](RunReportUi& t) {
                if (!failure.empty()) t.runFailed(failure);
            });
            ui::PostToUiThread([&finished] { finished = true; });
        });
    } catch (const std::system_error&) {
        ForwardingObserver direct(report, summary, false);
        try {
            RunBatchConversion(run, &direct);
        } catch (const std::exception& e) {
            report.runFailed(e.what());
        }
        return;
    }
    ui::RunEventsUntil([&finished] { return finished; });
    worker.join();
}

// The run's JSON report, as the command line writes it; "" when written,
// otherwise what went wrong.
std::string WriteRunReport([[maybe_unused]] const RunRequest& request, [[maybe_unused]] RunInfo info,
                           [[maybe_unused]] const RunSummary& summary,
                           [[maybe_unused]] const std::vector<LeftOutDmFile>& leftOut,
                           [[maybe_unused]] bool allConverted) {
#ifdef KELVORIN_APP_REPORT
    EndRunInfo(info, summary, allConverted ? 0 : 1);
    return report::WriteRunReport(MakeRunReport(info, summary, leftOut), request.reportPath);
#else
    return "this program writes no reports";
#endif
}

// The end message: what the run did, the way to its output and the offer to
// open it.
void OfferOutputFolder(std::string summary, const std::string& output, bool clean) {
    summary += "\n\n出力フォルダ：" + ui::NarrowToText(output) + "\n出力フォルダを開きますか？";
    if (ui::ShowMessage(summary, clean ? ui::MessageKind::Information : ui::MessageKind::Warning,
                        ui::MessageButtons::YesNo) == ui::kIdYes &&
        !ui::OpenFolder(output)) {
        ui::ShowMessage("出力フォルダ " + ui::NarrowToText(output) + " を開けませんでした", ui::MessageKind::Error);
    }
}

// A message with a heading and one line per file; a long list is cut.
void TellList(const std::string& heading, const std::vector<std::string>& lines, const std::set<std::string>& hints) {
    constexpr std::size_t kShownLines = 20;
    std::string text = heading + "\n";
    for (std::size_t i = 0; i < lines.size() && i < kShownLines; ++i) text += "\n" + lines[i];
    if (lines.size() > kShownLines) text += "\n…ほか " + std::to_string(lines.size() - kShownLines) + " 件";
    if (!hints.empty()) {
        text += "\n";
        for (const std::string& hint : hints) text += "\n" + hint;
    }
    ui::ShowMessage(text, ui::MessageKind::Warning);
}

}  // namespace

CModeDlg::CModeDlg(ConversionRun& run, OutputChoices* choices)
    : ui::Dialog(GetDialogResource(kModeDialogResource)), m_hIcon(LoadProgramIcon()), m_run(run), m_choices(choices) {}

void CModeDlg::DoDataExchange(ui::DataExchange& dx) { ui::DDX_Radio(dx, kIdModePerSheet, m_modeIndex); }

bool CModeDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    SetIcon(m_hIcon);
    CenterWindow();
    m_modeIndex = 0;
    UpdateData(false);
    return true;
}

void CModeDlg::OnCommand(int id, ui::Notification code) {
    if (id == kIdModeOk && code == ui::Notification::Clicked) {
        OnOkButton();
        return;
    }
    ui::Dialog::OnCommand(id, code);
}

void CModeDlg::OnOkButton() {
    UpdateData(true);
    SetConversionMode(m_run.options, m_modeIndex + 1);

    OutputChoices defaults;
    OutputChoices& choices = m_choices != nullptr ? *m_choices : defaults;
    int result = ui::kIdCancel;
    RunRequest request;
    {
        CSettingDlg settings(m_run);
        settings.m_mode = m_modeIndex + 1;
        settings.m_choices = &choices;
        settings.m_lock = &m_lock;
        settings.m_gisConverter = m_gisConverter;
        result = settings.DoModal();
        request = settings.m_request;
    }
    if (result != ui::kIdOk) {
        m_lock.release();
        EndDialog(ui::kIdCancel);
        return;
    }

    if (request.format != OutputFormat::Dxf) {
        RunGisRequest(request);
        return;
    }
    // The run does what the request that passed the checks asks, as the
    // command line's does.
    ApplyToRun(request, m_run);

    EnableWindow(false);
    const DmFileTable& table = m_run.table;
    const int selected = CountSelected(table);
    std::vector<std::string> failures;
    std::vector<std::string> warned;
    std::set<std::string> hints;
    std::string summary;
    bool clean = false;
    {
        // The signals of an interrupt (SIGINT, SIGTERM, SIGHUP, SIGPIPE) and
        // the notice's Cancel (from the moment the notice is up) stop the
        // batch after the current write.
        platform::InterruptGuard interruption;
        CProgressDlg progress;
        progress.Create(this);
        progress.SetDlgItemText(kIdProgressText, "ＤＸＦ変換を実行中です・・・");
        progress.SetProgress(kIdProgressBar, 0, selected);
        progress.UpdateWindow();
        RunReportUi report(progress, selected);
        RunSummary runSummary(m_run.options.mode, !request.reportPath.empty());
        const RunInfo info = DescribeRun(request, KELVORIN_VERSION);
        RunBatchBesideTheDialogs(m_run, report, runSummary);
        // The command line's rule for a run that converted everything.
        m_allConverted = runSummary.allConverted(table.leftOut, request.strict, selected) && report.runFailures().empty();

        const int signal = runSummary.interruptSignal();
        const std::string signalName = signal == 0 ? "" : platform::InterruptSignalName(signal);
        const std::string stopped = StoppedWords(progress.m_cancelled, signalName);
        EndLists lists = SheetLists(runSummary.sheets(), m_run.options.kanjiCode, stopped + kOutputDiscarded);
        if (const auto merged = runSummary.mergedResult(); merged && *merged != MergedOutcome::Result::Written) {
            lists.failures.push_back(MergedOutcomeWords(*merged, ui::NarrowToText(runSummary.mergedPath())));
        }
        for (const std::string& failure : report.runFailures()) lists.failures.push_back(failure);
        // The selected entries that never got a result, and the entries the
        // table could not hold.
        const int unaccounted = selected - static_cast<int>(runSummary.sheets().size());
        if (unaccounted > 0) {
            lists.failures.push_back(std::to_string(unaccounted) + " 個のファイル：" +
                                     (signal != 0 ? stopped : std::string("変換していません")));
        }
        for (const LeftOutDmFile& entry : table.leftOut) {
            lists.failures.push_back(ui::NarrowToText(entry.name) + ": " + LeftOutWords(entry.reason));
        }
        if (!request.reportPath.empty()) {
            const std::string problem = WriteRunReport(request, info, runSummary, table.leftOut, m_allConverted);
            if (!problem.empty()) {
                m_allConverted = false;
                lists.failures.push_back("変換を続けられませんでした（記録 " + ui::NarrowToText(request.reportPath) +
                                         " を書けませんでした：" + problem + "）");
            }
        }
        m_lock.release();
        failures = std::move(lists.failures);
        warned = std::move(lists.warned);
        hints = std::move(lists.hints);

        const int warnedCount = runSummary.count(SheetStatus::ConvertedWithWarnings);
        if (progress.m_cancelled) {
            summary += "変換を中止しました\n\n";
        } else if (signal != 0) {
            summary += "変換が中断されました（" + signalName + "）\n\n";
        }
        summary += std::to_string(runSummary.finished()) + " 個のファイルを変換しました";
        if (warnedCount > 0) {
            summary += "\nそのうち " + std::to_string(warnedCount) + " 個には警告があります";
            if (request.strict) summary += "（警告のあるファイルは変換できなかったものとします）";
        }
        if (!failures.empty()) summary += "\n変換できなかったものが " + std::to_string(failures.size()) + " 件あります";
        if (const auto reduced = runSummary.reducedWorkers()) {
            summary += "\n（システムが許したのは " + std::to_string(reduced->first) + " 個の作業スレッドのうち " +
                       std::to_string(reduced->second) + " 個でした）";
        }
        clean = m_allConverted && warnedCount == 0;
        progress.DestroyWindow();
    }
    // What the run could not do is said before the program ends, then what
    // it did, with the way to its output.
    if (!failures.empty()) TellList("変換できなかったファイルがあります", failures, {});
    if (!warned.empty()) TellList("警告のあるファイルがあります", warned, hints);
    OfferOutputFolder(summary, platform::FullPath(m_run.path("DXF")), clean);
    // The mode dialog stays disabled under the messages, so that nothing
    // but their buttons ends them.
    EnableWindow(true);
    OnOK();
}

void CModeDlg::RunGisRequest(const RunRequest& request) {
    EnableWindow(false);
    const DmFileTable& table = m_run.table;
    const int selected = CountSelected(table);
    // The converter's report says what it did: the one the user asked for,
    // or one in a private folder of this program's.
    RunRequest asked = request;
    std::string privateFolder;
    if (asked.reportPath.empty()) {
        privateFolder = platform::MakeTemporaryFolder("kelvorin-gis-");
        if (!privateFolder.empty()) asked.reportPath = platform::MakePath(privateFolder, "report.json");
    }
    GisRunOutcome outcome;
    {
        CProgressDlg progress;
        progress.Create(this);
        progress.SetDlgItemText(kIdProgressText, request.format == OutputFormat::Shapefile
                                                     ? "シェープファイルへの変換を実行中です・・・"
                                                     : "ＧｅｏＰａｃｋａｇｅへの変換を実行中です・・・");
        progress.SetProgress(kIdProgressBar, 0, selected);
        progress.UpdateWindow();
        // The converter takes the run lock itself: this program gives it back
        // first.
        m_lock.release();
        outcome = RunGisConverter(m_gisConverter, GisConverterArguments(asked, SelectedNames(table)), progress, selected,
                                  asked.reportPath);
        if (outcome.cancelled && outcome.endedHard) RemoveWhatTheStoppedConverterLeft(request, m_run, m_lock);
        progress.DestroyWindow();
    }
    if (!privateFolder.empty()) platform::RemoveFolderTree(privateFolder);
    // The entries the listing left out count as in a DXF run (the converter,
    // given the names, never sees them).
    m_allConverted = outcome.started && outcome.status == 0 && !outcome.cancelled && table.leftOut.empty();
    if (!outcome.started) {
        ui::ShowMessage(outcome.startProblem, ui::MessageKind::Error);
        EnableWindow(true);
        OnOK();
        return;
    }
    int converted = outcome.converted;
    const std::vector<std::string>* messages = &outcome.messages;
    EndLists lists;
    if (outcome.report) {
        // The report's sheets in the words of the program's own runs; the
        // converter's lines about single sheets are not shown then.
        const RunReport& report = *outcome.report;
        lists = SheetLists(report.sheets, m_run.options.kanjiCode,
                           StoppedWords(outcome.cancelled, report.run.interrupted) + kOutputDiscarded);
        if (report.merged && !report.mergedWritten) {
            using Result = MergedOutcome::Result;
            const Result result = !report.run.interrupted.empty() ? Result::Interrupted
                                  : report.converted + report.convertedWithWarnings == 0 ? Result::NothingConverted
                                                                                         : Result::NotWritten;
            lists.failures.push_back(MergedOutcomeWords(result, ui::NarrowToText(report.mergedPath)));
        }
        converted = report.converted + report.convertedWithWarnings;
        messages = &outcome.runMessages;
    } else {
        lists.failures = outcome.notConverted;
    }
    for (const LeftOutDmFile& entry : table.leftOut) {
        lists.failures.push_back(ui::NarrowToText(entry.name) + ": " + LeftOutWords(entry.reason));
    }
    if (!lists.failures.empty()) TellList("変換できなかったファイルがあります", lists.failures, {});
    if (!lists.warned.empty()) TellList("警告のあるファイルがあります", lists.warned, lists.hints);
    std::string summary;
    if (outcome.cancelled) {
        summary += "変換を中止しました（書いている途中のファイルは残していません）\n\n";
    } else if (outcome.status == 2) {
        summary += "変換を始められませんでした\n\n";
    } else if (outcome.status > 128) {
        summary += "変換が中断されました\n\n";
    } else if (outcome.status != 0) {
        summary += "変換できなかったものがあります\n\n";
    }
    summary += std::to_string(converted) + " 個のファイルを変換しました";
    if (!messages->empty()) {
        // The converter's own words, in English.
        summary += "\n\n変換プログラムのメッセージ：";
        constexpr std::size_t kShownLines = 12;
        for (std::size_t i = 0; i < messages->size() && i < kShownLines; ++i) summary += "\n" + (*messages)[i];
        if (messages->size() > kShownLines) {
            summary += "\n…ほか " + std::to_string(messages->size() - kShownLines) + " 行";
        }
    }
    OfferOutputFolder(summary, platform::FullPath(m_run.path("DXF")), m_allConverted);
    EnableWindow(true);
    OnOK();
}

}  // namespace kelvorin
