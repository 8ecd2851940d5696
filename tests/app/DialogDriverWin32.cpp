// The test driver on the Win32 backend: the controls are driven with the
// window messages a user's input produces (BM_CLICK, WM_SETTEXT, the list
// selection with its notification, posted keys), from a thread timer that
// the modal loops dispatch.
#include "app/dialog/win32/WindowsApi.h"

#include "DialogDriver.h"
#include "app/dialog/win32/Win32Dialog.h"
#include "platform/TextEncoding.h"

namespace kelvorin::test {

namespace {

void (*pollFunction)() = nullptr;

void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) { pollFunction(); }

HWND Control(ui::Dialog& dialog, int id) {
    HWND window = ui::Win32WindowOf(dialog);
    HWND item = window != nullptr ? GetDlgItem(window, id) : nullptr;
    EXPECT_NE(item, nullptr) << "no control " << id;
    return item;
}

}  // namespace

namespace backend {

void StartPolling(void (*poll)()) {
    pollFunction = poll;
    SetTimer(nullptr, 0, 10, OnTimer);
}

ui::Dialog* ShownModalDialog() { return ui::ActiveModalDialog(); }

void CancelShownModalDialog() {
    if (ui::Dialog* dialog = ui::ActiveModalDialog()) dialog->EndDialog(ui::kIdCancel);
}

}  // namespace backend

void EnsureApplication() {}

void Click(ui::Dialog& dialog, int id) {
    HWND button = Control(dialog, id);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(IsWindowEnabled(button)) << "control " << id << " is disabled";
    SendMessageW(button, BM_CLICK, 0, 0);
}

void Type(ui::Dialog& dialog, int id, const std::string& text) {
    HWND edit = Control(dialog, id);
    ASSERT_NE(edit, nullptr);
    SetFocus(edit);
    const std::wstring wide = platform::Widen(text, platform::NarrowEncoding::Utf8);
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

void ClickEntry(ui::Dialog& dialog, int listId, int index) {
    HWND list = Control(dialog, listId);
    ASSERT_NE(list, nullptr);
    ASSERT_LT(index, static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)));
    const LONG style = GetWindowLongW(list, GWL_STYLE);
    if ((style & LBS_MULTIPLESEL) != 0) {
        const bool selected = SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
        SendMessageW(list, LB_SETSEL, selected ? FALSE : TRUE, static_cast<LPARAM>(index));
    } else {
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
    // A click notifies the dialog; a selection set by a message does not.
    SendMessageW(ui::Win32WindowOf(dialog), WM_COMMAND, MAKEWPARAM(listId, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

void Focus(ui::Dialog& dialog, int id) {
    HWND window = ui::Win32WindowOf(dialog);
    SetActiveWindow(window);
    if (HWND control = Control(dialog, id)) SetFocus(control);
}

void PressKey(ui::Dialog& dialog, Key key) {
    HWND window = ui::Win32WindowOf(dialog);
    HWND focus = GetFocus();
    HWND target = focus != nullptr && IsChild(window, focus) ? focus : window;
    // Posted, as the keyboard would: the dialog's message loop turns Enter
    // into the default button, Escape into cancel, and arrows into moves
    // within a radio group.
    const WPARAM code = key == Key::Return   ? VK_RETURN
                        : key == Key::Escape ? VK_ESCAPE
                        : key == Key::Up     ? VK_UP
                                             : VK_DOWN;
    PostMessageW(target, WM_KEYDOWN, code, 1);
    PostMessageW(target, WM_KEYUP, code, static_cast<LPARAM>(0xC0000001u));
    if (key == Key::Return || key == Key::Escape) return;
    // The other keys take effect now, as the dialog's loop would handle them.
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
        if (!IsDialogMessageW(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

void CloseWindow(ui::Dialog& dialog) { SendMessageW(ui::Win32WindowOf(dialog), WM_CLOSE, 0, 0); }

int ProgressValue(ui::Dialog& dialog, int id) {
    HWND bar = Control(dialog, id);
    return bar != nullptr ? static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0)) : -1;
}

bool HasIcon(ui::Dialog& dialog) {
    return SendMessageW(ui::Win32WindowOf(dialog), WM_GETICON, ICON_BIG, 0) != 0;
}

bool IsEnabled(ui::Dialog& dialog, int id) {
    HWND item = Control(dialog, id);
    return item != nullptr && IsWindowEnabled(item);
}

bool IsChecked(ui::Dialog& dialog, int id) {
    HWND item = Control(dialog, id);
    return item != nullptr && SendMessageW(item, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::vector<std::string> ListEntries(ui::Dialog& dialog, int listId) {
    std::vector<std::string> entries;
    const int count = dialog.ListGetCount(listId);
    for (int i = 0; i < count; ++i) entries.push_back(dialog.ListGetText(listId, i));
    return entries;
}

}  // namespace kelvorin::test
