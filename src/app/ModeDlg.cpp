#include "app/ModeDlg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QWindow>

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

// The batch run blocks the event loop, so the notice must be on the screen
// before it starts. User input stays queued.
void PaintBeforeBlocking(QWidget& window) {
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    } while ((window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) && timer.elapsed() < 500);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The notice's sheet line and bar while the batch runs, and what the run
// left undone, for the messages at its end. The batch runs on this thread:
// the notice is repainted (and the program answers the window system)
// before and after each sheet.
class RunObserver final : public BatchObserver {
public:
    RunObserver(CProgressDlg& notice, int total) : notice_(notice), total_(total) {}

    void entryStarted(int, const char* name, const char*) override {
        ++started_;
        name_ = QString::fromLocal8Bit(name);
        converted_ = false;
        notice_.SetDlgItemText(kIdProgressSheet, QString("%1 / %2: %3").arg(started_).arg(total_).arg(name_));
        notice_.SetProgress(kIdProgressBar, started_ - 1, total_);
        KeepResponsive();
    }
    void dmConverted(int, int status) override {
        if (status < 0) failures_ << name_ + ": " + QString::fromUtf8(dm::DmStatusText(status));
    }
    void dxfConverted(int, int status) override {
        converted_ = status >= 0;
        if (converted_) {
            ++convertedCount_;
        } else {
            failures_ << name_ + ": " + QString::fromUtf8(DescribeIntermediateStatus(status));
        }
    }
    void sheetWarnings(int, const WarningCollector& warnings) override {
        if (converted_ && !warnings.empty()) {
            QStringList kinds;
            for (const WarningKindCount& kind : warnings.kinds()) {
                kinds << QString("%1 ×%2").arg(QString::fromUtf8(kind.kind)).arg(kind.count);
            }
            warned_ << name_ + ": " + kinds.join(", ");
        }
        notice_.SetProgress(kIdProgressBar, started_, total_);
        KeepResponsive();
    }
    void entryRefused(int, const char* reason) override { failures_ << name_ + ": " + QString::fromUtf8(reason); }
    void interrupted(int, int) override {
        mergedFailed_ = true;
        failures_ << QString::fromUtf8("the run was interrupted");
    }
    void mergedWritten(const MergedOutcome& outcome) override {
        using Result = MergedOutcome::Result;
        if (outcome.result == Result::Written) return;
        mergedFailed_ = true;
        const QString path = QString::fromLocal8Bit(outcome.path.c_str());
        switch (outcome.result) {
            case Result::NothingConverted:
                failures_ << path + ": no sheet converted, so no merged drawing was written";
                break;
            case Result::Interrupted:
                failures_ << path + ": the run was interrupted before the merged drawing was written";
                break;
            default:
                failures_ << path + ": the merged drawing could not be written";
                break;
        }
    }

    // Selected entries that never started (no base name is left once the
    // extension is cut), and entries the table could not hold.
    void addLeftOut(const QString& line) { failures_ << line; }

    int started() const { return started_; }
    int convertedCount() const { return convertedCount_; }
    bool mergedFailed() const { return mergedFailed_; }
    const QStringList& failures() const { return failures_; }
    const QStringList& warned() const { return warned_; }

private:
    static void KeepResponsive() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

    CProgressDlg& notice_;
    int total_;
    int started_ = 0;
    int convertedCount_ = 0;
    bool converted_ = false;
    bool mergedFailed_ = false;
    QString name_;
    QStringList failures_;
    QStringList warned_;
};

// A message with a heading and one line per file; a long list is cut.
void TellList(const char* heading, const QStringList& lines) {
    constexpr qsizetype kShownLines = 20;
    QString text = QString::fromUtf8(heading) + "\n";
    for (qsizetype i = 0; i < lines.size() && i < kShownLines; ++i) text += "\n" + lines[i];
    if (lines.size() > kShownLines) text += QString("\n... (%1 more)").arg(lines.size() - kShownLines);
    ui::ShowMessage(text);
}

}  // namespace

CModeDlg::CModeDlg(ConversionRun& run)
    : ui::Dialog(GetDialogResource(kModeDialogResource)), m_hIcon(LoadProgramIcon()), m_run(run) {}

void CModeDlg::DoDataExchange(ui::DataExchange& dx) { ui::DDX_Radio(dx, kIdModePerSheet, m_modeIndex); }

bool CModeDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    setWindowIcon(m_hIcon);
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

    setEnabled(false);
    QStringList failures;
    QStringList warned;
    {
        const DmFileTable& table = m_run.table;
        int selected = 0;
        for (int i = 0; i < table.count; ++i) selected += table.selected != nullptr && table.selected[i] >= 1 ? 1 : 0;
        CProgressDlg progress;
        progress.Create(this);
        progress.SetDlgItemText(kIdProgressText, QString::fromUtf8("ＤＸＦ変換を実行中です・・・"));
        progress.SetProgress(kIdProgressBar, 0, selected);
        PaintBeforeBlocking(progress);
        RunObserver observer(progress, selected);
        // SIGINT and SIGTERM stop the batch after the current write.
        platform::InterruptGuard interruption;
        RunBatchConversion(m_run, &observer);
        for (const LeftOutDmFile& entry : table.leftOut) {
            observer.addLeftOut(QString::fromLocal8Bit(entry.name.c_str()) + ": left out: " +
                                QString::fromUtf8(entry.reason.c_str()));
        }
        if (observer.started() < selected) {
            observer.addLeftOut(QString("%1 selected file(s): no name is left once the extension is cut")
                                    .arg(selected - observer.started()));
        }
        m_allConverted = observer.convertedCount() == selected && !observer.mergedFailed() && table.leftOut.empty();
        failures = observer.failures();
        warned = observer.warned();
        setEnabled(true);
        progress.DestroyWindow();
    }
    // What the run could not do is said before the program ends.
    if (!failures.isEmpty()) TellList("変換できなかったファイルがあります", failures);
    if (!warned.isEmpty()) TellList("警告のあるファイルがあります", warned);
    OnOK();
}

}  // namespace kelvorin
