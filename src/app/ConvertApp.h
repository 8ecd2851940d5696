// The application object of kelvorin: restores the settings, runs the mode
// dialog as the only main window and writes the settings back at exit.
#pragma once

#include "app/dialog/Application.h"
#include "batch/ConversionRun.h"
#include "platform/RunLock.h"

namespace kelvorin {

class CConvertApp : public ui::Application {
public:
    // Takes the working directory's run lock (another run holding it: a
    // message box, and the program ends touching nothing), loads the settings
    // and the stroke data, runs the mode dialog; returns false so that the
    // program ends afterwards.
    bool InitInstance() override;
    // Writes the settings; returns the program's exit code: 0 when every
    // selected sheet converted (or nothing ran), 1 otherwise.
    int ExitInstance() override;

    // The program's one run, in the current directory.
    ConversionRun m_run;
    int m_exitCode = 0;
    // The run lock, held from start-up to exit.
    platform::RunLock m_lock;
    bool m_touchesNothing = false;
};

}  // namespace kelvorin
