#include "app/ModeDlg.h"

#include <csignal>
#include <exception>
#include <map>
#include <memory>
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
#include "batch/RunRequest.h"
#include "batch/RunSummary.h"
#ifdef KELVORIN_APP_REPORT
#include "cli/RunReport.h"
#endif
#include "dm/DmRecords.h"
#include "platform/Clock.h"
#include "platform/Interrupt.h"
#include "platform/Paths.h"

namespace kelvorin {

namespace {

// What the run did, gathered on the dialogs' thread: the notice's sheet line
// and bar while the batch runs, and what the run left undone for the
// messages at its end.
class RunReportUi final : public BatchObserver {
public:
    RunReportUi(CProgressDlg& notice, const DmFileTable& table, int total, std::int16_t kanjiCode, bool strict)
        : notice_(notice), table_(table), total_(total), kanjiCode_(kanjiCode), strict_(strict) {}

    void entryStarted(int index, const char* name, const char*) override {
        ++started_;
        current_ = index;
        converted_ = false;
        notice_.SetDlgItemText(kIdProgressSheet,
                               std::to_string(started_) + " / " + std::to_string(total_) + ": " + ui::NarrowToText(name));
        notice_.SetProgress(kIdProgressBar, started_ - 1, total_);
    }
    void dmConverted(int index, dm::DmStatus status) override {
        if (dm::DmFailed(status)) Fail(index, DmStatusWords(status));
    }
    void dxfConverted(int index, IntermediateStatus status) override {
        converted_ = !IntermediateFailed(status);
        if (converted_) {
            ++convertedCount_;
            done_.insert(index);
        } else {
            Fail(index, IntermediateStatusWords(status));
        }
    }
    void sheetWarnings(int index, const WarningCollector& warnings) override {
        std::vector<std::pair<std::string, int>> kinds;
        for (const WarningKindCount& kind : warnings.kinds()) kinds.emplace_back(kind.kind, kind.count);
        sheetKinds(index, kinds);
    }
    // The warnings of a sheet by kind, with their counts.
    void sheetKinds(int index, const std::vector<std::pair<std::string, int>>& kinds) {
        if (converted_ && index == current_ && !kinds.empty()) {
            std::string line;
            for (const auto& [kind, count] : kinds) {
                if (!line.empty()) line += "、";
                line += WarningKindWords(kind) + " ×" + std::to_string(count);
                const std::string hint = WarningKindHint(kind, kanjiCode_);
                if (!hint.empty()) hints_.insert(hint);
            }
            warned_.push_back(NameOf(index) + ": " + line);
            ++warnedCount_;
        }
        notice_.SetProgress(kIdProgressBar, started_, total_);
    }
    void working() override { ui::ProcessPendingEvents(); }
    void entryRefused(int index, const char* reason) override { Fail(index, RefusalWords(reason)); }
    void interrupted(int index, int signal) override {
        signal_ = signal;
        if (index >= 0) Fail(index, StoppedWords() + "（書きかけの出力は消しました）");
    }
    void mergedWritten(const MergedOutcome& outcome) override {
        if (outcome.result == MergedOutcome::Result::Written) return;
        mergedFailed_ = true;
        failures_.push_back(MergedOutcomeWords(outcome.result, ui::NarrowToText(outcome.path)));
    }
    // The run failed as a whole (the words of what went wrong).
    void runFailed(const std::string& words) {
        runFailed_ = true;
        failures_.push_back("変換を続けられませんでした（" + words + "）");
    }

    // The selected entries that never got a result, and the entries the
    // table could not hold.
    void finish(bool cancelled) {
        cancelled_ = cancelled;
        const int unaccounted = total_ - static_cast<int>(done_.size() + failed_.size());
        if (unaccounted > 0) {
            failures_.push_back(std::to_string(unaccounted) + " 個のファイル：" +
                                (signal_ != 0 ? StoppedWords() : std::string("拡張子を除くと名前が残らないため変換していません")));
        }
        for (const LeftOutDmFile& entry : table_.leftOut) {
            failures_.push_back(ui::NarrowToText(entry.name) + ": " + LeftOutWords(entry.reason));
        }
    }

