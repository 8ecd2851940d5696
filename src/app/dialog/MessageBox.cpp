// Alone in its file: the tests of the dialogs link a stand-in in its place
// (tests/app/DialogDriver.cpp) that reads the texts and answers.
#include "app/dialog/MessageBox.h"

namespace kelvorin::ui {

int ShowMessage(const std::string& text, MessageKind kind, MessageButtons buttons) {
    return ShowMessageBox(text, kind, buttons);
}

}  // namespace kelvorin::ui
