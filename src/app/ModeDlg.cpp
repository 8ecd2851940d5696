#include "app/ModeDlg.h"

#include <string>
#include <string_view>
#include <vector>

#include "Warnings.h"
#include "app/ProgressDlg.h"
#include "app/Resources.h"
#include "app/SettingDlg.h"
#include "batch/BatchRun.h"
#include "batch/ConversionOptions.h"
#include "batch/ConversionRun.h"
#include "app/dialog/MessageBox.h"
#include "dm/DmRecords.h"
#include "intermediate/IntermediateToDxf.h"
#include "platform/Interrupt.h"

namespace kelvorin {

namespace {

// Japanese words shown after a warning kind in the end message, for the
// kinds that lose data the user cannot see in the drawing.
const char* KindWords(std::string_view kind) {
    if (kind == warn::kSheetTruncated) return "（ファイルが途中で切れています）";
    return "";
}

// The notice's sheet line and bar while the batch runs, and what the run
// left undone, for the messages at its end. The batch runs on this thread:
// the notice is repainted (and the program answers the window system)
// before and after each sheet, and during a sheet whenever the run says it
// is working.
class RunObserver final : public BatchObserver {
public:
    RunObserver(CProgressDlg& notice, int total) : notice_(notice), total_(total) {}

    void entryStarted(int, const char* name, const char*) override {
        ++started_;
        name_ = ui::NarrowToText(name);
        converted_ = false;
        notice_.SetDlgItemText(kIdProgressSheet, std::to_string(started_) + " / " + std::to_string(total_) + ": " + name_);
        notice_.SetProgress(kIdProgressBar, started_ - 1, total_);
        KeepResponsive();
    }
    void dmConverted(int, dm::DmStatus status) override {
        if (dm::DmFailed(status)) failures_.push_back(name_ + ": " + dm::DmStatusText(status));
    }
    void dxfConverted(int, IntermediateStatus status) override {
        converted_ = !IntermediateFailed(status);
        if (converted_) {
            ++convertedCount_;
        } else {
            failures_.push_back(name_ + ": " + DescribeIntermediateStatus(status));
        }
    }
    void sheetWarnings(int, const WarningCollector& warnings) override {
        if (converted_ && !warnings.empty()) {
            std::string kinds;
            for (const WarningKindCount& kind : warnings.kinds()) {
                if (!kinds.empty()) kinds += ", ";
                kinds += std::string(kind.kind) + KindWords(kind.kind) + " ×" + std::to_string(kind.count);
            }
            warned_.push_back(name_ + ": " + kinds);
        }
        notice_.SetProgress(kIdProgressBar, started_, total_);
        KeepResponsive();
    }
    void working() override { KeepResponsive(); }
    void entryRefused(int, const char* reason) override { failures_.push_back(name_ + ": " + reason); }
    void interrupted(int, int) override {
        mergedFailed_ = true;
        failures_.push_back("the run was interrupted");
    }
    void mergedWritten(const MergedOutcome& outcome) override {
        using Result = MergedOutcome::Result;
        if (outcome.result == Result::Written) return;
        mergedFailed_ = true;
        const std::string path = ui::NarrowToText(outcome.path);
        switch (outcome.result) {
            case Result::NothingConverted:
                failures_.push_back(path + ": no sheet converted, so no merged drawing was written");
                break;
            case Result::Interrupted:
                failures_.push_back(path + ": the run was interrupted before the merged drawing was written");
                break;
            default:
                failures_.push_back(path + ": the merged drawing could not be written");
                break;
        }
    }

    // Selected entries that never started (no base name is left once the
    // extension is cut), and entries the table could not hold.
    void addLeftOut(const std::string& line) { failures_.push_back(line); }

    int started() const { return started_; }
    int convertedCount() const { return convertedCount_; }
    bool mergedFailed() const { return mergedFailed_; }
    const std::vector<std::string>& failures() const { return failures_; }
    const std::vector<std::string>& warned() const { return warned_; }

private:
    static void KeepResponsive() { ui::ProcessPendingEvents(); }

    CProgressDlg& notice_;
    int total_;
    int started_ = 0;
    int convertedCount_ = 0;
    bool converted_ = false;
    bool mergedFailed_ = false;
    std::string name_;
    std::vector<std::string> failures_;
    std::vector<std::string> warned_;
};

// A message with a heading and one line per file; a long list is cut.
void TellList(const char* heading, const std::vector<std::string>& lines) {
    constexpr std::size_t kShownLines = 20;
    std::string text = std::string(heading) + "\n";
    for (std::size_t i = 0; i < lines.size() && i < kShownLines; ++i) text += "\n" + lines[i];
    if (lines.size() > kShownLines) text += "\n... (" + std::to_string(lines.size() - kShownLines) + " more)";
    ui::ShowMessage(text);
}

}  // namespace

CModeDlg::CModeDlg(ConversionRun& run)
    : ui::Dialog(GetDialogResource(kModeDialogResource)), m_hIcon(LoadProgramIcon()), m_run(run) {}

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

    int result = ui::kIdCancel;
    {
        CSettingDlg settings(m_run);
        settings.m_mode = m_modeIndex + 1;
        result = settings.DoModal();
    }
    if (result != ui::kIdOk) {
        EndDialog(ui::kIdCancel);
        return;
    }

    EnableWindow(false);
    std::vector<std::string> failures;
    std::vector<std::string> warned;
    {
        const DmFileTable& table = m_run.table;
        int selected = 0;
        for (int i = 0; i < table.count; ++i) selected += table.selected != nullptr && table.selected[i] >= 1 ? 1 : 0;
        CProgressDlg progress;
        progress.Create(this);
        progress.SetDlgItemText(kIdProgressText, "ＤＸＦ変換を実行中です・・・");
        progress.SetProgress(kIdProgressBar, 0, selected);
        // The batch run blocks the event loop: the notice is painted first.
        progress.UpdateWindow();
        RunObserver observer(progress, selected);
        // SIGINT and SIGTERM stop the batch after the current write.
        platform::InterruptGuard interruption;
        RunBatchConversion(m_run, &observer);
        for (const LeftOutDmFile& entry : table.leftOut) {
            observer.addLeftOut(ui::NarrowToText(entry.name) + ": left out: " + entry.reason);
        }
        if (observer.started() < selected) {
            observer.addLeftOut(std::to_string(selected - observer.started()) +
                                " selected file(s): no name is left once the extension is cut");
        }
        m_allConverted = observer.convertedCount() == selected && !observer.mergedFailed() && table.leftOut.empty();
        failures = observer.failures();
        warned = observer.warned();
        EnableWindow(true);
        progress.DestroyWindow();
    }
    // What the run could not do is said before the program ends.
    if (!failures.empty()) TellList("変換できなかったファイルがあります", failures);
    if (!warned.empty()) TellList("警告のあるファイルがあります", warned);
    OnOK();
}

}  // namespace kelvorin
