// Message boxes with an OK button only. Every message the program shows goes
// through ShowMessage, so a test can replace the box and read the texts.
#pragma once

#include <QString>
#include <functional>

namespace kelvorin::ui {

using MessageHook = std::function<void(const QString& text)>;

// Shows text in a modal box with an OK button and the application's name as
// caption, and returns kIdOk once the user has closed it. With a hook set,
// the hook receives the text instead and no box appears.
int ShowMessage(const QString& text);

// Replaces the box with hook (an empty hook brings the box back).
void SetMessageHook(MessageHook hook);

}  // namespace kelvorin::ui
