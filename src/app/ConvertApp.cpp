#include "app/ConvertApp.h"

#include <optional>
#include <string>

#include "app/Messages.h"
#include "app/ModeDlg.h"
#include "app/Settings.h"
#include "app/dialog/MessageBox.h"
#include "batch/RunRequest.h"
#include "platform/Paths.h"

namespace kelvorin {

bool CConvertApp::InitInstance() {
    Enable3dControls();
    // A folder dropped on the program (or named on its command line) is its
    // working folder; without one it is the current folder.
    // The same rule and words for it as the command line's working directory.
    const std::vector<std::string>& arguments = this->arguments();
    const std::string folder = arguments.size() == 1 ? platform::FullPath(arguments.front()) : std::string();
    std::optional<Refusal> refused;
    if (arguments.size() == 1) refused = CheckWorkingDirectory(folder);
    if (arguments.size() > 1 || refused) {
        m_touchesNothing = true;
        m_exitCode = 2;
        ui::ShowMessage(refused ? RefusalMessage(*refused) : std::string("作業フォルダは一つだけ指定してください"),
                        ui::MessageKind::Error);
        return false;
    }
    if (arguments.size() == 1) m_run.directory = folder;

    const int loaded = LoadSettings(m_run);
    if (loaded < 0) {
        SaveSettings(m_run);
        ui::ShowMessage("Ｋｅｌｖｏｒｉｎが実行できません。 [Error Code:" + std::to_string(loaded) + "]",
                        ui::MessageKind::Error);
        return false;
    }
    m_choices = LoadOutputChoices(m_run);
    m_loadedChoices = m_choices;

    CModeDlg dialog(m_run, &m_choices);
    dialog.m_gisConverter = m_gisConverter;
    setMainWindow(&dialog);
    dialog.DoModal();
    setMainWindow(nullptr);
    m_exitCode = dialog.m_allConverted ? 0 : 1;
    return false;
}

int CConvertApp::ExitInstance() {
    if (m_touchesNothing) return m_exitCode;
    SaveSettings(m_run);
    if (!(m_choices == m_loadedChoices)) SaveOutputChoices(m_run, m_choices);
    return m_exitCode;
}

}  // namespace kelvorin
