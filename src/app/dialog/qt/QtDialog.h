// The Qt backend's windows behind the dialog layer, for the backend's own
// files and for tests that drive the widgets. Each widget's object name is
// its control id ("10202").
#pragma once

class QDialog;
class QWidget;

namespace kelvorin::ui {

class Dialog;

// The dialog's window (it exists from the construction of the dialog).
QDialog* QtWindowOf(const Dialog& dialog);
// The widget of a control, or nullptr before the controls are built.
QWidget* QtControlOf(const Dialog& dialog, int id);
// The dialog whose window this is, or nullptr.
Dialog* DialogOfWindow(QWidget* window);

}  // namespace kelvorin::ui
