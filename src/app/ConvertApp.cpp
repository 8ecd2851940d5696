#include "app/ConvertApp.h"

#include <string>

#include "app/ModeDlg.h"
#include "app/Settings.h"
#include "app/dialog/MessageBox.h"
#include "batch/Leftovers.h"

namespace kelvorin {

bool CConvertApp::InitInstance() {
    Enable3dControls();
    // One run per working directory: a second program touches nothing, not
    // even curInf.bin at its exit.
    const platform::RunLock::Result locked = m_lock.acquire(m_run.directory);
    if (locked != platform::RunLock::Result::Acquired) {
        m_touchesNothing = true;
        m_exitCode = 1;
        ui::ShowMessage(locked == platform::RunLock::Result::Busy
                            ? std::string(platform::kRunLockBusyMessage)
                            : "the working directory cannot be locked: " + m_lock.error());
        return false;
    }
    RemoveLeftoversOfKilledRuns(m_run);
    const int loaded = LoadSettings(m_run);
    if (loaded < 0) {
        SaveSettings(m_run);
        ui::ShowMessage("Ｋｅｌｖｏｒｉｎが実行できません。 [Error Code:" + std::to_string(loaded) + "]");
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
    if (m_touchesNothing) return m_exitCode;
    SaveSettings(m_run);
    m_lock.release();
    return m_exitCode;
}

}  // namespace kelvorin