    bool allConverted() const {
        return convertedCount_ == total_ && !mergedFailed_ && !runFailed_ && table_.leftOut.empty() && signal_ == 0 &&
               !(strict_ && warnedCount_ > 0);
    }
    int convertedCount() const { return convertedCount_; }
    int warnedCount() const { return warnedCount_; }
    int failedCount() const { return static_cast<int>(failed_.size()); }
    int signal() const { return signal_; }
    bool cancelled() const { return cancelled_; }
    const std::vector<std::string>& failures() const { return failures_; }
    const std::vector<std::string>& warned() const { return warned_; }
    const std::set<std::string>& hints() const { return hints_; }

private:
    std::string NameOf(int index) const {
        if (index < 0 || index >= table_.count) return "?";
        return ui::NarrowToText(table_.names[index]);
    }
    void Fail(int index, const std::string& words) {
        if (!failed_.insert(index).second) return;
        failures_.push_back(NameOf(index) + ": " + words);
    }
    std::string StoppedWords() const {
        if (cancelledNow()) return "変換を中止したため変換していません";
        return std::string("変換が中断されたため（") + (signal_ == SIGTERM ? "SIGTERM" : "SIGINT") + "）変換していません";
    }
    bool cancelledNow() const { return notice_.m_cancelled; }

    CProgressDlg& notice_;
    const DmFileTable& table_;
    int total_;
    std::int16_t kanjiCode_;
    bool strict_;
    int started_ = 0;
    int current_ = -1;
    int convertedCount_ = 0;
    int warnedCount_ = 0;
    int signal_ = 0;
    bool converted_ = false;
    bool mergedFailed_ = false;
    bool runFailed_ = false;
    bool cancelled_ = false;
    std::set<int> done_;
    std::set<int> failed_;
    std::vector<std::string> failures_;
    std::vector<std::string> warned_;
    std::set<std::string> hints_;
};

// Hears the batch: the run's summary takes every event where the batch runs,
// and the dialogs' side gets each one, with copies of what it carries, on
// the dialogs' thread in the order they came (handed over when the batch
// runs on a worker, at once when it runs on the dialogs' thread).
class ForwardingObserver final : public BatchObserver {
public:
    ForwardingObserver(RunReportUi& target, RunSummary& summary, bool handOver)
        : target_(target), summary_(summary), handOver_(handOver) {}

    void entryStarted(int index, const char* name, const char* baseName) override {
        summary_.entryStarted(index, name, baseName);
        Post([index, n = std::string(name), b = std::string(baseName)](RunReportUi& t) {
            t.entryStarted(index, n.c_str(), b.c_str());
        });
    }
    void dmConverted(int index, dm::DmStatus status) override {
        summary_.dmConverted(index, status);
        Post([index, status](RunReportUi& t) { t.dmConverted(index, status); });
    }
    void sheetRead(int index, const SummaryRecord& summary, const SheetExtents& extents) override {
        summary_.sheetRead(index, summary, extents);
    }
    void entitiesWritten(int index, const EntityCounts& counts) override { summary_.entitiesWritten(index, counts); }
    void dxfConverted(int index, IntermediateStatus status) override {
        summary_.dxfConverted(index, status);
        Post([index, status](RunReportUi& t) { t.dxfConverted(index, status); });
    }
    void sheetWarnings(int index, const WarningCollector& warnings) override {
        summary_.sheetWarnings(index, warnings);
        std::vector<std::pair<std::string, int>> kinds;
        for (const WarningKindCount& kind : warnings.kinds()) kinds.emplace_back(kind.kind, kind.count);
        Post([index, kinds = std::move(kinds)](RunReportUi& t) { t.sheetKinds(index, kinds); });
    }
    void entryRefused(int index, const char* reason) override {
        summary_.entryRefused(index, reason);
        Post([index, r = std::string(reason)](RunReportUi& t) { t.entryRefused(index, r.c_str()); });
    }
    void interrupted(int index, int signal) override {
        summary_.interrupted(index, signal);
        Post([index, signal](RunReportUi& t) { t.interrupted(index, signal); });
    }
    void workersReduced(int asked, int started) override { summary_.workersReduced(asked, started); }
    void mergedWritten(const MergedOutcome& outcome) override {
        summary_.mergedWritten(outcome);
        Post([outcome](RunReportUi& t) { t.mergedWritten(outcome); });
    }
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

#ifdef KELVORIN_APP_REPORT

std::string ReportTime() { return platform::UtcTimestamp(); }

// The run's JSON report, as the command line writes it; "" when written,
// otherwise what went wrong.
std::string WriteRunReport(const RunRequest& request, const RunSummary& summary,
                           const std::vector<LeftOutDmFile>& leftOut, const std::string& startTime, bool allConverted) {
    RunInfo info = DescribeRun(request, KELVORIN_VERSION, request.workingDirectory);
    info.startTime = startTime;
    info.endTime = platform::UtcTimestamp();
    info.exitStatus = allConverted ? 0 : 1;
    if (summary.interruptSignal() != 0) info.interrupted = platform::InterruptSignalName(summary.interruptSignal());
    return cli::ReplaceFileAtomically(request.reportPath, cli::RunReportJson(info, summary, leftOut));
}

#else

std::string ReportTime() { return {}; }
std::string WriteRunReport(const RunRequest&, const RunSummary&, const std::vector<LeftOutDmFile>&, const std::string&,
                           bool) {
    return "this program writes no reports";
}

#endif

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
    ApplyToOptions(request, m_run.options);
    ApplyToDxfOutput(request, m_run.dxf);

