// The application object: start-up, the main window and exit.
#pragma once

class QWidget;

namespace kelvorin::ui {

class Application {
public:
    Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    virtual ~Application();

    // Start-up. True runs the event loop afterwards; false ends the program
    // at once.
    virtual bool InitInstance() { return false; }
    // Exit; its result is the program's exit code.
    virtual int ExitInstance() { return 0; }

    // Creates the Qt application object unless one exists, runs InitInstance,
    // the event loop when InitInstance asked for it, and ExitInstance, whose
    // result it returns.
    int Run(int argc, char** argv);

    // Gives the controls a raised three-dimensional look.
    void Enable3dControls();

    QWidget* mainWindow() const { return mainWindow_; }
    void setMainWindow(QWidget* window) { mainWindow_ = window; }

    // The application object of the program, or nullptr.
    static Application* Instance();

private:
    QWidget* mainWindow_ = nullptr;
    int argc_ = 0;
};

}  // namespace kelvorin::ui
