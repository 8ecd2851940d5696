// The application object: start-up, the main window and exit.
#pragma once

#include <string>
#include <vector>

namespace kelvorin::ui {

class Dialog;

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

    // Sets up the backend (the Qt application object unless one exists),
    // runs InitInstance, the event loop when InitInstance asked for it, and
    // ExitInstance, whose result it returns.
    int Run(int argc, char** argv);

    // Gives the controls a raised three-dimensional look.
    void Enable3dControls();

    // The program's arguments after its name (and, on Linux, after the
    // toolkit's own options), in the narrow encoding.
    const std::vector<std::string>& arguments() const { return arguments_; }

    Dialog* mainWindow() const { return mainWindow_; }
    void setMainWindow(Dialog* window) { mainWindow_ = window; }

    // The application object of the program, or nullptr.
    static Application* Instance();

private:
    Dialog* mainWindow_ = nullptr;
    int argc_ = 0;
    std::vector<std::string> arguments_;
};

}  // namespace kelvorin::ui