    EnableWindow(false);
    const DmFileTable& table = m_run.table;
    int selected = 0;
    for (int i = 0; i < table.count; ++i) selected += table.selected != nullptr && table.selected[i] >= 1 ? 1 : 0;
    std::vector<std::string> failures;
    std::vector<std::string> warned;
    std::set<std::string> hints;
    std::string summary;
    bool clean = false;
    {
        // SIGINT and SIGTERM, and the notice's Cancel (from the moment the
        // notice is up), stop the batch after the current write.
        platform::InterruptGuard interruption;
        CProgressDlg progress;
        progress.Create(this);
        progress.SetDlgItemText(kIdProgressText, "ＤＸＦ変換を実行中です・・・");
        progress.SetProgress(kIdProgressBar, 0, selected);
        progress.UpdateWindow();
        RunReportUi report(progress, table, selected, m_run.options.kanjiCode, request.strict);
        RunSummary runSummary(m_run.options.mode, !request.reportPath.empty());
        const std::string startTime = ReportTime();
        RunBatchBesideTheDialogs(m_run, report, runSummary);
        report.finish(progress.m_cancelled);
        // The command line's rule for a run that converted everything, and
        // every selected entry heard of.
        m_allConverted = runSummary.allConverted(table.leftOut, request.strict) && report.allConverted();
        if (!request.reportPath.empty()) {
            const std::string problem = WriteRunReport(request, runSummary, table.leftOut, startTime, m_allConverted);
            if (!problem.empty()) {
                m_allConverted = false;
                report.runFailed("記録 " + ui::NarrowToText(request.reportPath) + " を書けませんでした：" + problem);
            }
        }
        m_lock.release();
        failures = report.failures();
        warned = report.warned();
        hints = report.hints();

        if (report.cancelled()) {
            summary += "変換を中止しました\n\n";
        } else if (report.signal() != 0) {
            summary += std::string("変換が中断されました（") + (report.signal() == SIGTERM ? "SIGTERM" : "SIGINT") + "）\n\n";
        }
        summary += std::to_string(report.convertedCount()) + " 個のファイルを変換しました";
        if (report.warnedCount() > 0) {
            summary += "\nそのうち " + std::to_string(report.warnedCount()) + " 個には警告があります";
            if (request.strict) summary += "（警告のあるファイルは変換できなかったものとします）";
        }
        if (!failures.empty()) summary += "\n変換できなかったものが " + std::to_string(failures.size()) + " 件あります";
        if (const auto reduced = runSummary.reducedWorkers()) {
            summary += "\n（システムが許したのは " + std::to_string(reduced->first) + " 個の作業スレッドのうち " +
                       std::to_string(reduced->second) + " 個でした）";
        }
        clean = m_allConverted && report.warnedCount() == 0;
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
    int selected = 0;
    for (int i = 0; i < table.count; ++i) selected += table.selected != nullptr && table.selected[i] >= 1 ? 1 : 0;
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
        outcome = RunGisConverter(m_gisConverter, GisConverterArguments(request, table), progress, selected);
        if (outcome.cancelled) RemoveWhatTheStoppedConverterLeft(request, m_run, m_lock);
        progress.DestroyWindow();
    }
    m_allConverted = outcome.started && outcome.status == 0 && !outcome.cancelled;
    if (!outcome.started) {
        ui::ShowMessage(outcome.startProblem, ui::MessageKind::Error);
        EnableWindow(true);
        OnOK();
        return;
    }
    if (!outcome.notConverted.empty()) TellList("変換できなかったファイルがあります", outcome.notConverted, {});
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
    summary += std::to_string(outcome.converted) + " 個のファイルを変換しました";
    if (!outcome.messages.empty()) {
        // The converter's own words, in English.
        summary += "\n\n変換プログラムのメッセージ：";
        constexpr std::size_t kShownLines = 12;
        for (std::size_t i = 0; i < outcome.messages.size() && i < kShownLines; ++i) {
            summary += "\n" + outcome.messages[i];
        }
        if (outcome.messages.size() > kShownLines) {
            summary += "\n…ほか " + std::to_string(outcome.messages.size() - kShownLines) + " 行";
        }
    }
    OfferOutputFolder(summary, platform::FullPath(m_run.path("DXF")), m_allConverted);
    EnableWindow(true);
    OnOK();
}

}  // namespace kelvorin
