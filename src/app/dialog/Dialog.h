// Dialogs built from a dialog template, with a modal run that ends with a
// result, data exchange between members and controls, and the control
// operations the program's dialogs use. Controls are addressed by id. Texts
// are UTF-8. The windows come from a backend: Qt widgets on Linux, Win32
// dialogs built in memory from the same templates on Windows; nothing of
// either shows in this interface.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dialog/DialogResource.h"

namespace kelvorin::ui {

class Dialog;

// One direction of a data exchange: controls to members when saveAndValidate
// is true, members to controls otherwise.
struct DataExchange {
    Dialog& dialog;
    bool saveAndValidate;
};

// Text of an edit box or label.
void DDX_Text(DataExchange& dx, int id, std::string& value);
// A check box: whether it is checked.
void DDX_Check(DataExchange& dx, int id, bool& value);
// The radio group that holds firstId, counted from firstId: the index of the
// checked button, or -1 when none is checked; -1 (or any index past the
// group) unchecks them all.
void DDX_Radio(DataExchange& dx, int firstId, int& index);

// What a control reports to its dialog.
enum class Notification {
    Clicked,          // a push button or radio button was clicked
    SelectionChange,  // the user changed the selection of a list box
};

// The program icon as the backend draws it; shared by the windows that show it.
class Icon {
public:
    struct Image;
    Icon() = default;
    explicit Icon(std::shared_ptr<const Image> image) : image_(std::move(image)) {}
    const Image* image() const { return image_.get(); }

private:
    std::shared_ptr<const Image> image_;
};

// Every dialog object that exists now, in the order of construction.
std::vector<Dialog*> LiveDialogs();

// Handles what waits for the windows (painting, the window system's
// questions) but no user input: a long task on the dialogs' thread calls it
// between its steps.
void ProcessPendingEvents();

// Work handed to the dialogs' thread from another one. PostToUiThread queues
// a task and returns; the task runs, in the order posted, inside
// RunEventsUntil on the dialogs' thread. CallOnUiThread runs a task there and
// waits for it (at once when called on that thread).
void PostToUiThread(std::function<void()> task);
void CallOnUiThread(const std::function<void()>& task);
// Handles every event, user input included, and the posted tasks, waiting
// for them, until done() holds (checked after each task and batch of
// events). The dialogs' thread runs it while a long task works on another.
void RunEventsUntil(const std::function<bool()>& done);

// Shows a folder (a path in the narrow encoding) in the desktop's file
// manager: on Windows the Explorer, opened on the folder path alone; on
// Linux the file manager the desktop registers for folders, given a file
// URL. No shell sees the path. False when it is no folder or nothing could
// be opened. Alone in OpenFolder.cpp, so that the tests of the dialogs link
// a stand-in that notes the path instead.
bool OpenFolder(const std::string& narrowPath);

// The icon resource with the given id.
Icon LoadIconResource(int resourceId);

struct Rect {
    int left, top, right, bottom;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The size of the primary screen in pixels.
struct Size {
    int width, height;
};
Size PrimaryScreenSize();

class Dialog {
public:
    explicit Dialog(const DialogResource& resource);
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;
    virtual ~Dialog();

    // Creates the controls, runs OnInitDialog and then the dialog modally
    // until EndDialog; returns the value given to EndDialog. Without an
    // owner, the application's main window owns the dialog (unless this is
    // the main window).
    int DoModal(Dialog* owner = nullptr);
    // Creates the controls, runs OnInitDialog and shows the dialog without a
    // modal run, above its owner (without one, a window of its own). It stays
    // enabled when the owner is disabled. False when the dialog was ended
    // during OnInitDialog.
    bool Create(Dialog* owner = nullptr);
    // Destroys the window of a dialog made by Create.
    void DestroyWindow();
    // Ends the modal run (or hides a modeless dialog) with result.
    void EndDialog(int result);
    // Runs DoDataExchange in the given direction. True when it completed.
    bool UpdateData(bool saveAndValidate = true);

    // Called once the controls exist and before the dialog is shown.
    virtual bool OnInitDialog() { return true; }
    virtual void DoDataExchange(DataExchange& dx);
    // Routes a control's notification; the base handles the standard buttons
    // (kIdOk to OnOK, kIdCancel to OnCancel).
    virtual void OnCommand(int id, Notification code);
    // Transfers the controls to the members and ends with kIdOk.
    virtual void OnOK();
    // Ends with kIdCancel; also what Escape and the window's close button do.
    virtual void OnCancel();

    // Centres the dialog over its owner, or on the screen when it has none.
    void CenterWindow();
    // The window's frame in screen pixels, and a move that keeps its size.
    Rect GetWindowRect() const;
    void MoveWindow(int x, int y);
    // Enables or disables the whole window (a disabled owner takes no input).
    void EnableWindow(bool enable);
    bool IsWindowEnabled() const;
    // Whether the window is on the screen.
    bool IsWindowVisible() const;
    // The window's icon, big and small.
    void SetIcon(const Icon& icon);
    // Paints the window now: the batch run blocks the event loop after it.
    void UpdateWindow();

    void SetDlgItemText(int id, const std::string& text);
    std::string GetDlgItemText(int id) const;
    void EnableDlgItem(int id, bool enable);
    bool IsDlgItemEnabled(int id) const;
    // Progress bar: value of maximum (a maximum below 1 counts as 1).
    void SetProgress(int id, int value, int maximum);
    // Radio buttons: whether the button is checked; checking one.
    bool IsDlgButtonChecked(int id) const;
    void CheckDlgButton(int id, bool check);

    // List box operations. Indexes count from 0; -1 means none or failure.
    void ListResetContent(int id);
    // Appends text; the new entry's index, or -1 when it could not be added.
    int ListAddString(int id, const std::string& text);
    // Appends texts in one go, the list not redrawn until the last; the
    // number added (fewer when the list could take no more).
    int ListAddStrings(int id, const std::vector<std::string>& texts);
    int ListGetCount(int id) const;
    // The text of an entry ("" when there is none).
    std::string ListGetText(int id, int index) const;
    // Single-selection list: the selected entry, or -1.
    int ListGetCurSel(int id) const;
    // Single-selection list: selects index; an index outside the list clears
    // the selection and returns -1.
    int ListSetCurSel(int id, int index);
    // Multiple-selection list: 1 when the entry is selected, 0 when not, -1
    // when there is no such entry.
    int ListGetSel(int id, int index) const;
    // Multiple-selection list: sets the selection state of one entry; -1 when
    // there is no such entry.
    int ListSetSel(int id, int index, bool select);
    // Multiple-selection list: selects or clears every entry at once.
    void ListSetSelAll(int id, bool select);
    // Multiple-selection list: the indexes of the selected entries, in order.
    std::vector<int> ListGetSelItems(int id) const;

    const DialogResource& resource() const { return resource_; }

    // The backend's window, for the backend itself and for test drivers.
    struct Window;
    Window& window() const { return *window_; }

private:
    const DialogResource& resource_;
    std::unique_ptr<Window> window_;
};

// The radio buttons of the group that starts with firstId, in table order: up
// to the next control that starts a group. Empty when firstId is no radio
// button.
std::vector<int> RadioGroupOf(const DialogResource& resource, int firstId);

// Texts in the system's narrow encoding (file names as the platform layer
// hands them out: UTF-8 on Linux, the ANSI code page on Windows) to UTF-8
// for the controls, and back.
std::string NarrowToText(const std::string& narrow);
std::string TextToNarrow(const std::string& text);

}  // namespace kelvorin::ui
