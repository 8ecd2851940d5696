#include <QApplication>
#include <QStyleFactory>
#include <memory>

#include "app/dialog/Application.h"

namespace kelvorin::ui {

int Application::Run(int argc, char** argv) {
    std::unique_ptr<QApplication> ownApplication;
    argc_ = argc;
    if (QCoreApplication::instance() == nullptr) ownApplication = std::make_unique<QApplication>(argc_, argv);
    // QApplication has taken its own options out of argv.
    arguments_.clear();
    for (int i = 1; i < argc_ && argv[i] != nullptr; ++i) arguments_.emplace_back(argv[i]);
    // The program ends when InitInstance is done with its dialogs, not when
    // the last window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    if (InitInstance()) QApplication::exec();
    const int exitCode = ExitInstance();
    mainWindow_ = nullptr;
    return exitCode;
}

void Application::Enable3dControls() {
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);
}

}  // namespace kelvorin::ui
