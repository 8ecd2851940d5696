// The Win32 API for the dialog layer's files: <windows.h> without the macros
// that would rename the dialog layer's own operations of the same names.
#pragma once

#include <windows.h>
#include <commctrl.h>

#undef GetDlgItemText
#undef SetDlgItemText
