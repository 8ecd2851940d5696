// What a user asks of one conversion run, as both front ends build it (the
// command line from its arguments, the program from its dialogs), and the
// one set of rules that decides whether the run may start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Records.h"
#include "batch/ConversionOptions.h"

namespace kelvorin {

namespace platform {
class RunLock;
}
struct DxfOutputState;
struct ConversionRun;

enum class ConversionMode : int {
    PerSheet = 1,  // one drawing per sheet
    Merged = 2,    // every sheet in one drawing
    Relative = 3,  // one drawing per sheet, relative to its lower-left corner
};

enum class KanjiCode : std::int16_t {
    Jis = 0,
    ShiftJis = 1,
};

enum class AnnotationStyle : int {
    Text = 0,     // TEXT entities
    Strokes = 1,  // line strokes of the kanji stroke font
};

enum class SymbolStyle : int {
    Point = 0,    // POINT entities
    Strokes = 1,  // line strokes of the map-symbol library
};

enum class OutputFormat : int {
    Dxf,
    GeoPackage,
    Shapefile,  // one folder of Shapefiles per sheet
};

// Names of the choices as the command line and the report spell them
// ("jis", "strokes", "gpkg", "jgd2011", ...), and back; empty for a name
// that is none of them.
const char* NameOf(KanjiCode code);
const char* NameOf(AnnotationStyle style);
const char* NameOf(SymbolStyle style);
const char* NameOf(OutputFormat format);
const char* NameOf(Datum datum);
std::optional<KanjiCode> KanjiCodeNamed(std::string_view name);
std::optional<AnnotationStyle> AnnotationStyleNamed(std::string_view name);
std::optional<SymbolStyle> SymbolStyleNamed(std::string_view name);
std::optional<OutputFormat> OutputFormatNamed(std::string_view name);
std::optional<Datum> DatumNamed(std::string_view name);

// The report path that sends the report to standard output.
inline constexpr const char* kReportToStandardOutput = "-";

struct RunRequest {
    std::string workingDirectory;  // holds DM, DXF and Def; "" is the current directory
    ConversionMode mode = ConversionMode::PerSheet;
    std::string extension = "SHI";  // of the DM files, without the dot
    KanjiCode kanji = KanjiCode::Jis;
    AnnotationStyle annotations = AnnotationStyle::Text;
    SymbolStyle symbols = SymbolStyle::Point;
    // Mode 3: a drawing at the scale 1:N, N as the user typed it (half- or
    // full-width digits); empty for real length. Ignored in modes 1 and 2.
    std::optional<std::string> scale;
    OutputFormat format = OutputFormat::Dxf;
    Datum datum = Datum::Jgd2011;
    bool datumGiven = false;       // the user chose the datum (a warning when it has no effect)
    bool declareCodepage = false;  // declare the Shift JIS code page in the DXF header
    bool layerStyles = false;      // entities in their layer's colour, texts in the Japanese style
    bool heights = false;          // contours and spot heights with their heights
    bool linetypes = false;        // dashed and dotted line styles by code
    bool blocks = false;           // map symbols as INSERTs of one block per code
    bool joinAnnotations = false;  // one TEXT per annotation, vertical ones upright
    bool strict = false;           // a sheet with warnings counts as failed
    std::string reportPath;        // JSON report of the run; "" none, "-" standard output
    std::vector<std::string> files;  // DM file names to convert; empty: every listed one
    int jobs = 0;                    // sheets converted at once; 0: one per processor core
    bool listOnly = false;           // list the DM files and convert nothing
};

// Why a request is refused before anything is converted.
enum class RefusalKind : int {
    ExtensionMissing,            // no extension
    ExtensionTooLong,            // more than 7 characters
    ExtensionWildcard,           // holds * or ?
    ExtensionSeparator,          // holds a dot, / or \ .
    ScaleUnusable,               // mode 3's scale is not a number of at least 10
    FormatNotBuilt,              // the output format is not built into this program
    FormatDrawsNoStrokes,        // strokes chosen for an output that holds features
    FormatNeedsPlaneCoordinates, // a GIS output in mode 3
    FormatHasNoDrawingStyles,    // linetypes, blocks or joined annotations for a GIS output
    BlocksWithSymbolStrokes,     // symbols both as blocks and as strokes
    JoinedTextWithStrokes,       // annotations both as joined TEXT and as strokes
    WorkingDirectoryNotFolder,   // the working directory is not a folder
    WorkingDirectoryUnreadable,  // it cannot be entered or read
    DmFolderMissing,             // no folder DM
    DxfFolderMissing,            // no folder DXF
    TemplateMissing,             // no Def/dxfhdr.txt
    TemplateUnusable,            // Def/dxfhdr.txt cannot make a readable DXF
    KanjiFontUnusable,           // annotation strokes without a usable kanji stroke font
    SymbolLibraryUnusable,       // symbol strokes or blocks without a usable map-symbol library
    ReportIsLink,                // the report path is a link
    ReportIsFolder,              // the report path is a folder
    ReportNotRegularFile,        // a FIFO, a device or a socket stands at the report path
    ReportFolderMissing,         // the report's folder does not exist
    ReportIsRunFile,             // the report would overwrite a file of the run
    RunLockBusy,                 // another run holds the working directory
    RunLockFailed,               // the working directory cannot be locked
};

// A refusal: its kind, the file or folder it concerns (as the words name
// it; may be empty) and its words in English and Japanese.
struct Refusal {
    RefusalKind kind;
    std::string subject;
    std::string english;
    std::string japanese;
};

// A choice that has no effect on the run, said to the user without refusing
// it.
enum class NoticeKind : int {
    ScaleIgnored,  // a scale outside mode 3
    DatumIgnored,  // a datum without a GIS output
};

struct Notice {
    NoticeKind kind;
    std::string english;
    std::string japanese;
};

// The output formats this program was built with.
struct RunCapabilities {
    bool geoPackage = false;  // GeoPackages and Shapefiles (both need GDAL)
};

struct RunValidation {
    std::vector<Refusal> refusals;  // in the order the rules are checked; empty when the run may start
    std::vector<Notice> notices;
    bool ok() const { return refusals.empty(); }
};

// Checks every rule that a run must pass before anything is converted: the
// extension, mode 3's scale, the output format and its options, the working
// directory and its folders DM and DXF (DXF and the template are not needed
// for a listing), the tables template Def/dxfhdr.txt (for DXF output), the
// stroke data the stroke options need, and the report path (not a link, a
// folder or a special file, in an existing folder, and none of the run's own
// files: a DM file, the lock, a work file, an output or a file of Def;
// compared by file identity where the file exists and by name otherwise).
// Rules that need an earlier one (the folders need a readable working
// directory) are skipped when it fails. Touches no file.
RunValidation Validate(const RunRequest& request, const RunCapabilities& capabilities = {});

// Single rules of Validate(), for a front end that checks an entry as soon
// as it is made (the program's file display, its scale at OK): the same
// refusals and words as Validate() gives for them.
// The extension: empty, longer than 7 characters, a dot or folder separator,
// a wildcard (the first of these that applies).
std::optional<Refusal> CheckExtension(const std::string& extension);
// Mode 3's scale; none outside mode 3 or without a scale.
std::optional<Refusal> CheckScale(const RunRequest& request);
// The working directory ("" the current one): a missing folder or a file is
// WorkingDirectoryNotFolder, one that cannot be entered or read
// WorkingDirectoryUnreadable; the words name it in full.
std::optional<Refusal> CheckWorkingDirectory(const std::string& directory);

// Takes the run lock of the request's working directory into `lock`, for
// the run alone (the caller releases it when the run ends). Empty when it is
// held; RunLockBusy or RunLockFailed otherwise.
std::optional<Refusal> TakeRunLock(const RunRequest& request, platform::RunLock& lock);
// The start of a run that converts: the run lock as TakeRunLock takes it
// and, once it is held, what killed runs left in the run's working directory
// removed (RemoveLeftoversOfKilledRuns).
std::optional<Refusal> TakeWorkingDirectory(const RunRequest& request, platform::RunLock& lock,
                                            const ConversionRun& run);

// Mode 3's scale denominator of a request that passed Validate(): N of 1:N,
// or 0.0 for real length (also in modes 1 and 2).
double ScaleDenominator(const RunRequest& request);

// Reads a scale as the user typed it: full-width digits, point and sign are
// taken as their ASCII forms, then the text is read as the C library's atof
// reads it. Not a usable denominator when nothing can be read.
double ReadScaleText(std::string_view text);

// The request's choices in the options record of the batch (mode, kanji
// code, extension, output styles and scale, jobs).
void ApplyToOptions(const RunRequest& request, ConversionOptions& options);
// The request's drawing options beyond that record (code-page declaration,
// layer styles, heights, linetypes, blocks, joined annotations) in the DXF
// layer's state.
void ApplyToDxfOutput(const RunRequest& request, DxfOutputState& dxf);
// The request in the run, as both front ends run it: ApplyToOptions and
// ApplyToDxfOutput; a GIS output takes each sheet's replay as in mode 1 (it
// gathers mode 2's sheets into one file itself); with a report, the DXF
// writer counts the entities it writes.
void ApplyToRun(const RunRequest& request, ConversionRun& run);
// The choices held in an options record as a request over `directory`, so
// that code that fills the record keeps working; the scale of a scaled
// drawing comes back as its number.
RunRequest RequestFromOptions(const ConversionOptions& options, const std::string& directory);

}  // namespace kelvorin
