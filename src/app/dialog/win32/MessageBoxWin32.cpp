#include "app/dialog/win32/WindowsApi.h"

#include <string>

#include "app/dialog/DialogResource.h"
#include "app/dialog/MessageBox.h"

namespace kelvorin::ui {

namespace {

std::wstring Wide(const std::string& text) {
    const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(count > 0 ? count : 0), L'\0');
    if (count > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), count);
    return wide;
}

}  // namespace

int ShowMessageBox(const std::string& text, MessageKind kind, MessageButtons buttons) {
    const UINT icon = kind == MessageKind::Information ? MB_ICONINFORMATION
                      : kind == MessageKind::Warning   ? MB_ICONWARNING
                                                       : MB_ICONERROR;
    const bool question = buttons == MessageButtons::YesNo;
    const int answer = MessageBoxW(GetActiveWindow(), Wide(text).c_str(), Wide(kProgramName).c_str(),
                                   icon | (question ? MB_YESNO : MB_OK));
    if (!question) return kIdOk;
    return answer == IDYES ? kIdYes : kIdNo;
}

}  // namespace kelvorin::ui
