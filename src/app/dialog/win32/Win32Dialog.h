// The Win32 backend's windows behind the dialog layer, for the backend's own
// files and for tests that drive the dialogs with window messages.
#pragma once

#include "app/dialog/win32/WindowsApi.h"

#include <vector>

namespace kelvorin::ui {

class Dialog;

// The dialog's window, or nullptr while it has none.
HWND Win32WindowOf(const Dialog& dialog);
// The innermost dialog that runs modally and is on the screen, or nullptr.
Dialog* ActiveModalDialog();

// The in-memory dialog template (DLGTEMPLATEEX and its items) built from a
// dialog's resource table, as DialogBoxIndirectParamW takes it.
struct DialogResource;
std::vector<WORD> BuildDialogTemplate(const DialogResource& resource, bool applicationWindow);

}  // namespace kelvorin::ui
