// Message boxes. Every message the program shows goes through ShowMessage,
// which stands alone in MessageBox.cpp so that the tests of the dialogs link
// a stand-in in its place that reads the texts and answers.
#pragma once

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

// Shows text (UTF-8) in a modal box with the program's name as caption and
// the system's icon of its kind; returns kIdOk, or for a question kIdYes or
// kIdNo, once the user has closed it.
int ShowMessage(const std::string& text, MessageKind kind = MessageKind::Information,
                MessageButtons buttons = MessageButtons::Ok);

// The backend's box itself.
int ShowMessageBox(const std::string& text, MessageKind kind, MessageButtons buttons);

}  // namespace kelvorin::ui
