/*
 * Turns the command line into a ConvertRequest and carries out the run it asks for, ending in an
 * exit status. ConvertMain collects the options as text, checks the choices and passes the request
 * to RunConvert. That validates it, takes the working directory, lists and selects the DM files,
 * and runs the batch with a RunLog as its observer. Exit status and JSON report both come from the
 * log's RunSummary, so the log must hear the fate of a merged GIS file before either is worked
 * out.
 */
#include "cli/ConvertCommand.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "batch/BatchRun.h"
#include "batch/ConversionRun.h"
#include "batch/DmFileTable.h"
#include "batch/FeatureOutput.h"
#include "batch/RunReport.h"
#include "batch/SheetZones.h"
#include "cli/RunLog.h"
#ifdef KELVORIN_HAVE_GDAL
#include "gis/GisRunOutput.h"
#endif
#include "platform/Console.h"
#include "platform/FileIdentity.h"
#include "platform/InputWatch.h"
#include "platform/Interrupt.h"
#include "platform/Paths.h"
#include "platform/RunLock.h"
#include "report/RunReportJson.h"
#include "stroke/SymbolLibrary.h"

namespace kelvorin::cli {

namespace {

// The GIS output, where this converter is built with it.
#ifdef KELVORIN_HAVE_GDAL
constexpr bool kHaveGdal = true;
std::unique_ptr<FeatureOutput> GisOutput(ConversionRun& run, const RunRequest& request) {
    return gis::AttachGisOutput(run, request);
}
#else
constexpr bool kHaveGdal = false;
// Without GDAL there is nothing to attach. RunConvert takes a null pointer as a run without GIS
// output, and it tells Validate through kHaveGdal what this build can do before it gets here.
std::unique_ptr<FeatureOutput> GisOutput(ConversionRun&, const RunRequest&) { return nullptr; }
#endif

// Mode 2 into one GeoPackage needs one coordinate system: false (naming the
// sheets of each zone) when the selected sheets lie in different zones.
bool SameZone(const ConversionRun& run, std::ostream& err) {
    const std::map<int, std::vector<std::string>> zones = SelectedSheetsByZone(run);
    // No sheet or a single zone passes. With a and b in zone 9 and c in zone 8 the map has two
    // keys, and as it is ordered by zone the message ends " zone 8: c; zone 9: a b;".
    if (zones.size() <= 1) return true;
    err << "kelvorin-convert: the sheets lie in different plane rectangular zones and cannot share one GeoPackage "
           "(convert them with --mode 1, or select the sheets of one zone):";
    for (const auto& [zone, sheets] : zones) {
        err << " zone " << zone << ":";
        for (const std::string& sheet : sheets) err << " " << platform::Printable(sheet);
        err << ";";
    }
    err << "\n";
    return false;
}

// One line per entry left out of the table, with its reason.
void PrintLeftOut(const std::vector<LeftOutDmFile>& leftOut, std::ostream& err) {
    for (const LeftOutDmFile& entry : leftOut) {
        err << platform::Printable(entry.name) << ": left out: " << platform::Printable(entry.reason) << "\n";
    }
}

// Marks the entries named on the command line, or all; false, after a line
// for each, when a name is not in the table.
bool SelectEntries(const std::vector<std::string>& files, DmFileTable& table, const char* extension,
                   std::ostream& err) {
    const std::vector<UnmatchedName> unmatched = SelectNamedEntries(table, files);
    for (const UnmatchedName& file : unmatched) {
        // A name that matches an entry left out of the table gets that entry's own reason; for
        // other names the pattern searched is shown instead, such as *.SHI in the folder DM.
        if (file.leftOut != nullptr) {
            err << "kelvorin-convert: " << platform::Printable(file.name) << " is left out: "
                << platform::Printable(file.leftOut->reason) << "\n";
        } else {
            err << "kelvorin-convert: " << platform::Printable(file.name) << " is not among the DM files ("
                << platform::MakePath("DM", "*.") << extension << ")\n";
        }
    }
    return unmatched.empty();
}

}  // namespace

// Works in a fixed order: validation, signal guard, lock, listing, selection, GIS output, batch,
// summary, report. A problem found before the batch returns kExitUsage with no sheet converted;
// from the batch on, the status tells how the sheets fared. The guard is declared before the lock,
// so the lock is destroyed while the guard is still in place.
int RunConvert(const ConvertRequest& request, std::ostream& out, std::ostream& err) {
    const RunRequest& asked = request.run;
    const RunValidation validation = Validate(asked, RunCapabilities{kHaveGdal});
    // Notices let the run go on. Refusals are printed in full before the return, so that a user
    // with several wrong options sees them together.
    for (const Notice& notice : validation.notices) err << "kelvorin-convert: warning: " << notice.english << "\n";
    for (const Refusal& refusal : validation.refusals) err << "kelvorin-convert: " << refusal.english << "\n";
    if (!validation.ok()) return kExitUsage;

    // The report's path is the caller's, taken as it stands now.
    const bool reportToOut = asked.reportPath == kReportToStandardOutput;
    // Empty (no report) and the name for standard output are kept as they are, since AbsolutePath
    // would turn them into file paths.
    const std::string reportPath =
        asked.reportPath.empty() || reportToOut ? asked.reportPath : platform::AbsolutePath(asked.reportPath);
    // With the report on standard output the result lines go to the error
    // stream, so that standard output holds the JSON alone.
    std::ostream& results = reportToOut ? err : out;
    const bool merged = asked.mode == ConversionMode::Merged;

    // Every file of the run is named from the working directory; the
    // process's current directory stays where it is.
    ConversionRun run(asked.workingDirectory);

    // The signals stop the run after the current write; they are taken
    // before the lock, so that no signal can leave the lock file behind.
    platform::InterruptGuard interruption;
    // A parent that runs this converter as its child closes standard input
    // to stop it, or the system does when that parent ends.
    platform::InputCloseWatch inputWatch;
    // The watch is started only with the option, because && stops at a false stopWhenInputCloses.
    // A failed start refuses the run: a parent relying on the option would otherwise have no way
    // to stop it by closing the input.
    if (std::string problem; request.stopWhenInputCloses && !inputWatch.start(problem)) {
        err << "kelvorin-convert: --stop-when-input-closes: standard input cannot be watched: " << problem << "\n";
        return kExitUsage;
    }
    // One run per working directory: a second one touches nothing.
    platform::RunLock lock;
    // A listing writes nothing and skips TakeWorkingDirectory, so the refusals made there, such as
    // another run holding the directory, do not apply to it.
    if (!asked.listOnly) {
        if (const std::optional<Refusal> refusal = TakeWorkingDirectory(asked, lock, run)) {
            err << "kelvorin-convert: " << refusal->english << "\n";
            return kExitUsage;
        }
    }

    // Must come before the listing, which takes its extension from run.options.
    ApplyToRun(asked, run);
    int count = 0;
    DmFileName* names = nullptr;
    std::int16_t* selected = nullptr;
    if (ListDmFiles(run.table, run.directory, run.options.extension, &count, &names, &selected) == ListDmFilesStatus::kListNoMemory) {
        err << "kelvorin-convert: not enough memory to list the DM files\n";
        return kExitUsage;
    }

    // Entries the table cannot hold are named, so that none goes missing
    // unseen.
    const std::vector<LeftOutDmFile> leftOut = run.table.leftOut;
    // A listing ends here with success even when it is empty, ahead of the check that makes an
    // empty table an error. Left-out entries have a tab after the name, which sets them apart from
    // the plain lines of files to convert.
    if (asked.listOnly) {
        for (int i = 0; i < count; ++i) out << platform::Printable(names[i]) << "\n";
        for (const LeftOutDmFile& entry : leftOut) {
            out << platform::Printable(entry.name) << "\t(left out: " << platform::Printable(entry.reason) << ")\n";
        }
        return kExitAllConverted;
    }
    // An empty table is refused even when matching files exist but were left out. With three of
    // those and the extension SHI, the message ends "*.SHI that the table can hold (3 left out)",
    // followed by a line for each of the three.
    if (count == 0) {
        err << "kelvorin-convert: nothing to convert: no file matches " << platform::MakePath("DM", "*.")
            << asked.extension;
        if (!leftOut.empty()) err << " that the table can hold (" << leftOut.size() << " left out)";
        err << "\n";
        PrintLeftOut(leftOut, err);
        return kExitUsage;
    }
    if (!SelectEntries(asked.files, run.table, run.options.extension, err)) return kExitUsage;
    // Counted after the selection. The log, the interruption message and allConverted measure the
    // run against this number, so a selected sheet that was never reported keeps the run from
    // counting as complete.
    const int total = CountSelected(run.table);
    // Named files leave nothing out; a run over all files leaves out what the
    // table could not hold.
    const std::vector<LeftOutDmFile> runLeftOut = asked.files.empty() ? leftOut : std::vector<LeftOutDmFile>{};

    std::unique_ptr<FeatureOutput> gis;
    if (asked.format != OutputFormat::Dxf) {
        // The zone check reads the DM files of the selected entries, so it has to follow
        // SelectEntries, and it comes before GisOutput so that a refused run has attached no
        // output. Per-sheet outputs and DXF skip it.
        if (merged && !SameZone(run, err)) return kExitUsage;
        gis = GisOutput(run, asked);
    }

    // Loaded after the last usage return, so that none of those early exits has stroke data to
    // free; FreeStrokeData below is its counterpart once the batch is over.
    LoadStrokeData(run.strokes, run.path("Def"));
    RunInfo info = DescribeRun(asked, request.version);

    const Verbosity verbosity = request.quiet ? Verbosity::Quiet : request.verbose ? Verbosity::Verbose : Verbosity::Normal;
    if (verbosity != Verbosity::Quiet) {
        PrintLeftOut(runLeftOut, err);
    }
    RunLog log(info.mode, total, verbosity, request.progress, !reportPath.empty(), results, err);
    if (request.plainProgress) log.usePlainProgress();
    // RunSummary::setFeatureOutput captures the output by reference. Declaring gis before log
    // makes it outlive the log, and both last until the summary has been read.
    if (gis) log.setFeatureOutput(*gis);
    RunBatchConversion(run, &log);
    if (gis) {
        // Finished after the last sheet but before the summary is read: in mode 2 the log passes
        // on the merged file's result, without which allConverted could not tell a failed merge
        // from a good one. A problem is printed in the other modes as well.
        const FeatureOutputEnd end = gis->finish();
        if (merged) log.geoPackageMergedWritten(end.merged, end.mergedPath.c_str());
        if (!end.problem.empty()) err << "kelvorin-convert: " << end.problem << "\n";
        for (int epsg : end.epsgCodes) err << "kelvorin-convert: coordinate system EPSG:" << epsg << "\n";
    }
    log.finish();
    FreeStrokeData(run.strokes);

    log.printSummary(runLeftOut, asked.strict);
    const RunSummary& summary = log.summary();
    int status = summary.allConverted(runLeftOut, asked.strict, total) ? kExitAllConverted : kExitSomeFailed;
    if (summary.interruptSignal() != 0) {
        err << "kelvorin-convert: interrupted by " << platform::InterruptSignalName(summary.interruptSignal()) << ": "
            << summary.finished() << " of " << total << " file(s) finished\n";
        // An interruption overrides the status worked out above, even if the sheets reported so
        // far all converted.
        status = 128 + summary.interruptSignal();
    }

    if (!reportPath.empty()) {
        // The status goes into the run's information before the report is written, so the report
        // cannot show a failure of its own writing; only the exit status can.
        EndRunInfo(info, summary, status);
        const RunReport report = MakeRunReport(info, summary, runLeftOut);
        if (reportToOut) {
            out << report::RunReportJson(report) << std::flush;
        } else if (const std::string problem = report::WriteRunReport(report, reportPath); !problem.empty()) {
            err << "kelvorin-convert: the report was not written: " << problem << "\n";
            // Success alone is downgraded. A run that already failed or was interrupted keeps its
            // more telling status.
            if (status == kExitAllConverted) status = kExitSomeFailed;
        }
    }
    return status;
}

namespace {

// A choice option: its name on the command line and its values.
template <typename Enum>
struct Choice {
    const char* option;
    // Gives the value a text names, or nothing for an unknown text. Being a plain function pointer
    // it takes functions such as ModeNamed and CountNamed directly.
    std::optional<Enum> (*named)(std::string_view);
    const char* expected;  // the values in words: "jis or sjis"
};

// Reads a choice; false after a message naming the option and what it takes.
template <typename Enum>
bool ReadChoice(const Choice<Enum>& choice, const std::string& text, Enum& value, std::ostream& err) {
    const std::optional<Enum> read = choice.named(text);
    if (!read) {
        err << "kelvorin-convert: " << choice.option << ": expected " << choice.expected << ", got " << text << "\n";
        return false;
    }
    // Written only on success, so after a refusal the request still holds the value it had.
    value = *read;
    return true;
}

// Compares the whole text, so "01" or "2 " names no mode.
std::optional<ConversionMode> ModeNamed(std::string_view text) {
    if (text == "1") return ConversionMode::PerSheet;
    if (text == "2") return ConversionMode::Merged;
    if (text == "3") return ConversionMode::Relative;
    return std::nullopt;
}

// A whole number of at least 1 in decimal digits; empty otherwise.
std::optional<int> CountNamed(std::string_view text) {
    // Six digits at most keep the number within 999999, so std::stoi cannot overflow and throw.
    // Signs, spaces and fractions fail the digit test; "007" passes and gives 7, while "0" passes
    // here and is refused below.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    const int value = std::stoi(std::string(text));
    if (value < 1) return std::nullopt;
    return value;
}

// The options that take a value. Each is refused as "needs a value" when the
// command line ends after it or the next argument is another option, rather
// than taking that option as its value.
constexpr const char* kValueOptions[] = {"-C",      "--directory", "--mode",   "--extension", "--kanji",
                                         "--annotations", "--symbols",  "--scale",  "--report",    "--format",
                                         "--datum", "-j",          "--jobs"};

// Tells an option from a value that merely begins with a dash. "--mode" and "-C" are options; "-"
// (standard output for --report), "-5" and "--" are not, and neither is a long form with its value
// attached, such as "--mode=2".
bool IsOptionName(std::string_view arg) {
    if (arg.size() < 2 || arg[0] != '-') return false;
    if (arg[1] == '-') return arg.size() > 2 && arg.find('=') == std::string_view::npos;
    return std::isalpha(static_cast<unsigned char>(arg[1])) != 0;
}

// Looks for exact option names, so "--mode=2" and "-j4", which carry their value with them, are
// passed over. After "--" the rest are file names and the search ends. The first option without a
// value is reported and stops the check.
bool ValuesPresent(int argc, char** argv, std::ostream& err) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") return true;
        for (const char* option : kValueOptions) {
            if (arg == option && (i + 1 >= argc || IsOptionName(argv[i + 1]))) {
                err << "kelvorin-convert: " << option << " needs a value\nRun with --help for usage.\n";
                return false;
            }
        }
    }
    return true;
}

