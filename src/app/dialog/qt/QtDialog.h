// The Qt backend's windows behind the dialog layer, for the backend's own
// files and for tests that drive the widgets. Each widget's object name is
// its control id ("10202").
#pragma once

class QDialog;
class QWidget;

#include "app/dialog/qt/DialogFont.h"

namespace kelvorin::ui {

class Dialog;

// The base units the dialog was laid out with: its font's, grown where a
// control's text needed more room.
BaseUnits QtUnitsOf(const Dialog& dialog);

// The dialog's window (it exists from the construction of the dialog).
QDialog* QtWindowOf(const Dialog& dialog);
// The widget of a control, or nullptr before the controls are built.
QWidget* QtControlOf(const Dialog& dialog, int id);
// The dialog whose window this is, or nullptr.
Dialog* DialogOfWindow(QWidget* window);

}  // namespace kelvorin::ui
