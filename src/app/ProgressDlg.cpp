#include "app/ProgressDlg.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/Resources.h"

namespace kelvorin {

CProgressDlg::CProgressDlg() : ui::Dialog(GetDialogResource(kProgressDialogResource)) {}

void CProgressDlg::DoDataExchange(ui::DataExchange&) {}

bool CProgressDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The middle of the primary screen, whatever window lies below.
        const QSize window = frameGeometry().size();
        const QSize area = screen->size();
        move((area.width() - window.width()) / 2, (area.height() - window.height()) / 2);
    }
    return true;
}

}  // namespace kelvorin
