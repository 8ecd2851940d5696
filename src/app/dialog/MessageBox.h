// Message boxes. Every message the program shows goes through ShowMessage,
// so a test can replace the box and read the texts.
#pragma once

#include <functional>
#include <string>

namespace kelvorin::ui {

// The system's icon of a box: what kind of news it brings.
enum class MessageKind {
    Information,
    Warning,
    Error,
};

// An OK button, or a question answered with Yes or No.
enum class MessageButtons {
    Ok,
    YesNo,
};

// The caption of every box: the program's name.
inline constexpr const char* kProgramName = "Kelvorin";

using MessageHook = std::function<int(const std::string& text, MessageKind kind, MessageButtons buttons)>;

// Shows text (UTF-8) in a modal box with the program's name as caption and
// the system's icon of its kind; returns kIdOk, or for a question kIdYes or
// kIdNo, once the user has closed it. With a hook set, the hook receives the
// text instead, no box appears, and the hook's result is the answer.
int ShowMessage(const std::string& text, MessageKind kind = MessageKind::Information,
                MessageButtons buttons = MessageButtons::Ok);

// Replaces the box with hook (an empty hook brings the box back).
void SetMessageHook(MessageHook hook);

// The backend's box itself.
int ShowMessageBox(const std::string& text, MessageKind kind, MessageButtons buttons);

}  // namespace kelvorin::ui
