// The console of the command-line converter: whether standard error can show
// a progress line that is redrawn in place, and, on Windows, the console's
// code page for text that the program holds in the ANSI code page.
#pragma once

#include <string>
#include <string_view>

namespace kelvorin::platform {

// Text as it may be printed on a terminal: control characters (C0 and DEL,
// such as a line feed or ESC in a file name) become the four characters
// \xHH, so that a name can neither split a line nor drive the terminal.
// Every other byte is kept.
std::string Printable(std::string_view text);

enum class ProgressLine {
    None,     // standard error is no terminal: no progress line
    Escapes,  // a terminal that takes "\r" and the erase-to-end escape "\x1b[K"
    Plain,    // a Windows console without escape sequences: "\r" and blanks
};

// Looks at standard error; on Windows it turns on the console's processing of
// escape sequences where the console has it.
ProgressLine PrepareProgressLine();

// On Windows, when standard output or standard error is a console, text
// written through std::cout and std::cerr (file names as the narrow calls
// hand them out, in the ANSI code page) is shown in the console as the
// characters it stands for, whatever the console's code page. Redirected
// output keeps its bytes. Elsewhere nothing changes.
void UseConsoleForStandardStreams();

// Whether a command-line argument is the system's own way to ask a program
// for help: "/?" on Windows; nothing elsewhere, where "/?" may be a path.
bool IsSystemHelpSwitch(std::string_view argument);

// Whether there is a display for a program's windows: always on Windows;
// elsewhere when an X11 or Wayland display is named, or Qt is told the
// platform to draw on (its offscreen one, say).
bool DisplayAvailable();

// Writes UTF-8 text to standard output (error: standard error) of a program
// without a console window of its own, such as the Windows program started
// from a console or with its output redirected: on Windows the console of
// the parent process is attached when the stream leads nowhere, and a
// console is written as the characters the text stands for.
void WriteStartupText(const std::string& utf8, bool error);

}  // namespace kelvorin::platform
