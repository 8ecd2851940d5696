// Driving the program's dialogs from a test: a Qt application on the
// offscreen platform, steps that run when a given dialog comes up modally,
// real mouse clicks and key presses, and the texts the message boxes were
// asked to show.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "app/dialog/Dialog.h"
#include "batch/ConversionRun.h"
#include "support/ScratchDir.h"

namespace kelvorin::test {

// The Qt application of the test program, created on first use.
void EnsureApplication();

// Presses a push button or radio button with the mouse.
void Click(ui::Dialog& dialog, int id);
// Replaces the text of an edit box by typing text key by key.
void Type(ui::Dialog& dialog, int id, const QString& text);
// Clicks the entry of a list box.
void ClickEntry(ui::Dialog& dialog, int listId, int index);
// Presses a key on the dialog (Qt::Key_Escape, Qt::Key_Return).
void PressKey(ui::Dialog& dialog, int key);
bool IsEnabled(ui::Dialog& dialog, int id);
bool IsChecked(ui::Dialog& dialog, int id);
QStringList ListEntries(ui::Dialog& dialog, int listId);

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

    const QStringList& messages() const { return messages_; }

    // The run the dialogs under test work on, fresh for every test.
    ConversionRun run_;

private:
    QStringList messages_;
};

}  // namespace kelvorin::test
