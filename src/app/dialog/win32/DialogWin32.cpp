// The Win32 backend of the dialog layer: every dialog is a Win32 dialog made
// from a template built in memory from its resource table (ids, dialog-unit
// geometry, styles, texts, font), run with DialogBoxIndirectParamW or created
// modeless with CreateDialogIndirectParamW.
#include "app/dialog/win32/WindowsApi.h"

#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/dialog/Application.h"
#include "app/dialog/Backend.h"
#include "app/dialog/Dialog.h"
#include "app/dialog/FitHeight.h"
#include "app/dialog/win32/Win32Dialog.h"
#include "app/dialog/win32/Win32Icon.h"
#include "platform/FileAccess.h"
#include "platform/Paths.h"
#include "platform/TextEncoding.h"

namespace kelvorin::ui {

namespace {

// Template writer: WORDs, DWORDs as two WORDs, strings as UTF-16 with a
// terminator, and DWORD alignment before each item.
class TemplateWriter {
public:
    // Everything is stored in 16-bit units, so the number of words written so far also gives the
    // current offset for AlignDword.
    void Word(WORD value) { words_.push_back(value); }
    void Dword(DWORD value) {
        Word(LOWORD(value));
        Word(HIWORD(value));
    }
    // A null text is written like an empty one, as the terminator alone, so optional captions and
    // control texts need no check by the caller.
    void Text(const char* text) {
        for (wchar_t c : platform::Widen(text != nullptr ? text : "", platform::NarrowEncoding::Utf8)) Word(static_cast<WORD>(c));
        Word(0);
    }
    // An odd word count means the next field would start in the middle of a DWORD: after 7 words
    // one zero is added and the item starts at word 8, byte 16.
    void AlignDword() {
        if (words_.size() % 2 != 0) Word(0);
    }
    // Moves the buffer out, so it comes last, after the final item is written.
    std::vector<WORD> Take() { return std::move(words_); }

private:
    std::vector<WORD> words_;
};

// The predefined window classes of the controls (their class atoms).
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;
constexpr WORD kListBoxClass = 0x0083;

// The class atom and the extra style bits for one control. A windowClass of 0 means there is no
// atom, and BuildDialogTemplate then writes the class by name.
struct ItemClass {
    WORD windowClass;
    DWORD style;
};

ItemClass ClassOf(const ControlResource& control) {
    switch (control.kind) {
    case ControlKind::DefaultPushButton: return {kButtonClass, BS_DEFPUSHBUTTON | WS_TABSTOP};
    case ControlKind::PushButton: return {kButtonClass, BS_PUSHBUTTON | WS_TABSTOP};
    // The height is in dialog units, where a line of text is about 8 high: a label of 15 units
    // gets SS_LEFTNOWORDWRAP, one of 16 can wrap. TextNeed reads this style back to decide whether
    // the label's width has to hold the whole text.
    case ControlKind::StaticText:
        // A label with room for one line only shows its text in one line; an
        // ampersand is a character, not the mark of a mnemonic.
        return {kStaticClass, static_cast<DWORD>((control.cy < 16 ? SS_LEFTNOWORDWRAP : SS_LEFT) | SS_NOPREFIX)};
    case ControlKind::CentredText: return {kStaticClass, SS_CENTER | SS_NOPREFIX};
    case ControlKind::GroupBox: return {kButtonClass, BS_GROUPBOX};
    // Carries no tab stop of its own; BuildDialogTemplate adds it for the first button of a run,
    // so that Tab enters the group once and the arrow keys move inside it.
    case ControlKind::AutoRadioButton: return {kButtonClass, BS_AUTORADIOBUTTON};
    case ControlKind::AutoCheckBox: return {kButtonClass, BS_AUTOCHECKBOX | WS_TABSTOP};
    case ControlKind::EditBox: return {kEditClass, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP};
    case ControlKind::SingleListBox:
        // No integral height: the list keeps the size the table gives it.
        return {kListBoxClass, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP};
    case ControlKind::MultipleListBox:
        return {kListBoxClass,
                LBS_MULTIPLESEL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP};
    case ControlKind::ProgressBar: return {0, 0};  // a class named by text
    }
    return {kStaticClass, SS_LEFT};
}

// Dialogs that are running modally, innermost last.
std::vector<Dialog*> modalRuns;

// The progress bar's window class comes from the common controls.
void RegisterCommonControls() {
    // The function-local static makes the registration run once, on the first dialog that is
    // opened, and later calls cost nothing.
    static const bool registered = [] {
        INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
        return InitCommonControlsEx(&controls) != FALSE;
    }();
    (void)registered;
}

// The pixels a control needs to show its whole text in one line, measured
// with the font the dialog actually got (0 where the text sets no bound).
SIZE TextNeed(HWND item, ControlKind kind) {
    SIZE need{0, 0};
    const int length = GetWindowTextLengthW(item);
    if (length <= 0) return need;
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    // The buffer has one place more than the text for the terminator; the returned count excludes
    // it, so the resize leaves just the characters to be measured.
    text.resize(static_cast<std::size_t>(GetWindowTextW(item, text.data(), length + 1)));
    HDC dc = GetDC(item);
    if (dc == nullptr) return need;
    // A fresh device context holds the system font. The control's own font has to be selected
    // first, or the measured width would belong to another font.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(item, WM_GETFONT, 0, 0)));
    SIZE extent{0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The old font goes back before the context is released, so the control's font does not stay
    // selected in it.
    SelectObject(dc, old);
    ReleaseDC(item, dc);
    const int edge = GetSystemMetrics(SM_CXEDGE);
    switch (kind) {
    case ControlKind::DefaultPushButton:
    case ControlKind::PushButton:
        // With an edge of 2, an average character width of 6 and a text of 40 by 12 pixels, the
        // button needs 40 + 8 + 6 = 54 by 12 + 8 = 20 pixels.
        need = SIZE{extent.cx + 4 * edge + 2 * metrics.tmAveCharWidth / 2, metrics.tmHeight + 4 * edge};
        break;
    case ControlKind::AutoRadioButton:
    case ControlKind::AutoCheckBox:
        // The box, the gap after it, the text and its focus frame.
        need = SIZE{GetSystemMetrics(SM_CXMENUCHECK) + metrics.tmAveCharWidth / 2 + extent.cx + 2, metrics.tmHeight};
        break;
    case ControlKind::StaticText:
        // A wrapping label can continue on the next line, so its one-line width is no lower bound
        // and its need stays 0.
        if ((GetWindowLongW(item, GWL_STYLE) & SS_TYPEMASK) == SS_LEFTNOWORDWRAP) {
            need = SIZE{extent.cx + 1, metrics.tmHeight};
        }
        break;
    case ControlKind::CentredText: need = SIZE{extent.cx + 1, metrics.tmHeight}; break;
    case ControlKind::GroupBox:
        // The title starts one character in and keeps a gap before the frame.
        need = SIZE{extent.cx + 2 * metrics.tmAveCharWidth + 2 * edge, 0};
        break;
    default: break;
    }
    return need;
}

// Grows the dialog and its controls where a control's text needs more room
// than the template gives with the font actually present: each direction by
// the largest shortfall of any control, so that the layout keeps its
// proportions.
void FitTexts(HWND dialog, const DialogResource& resource) {
    // Both factors start at 1.0 and are raised by max, so the layout can grow but not shrink.
    double growX = 1.0;
    double growY = 1.0;
    // The children come in template order.
    std::size_t index = 0;
    // Windows and table entries are walked in step, because the kind of a control is known from
    // the table alone. The walk ends with the shorter of the two.
    for (HWND item = GetWindow(dialog, GW_CHILD); item != nullptr && index < resource.controls.size();
         item = GetWindow(item, GW_HWNDNEXT), ++index) {
        RECT rect;
        GetClientRect(item, &rect);
        const SIZE need = TextNeed(item, resource.controls[index].kind);
        // A control 60 pixels wide whose text needs 75 gives a factor of 1.25. The check for a
        // positive size also keeps the division away from zero.
        if (rect.right > 0 && need.cx > rect.right) growX = std::max(growX, static_cast<double>(need.cx) / rect.right);
        if (rect.bottom > 0 && need.cy > rect.bottom) growY = std::max(growY, static_cast<double>(need.cy) / rect.bottom);
    }
    if (growX <= 1.0 && growY <= 1.0) return;
    // Rounding up keeps a scaled length from falling a pixel short of what the text needs.
    const auto scaleX = [growX](LONG v) { return static_cast<int>(std::ceil(v * growX)); };
    const auto scaleY = [growY](LONG v) { return static_cast<int>(std::ceil(v * growY)); };
    for (HWND item = GetWindow(dialog, GW_CHILD); item != nullptr; item = GetWindow(item, GW_HWNDNEXT)) {
        RECT rect;
        GetWindowRect(item, &rect);
        // Passing 2 points converts both corners of the rectangle from screen to client
        // coordinates, which are what SetWindowPos expects for a child.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
        const int left = scaleX(rect.left);
        const int top = scaleY(rect.top);
        // The size is the difference of the scaled edges, not the scaled size, so controls that
        // shared an edge still share it. With growX 1.25 the edges 10 and 71 become 13 and 89,
        // which gives a width of 76.
        SetWindowPos(item, nullptr, left, top, scaleX(rect.right) - left, scaleY(rect.bottom) - top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT client;
    GetClientRect(dialog, &client);
    RECT frame{0, 0, scaleX(client.right), scaleY(client.bottom)};
    // Turns the wanted client area into the outer window size. Its left and top come out negative
    // by the border and caption, hence the differences in the call below. FALSE stands for no
    // menu, as in the template.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE)));
    SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Where the dialog is taller than the work area of the monitor it opens on,
// its list box gives up height (it scrolls) and the controls below it move
// up, as the shared layout rule decides.
void FitWorkArea(HWND dialog, const DialogResource& resource) {
    FitHeightInput fit{{}, 0, 0, 0, YieldingControl(resource), 0};
    // A negative index means that no control may give up height, so the dialog keeps its size.
    if (fit.yielding < 0) return;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    fit.workAreaHeight = WorkAreaHeight(static_cast<int>(monitor.rcWork.bottom - monitor.rcWork.top));
    RECT client;
    GetClientRect(dialog, &client);
    RECT frame;
    GetWindowRect(dialog, &frame);
    fit.clientHeight = static_cast<int>(client.bottom);
    // What the caption and borders add to the client area: a window 640 high with a client height
    // of 600 gives 40. client.top is always 0 and needs no subtraction.
    fit.frameHeight = static_cast<int>(frame.bottom - frame.top - client.bottom);
    std::vector<HWND> items;
    for (HWND item = GetWindow(dialog, GW_CHILD); item != nullptr && items.size() < resource.controls.size();
         item = GetWindow(item, GW_HWNDNEXT)) {
        RECT rect;
        GetWindowRect(item, &rect);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
        // items and fit.controls are filled together, so the same index names a window, its
        // rectangle and its table entry.
        items.push_back(item);
        fit.controls.push_back(Rect{rect.left, rect.top, rect.right, rect.bottom});
    }
    // The index comes from the table, while items holds the windows that were really found; with
    // fewer windows it could point past the end.
    if (static_cast<std::size_t>(fit.yielding) >= items.size()) return;
    HWND list = items[static_cast<std::size_t>(fit.yielding)];
    const auto rowHeight = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    // The list keeps room for kMinVisibleRows rows plus its upper and lower edge. The max covers a
    // row height reported as LB_ERR, which is negative.
    fit.minHeight = kMinVisibleRows * std::max(rowHeight, 1) + 2 * GetSystemMetrics(SM_CYEDGE);
    const FitHeightResult fitted = FitHeight(fit);
    // An unchanged client height means the dialog already fits, and no window is touched.
    if (fitted.clientHeight == fit.clientHeight) return;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Relies on FitHeight returning the rectangles in the order they were given, one for each
        // control.
        const Rect& r = fitted.controls[i];
        SetWindowPos(items[i], nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The width is taken over from the current frame, and the frame's height is added back to the
    // fitted client height.
    SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, fitted.clientHeight + fit.frameHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Wakes the event loop of RunEventsUntil when a task is posted.
HANDLE WakeEvent() {
    // An auto-reset event that starts unsignalled. A signal set before the loop begins to wait is
    // kept until a wait consumes it, so a wake-up in between is not lost.
    static HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return event;
}

}  // namespace

// Writes the header, then one item per control in table order. FitTexts and FitWorkArea depend on
// that order when they match child windows with table entries.
std::vector<WORD> BuildDialogTemplate(const DialogResource& resource, bool applicationWindow) {
    TemplateWriter out;
    out.Word(1);       // dlgVer
    out.Word(0xFFFF);  // signature: an extended template
    out.Dword(0);      // helpID
    out.Dword(applicationWindow ? WS_EX_APPWINDOW : 0);
    // DS_SETFONT announces the font fields that follow the caption; without it they would be read
    // as part of the first item. WS_VISIBLE is left out: a modal dialog is shown by the system
    // after WM_INITDIALOG, and Create shows a modeless one itself.
    out.Dword(DS_SETFONT | DS_MODALFRAME | DS_3DLOOK | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    // Has to equal the number of items written by the loop below, since the system reads exactly
    // that many.
    out.Word(static_cast<WORD>(resource.controls.size()));
    out.Word(0);  // x, y: the dialog centres itself
    out.Word(0);
    out.Word(static_cast<WORD>(resource.cx));
    out.Word(static_cast<WORD>(resource.cy));
    out.Word(0);  // no menu
    out.Word(0);  // the standard dialog class
    out.Text(resource.caption);
    out.Word(static_cast<WORD>(resource.pointSize));
    out.Word(FW_NORMAL);
    out.Word(MAKEWORD(FALSE, SHIFTJIS_CHARSET));  // italic, then the character set
    out.Text(resource.fontFace);

    bool previousWasRadio = false;
    for (const ControlResource& control : resource.controls) {
        // The texts of the header and of each item have any length, so the padding is worked out
        // anew before every item.
        out.AlignDword();
        const ItemClass item = ClassOf(control);
        DWORD style = WS_CHILD | WS_VISIBLE | item.style;
        if ((control.flags & kStartsGroup) != 0) style |= WS_GROUP;
        // The first button of a radio group takes the tab stop.
        const bool radio = control.kind == ControlKind::AutoRadioButton;
        // For radio, radio, label, radio, the first and the fourth control get the tab stop. Two
        // groups directly after each other are told apart by kStartsGroup on the first button of
        // the second.
        if (radio && (!previousWasRadio || (control.flags & kStartsGroup) != 0)) style |= WS_TABSTOP;
        previousWasRadio = radio;
        out.Dword(0);  // helpID
        out.Dword(0);  // exStyle
        out.Dword(style);
        out.Word(static_cast<WORD>(control.x));
        out.Word(static_cast<WORD>(control.y));
        out.Word(static_cast<WORD>(control.cx));
        out.Word(static_cast<WORD>(control.cy));
        // The id field of an extended item is a DWORD; controls with kIdStatic get 0x0000FFFF
        // there.
        out.Dword(static_cast<DWORD>(control.id == kIdStatic ? 0xFFFF : control.id));
        if (item.windowClass != 0) {
            // A class field that starts with 0xFFFF holds an atom in its next word; otherwise it
            // is read as a terminated class name, as for the progress bar.
            out.Word(0xFFFF);
            out.Word(item.windowClass);
        } else {
            out.Text("msctls_progress32");
        }
        out.Text(control.text);
        out.Word(0);  // no creation data
    }
    return out.Take();
}

// The Win32 side of a Dialog: its handle and the state of its current run. The Dialog owns it, and
// its address travels through the creation call to Procedure, which uses it to find the way back
// to the Dialog.
struct Dialog::Window {
    explicit Window(Dialog& owner) : dialog(owner) {}

    static INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND OwnerWindow(Dialog* owner, bool ownedByMainWindow) const;
    HWND Item(int id) const { return hwnd != nullptr ? GetDlgItem(hwnd, id) : nullptr; }
    // Without a window the answer is LB_ERR, the same negative value a list box gives on failure,
    // so the list methods handle both cases with one test.
    LRESULT Send(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return hwnd != nullptr ? SendDlgItemMessageW(hwnd, id, message, wParam, lParam) : LB_ERR;
    }

    Dialog& dialog;
    HWND hwnd = nullptr;
    // Set by DoModal around its run; EndDialog reads it to choose between ending the modal loop
    // and hiding the window.
    bool modal = false;
    // Set by EndDialog and cleared when a run starts. Create uses it to notice a dialog that ended
    // during its own initialisation, ActiveModalDialog to skip one that is on its way out.
    bool ended = false;
    int endResult = kIdCancel;
    Icon icon;
};

// Receives the messages of every dialog made here. WM_INITDIALOG ties the window to its Window
// object; later messages read that pointer back and are turned into calls on the Dialog. TRUE
// means handled, FALSE leaves the message to the default dialog handling.
INT_PTR CALLBACK Dialog::Window::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<Window*>(lParam);
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        // Set before OnInitDialog, because the Dialog's methods do nothing without a handle, and
        // DoModal and Create do not have one to offer yet.
        self->hwnd = hwnd;
        // The order matters: FitTexts may make the dialog taller, and FitWorkArea has to measure
        // the grown layout. OnInitDialog comes last and so sees the final size, for example when
        // it centres the window.
        FitTexts(hwnd, self->dialog.resource());
        FitWorkArea(hwnd, self->dialog.resource());
        self->dialog.OnInitDialog();
        return TRUE;
    }
    auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG, when no pointer is stored
    // yet.
    if (self == nullptr) return FALSE;
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        // The low word is the control id, the high word the notification code. BN_CLICKED is 0,
        // and for Enter and Escape the dialog manager sends the id of the button they stand for.
        // Codes not tested here, such as those of edit boxes, return FALSE.
        if (lParam == 0 || code == BN_CLICKED) {
            // Buttons, and Enter (the default button) and Escape (cancel).
            self->dialog.OnCommand(id, Notification::Clicked);
            return TRUE;
        }
        if (code == LBN_SELCHANGE) {
            self->dialog.OnCommand(id, Notification::SelectionChange);
            return TRUE;
        }
        return FALSE;
    }
    case WM_PAINT: {
        // An open window, or one without an icon, is left to the default painting.
        if (!IsIconic(hwnd) || self->icon.image() == nullptr) return FALSE;
        // Minimised: the icon in the middle of the client area.
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        SendMessageW(hwnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        RECT client;
        GetClientRect(hwnd, &client);
        // Half of the free space, rounded up: a client width of 37 and an icon of 32 give (5 + 1)
        // / 2 = 3.
        const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
        DrawIcon(dc, x, y, self->icon.image()->big);
        EndPaint(hwnd, &paint);
        return TRUE;
    }
    case WM_QUERYDRAGICON:
        if (self->icon.image() == nullptr) return FALSE;
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(self->icon.image()->big));
        return TRUE;
    case WM_CLOSE:
        // The close button does what Cancel does, at once.
        self->dialog.OnCommand(kIdCancel, Notification::Clicked);
        return TRUE;
    case WM_DESTROY:
        // From here on the Dialog's methods find no window and do nothing, and the destructor does
        // not destroy the window a second time.
        self->hwnd = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}

// An explicit owner wins, even if it has no window at the moment, which gives nullptr. Otherwise
// the main window is taken if the caller asks for it, except for the main window's own dialog,
// which cannot own itself.
HWND Dialog::Window::OwnerWindow(Dialog* owner, bool ownedByMainWindow) const {
    if (owner != nullptr) return owner->window_->hwnd;
    if (!ownedByMainWindow) return nullptr;
    Application* app = Application::Instance();
    if (app == nullptr || app->mainWindow() == nullptr || app->mainWindow() == &dialog) return nullptr;
    return app->mainWindow()->window_->hwnd;
}

Dialog::Dialog(const DialogResource& resource) : resource_(resource), window_(std::make_unique<Window>(*this)) {
    // RunEventsUntil goes through this registry to find the dialog a key belongs to, so an entry
    // must not outlive its Dialog.
    DialogRegistry().push_back(this);
}

Dialog::~Dialog() {
    // Destroying the window sends WM_DESTROY to Procedure, which still writes to the Window
    // object; it therefore happens here, while window_ is alive.
    if (window_->hwnd != nullptr) ::DestroyWindow(window_->hwnd);
    auto& registry = DialogRegistry();
    registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
}

// Blocks until the dialog ends: the system runs its own message loop inside
// DialogBoxIndirectParamW, and the calls to OnInitDialog and OnCommand come from there. Without an
// explicit owner the main window is used.
int Dialog::DoModal(Dialog* owner) {
    RegisterCommonControls();
    Window& w = *window_;
    const HWND ownerWindow = w.OwnerWindow(owner, true);
    // A dialog without an owner is marked as an application window, which gives it its own taskbar
    // button.
    const std::vector<WORD> templ = BuildDialogTemplate(resource_, ownerWindow == nullptr);
    // The same Dialog can run more than once, so the outcome of an earlier run is cleared first.
    w.ended = false;
    w.endResult = kIdCancel;
    w.modal = true;
    // Nested runs put their dialogs behind this one, which is how ActiveModalDialog finds the
    // innermost. The entry is removed as soon as the call returns, whether or not a window was
    // made.
    modalRuns.push_back(this);
    const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                                                   reinterpret_cast<LPCDLGTEMPLATEW>(templ.data()), ownerWindow,
                                                   &Window::Procedure, reinterpret_cast<LPARAM>(&w));
    modalRuns.erase(std::find(modalRuns.begin(), modalRuns.end(), this));
    w.modal = false;
    w.hwnd = nullptr;
    // -1 reports that the dialog could not be made. In other cases endResult counts, which is
    // still kIdCancel if EndDialog was not called.
    return result == -1 ? kIdCancel : w.endResult;
}

// Returns as soon as the window is shown; the caller's message loop keeps it alive. Unlike DoModal
// it does not fall back on the main window as owner, so without an owner argument the dialog
// stands alone.
bool Dialog::Create(Dialog* owner) {
    RegisterCommonControls();
    Window& w = *window_;
    const std::vector<WORD> templ = BuildDialogTemplate(resource_, false);
    w.ended = false;
    w.endResult = kIdCancel;
    HWND hwnd = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(templ.data()),
                                           w.OwnerWindow(owner, false), &Window::Procedure,
                                           reinterpret_cast<LPARAM>(&w));
    if (hwnd == nullptr) return false;
    // OnInitDialog has already run inside the creation call and may have called EndDialog. That
    // only hides a modeless window, so it is destroyed here and the caller is told that there is
    // no dialog.
    if (w.ended) {
        ::DestroyWindow(hwnd);
        return false;
    }
    // An owned window keeps its own enabled state when its owner is disabled.
    ShowWindow(hwnd, SW_SHOW);
    return true;
}

void Dialog::DestroyWindow() {
    if (window_->hwnd != nullptr) ::DestroyWindow(window_->hwnd);
}

// Records the result first, then closes according to the kind of run. A modeless window is hidden
// and stays in existence until DestroyWindow or the destructor removes it.
void Dialog::EndDialog(int result) {
    Window& w = *window_;
    w.ended = true;
    w.endResult = result;
    // Without a window just the two fields change, and the next DoModal or Create resets them.
    if (w.hwnd == nullptr) return;
    if (w.modal) {
        ::EndDialog(w.hwnd, result);
    } else {
        ShowWindow(w.hwnd, SW_HIDE);
    }
}

void Dialog::CenterWindow() {
    HWND hwnd = window_->hwnd;
    if (hwnd == nullptr) return;
    RECT area;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    // The work area is the fallback when there is no owner, or when the owner is hidden or
    // minimised and its rectangle would be no useful place.
    RECT around = area;
    HWND owner = GetWindow(hwnd, GW_OWNER);
    if (owner != nullptr && ::IsWindowVisible(owner) && !IsIconic(owner)) ::GetWindowRect(owner, &around);
    RECT frame;
    ::GetWindowRect(hwnd, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // An owner from 100 to 900 and a dialog 300 wide give x = 100 + (800 - 300) / 2 = 350.
    int x = around.left + (around.right - around.left - width) / 2;
    int y = around.top + (around.bottom - around.top - height) / 2;
    // Keep the whole dialog on the screen.
    x = std::max(static_cast<int>(area.left), std::min(x, static_cast<int>(area.right) - width));
    // The lower bound is applied last, so a dialog too tall for the area keeps its caption in
    // reach: with an area from 0 to 1000 and a height of 1200, min gives at most -200 and max
    // brings it back to 0.
    y = std::max(static_cast<int>(area.top), std::min(y, static_cast<int>(area.bottom) - height));
    SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// In screen coordinates, frame included; four zeros while there is no window.
Rect Dialog::GetWindowRect() const {
    RECT frame{};
    if (window_->hwnd != nullptr) ::GetWindowRect(window_->hwnd, &frame);
    return Rect{frame.left, frame.top, frame.right, frame.bottom};
}

void Dialog::MoveWindow(int x, int y) {
    if (window_->hwnd != nullptr) {
        SetWindowPos(window_->hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void Dialog::EnableWindow(bool enable) {
    if (window_->hwnd != nullptr) ::EnableWindow(window_->hwnd, enable ? TRUE : FALSE);
}

bool Dialog::IsWindowEnabled() const { return window_->hwnd != nullptr && ::IsWindowEnabled(window_->hwnd) != FALSE; }

bool Dialog::IsWindowVisible() const { return window_->hwnd != nullptr && ::IsWindowVisible(window_->hwnd) != FALSE; }

void Dialog::SetIcon(const Icon& icon) {
    // Kept for the WM_PAINT branch of Procedure, which draws it when the window is minimised.
    // Before the window exists this is the whole effect, so an icon meant for the caption is set
    // when there is a window, for instance in OnInitDialog.
    window_->icon = icon;
    if (window_->hwnd == nullptr || icon.image() == nullptr) return;
    SendMessageW(window_->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon.image()->big));
    SendMessageW(window_->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon.image()->small));
}

void Dialog::UpdateWindow() {
    if (window_->hwnd != nullptr) {
        // RDW_UPDATENOW paints the dialog and its controls before the call returns, so new texts
        // or progress show even if the caller does not return to its message loop for a while.
        RedrawWindow(window_->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
}

void Dialog::SetDlgItemText(int id, const std::string& text) {
    if (window_->hwnd != nullptr) SetDlgItemTextW(window_->hwnd, id, platform::Widen(text, platform::NarrowEncoding::Utf8).c_str());
}

std::string Dialog::GetDlgItemText(int id) const {
    HWND item = window_->Item(id);
    if (item == nullptr) return {};
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(item)) + 1, L'\0');
    // The call returns the number of characters copied, so the resize drops the place for the
    // terminator, and the rest too if the text got shorter in between.
    text.resize(static_cast<std::size_t>(GetWindowTextW(item, text.data(), static_cast<int>(text.size()))));
    return platform::Narrow(text, platform::NarrowEncoding::Utf8);
}

void Dialog::SetProgress(int id, int value, int maximum) {
    // The range goes first because the bar limits a position to its current range: going from
    // 0..100 to 0..500, a position of 300 sent first would be cut to 100. A maximum of 0 or less
    // becomes 1, which keeps the range from being empty.
    window_->Send(id, PBM_SETRANGE32, 0, maximum > 0 ? maximum : 1);
    window_->Send(id, PBM_SETPOS, static_cast<WPARAM>(value));
}

void ProcessPendingEvents() {
    // Painting and what other threads and the system send; input stays queued.
    MSG message;
    // The PM_QS flags let a busy caller keep its windows painted without a click or key starting a
    // new action in the middle of its work.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT | PM_QS_SENDMESSAGE | PM_QS_POSTMESSAGE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Ends the wait in RunEventsUntil early. SetEvent may be called from any thread, so a worker can
// use this after posting a task.
void WakeUiThread() { SetEvent(WakeEvent()); }

// Runs posted tasks and window messages in turn on the calling thread until done() holds, which is
// tested once per round.
void RunEventsUntil(const std::function<bool()>& done) {
    MarkUiThread();
    for (;;) {
        // Tasks run before the test, so a task that fulfils the condition ends the loop in the
        // same round, without another wait.
        RunPostedTasks();
        if (done()) return;
        HANDLE wake = WakeEvent();
        // Returns on the wake event, on a message or after 100 ms, so done() is looked at again
        // even if nobody signals a change. MWMO_INPUTAVAILABLE also counts messages that were seen
        // earlier but are still in the queue.
        MsgWaitForMultipleObjectsEx(1, &wake, 100, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // Left for the loop that waits for it.
                PostQuitMessage(static_cast<int>(message.wParam));
                // Leaves the inner loop only; the outer one goes on until done() holds.
                break;
            }
            // The keys of a dialog (Escape, Enter, Tab) go to the dialog.
            bool handled = false;
            for (Dialog* dialog : DialogRegistry()) {
                // A registered dialog may have no window at the moment, and such an entry is
                // passed over.
                HWND hwnd = Win32WindowOf(*dialog);
                if (hwnd != nullptr && (hwnd == message.hwnd || IsChild(hwnd, message.hwnd)) &&
                    IsDialogMessageW(hwnd, &message)) {
                    handled = true;
                    // The handler that just ran may have created or destroyed dialogs and so
                    // changed the registry; leaving at once avoids using an iterator that is no
                    // longer valid.
                    break;
                }
            }
            if (!handled) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
    }
}

bool OpenFolderInFileManager(const std::string& narrowPath) {
    // The folder path alone goes to the shell's "open" of a folder, which is
    // the Explorer: no command line is formed from it.
    if (!platform::IsDirectory(narrowPath)) return false;
    const std::wstring wide = platform::WidePath(narrowPath);
    if (wide.empty()) return false;
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // The returned HINSTANCE is a plain number here, not a handle: values above 32 mean success,
    // the others are error codes.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

void Dialog::EnableDlgItem(int id, bool enable) {
    if (HWND item = window_->Item(id)) ::EnableWindow(item, enable ? TRUE : FALSE);
}

bool Dialog::IsDlgItemEnabled(int id) const {
    HWND item = window_->Item(id);
    return item != nullptr && ::IsWindowEnabled(item) != FALSE;
}

// A missing window or control gives a value other than BST_CHECKED and so counts as not checked.
bool Dialog::IsDlgButtonChecked(int id) const { return window_->Send(id, BM_GETCHECK) == BST_CHECKED; }

// BM_SETCHECK changes this button alone. The other radio buttons of a group keep their state, so
// the caller clears them.
void Dialog::CheckDlgButton(int id, bool check) { window_->Send(id, BM_SETCHECK, check ? BST_CHECKED : BST_UNCHECKED); }

void Dialog::ListResetContent(int id) { window_->Send(id, LB_RESETCONTENT); }

int Dialog::ListAddString(int id, const std::string& text) {
    const std::wstring wide = platform::Widen(text, platform::NarrowEncoding::Utf8);
    const LRESULT index = window_->Send(id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    // LB_ERR and LB_ERRSPACE are both negative and become the one failure value -1.
    return index < 0 ? -1 : static_cast<int>(index);
}

// Fills a list in one go, with drawing switched off and memory reserved beforehand, which avoids a
// repaint and a reallocation per entry on long lists.
int Dialog::ListAddStrings(int id, const std::vector<std::string>& texts) {
    HWND list = window_->Item(id);
    if (list == nullptr) return 0;
    std::size_t bytes = 0;
    // The UTF-8 length is an upper bound for the UTF-16 length, so the estimate is not too small:
    // two kana of 3 bytes each reserve (6 + 1) * 2 = 14 bytes and need (2 + 1) * 2 = 6.
    for (const std::string& text : texts) bytes += (text.size() + 1) * sizeof(wchar_t);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_INITSTORAGE, static_cast<WPARAM>(texts.size()), static_cast<LPARAM>(bytes));
    int added = 0;
    for (const std::string& text : texts) {
        const std::wstring wide = platform::Widen(text, platform::NarrowEncoding::Utf8);
        // Stopping at the first failure makes the result meaningful: the entries added are the
        // first ones of texts, in their order, since the lists are made without LBS_SORT.
        if (SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str())) < 0) break;
        ++added;
    }
    // Reached after a failed entry as well; otherwise the list would stay frozen. Switching
    // drawing on again does not repaint what was missed, so the list is invalidated too.
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    return added;
}

int Dialog::ListGetCount(int id) const {
    const LRESULT count = window_->Send(id, LB_GETCOUNT);
    return count < 0 ? -1 : static_cast<int>(count);
}

std::string Dialog::ListGetText(int id, int index) const {
    const LRESULT length = window_->Send(id, LB_GETTEXTLEN, static_cast<WPARAM>(index));
    // A wrong index, a missing control and a missing window all end here with an empty string,
    // before a buffer is sized from a negative length.
    if (length < 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT got = window_->Send(id, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return platform::Narrow(text, platform::NarrowEncoding::Utf8);
}

int Dialog::ListGetCurSel(int id) const {
    const LRESULT index = window_->Send(id, LB_GETCURSEL);
    return index < 0 ? -1 : static_cast<int>(index);
}

int Dialog::ListSetCurSel(int id, int index) {
    // An index outside the list clears the selection instead of leaving the old one. ListGetCount
    // gives -1 for a missing list, so no index passes then.
    if (index < 0 || index >= ListGetCount(id)) {
        window_->Send(id, LB_SETCURSEL, static_cast<WPARAM>(-1));
        return -1;
    }
    return static_cast<int>(window_->Send(id, LB_SETCURSEL, static_cast<WPARAM>(index)));
}

// Three results: 1 for selected, 0 for not selected, -1 for a row that does not exist.
int Dialog::ListGetSel(int id, int index) const {
    if (index < 0 || index >= ListGetCount(id)) return -1;
    return window_->Send(id, LB_GETSEL, static_cast<WPARAM>(index)) > 0 ? 1 : 0;
}

void Dialog::ListSetSelAll(int id, bool select) {
    // Index -1 stands for every entry.
    window_->Send(id, LB_SETSEL, select ? TRUE : FALSE, static_cast<LPARAM>(-1));
}

std::vector<int> Dialog::ListGetSelItems(int id) const {
    const LRESULT count = window_->Send(id, LB_GETSELCOUNT);
    // Zero means nothing is selected; a negative count comes from a single-selection list, which
    // does not support this message, or from a missing window.
    if (count <= 0) return {};
    std::vector<int> rows(static_cast<std::size_t>(count));
    // The list box writes row numbers as 32-bit ints straight into the vector, at most count of
    // them. The vector is then cut to the number really written.
    const LRESULT got = window_->Send(id, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(rows.data()));
    rows.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    std::sort(rows.begin(), rows.end());
    return rows;
}

int Dialog::ListSetSel(int id, int index, bool select) {
    // The range check matters beyond errors: LB_SETSEL takes -1 as all entries, so a "not found"
    // index passed on unchecked would change the whole list.
    if (index < 0 || index >= ListGetCount(id)) return -1;
    return window_->Send(id, LB_SETSEL, select ? TRUE : FALSE, static_cast<LPARAM>(index)) == LB_ERR ? -1 : 0;
}

Size PrimaryScreenSize() { return Size{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

HWND Win32WindowOf(const Dialog& dialog) { return dialog.window().hwnd; }

Dialog* ActiveModalDialog() {
    // Searched from the back, where the innermost run stands. Dialogs without a window yet, hidden
    // ones and those already ended are passed over, so the result can be an outer dialog while an
    // inner one is closing.
    for (auto it = modalRuns.rbegin(); it != modalRuns.rend(); ++it) {
        HWND hwnd = (*it)->window().hwnd;
        if (hwnd != nullptr && ::IsWindowVisible(hwnd) && !(*it)->window().ended) return *it;
    }
    return nullptr;
}

}  // namespace kelvorin::ui
