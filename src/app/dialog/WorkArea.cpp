// Alone in its file: the tests of the dialogs link a lower work area in its
// place (tests/app/DialogDriver.cpp).
#include "app/dialog/FitHeight.h"

namespace kelvorin::ui {

int WorkAreaHeight(int measured) { return measured; }

}  // namespace kelvorin::ui
