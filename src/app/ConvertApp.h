// The application object of kelvorin: restores the settings, runs the mode
// dialog as the only main window and writes the settings back at exit.
#pragma once

#include "app/dialog/Application.h"
#include "batch/ConversionRun.h"

namespace kelvorin {

class CConvertApp : public ui::Application {
public:
    // Loads the settings and the stroke data, runs the mode dialog; returns
    // false so that the program ends afterwards.
    bool InitInstance() override;
    // Writes the settings; returns 0, the program's exit code.
    int ExitInstance() override;

    // The program's one run, in the current directory.
    ConversionRun m_run;
};

}  // namespace kelvorin
