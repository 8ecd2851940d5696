// The test driver on the Qt backend: real mouse clicks and key presses with
// Qt Test on the offscreen platform.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "DialogDriver.h"
#include "app/dialog/qt/QtDialog.h"

// The font configuration library keeps its caches until the process ends;
// a leak checker in a sanitizer build must not count them against the test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace kelvorin::test {

namespace {

QWidget* Control(ui::Dialog& dialog, int id) {
    QWidget* widget = ui::QtControlOf(dialog, id);
    EXPECT_NE(widget, nullptr) << "no control " << id;
    return widget;
}

void (*pollFunction)() = nullptr;

// A timer does not fire again while its own handler runs, and a step may
// open a nested modal run: so every poll is a timer of its own, started
// before the step runs.
void Tick() {
    QTimer::singleShot(10, QCoreApplication::instance(), Tick);
    pollFunction();
}

}  // namespace

namespace backend {

void StartPolling(void (*poll)()) {
    pollFunction = poll;
    QTimer::singleShot(10, QCoreApplication::instance(), Tick);
}

ui::Dialog* ShownModalDialog() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return nullptr;
    return ui::DialogOfWindow(modal);
}

void CancelShownModalDialog() {
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) modal->reject();
}

}  // namespace backend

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

void Type(ui::Dialog& dialog, int id, const std::string& text) {
    auto* edit = qobject_cast<QLineEdit*>(Control(dialog, id));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar c : QString::fromStdString(text)) {
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void ClickEntry(ui::Dialog& dialog, int listId, int index) {
    auto* list = qobject_cast<QListWidget*>(Control(dialog, listId));
    ASSERT_NE(list, nullptr);
    ASSERT_LT(index, list->count());
    QListWidgetItem* item = list->item(index);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
}

void Focus(ui::Dialog& dialog, int id) {
    QDialog* window = ui::QtWindowOf(dialog);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    if (QWidget* control = Control(dialog, id)) control->setFocus();
}

void PressKey(ui::Dialog& dialog, Key key) {
    QDialog* window = ui::QtWindowOf(dialog);
    QWidget* target = window->focusWidget() != nullptr ? window->focusWidget() : window;
    const Qt::Key code = key == Key::Return   ? Qt::Key_Return
                         : key == Key::Escape ? Qt::Key_Escape
                         : key == Key::Up     ? Qt::Key_Up
                                              : Qt::Key_Down;
    QTest::keyClick(target, code);
}

void CloseWindow(ui::Dialog& dialog) { ui::QtWindowOf(dialog)->close(); }

int ProgressValue(ui::Dialog& dialog, int id) {
    auto* bar = qobject_cast<QProgressBar*>(Control(dialog, id));
    return bar != nullptr ? bar->value() : -1;
}

bool HasIcon(ui::Dialog& dialog) { return !ui::QtWindowOf(dialog)->windowIcon().isNull(); }

bool IsEnabled(ui::Dialog& dialog, int id) {
    QWidget* widget = Control(dialog, id);
    return widget != nullptr && widget->isEnabled();
}

bool IsChecked(ui::Dialog& dialog, int id) {
    auto* button = qobject_cast<QAbstractButton*>(Control(dialog, id));
    return button != nullptr && button->isChecked();
}

std::vector<std::string> ListEntries(ui::Dialog& dialog, int listId) {
    std::vector<std::string> entries;
    if (auto* list = qobject_cast<QListWidget*>(Control(dialog, listId))) {
        for (int i = 0; i < list->count(); ++i) entries.push_back(list->item(i)->text().toStdString());
    }
    return entries;
}

}  // namespace kelvorin::test
