// The parts of the dialog layer that do not depend on the backend: data
// exchange, the standard buttons and the narrow-text conversions.
#include "app/dialog/Dialog.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/dialog/Backend.h"
#include "platform/TextEncoding.h"

namespace kelvorin::ui {

// The list is built on the first call, so a dialog constructed during static initialisation
// already finds it. No lock guards it.
std::vector<Dialog*>& DialogRegistry() {
    static std::vector<Dialog*> dialogs;
    return dialogs;
}

// Returns a copy, so a caller's loop stays valid when dialogs are created or destroyed meanwhile;
// the pointers in it can still outlive their dialogs.
std::vector<Dialog*> LiveDialogs() { return DialogRegistry(); }

bool Dialog::UpdateData(bool saveAndValidate) {
    DataExchange dx{*this, saveAndValidate};
    DoDataExchange(dx);
    return true;
}

void Dialog::DoDataExchange(DataExchange&) {}

void Dialog::OnCommand(int id, Notification code) {
    if (code != Notification::Clicked) return;
    if (id == kIdOk) OnOK();
    if (id == kIdCancel) OnCancel();
}

void Dialog::OnOK() {
    if (UpdateData(true)) EndDialog(kIdOk);
}

void Dialog::OnCancel() { EndDialog(kIdCancel); }

void DDX_Text(DataExchange& dx, int id, std::string& value) {
    if (dx.saveAndValidate) {
        value = dx.dialog.GetDlgItemText(id);
    } else {
        dx.dialog.SetDlgItemText(id, value);
    }
}

void DDX_Check(DataExchange& dx, int id, bool& value) {
    if (dx.saveAndValidate) {
        value = dx.dialog.IsDlgButtonChecked(id);
    } else {
        dx.dialog.CheckDlgButton(id, value);
    }
}

namespace {

struct PostedTasks {
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    std::thread::id uiThread;
    bool uiThreadKnown = false;
};

PostedTasks& Posted() {
    static PostedTasks posted;
    return posted;
}

}  // namespace

void PostToUiThread(std::function<void()> task) {
    {
        const std::lock_guard<std::mutex> lock(Posted().mutex);
        Posted().tasks.push_back(std::move(task));
    }
    // The inner block has released the mutex by now, so a woken thread can take the task at once.
    WakeUiThread();
}

void MarkUiThread() {
    const std::lock_guard<std::mutex> lock(Posted().mutex);
    Posted().uiThread = std::this_thread::get_id();
    Posted().uiThreadKnown = true;
}

void CallOnUiThread(const std::function<void()>& task) {
    bool here = false;
    {
        const std::lock_guard<std::mutex> lock(Posted().mutex);
        // Until MarkUiThread has run there is no thread to hand over to, so the task runs on the
        // caller's. On the dialogs' thread itself, queueing and waiting would block the very loop
        // that has to run the task.
        here = !Posted().uiThreadKnown || Posted().uiThread == std::this_thread::get_id();
    }
    if (here) {
        task();
        return;
    }
    std::mutex mutex;
    std::condition_variable doneSignal;
    bool done = false;
    // Capturing locals by reference works because this function does not return before done is
    // set. Notifying under the lock keeps the waiter from returning and destroying doneSignal
    // while notify_one still uses it.
    PostToUiThread([&] {
        task();
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
        doneSignal.notify_one();
    });
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate covers a task that finished before the wait began, as well as spurious
    // wake-ups.
    doneSignal.wait(lock, [&] { return done; });
}

bool RunPostedTasks() {
    bool ran = false;
    for (;;) {
        std::function<void()> task;
        {
            const std::lock_guard<std::mutex> lock(Posted().mutex);
            if (Posted().tasks.empty()) return ran;
            // The task leaves the queue before it runs, and runs without the lock: it may call
            // PostToUiThread, which takes the same non-recursive mutex. Tasks it posts run in this
            // same call, as the loop ends only on an empty queue.
            task = std::move(Posted().tasks.front());
            Posted().tasks.pop_front();
        }
        task();
        ran = true;
    }
}

std::vector<int> RadioGroupOf(const DialogResource& resource, int firstId) {
    // A group runs from its first radio button up to the next control that
    // starts a group; the radio buttons inside it belong together.
    std::vector<int> ids;
    const auto& controls = resource.controls;
    std::size_t first = 0;
    while (first < controls.size() && controls[first].id != firstId) ++first;
    if (first == controls.size() || controls[first].kind != ControlKind::AutoRadioButton) return ids;
    for (std::size_t i = first; i < controls.size(); ++i) {
        // The first button usually carries the flag itself, so only later controls end the group.
        // Radio 10 (flagged), radio 11, a label, radio 12 and a flagged edit box give 10, 11, 12.
        if (i > first && (controls[i].flags & kStartsGroup) != 0) break;
        if (controls[i].kind == ControlKind::AutoRadioButton) ids.push_back(controls[i].id);
    }
    return ids;
}

void DDX_Radio(DataExchange& dx, int firstId, int& index) {
    const std::vector<int> buttons = RadioGroupOf(dx.dialog.resource(), firstId);
    // When firstId is no radio button, index keeps its value in both directions.
    if (buttons.empty()) return;
    if (dx.saveAndValidate) {
        index = -1;
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (dx.dialog.IsDlgButtonChecked(buttons[i])) index = static_cast<int>(i);
        }
        return;
    }
    // Sets each button, not just the chosen one: index 1 of three gives off, on, off, and -1
    // matches none.
    for (std::size_t i = 0; i < buttons.size(); ++i) dx.dialog.CheckDlgButton(buttons[i], static_cast<int>(i) == index);
}

std::string NarrowToText(const std::string& narrow) { return platform::SystemTextToDisplay(narrow); }
std::string TextToNarrow(const std::string& text) { return platform::DisplayToSystemText(text); }

}  // namespace kelvorin::ui
