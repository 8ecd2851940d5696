// Message boxes with an OK button only. Every message the program shows goes
// through ShowMessage, so a test can replace the box and read the texts.
#pragma once

#include <functional>
#include <string>

namespace kelvorin::ui {

using MessageHook = std::function<void(const std::string& text)>;

// Shows text (UTF-8) in a modal box with an OK button and the application's
// name as caption, and returns kIdOk once the user has closed it. With a hook
// set, the hook receives the text instead and no box appears.
int ShowMessage(const std::string& text);

// Replaces the box with hook (an empty hook brings the box back).
void SetMessageHook(MessageHook hook);

// The backend's box itself.
void ShowMessageBox(const std::string& text);

}  // namespace kelvorin::ui