// The high numbers are what RunConvert returns for a signal, 128 plus its number: SIGHUP 1 gives
// 129, SIGINT 2 gives 130, SIGPIPE 13 gives 141 and SIGTERM 15 gives 143. The text has to change
// with that rule.
constexpr const char* kExitStatuses =
    "Exit status:\n"
    "  0    every selected file converted\n"
    "  1    at least one selected file did not convert (or, with --strict, has warnings)\n"
    "  2    bad usage, a missing folder or support file, nothing to convert, or another conversion running in the\n"
    "       working directory; nothing was converted\n"
    "  129, 130, 141, 143\n"
    "       interrupted by SIGHUP, SIGINT, SIGPIPE or SIGTERM (130 also when standard input closes with\n"
    "       --stop-when-input-closes): finished files stay, the file being written is discarded\n";

}  // namespace

// Returns the process's exit status: 0 after help or version, kExitUsage for a command line that
// cannot be read, otherwise what RunConvert or handOver returns. handOver may be null. Output goes
// to the two streams passed in.
int ConvertMain(int argc, char** argv, std::ostream& out, std::ostream& err, const char* version,
                GeoPackageHandOver handOver) {
    CLI::App app{"Converts DM standard files (folder DM) into DXF drawings (folder DXF), using the support files of "
                 "the folder Def.",
                 "kelvorin-convert"};
    ConvertRequest request;
    RunRequest& run = request.run;
    // The choices are held as text and pass through ReadChoice even when their option is absent,
    // so these defaults must be names the readers accept, and must agree with the defaults given
    // in the help texts.
    std::string mode = "1";
    std::string kanji = "jis";
    std::string annotations = "text";
    std::string symbols = "point";
    std::string format = "dxf";
    std::string datum = "jgd2011";
    // Unlike the choices above, jobs and scale start empty: without their options the request
    // keeps its own defaults.
    std::string jobs;
    std::string scale;
    app.add_option("-C,--directory", run.workingDirectory,
                   "Working directory holding DM, DXF and Def (default: the current directory)")
        ->type_name("DIR");
    app.add_option("--mode", mode,
                   "1: one DXF per sheet, 2: all sheets in DXF/DMmap1.dxf, 3: one DXF per sheet relative to its "
                   "lower-left corner (default: 1)")
        ->type_name("1|2|3");
    app.add_option("--extension", run.extension,
                   "Extension of the DM files, without the dot, at most 7 characters (default: SHI)")
        ->type_name("EXT");
    app.add_option("--kanji", kanji, "Kanji code of the DM texts (default: jis)")->type_name("jis|sjis");
    app.add_option("--annotations", annotations, "Annotations as TEXT entities or as line strokes (default: text)")
        ->type_name("text|strokes");
    app.add_option("--symbols", symbols, "Map symbols as POINT entities or as line strokes (default: point)")
        ->type_name("point|strokes");
    // The pointer, owned by app, is kept to ask after parsing whether the option was given;
    // datumOption below serves the same purpose.
    auto* scaleOption = app.add_option("--scale", scale,
                                       "Mode 3: drawing at the scale 1:N, N a number of at least 10 (default: real "
                                       "length)")
                            ->type_name("N");
    app.add_flag("--list", run.listOnly, "List the DM files that would be converted, in conversion order");
    app.add_flag("--declare-codepage", run.declareCodepage,
                 "Declare the Shift JIS code page in the DXF header ($ACADVER, $DWGCODEPAGE)");
    app.add_flag("--verbose", request.verbose, "List every warning on a line of its own");
    // CLI11 looks up the excluded option by name at this call, so --verbose has to be added before
    // --quiet.
    app.add_flag("--quiet", request.quiet, "Print only failures and the summary")->excludes("--verbose");
    app.add_flag("--strict", run.strict,
                 "A sheet with warnings counts as not converted for the exit status (its DXF is still written)");
    app.add_option("--report", run.reportPath,
                   "Write a JSON report of the run to FILE; with -, to standard output (the result lines then go to "
                   "standard error) (default: no report)")
        ->type_name("FILE|-");
    app.add_flag("--layer-styles", run.layerStyles,
                 "Draw entities in the colour of their layer and TEXT in the template's Japanese text style");
    app.add_flag("--heights", run.heights,
                 "Contours with their height as elevation, control points and spot heights as POINTs with z");
    app.add_flag("--linetypes", run.linetypes,
                 "Draw boundaries, paths, supplementary contours, fences and vegetation boundaries in their "
                 "line styles (LTYPE entries scaled for the sheet's map scale)");
    app.add_flag("--blocks", run.blocks,
                 "Map symbols as INSERTs of one block per code (SYM-<code>), turned by their angle");
    app.add_flag("--join-annotations", run.joinAnnotations,
                 "One TEXT per annotation, as long as the DM's; vertical annotations upright, character below "
                 "character");
    // Kept outside the request, as it is only shorthand: after parsing it is spread over the five
    // settings it names.
    bool styled = false;
    app.add_flag("--styled", styled,
                 "A drawing that reads like the map in CAD: --declare-codepage --layer-styles --linetypes "
                 "--blocks --join-annotations");
    app.add_option("--format", format,
                   "Output format: DXF drawings, GeoPackages, or Shapefiles (a folder of them per sheet) (default: "
                   "dxf)")
        ->type_name("dxf|gpkg|shp");
    auto* datumOption =
        app.add_option("--datum", datum,
                       "GeoPackage and Shapefile: datum of the plane rectangular coordinates (default: jgd2011)")
            ->type_name("jgd2011|jgd2000|tokyo");
    app.add_option("-j,--jobs", jobs,
                   "Sheets converted at once, a whole number of at least 1; the output is that of --jobs 1 (default: "
                   "one per processor core)")
        ->type_name("N");
    app.add_flag("--stop-when-input-closes", request.stopWhenInputCloses,
                 "Stop as if interrupted when standard input closes (for a program that runs kelvorin-convert as "
                 "its child)");
    app.add_option("files", run.files,
                   "DM file names to convert, with or without DM/, matched without regard to case (default: all "
                   "that match the extension)")
        ->type_name("FILE");
    app.set_version_flag("--version", std::string("kelvorin-convert ") + version);
    app.footer(kExitStatuses);

    // "/?" asks for help on Windows, where options are often written so.
    for (int i = 1; i < argc; ++i) {
        // Searched for before any other check, so help appears even among arguments that would be
        // refused, as in "--mode /?".
        if (platform::IsSystemHelpSwitch(argv[i])) {
            out << app.help();
            return 0;
        }
    }
    // Has to run before the parser, which might otherwise take the next option as the value. A
    // missing value is therefore refused even when --help stands elsewhere on the line.
    if (!ValuesPresent(argc, argv, err)) return kExitUsage;
    try {
        // CLI11 signals help and version by exceptions derived from ParseError. Their handlers
        // must stay ahead of the one for ParseError, or both requests would end as usage errors.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        out << app.help();
        return 0;
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        err << "kelvorin-convert: " << e.what() << "\n" << "Run with --help for usage.\n";
        return kExitUsage;
    }
    bool ok = ReadChoice(Choice<ConversionMode>{"--mode", ModeNamed, "1, 2 or 3"}, mode, run.mode, err);
    // ReadChoice stands to the left of && here and below, so it runs even when ok is already
    // false. With a wrong --kanji and a wrong --format both messages appear before the run is
    // refused.
    ok = ReadChoice(Choice<KanjiCode>{"--kanji", KanjiCodeNamed, "jis or sjis"}, kanji, run.kanji, err) && ok;
    ok = ReadChoice(Choice<AnnotationStyle>{"--annotations", AnnotationStyleNamed, "text or strokes"}, annotations,
                    run.annotations, err) &&
         ok;
    ok = ReadChoice(Choice<SymbolStyle>{"--symbols", SymbolStyleNamed, "point or strokes"}, symbols, run.symbols,
                    err) &&
         ok;
    ok = ReadChoice(Choice<OutputFormat>{"--format", OutputFormatNamed, "dxf, gpkg or shp"}, format, run.format, err) && ok;
    ok = ReadChoice(Choice<kelvorin::Datum>{"--datum", DatumNamed, "jgd2011, jgd2000 or tokyo"}, datum, run.datum,
                    err) &&
         ok;
    // The count catches an empty value: --jobs "" leaves the text empty but was given, and is
    // refused by CountNamed instead of passing for the default.
    if (!jobs.empty() || app.count("--jobs") > 0) {
        ok = ReadChoice(Choice<int>{"--jobs", CountNamed, "a whole number of at least 1"}, jobs, run.jobs, err) && ok;
    }
    if (!ok) {
        err << "Run with --help for usage.\n";
        return kExitUsage;
    }
    // Reached only once the choices are known to be valid, and before a lock is taken or a file
    // touched, so the other converter starts with the arguments as they came. With no handOver the
    // request goes on to RunConvert, whose validation knows that GDAL is absent.
    if (run.format != OutputFormat::Dxf && !kHaveGdal && handOver != nullptr) return handOver(argc, argv, err);
    // Only ever switches settings on, so flags given singly keep their effect beside --styled.
    // --heights is not among the five and has to be asked for.
    if (styled) run.declareCodepage = run.layerStyles = run.linetypes = run.blocks = run.joinAnnotations = true;
    // Passed on as text, without a check here; when the option is absent run.scale is left alone.
    if (scaleOption->count() > 0) run.scale = scale;
    // Tells an explicit "--datum jgd2011" from the default of the same name, which the text alone
    // cannot do.
    run.datumGiven = datumOption->count() > 0;
    const platform::ProgressLine progressLine = platform::PrepareProgressLine();
    // --quiet turns the progress line off whatever the console can show.
    request.progress = progressLine != platform::ProgressLine::None && !request.quiet;
    request.plainProgress = progressLine == platform::ProgressLine::Plain;
    request.version = version;
    return RunConvert(request, out, err);
}

}  // namespace kelvorin::cli
