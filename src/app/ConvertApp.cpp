#include "app/ConvertApp.h"

#include "app/ModeDlg.h"
#include "app/Settings.h"
#include "app/dialog/MessageBox.h"

namespace kelvorin {

bool CConvertApp::InitInstance() {
    Enable3dControls();
    const int loaded = LoadSettings(m_run);
    if (loaded < 0) {
        SaveSettings(m_run);
        ui::ShowMessage(QString::fromUtf8("Ｋｅｌｖｏｒｉｎが実行できません。 [Error Code:%1]").arg(loaded));
        return false;
    }

    CModeDlg dialog(m_run);
    setMainWindow(&dialog);
    dialog.DoModal();
    setMainWindow(nullptr);
    m_exitCode = dialog.m_allConverted ? 0 : 1;
    return false;
}

int CConvertApp::ExitInstance() {
    SaveSettings(m_run);
    return m_exitCode;
}

}  // namespace kelvorin
