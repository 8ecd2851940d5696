// Alone in its file: the tests of the dialogs link a stand-in in its place
// (tests/app/DialogDriver.cpp) that notes the folder instead of opening it.
#include "app/dialog/Backend.h"
#include "app/dialog/Dialog.h"

namespace kelvorin::ui {

bool OpenFolder(const std::string& narrowPath) { return OpenFolderInFileManager(narrowPath); }

}  // namespace kelvorin::ui
