/*
 * Shows a modal Qt message box over the application's active window and turns the clicked button
 * into the dialog layer's own result ids.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include "app/dialog/DialogResource.h"
#include "app/dialog/MessageBox.h"

namespace kelvorin::ui {

int ShowMessageBox(const std::string& text, MessageKind kind, MessageButtons buttons) {
    const QMessageBox::Icon icon = kind == MessageKind::Information ? QMessageBox::Information
                                   : kind == MessageKind::Warning   ? QMessageBox::Warning
                                                                    : QMessageBox::Critical;
    const bool question = buttons == MessageButtons::YesNo;
    QMessageBox box(icon, QString::fromUtf8(kProgramName), QString::fromStdString(text),
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, QApplication::activeWindow());
    if (question) {
        box.button(QMessageBox::Yes)->setText(QStringLiteral("はい"));
        box.button(QMessageBox::No)->setText(QStringLiteral("いいえ"));
        box.setDefaultButton(QMessageBox::Yes);
        // Escape and the window's close button count as No, so a question still ends in one of the
        // two ids.
        box.setEscapeButton(QMessageBox::No);
    }
    const int answer = box.exec();
    // OK is the single button here, so however the box was closed the result is the same.
    if (!question) return kIdOk;
    return answer == QMessageBox::Yes ? kIdYes : kIdNo;
}

}  // namespace kelvorin::ui
