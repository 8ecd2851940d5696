#include "DialogDriver.h"

#include <deque>

#include "app/ModeDlg.h"
#include "app/OptionsDlg.h"
#include "app/ProgressDlg.h"
#include "app/SettingDlg.h"
#include "app/dialog/FitHeight.h"
#include "app/dialog/MessageBox.h"

namespace kelvorin::test {

namespace {

struct PendingStep {
    int resourceId;
    std::function<void(ui::Dialog&)> step;
    bool modeless = false;
};

// The visible dialog that the step waits for, or nullptr.
ui::Dialog* DialogFor(const PendingStep& pending, ui::Dialog* shownModal) {
    if (!pending.modeless) {
        return shownModal != nullptr && shownModal->resource().id == pending.resourceId ? shownModal : nullptr;
    }
    for (ui::Dialog* dialog : ui::LiveDialogs()) {
        if (dialog->resource().id == pending.resourceId && dialog->IsWindowVisible()) return dialog;
    }
    return nullptr;
}

std::deque<PendingStep> pendingSteps;
// The test whose dialogs show messages and open folders now.
DialogTest* runningTest = nullptr;
bool polling = false;

constexpr int kPollMs = 10;
constexpr int kGiveUpMs = 10000;
int waitedMs = 0;

// Runs inside whatever modal run is active. A step is taken off the queue
// before it runs, since it may open a nested modal run in which the polls go
// on. A dialog that stays up with no step for it (a step failed half-way) is
// cancelled after a while, so that a failing test ends instead of hanging.
void PollSteps() {
    ui::Dialog* shown = backend::ShownModalDialog();
    if (!pendingSteps.empty()) {
        if (ui::Dialog* target = DialogFor(pendingSteps.front(), shown)) {
            PendingStep next = std::move(pendingSteps.front());
            pendingSteps.pop_front();
            waitedMs = 0;
            next.step(*target);
            return;
        }
    } else if (shown == nullptr) {
        waitedMs = 0;
        return;
    }
    waitedMs += kPollMs;
    if (waitedMs < kGiveUpMs) return;
    waitedMs = 0;
    if (!pendingSteps.empty()) {
        ADD_FAILURE() << "dialog " << pendingSteps.front().resourceId << " never came up";
        pendingSteps.clear();
    } else {
        ADD_FAILURE() << "a dialog stayed open with nothing left to do";
    }
    backend::CancelShownModalDialog();
}

}  // namespace

void DialogTest::SetUp() {
    ScratchDirTest::SetUp();
    run_.directory = folder();
    // What OK needs beside DM and DXF; the end-to-end tests put the real
    // template over it.
    PutFile("Def/dxfhdr.txt", "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n");
    EnsureApplication();
    messages_.clear();
    kinds_.clear();
    questions_.clear();
    opened_.clear();
    answer_ = ui::kIdNo;
    runningTest = this;
    pendingSteps.clear();
    waitedMs = 0;
    if (!polling) {
        polling = true;
        backend::StartPolling(PollSteps);
    }
}

void DialogTest::TearDown() {
    EXPECT_TRUE(pendingSteps.empty()) << pendingSteps.size() << " step(s) never ran";
    pendingSteps.clear();
    runningTest = nullptr;
    ScratchDirTest::TearDown();
}

void DialogTest::LookAtEveryDialog(std::function<void(ui::Dialog&)> look) {
    CModeDlg mode(run_);
    CSettingDlg setting(run_);
    CProgressDlg progress;
    OutputChoices choices;
    COptionsDlg options(choices, true);
    for (ui::Dialog* dialog : std::initializer_list<ui::Dialog*>{&mode, &setting, &progress, &options}) {
        WhenShown(dialog->resource().id, [look](ui::Dialog& shown) {
            look(shown);
            shown.EndDialog(ui::kIdCancel);
        });
        dialog->DoModal();
    }
}

namespace {

// The height a LowWorkArea sets; 0: the measured one.
int lowWorkArea = 0;

}  // namespace

LowWorkArea::LowWorkArea(int dpi) : height(1040 * dpi / 144) { lowWorkArea = height; }

LowWorkArea::~LowWorkArea() { lowWorkArea = 0; }

void DialogTest::WhenShown(int resourceId, std::function<void(ui::Dialog&)> step) {
    pendingSteps.push_back(PendingStep{resourceId, std::move(step)});
}

void DialogTest::WhenVisible(int resourceId, std::function<void(ui::Dialog&)> step) {
    pendingSteps.push_back(PendingStep{resourceId, std::move(step), true});
}

}  // namespace kelvorin::test

namespace kelvorin::test {

struct DesktopStandIn {
    static int Message(const std::string& text, ui::MessageKind kind, ui::MessageButtons buttons) {
        const bool question = buttons == ui::MessageButtons::YesNo;
        if (runningTest == nullptr) {
            ADD_FAILURE() << "a message box outside a dialog test: " << text;
            return question ? ui::kIdNo : ui::kIdOk;
        }
        runningTest->messages_.push_back(text);
        runningTest->kinds_.push_back(kind);
        runningTest->questions_.push_back(question);
        return question ? runningTest->answer_ : ui::kIdOk;
    }
    static bool Open(const std::string& path) {
        if (runningTest == nullptr) {
            ADD_FAILURE() << "a folder opened outside a dialog test: " << path;
            return false;
        }
        runningTest->opened_.push_back(path);
        return true;
    }
};

}  // namespace kelvorin::test

namespace kelvorin::ui {

// In place of the program's MessageBox.cpp and OpenFolder.cpp: the running
// test reads the texts, answers the questions and notes the folders.
int ShowMessage(const std::string& text, MessageKind kind, MessageButtons buttons) {
    return test::DesktopStandIn::Message(text, kind, buttons);
}

bool OpenFolder(const std::string& narrowPath) { return test::DesktopStandIn::Open(narrowPath); }

// In place of the program's WorkArea.cpp: the measured work area, or the
// low one that a LowWorkArea sets.
int WorkAreaHeight(int measured) { return test::lowWorkArea > 0 ? test::lowWorkArea : measured; }

}  // namespace kelvorin::ui
