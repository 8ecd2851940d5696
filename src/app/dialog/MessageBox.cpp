#include "app/dialog/MessageBox.h"

#include "app/dialog/DialogResource.h"

namespace kelvorin::ui {

namespace {

MessageHook messageHook;

}  // namespace

int ShowMessage(const std::string& text, MessageKind kind, MessageButtons buttons) {
    if (messageHook) return messageHook(text, kind, buttons);
    return ShowMessageBox(text, kind, buttons);
}

void SetMessageHook(MessageHook hook) { messageHook = std::move(hook); }

}  // namespace kelvorin::ui
