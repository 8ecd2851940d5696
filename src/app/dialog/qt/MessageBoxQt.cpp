/*
 * Shows the text in a modal Qt box over the active window and returns once the user has closed it.
 */
#include <QApplication>
#include <QMessageBox>

#include "app/dialog/DialogResource.h"
#include "app/dialog/MessageBox.h"

namespace kelvorin::ui {

void ShowMessageBox(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), QString::fromStdString(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

}  // namespace kelvorin::ui
