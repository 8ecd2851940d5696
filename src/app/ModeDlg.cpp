#include "app/ModeDlg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWindow>

#include "app/ProgressDlg.h"
#include "app/Resources.h"
#include "app/SettingDlg.h"
#include "batch/BatchRun.h"
#include "batch/ConversionOptions.h"
#include "batch/ConversionRun.h"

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
    {
        CProgressDlg progress;
        progress.Create(this);
        progress.SetDlgItemText(kIdProgressText, QString::fromUtf8("ＤＸＦ変換を実行中です・・・"));
        PaintBeforeBlocking(progress);
        RunBatchConversion(m_run);
        setEnabled(true);
        progress.DestroyWindow();
    }
    OnOK();
}

}  // namespace kelvorin
