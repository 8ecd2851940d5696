/*
 * Shows a modal system message box owned by the calling thread's active window and turns the
 * answer into the dialog layer's own ids.
 */
#include "app/dialog/win32/WindowsApi.h"

#include <string>

#include "app/dialog/DialogResource.h"
#include "app/dialog/MessageBox.h"
#include "platform/TextEncoding.h"

namespace kelvorin::ui {

int ShowMessageBox(const std::string& text, MessageKind kind, MessageButtons buttons) {
    const UINT icon = kind == MessageKind::Information ? MB_ICONINFORMATION
                      : kind == MessageKind::Warning   ? MB_ICONWARNING
                                                       : MB_ICONERROR;
    const bool question = buttons == MessageButtons::YesNo;
    // GetActiveWindow gives null if this thread has no active window, and the box then opens
    // without an owner.
    const int answer = MessageBoxW(GetActiveWindow(), platform::Widen(text, platform::NarrowEncoding::Utf8).c_str(),
                                   platform::Widen(kProgramName, platform::NarrowEncoding::Utf8).c_str(),
                                   icon | (question ? MB_YESNO : MB_OK));
    if (!question) return kIdOk;
    // A failed call returns 0 and so counts as No.
    return answer == IDYES ? kIdYes : kIdNo;
}

}  // namespace kelvorin::ui
