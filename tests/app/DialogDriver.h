// Driving the program's dialogs from a test, the same on both backends:
// steps that run when a given dialog comes up modally, clicks, typing and
// key presses as the backend's input (Qt Test's mouse and keys on the
// offscreen platform; window messages to the Win32 controls), and the texts
// the message boxes were asked to show.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/dialog/Application.h"
#include "app/dialog/Dialog.h"
#include "app/dialog/MessageBox.h"
#include "batch/ConversionRun.h"
#include "support/ScratchDir.h"

namespace kelvorin::test {

enum class Key { Return, Escape, Up, Down };

using Texts = std::vector<std::string>;
// The texts from index `from` on.
inline Texts Since(const Texts& texts, std::size_t from) {
    return from < texts.size() ? Texts(texts.begin() + static_cast<std::ptrdiff_t>(from), texts.end()) : Texts{};
}

// The backend's application state of the test program, created on first use.
void EnsureApplication();

// Runs the program as `kelvorin <folder>` runs it; its exit status.
inline int RunProgramOver(ui::Application& app, std::string folder) {
    char name[] = "kelvorin";
    char* argv[] = {name, folder.data(), nullptr};
    return app.Run(2, argv);
}

// Presses a push button or radio button.
void Click(ui::Dialog& dialog, int id);
// Replaces the text of an edit box (UTF-8).
void Type(ui::Dialog& dialog, int id, const std::string& text);
// Clicks the entry of a list box (a multiple-selection list toggles it).
void ClickEntry(ui::Dialog& dialog, int listId, int index);
// Gives a control the keyboard focus, its window activated first.
void Focus(ui::Dialog& dialog, int id);
// Presses a key on the dialog's focused control; its effects have happened
// when this returns, except for Return and Escape, which end a dialog and are
// taken by the dialog's own loop.
void PressKey(ui::Dialog& dialog, Key key);
// Closes the window as its close button does.
void CloseWindow(ui::Dialog& dialog);
// The value a progress bar stands at.
int ProgressValue(ui::Dialog& dialog, int id);
// Whether the dialog's window shows an icon of its own.
bool HasIcon(ui::Dialog& dialog);
bool IsEnabled(ui::Dialog& dialog, int id);
bool IsChecked(ui::Dialog& dialog, int id);
std::vector<std::string> ListEntries(ui::Dialog& dialog, int listId);

// While it lives, the dialogs opened measure a work area as low as that of
// a 1080-pixel screen at 144 DPI less its task bar (1,040 pixels), in the
// pixels of a screen of the given DPI.
class LowWorkArea {
public:
    explicit LowWorkArea(int dpi);
    ~LowWorkArea();
    LowWorkArea(const LowWorkArea&) = delete;
    LowWorkArea& operator=(const LowWorkArea&) = delete;
    const int height;
};

// Fixture: a scratch working directory, a fresh run (conversion options and
// file table), message boxes captured in messages(), and the steps below. A test
// fails when one of its steps never ran.
class DialogTest : public ScratchDirTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs step once, as soon as the dialog of the given template is shown
    // modally (also inside a nested modal run). Steps run in the order they
    // were added; a step may add the next one.
    void WhenShown(int resourceId, std::function<void(ui::Dialog&)> step);
    // The same for a dialog shown modeless (the notice): step runs once as
    // soon as a dialog of the template is visible.
    void WhenVisible(int resourceId, std::function<void(ui::Dialog&)> step);

    // Shows each of the program's dialogs (mode, settings, notice, options)
    // modally in turn, runs look on it once it is up, then ends it.
    void LookAtEveryDialog(std::function<void(ui::Dialog&)> look);

    const std::vector<std::string>& messages() const { return messages_; }
    // The kind of each message, and whether it asked a question.
    const std::vector<ui::MessageKind>& messageKinds() const { return kinds_; }
    const std::vector<bool>& questions() const { return questions_; }
    // The answer every question gets (kIdNo unless set).
    void AnswerQuestions(int answer) { answer_ = answer; }
    // The folders the program asked the file manager to show.
    const std::vector<std::string>& openedFolders() const { return opened_; }

    // The run the dialogs under test work on, fresh for every test.
    ConversionRun run_;

private:
    std::vector<std::string> messages_;
    std::vector<ui::MessageKind> kinds_;
    std::vector<bool> questions_;
    std::vector<std::string> opened_;
    int answer_ = ui::kIdNo;
    // The stand-ins of the message box and the file manager.
    friend struct DesktopStandIn;
};

// What each backend's driver provides to the steps' polling.
namespace backend {
// Calls poll every few milliseconds from now on, inside whatever modal run
// is active.
void StartPolling(void (*poll)());
// The dialog that is shown modally now (the innermost), or nullptr.
ui::Dialog* ShownModalDialog();
// Cancels the dialog that is shown modally now, if any.
void CancelShownModalDialog();
}  // namespace backend

}  // namespace kelvorin::test
