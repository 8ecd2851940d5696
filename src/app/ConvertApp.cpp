#include "app/ConvertApp.h"

#include "app/ModeDlg.h"
#include "app/Settings.h"
#include "app/dialog/MessageBox.h"

namespace kelvorin {

bool CConvertApp::InitInstance() {
    Enable3dControls();
    const int loaded = LoadSettings();
    if (loaded < 0) {
        SaveSettings();
        ui::ShowMessage(QString::fromUtf8("Ｋｅｌｖｏｒｉｎが実行できません。 [Error Code:%1]").arg(loaded));
        return false;
    }

    CModeDlg dialog;
    setMainWindow(&dialog);
    dialog.DoModal();
    setMainWindow(nullptr);
    return false;
}

int CConvertApp::ExitInstance() {
    SaveSettings();
    return 0;
}

}  // namespace kelvorin
