// Runs kelvorin.exe in a working folder and drives it as a user would, from
// outside the process: the mode dialog's OK, then in the settings dialog the
// file display, select all and OK; message boxes at the end are closed with
// OK, and the end message's question whether to open the output folder is
// answered no. Commands are posted, so the program's own dialog loops take
// them.
//
//   kelvorin_drive.exe PROGRAM FOLDER      exit status: the program's, or 3
#include <windows.h>

#include <string>

namespace {

constexpr int kWaitMs = 30000;

// The visible top-level window of the process with this caption, or nullptr.
HWND FindOwnWindow(DWORD process, const wchar_t* caption) {
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, nullptr, caption)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == process && IsWindowVisible(window) && IsWindowEnabled(window)) return window;
    }
    return nullptr;
}

HWND WaitForWindow(DWORD process, const wchar_t* caption) {
    for (int waited = 0; waited < kWaitMs; waited += 50) {
        if (HWND window = FindOwnWindow(process, caption)) return window;
        Sleep(50);
    }
    return nullptr;
}

void Command(HWND window, int id) {
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    Sleep(500);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 3;
    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, argv[2], &startup, &process)) {
        return 3;
    }
    const DWORD id = process.dwProcessId;
    HWND mode = WaitForWindow(id, L"Kelvorin");
    if (mode != nullptr) {
        Command(mode, 10101);
        if (HWND settings = WaitForWindow(id, L"ＤＸＦ変換の設定")) {
            Command(settings, 10205);  // ファイル表示
            Command(settings, 10206);  // 全選択
            Command(settings, 10201);  // OK: the batch runs
        }
    }
    // Messages at the end of the run (warnings, failures, the end) carry the
    // program's name, as the mode dialog does, which stays disabled under
    // them.
    for (int waited = 0; WaitForSingleObject(process.hProcess, 100) == WAIT_TIMEOUT; waited += 100) {
        if (HWND box = FindOwnWindow(id, L"Kelvorin"); box != nullptr && box != mode) {
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            PostMessageW(box, WM_COMMAND, IDNO, 0);
        }
        if (waited > kWaitMs) {
            TerminateProcess(process.hProcess, 3);
            break;
        }
    }
    DWORD status = 3;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}
