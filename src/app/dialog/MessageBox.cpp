/*
 * Hands each message to the hook if one is set, otherwise to the backend's box; both paths return
 * kIdOk.
 */
#include "app/dialog/MessageBox.h"

#include "app/dialog/DialogResource.h"

namespace kelvorin::ui {

namespace {

MessageHook messageHook;

}  // namespace

int ShowMessage(const std::string& text) {
    if (messageHook) {
        messageHook(text);
        return kIdOk;
    }
    ShowMessageBox(text);
    return kIdOk;
}

void SetMessageHook(MessageHook hook) { messageHook = std::move(hook); }

}  // namespace kelvorin::ui
