/*
 * Keeps the command line, pumps Win32 messages if InitInstance succeeds and returns the code from
 * ExitInstance.
 */
#include "app/dialog/win32/WindowsApi.h"

#include "app/dialog/Application.h"

namespace kelvorin::ui {

int Application::Run(int argc, char** argv) {
    argc_ = argc;
    arguments_.clear();
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) arguments_.emplace_back(argv[i]);
    if (InitInstance()) {
        MSG message;
        // The result is 0 for WM_QUIT and -1 on an error; both end the loop.
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    const int exitCode = ExitInstance();
    mainWindow_ = nullptr;
    return exitCode;
}

// The dialogs are built with the three-dimensional look (DS_3DLOOK) always.
void Application::Enable3dControls() {}

}  // namespace kelvorin::ui
