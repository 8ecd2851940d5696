/*
 * Shows the notice of a running conversion and turns Cancel into an interrupt request, leaving its
 * own window open.
 */
#include "app/ProgressDlg.h"

#include <csignal>

#include "app/Resources.h"
#include "platform/Interrupt.h"

namespace kelvorin {

CProgressDlg::CProgressDlg() : ui::Dialog(GetDialogResource(kProgressDialogResource)) {}

void CProgressDlg::DoDataExchange(ui::DataExchange&) {}

bool CProgressDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    // The middle of the primary screen, whatever window lies below.
    const ui::Rect window = GetWindowRect();
    const ui::Size screen = ui::PrimaryScreenSize();
    // Adding left minus right subtracts the window's width: a screen of 1920 and a window of 320
    // give (1920 - 320) / 2 = 800.
    MoveWindow((screen.width + window.left - window.right) / 2, (screen.height + window.top - window.bottom) / 2);
    return true;
}

void CProgressDlg::OnCancel() {
    // Cancel can arrive again by another way, such as Escape; the interrupt is requested once.
    if (m_cancelled) return;
    m_cancelled = true;
    platform::RequestInterrupt(SIGINT);
    SetDlgItemText(kIdProgressText, "変換を中止しています・・・");
    EnableDlgItem(ui::kIdCancel, false);
}

}  // namespace kelvorin
