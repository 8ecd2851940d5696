// The output options beyond the settings dialog's own (output format and
// datum, code-page declaration, layer styles, the drawing styled for CAD,
// heights, strictness, a report file), as the options dialog sets them, and their settings file
// kelvorin-options.txt in the working directory beside curInf.bin.
#pragma once

#include <string>

#include "batch/RunRequest.h"

namespace kelvorin {

struct ConversionRun;

struct OutputChoices {
    // The run request's own choices, in the order of the dialog's buttons.
    using Format = OutputFormat;
    using Datum = kelvorin::Datum;

    Format format = Format::Dxf;
    Datum datum = Datum::Jgd2011;
    bool declareCodepage = false;
    bool layerStyles = false;
    // The DXF styled for CAD: the code-page declaration and the layer styles,
    // linetypes by code, map symbols as blocks and annotations joined, as
    // kelvorin-convert --styled writes it.
    bool styled = false;
    bool heights = false;
    // A sheet with warnings counts as not converted.
    bool strict = false;
    // A JSON report of the run, written to reportName in the working
    // directory.
    bool writeReport = false;
    std::string reportName = "kelvorin-report.json";

    bool operator==(const OutputChoices&) const = default;
};

// A report name the options dialog takes: a plain file name of at most 200
// bytes, without a folder or a control character.
bool IsUsableReportName(const std::string& name);

inline constexpr const char* kChoicesFileName = "kelvorin-options.txt";

// The choices stored in the run's working directory: one "key=value" line
// each, CR LF. A missing or unreadable file, an unknown key or a value out of
// range keeps the default of what it concerns.
OutputChoices LoadOutputChoices(const ConversionRun& run);
// Replaces the file atomically; false when it could not be written (the
// choices are then lost, nothing else happens).
bool SaveOutputChoices(const ConversionRun& run, const OutputChoices& choices);

}  // namespace kelvorin
