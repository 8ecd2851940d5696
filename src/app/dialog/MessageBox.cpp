#include "app/dialog/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

#include "app/dialog/DialogResource.h"

namespace kelvorin::ui {

namespace {

MessageHook messageHook;

}  // namespace

int ShowMessage(const QString& text) {
    if (messageHook) {
        messageHook(text);
        return kIdOk;
    }
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
    return kIdOk;
}

void SetMessageHook(MessageHook hook) { messageHook = std::move(hook); }

}  // namespace kelvorin::ui
