/*
 * Shows a UTF-8 text in a message box titled with the executable's name, converting the text to
 * UTF-16 first.
 */
#include "app/dialog/win32/WindowsApi.h"

#include <string>

#include "app/dialog/MessageBox.h"

namespace kelvorin::ui {

namespace {

std::wstring Wide(const std::string& text) {
    // The first call only measures. With an explicit length the count includes no terminator, and
    // empty input gives 0, hence an empty string.
    const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(count > 0 ? count : 0), L'\0');
    if (count > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), count);
    return wide;
}

// The program's name, from its file name without the folder and extension.
std::wstring ProgramName() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name(path);
    const std::size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos) name.erase(0, slash + 1);
    // The folder is gone by now, so a dot in it can't cut the name: C:\a.b\tool.exe gives tool.
    const std::size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos) name.erase(dot);
    return name;
}

}  // namespace

void ShowMessageBox(const std::string& text) {
    MessageBoxW(GetActiveWindow(), Wide(text).c_str(), ProgramName().c_str(), MB_OK);
}

}  // namespace kelvorin::ui
