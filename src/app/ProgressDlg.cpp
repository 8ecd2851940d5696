#include "app/ProgressDlg.h"

#include "app/Resources.h"

namespace kelvorin {

CProgressDlg::CProgressDlg() : ui::Dialog(GetDialogResource(kProgressDialogResource)) {}

void CProgressDlg::DoDataExchange(ui::DataExchange&) {}

bool CProgressDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    // The middle of the primary screen, whatever window lies below.
    const ui::Rect window = GetWindowRect();
    const ui::Size screen = ui::PrimaryScreenSize();
    MoveWindow((screen.width + window.left - window.right) / 2, (screen.height + window.top - window.bottom) / 2);
    return true;
}

}  // namespace kelvorin
