// The application object of kelvorin: takes the working folder, restores the
// settings, runs the mode dialog as the only main window and writes the
// settings back at exit.
#pragma once

#include <filesystem>

#include "app/GisRun.h"
#include "app/OutputChoices.h"
#include "app/dialog/Application.h"
#include "batch/ConversionRun.h"

namespace kelvorin {

class CConvertApp : public ui::Application {
public:
    // A folder given as the argument is the working folder (anything else
    // given: a message, and the program ends with status 2 touching
    // nothing). Loads the settings and the stroke data, runs the mode dialog;
    // returns false so that the program ends afterwards.
    bool InitInstance() override;
    // Writes the settings; returns the program's exit code: 0 when every
    // selected sheet converted (or nothing ran), 1 otherwise, 2 when the
    // program could not start.
    int ExitInstance() override;

    // The program's one run, in the working folder.
    ConversionRun m_run;
    OutputChoices m_choices;
    // As read at start-up: the file is written only when they changed.
    OutputChoices m_loadedChoices;
    // The GIS converter beside the program; tests put another one here.
    std::filesystem::path m_gisConverter = GisConverterPath();
    int m_exitCode = 0;
    bool m_touchesNothing = false;
};

}  // namespace kelvorin
