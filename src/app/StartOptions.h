// What the program does before its dialogs: --help prints the usage, and a
// start without a screen to show the dialogs on says so; neither needs a
// display.
#pragma once

#include <string>

namespace kelvorin {

// The usage text (UTF-8).
std::string ProgramUsage();

// What HandleStartOptions gives when the program goes on to its dialogs; any
// other result is an exit status.
inline constexpr int kGoOnToDialogs = -1;

// kGoOnToDialogs, or the exit status after the text written to standard
// output or standard error: 0 for --help (-h, and /? on Windows), 2 without a
// display (a Linux session with neither DISPLAY nor WAYLAND_DISPLAY, and no
// QT_QPA_PLATFORM) or for an option the program does not know.
int HandleStartOptions(int argc, char** argv);

}  // namespace kelvorin
