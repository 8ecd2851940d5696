#include "DialogDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <deque>

#include "app/dialog/MessageBox.h"
#include "batch/ConversionOptions.h"
#include "batch/DmFileTable.h"

// The font configuration library keeps its caches until the process ends;
// a leak checker in a sanitizer build must not count them against the test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace kelvorin::test {

namespace {

struct PendingStep {
    int resourceId;
    std::function<void(ui::Dialog&)> step;
};

std::deque<PendingStep> pendingSteps;
bool polling = false;

constexpr int kPollMs = 10;
constexpr int kGiveUpMs = 10000;
int waitedMs = 0;

void PollSteps();

// A timer does not fire again while its own handler runs, and a step may
// open a nested modal run: so every poll is a timer of its own, started
// before the step runs.
void SchedulePoll() {
    if (polling) QTimer::singleShot(kPollMs, QCoreApplication::instance(), PollSteps);
}

ui::Dialog* ShownModalDialog(int resourceId) {
    auto* dialog = dynamic_cast<ui::Dialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible() || dialog->resource().id != resourceId) return nullptr;
    return dialog;
}

// Runs on the event loop of whatever modal run is active. A dialog that
// stays up with no step for it (a step failed half-way) is cancelled after a
// while, so that a failing test ends instead of hanging.
void PollSteps() {
    if (!polling) return;
    SchedulePoll();
    if (!pendingSteps.empty()) {
        if (ui::Dialog* dialog = ShownModalDialog(pendingSteps.front().resourceId)) {
            PendingStep next = std::move(pendingSteps.front());
            pendingSteps.pop_front();
            waitedMs = 0;
            next.step(*dialog);
            return;
        }
    } else if (QApplication::activeModalWidget() == nullptr) {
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
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) modal->reject();
}

QWidget* Control(ui::Dialog& dialog, int id) {
    QWidget* widget = dialog.GetDlgItem(id);
    EXPECT_NE(widget, nullptr) << "no control " << id;
    return widget;
}

}  // namespace

void EnsureApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "kelvorin-test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

void Click(ui::Dialog& dialog, int id) {
    auto* button = qobject_cast<QAbstractButton*>(Control(dialog, id));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << "control " << id << " is disabled";
    // A radio button reacts to clicks on its indicator and its text.
    const QPoint where = qobject_cast<QRadioButton*>(button) != nullptr ? QPoint(6, button->height() / 2)
                                                                          : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, where);
}

void Type(ui::Dialog& dialog, int id, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(Control(dialog, id));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void ClickEntry(ui::Dialog& dialog, int listId, int index) {
    auto* list = qobject_cast<QListWidget*>(Control(dialog, listId));
    ASSERT_NE(list, nullptr);
    ASSERT_LT(index, list->count());
    QListWidgetItem* item = list->item(index);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
}

void PressKey(ui::Dialog& dialog, int key) {
    QWidget* target = dialog.focusWidget() != nullptr ? dialog.focusWidget() : &dialog;
    QTest::keyClick(target, static_cast<Qt::Key>(key));
}

bool IsEnabled(ui::Dialog& dialog, int id) {
    QWidget* widget = Control(dialog, id);
    return widget != nullptr && widget->isEnabled();
}

bool IsChecked(ui::Dialog& dialog, int id) {
    auto* button = qobject_cast<QAbstractButton*>(Control(dialog, id));
    return button != nullptr && button->isChecked();
}

QStringList ListEntries(ui::Dialog& dialog, int listId) {
    QStringList entries;
    if (auto* list = qobject_cast<QListWidget*>(Control(dialog, listId))) {
        for (int i = 0; i < list->count(); ++i) entries << list->item(i)->text();
    }
    return entries;
}

void DialogTest::SetUp() {
    ScratchDirTest::SetUp();
    EnsureApplication();
    messages_.clear();
    ui::SetMessageHook([this](const QString& text) { messages_ << text; });
    pendingSteps.clear();
    waitedMs = 0;
    if (!polling) {
        polling = true;
        SchedulePoll();
    }
}

void DialogTest::TearDown() {
    EXPECT_TRUE(pendingSteps.empty()) << pendingSteps.size() << " step(s) never ran";
    pendingSteps.clear();
    ui::SetMessageHook({});
    ScratchDirTest::TearDown();
}

void DialogTest::WhenShown(int resourceId, std::function<void(ui::Dialog&)> step) {
    pendingSteps.push_back(PendingStep{resourceId, std::move(step)});
}

}  // namespace kelvorin::test
