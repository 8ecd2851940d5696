#include "cli/ConvertCommand.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "batch/BatchRun.h"
#include "batch/ConversionRun.h"
#include "batch/ConversionOptions.h"
#include "batch/DmFileTable.h"
#include "batch/Leftovers.h"
#include "cli/RunLog.h"
#include "cli/RunReport.h"
#include "dm/DmRecords.h"
#include "dxf/DxfFrame.h"
#ifdef KELVORIN_HAVE_GDAL
#include "gis/GpkgOutput.h"
#endif
#include "platform/Console.h"
#include "platform/Interrupt.h"
#include "platform/NumberReader.h"
#include "platform/Paths.h"
#include "platform/RunLock.h"
#include "platform/TextFile.h"
#include "stroke/KanjiFont.h"
#include "stroke/SymbolLibrary.h"

namespace kelvorin::cli {

namespace {

namespace fs = std::filesystem;

// The files a stroke option needs that are missing or cannot be read.
std::vector<std::string> UnreadableFiles(const ConversionRun& run, std::initializer_list<const char*> names) {
    std::vector<std::string> missing;
    for (const char* name : names) {
        const std::string path = platform::MakePath("Def", name);
        if (!platform::OpenForReading(run.path(path))) missing.push_back(path);
    }
    return missing;
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

// Strokes that cannot be drawn would leave every annotation or symbol out of
// the drawing: such a run is refused before it starts. False after a message.
bool StrokeDataUsable(const ConversionRun& run, const ConvertRequest& request, std::ostream& err) {
    bool ok = true;
    const StrokeDataState font = request.annotationStyle == 1 ? KanjiFontState(run.strokes.font) : kStrokeDataUsable;
    if (font == kStrokeDataEmpty) {
        err << "kelvorin-convert: --annotations strokes needs the kanji stroke font: Def/kstidx.bin and "
               "Def/kstrok.bin hold no glyph that draws a stroke\n";
        ok = false;
    } else if (font != kStrokeDataUsable) {
        const std::vector<std::string> missing = UnreadableFiles(run, {"kstidx.bin", "kstrok.bin"});
        err << "kelvorin-convert: --annotations strokes needs the kanji stroke font: "
            << (missing.empty() ? std::string("Def/kstidx.bin and Def/kstrok.bin cannot be opened")
                                : JoinNames(missing) + (missing.size() == 1 ? " is" : " are") + " missing or unreadable")
            << "\n";
        ok = false;
    }
    const bool needSymbols = request.symbolStyle == 1 || request.blocks;
    const char* symbolOption = request.blocks ? "--blocks" : "--symbols strokes";
    const StrokeDataState symbols = needSymbols ? SymbolLibraryState(run.strokes.symbols) : kStrokeDataUsable;
    if (symbols == kStrokeDataEmpty) {
        err << "kelvorin-convert: " << symbolOption
            << " needs the map-symbol library: Def/dmstidx.bin, Def/dmhcode.bin "
               "and Def/dmstrok.bin hold no symbol that draws a stroke\n";
        ok = false;
    } else if (symbols != kStrokeDataUsable) {
        const std::vector<std::string> missing = UnreadableFiles(run, {"dmstidx.bin", "dmhcode.bin", "dmstrok.bin"});
        err << "kelvorin-convert: " << symbolOption << " needs the map-symbol library: ";
        if (missing.empty()) {
            err << "Def/dmstidx.bin, Def/dmhcode.bin and Def/dmstrok.bin cannot be read whole (a file is truncated "
                   "or its counts do not fit its size)\n";
        } else {
            err << JoinNames(missing) << (missing.size() == 1 ? " is" : " are") << " missing or unreadable\n";
        }
        ok = false;
    }
    return ok;
}

#ifdef KELVORIN_HAVE_GDAL
constexpr bool kHaveGdal = true;
#else
constexpr bool kHaveGdal = false;
#endif

// The plane rectangular zone of a DM file: the integer of record 1's columns
// 3-4, 9 when below 1 (the reader's rule); 9 for a file that cannot be read,
// which the batch then reports.
int DmFileZone(const std::string& path) {
    platform::TextFileReader file;
    char record[16] = {};
    if (!file.open(path) || !file.readLine(record, sizeof record)) return 9;
    const std::string digits(record + (record[0] != '\0' && record[1] != '\0' ? 2 : 0), 2);
    return dm::SheetZone(digits.c_str());
}

// Mode 2 into one GeoPackage needs one coordinate system: false (naming the
// sheets of each zone) when the selected sheets lie in different zones.
bool SameZone(const ConversionRun& run, std::ostream& err) {
    std::map<int, std::vector<std::string>> zones;
    for (int i = 0; i < run.table.count; ++i) {
        if (run.table.selected[i] < 1) continue;
        const char* name = run.table.names[i];
        zones[DmFileZone(run.path(platform::MakePath("DM", name)))].push_back(name);
    }
    if (zones.size() <= 1) return true;
    err << "kelvorin-convert: the sheets lie in different plane rectangular zones and cannot share one GeoPackage "
           "(convert them with --mode 1, or select the sheets of one zone):";
    for (const auto& [zone, sheets] : zones) {
        err << " zone " << zone << ":";
        for (const std::string& sheet : sheets) err << " " << sheet;
        err << ";";
    }
    err << "\n";
    return false;
}

bool IsValidExtension(const std::string& extension) {
    return !extension.empty() && extension.size() <= 7 && extension.find('.') == std::string::npos &&
           extension.find('/') == std::string::npos && extension.find('\\') == std::string::npos;
}

// The working directory as the messages name it: its full path.
std::string DisplayDirectory(const std::string& dir) {
    std::error_code ec;
    const fs::path path = dir.empty() ? fs::path(".") : platform::ToFilesystemPath(dir);
    fs::path shown = fs::canonical(path, ec);
    if (ec) shown = fs::absolute(path, ec);
    return platform::FromFilesystemPath(shown);
}

// Marks the entries named on the command line, or all. False when a name is
// not in the table.
bool SelectEntries(const std::vector<std::string>& files, const DmFileTable& table, const char* extension,
                   std::ostream& err) {
    std::int16_t* selected = table.selected;
    const DmFileName* names = table.names;
    const int count = table.count;
    for (int i = 0; i < count; ++i) selected[i] = files.empty() ? 1 : 0;
    bool ok = true;
    for (const std::string& file : files) {
        bool found = false;
        for (int i = 0; i < count; ++i) {
            if (file == names[i]) {
                selected[i] = 1;
                found = true;
            }
        }
        if (!found) {
            const LeftOutDmFile* left = nullptr;
            for (const LeftOutDmFile& entry : table.leftOut) {
                if (entry.name == file) left = &entry;
            }
            if (left != nullptr) {
                err << "kelvorin-convert: " << file << " is left out: " << left->reason << "\n";
            } else {
                err << "kelvorin-convert: " << file << " is not among the DM files (" << platform::MakePath("DM", "*.")
                    << extension << ")\n";
            }
            ok = false;
        }
    }
    return ok;
}

}  // namespace

int RunConvert(const ConvertRequest& request, std::ostream& out, std::ostream& err) {
    if (request.mode < 1 || request.mode > 3) {
        err << "kelvorin-convert: --mode must be 1, 2 or 3\n";
        return kExitUsage;
    }
    if (!IsValidExtension(request.extension)) {
        err << "kelvorin-convert: the extension must have 1 to 7 characters and no dot or separator: "
            << request.extension << "\n";
        return kExitUsage;
    }
    // A wildcard would list other files and name their outputs wrongly.
    if (request.extension.find_first_of("*?") != std::string::npos) {
        err << "kelvorin-convert: the extension cannot hold * or ?: " << request.extension << "\n";
        return kExitUsage;
    }

    int outputScaling = 0;
    double scale = 0.0;
    if (request.scaleGiven) {
        if (request.mode != 3) {
            err << "kelvorin-convert: warning: --scale applies to mode 3 only and is ignored\n";
        } else {
            scale = platform::ReadReal(request.scaleText, platform::kAtofGrammar).value;
            if (!IsUsableScaleDenominator(scale)) {
                err << "kelvorin-convert: the scale must be a number of at least 10: " << request.scaleText << "\n";
                return kExitUsage;
            }
            outputScaling = 1;
        }
    }

    // The report's path is the caller's, taken as it stands now.
    ConvertRequest absolute = request;
    if (!request.reportPath.empty()) {
        std::error_code ec;
        const fs::path path = fs::absolute(platform::ToFilesystemPath(request.reportPath), ec);
        if (!ec) absolute.reportPath = platform::FromFilesystemPath(path);
    }
    const std::string& reportPath = absolute.reportPath;

    // A GIS output: a GeoPackage or Shapefiles.
    const bool geoPackage = request.format == "gpkg" || request.format == "shp";
    if (geoPackage && !kHaveGdal) {
        err << "kelvorin-convert: --format " << request.format
            << " needs GDAL, and this kelvorin-convert was built without it\n";
        return kExitUsage;
    }
    if (geoPackage && (request.annotationStyle != 0 || request.symbolStyle != 0)) {
        err << "kelvorin-convert: --annotations strokes and --symbols strokes draw DXF line strokes; a GeoPackage "
               "holds the annotations and symbols as features\n";
        return kExitUsage;
    }
    if (request.blocks && request.symbolStyle != 0) {
        err << "kelvorin-convert: --blocks places each map symbol as a block, --symbols strokes draws it as lines: "
               "choose one\n";
        return kExitUsage;
    }
    if (request.joinAnnotations && request.annotationStyle != 0) {
        err << "kelvorin-convert: --join-annotations writes TEXT entities, --annotations strokes draws the "
               "annotations as lines: choose one\n";
        return kExitUsage;
    }
    if (geoPackage && (request.linetypes || request.blocks || request.joinAnnotations)) {
        err << "kelvorin-convert: --linetypes, --blocks and --join-annotations (and --styled) shape DXF drawings; "
               "a GeoPackage has styles of its own\n";
        return kExitUsage;
    }
    if (geoPackage && request.mode == 3) {
        err << "kelvorin-convert: --format " << request.format << " needs plane rectangular coordinates (mode 1 or 2); mode 3 draws "
               "relative to each sheet's corner and has no coordinate system\n";
        return kExitUsage;
    }

    if (!request.workingDirectory.empty() && !platform::IsDirectory(request.workingDirectory)) {
        err << "kelvorin-convert: the working directory " << request.workingDirectory << " is not a folder\n";
        return kExitUsage;
    }
    // Every file of the run is named from the working directory; the
    // process's current directory stays where it is.
    ConversionRun run(request.workingDirectory);
    // A directory removed while the run starts in it can neither be read nor
    // hold the run's files.
    std::error_code lost;
    const bool readable = run.directory.empty() ? !fs::current_path(lost).empty() && !lost
                                                : platform::IsReadableDirectory(run.directory);
    if (!readable) {
        err << "kelvorin-convert: the working directory "
            << (run.directory.empty() ? std::string("(the current directory)") : run.directory)
            << " cannot be entered or read\n";
        return kExitUsage;
    }
    if (!platform::IsDirectory(run.path("DM"))) {
        err << "kelvorin-convert: the folder DM is missing in " << DisplayDirectory(run.directory) << "\n";
        return kExitUsage;
    }
    if (!request.listOnly) {
        if (!platform::IsDirectory(run.path("DXF"))) {
            err << "kelvorin-convert: the folder DXF is missing in " << DisplayDirectory(run.directory) << "\n";
            return kExitUsage;
        }
        const std::string tables = platform::MakePath("Def", "dxfhdr.txt");
        if (geoPackage) {
            // No DXF is written: the template is not needed.
        } else if (!platform::FileExists(run.path(tables))) {
            err << "kelvorin-convert: the DXF tables template " << tables << " is missing\n";
            return kExitUsage;
        }
        const std::string problem = geoPackage ? std::string() : CheckDxfTemplate(run.path(tables));
        if (!problem.empty()) {
            err << "kelvorin-convert: the DXF tables template " << tables << " cannot make a readable DXF: " << problem
                << "\n";
            return kExitUsage;
        }
    }

    // One run per working directory: a second one touches nothing.
    platform::RunLock lock;
    if (!request.listOnly) {
        const platform::RunLock::Result locked = lock.acquire(run.directory);
        if (locked == platform::RunLock::Result::Busy) {
            err << "kelvorin-convert: " << platform::kRunLockBusyMessage << "\n";
            return kExitUsage;
        }
        if (locked == platform::RunLock::Result::Failed) {
            err << "kelvorin-convert: the working directory cannot be locked: " << lock.error() << "\n";
            return kExitUsage;
        }
        RemoveLeftoversOfKilledRuns(run);
    }
    // SIGINT and SIGTERM stop the run after the current write.
    platform::InterruptGuard interruption;

    SetInputSettings(run.options, static_cast<std::int16_t>(request.kanjiCode), request.extension.c_str());
    int count = 0;
    DmFileName* names = nullptr;
    std::int16_t* selected = nullptr;
    if (ListDmFiles(run.table, run.directory, request.extension.c_str(), &count, &names, &selected) ==
        kListNoMemory) {
        err << "kelvorin-convert: not enough memory to list the DM files\n";
        return kExitUsage;
    }

    // Entries the table cannot hold are named, so that none goes missing
    // unseen.
    const std::vector<LeftOutDmFile> leftOut = run.table.leftOut;
    if (request.listOnly) {
        for (int i = 0; i < count; ++i) out << names[i] << "\n";
        for (const LeftOutDmFile& entry : leftOut) out << entry.name << "\t(left out: " << entry.reason << ")\n";
        return kExitAllConverted;
    }
    if (count == 0) {
        err << "kelvorin-convert: nothing to convert: no file matches " << platform::MakePath("DM", "*.")
            << request.extension;
        if (!leftOut.empty()) err << " that the table can hold (" << leftOut.size() << " left out)";
        err << "\n";
        for (const LeftOutDmFile& entry : leftOut) err << entry.name << ": left out: " << entry.reason << "\n";
        return kExitUsage;
    }
    if (!SelectEntries(request.files, run.table, run.options.extension, err)) return kExitUsage;
    int total = 0;
    for (int i = 0; i < count; ++i) total += selected[i] >= 1 ? 1 : 0;
    // Named files leave nothing out; a run over all files leaves out what the
    // table could not hold.
    const std::vector<LeftOutDmFile> runLeftOut = request.files.empty() ? leftOut : std::vector<LeftOutDmFile>{};

    if (geoPackage && request.mode == 2 && !SameZone(run, err)) return kExitUsage;

    // The GeoPackage output takes each sheet's replay itself, as in mode 1;
    // mode 2 then gathers the sheets into one file.
    SetConversionMode(run.options, geoPackage ? 1 : request.mode);
    SetConversionOptions(run.options, request.annotationStyle, request.symbolStyle, outputScaling, scale);
    run.dxf.declareCodepage = request.declareCodepage;
    run.dxf.layerStyles = request.layerStyles;
    run.options.jobs = request.jobs;
    run.dxf.heights = request.heights;
    run.dxf.linetypes = request.linetypes;
    run.dxf.blocks = request.blocks;
    run.dxf.joinAnnotations = request.joinAnnotations;
#ifdef KELVORIN_HAVE_GDAL
    std::unique_ptr<gis::GpkgOutput> gpkg;
    if (geoPackage) {
        gis::GisOptions gis;
        gis.merged = request.mode == 2;
        gis.datum = gis::DatumFromName(request.datum);
        gis.heights = request.heights;
        gis.format = request.format == "shp" ? gis::GisFormat::kShapefile : gis::GisFormat::kGeoPackage;
        gis.symbols = &run.strokes.symbols;
        gpkg = std::make_unique<gis::GpkgOutput>(run.directory, gis);
        run.parser.output = gpkg.get();
        run.parser.elementInfo = true;
    }
#endif

    LoadStrokeData(run.strokes, run.path("Def"));
    if (!StrokeDataUsable(run, request, err)) return kExitUsage;
    RunInfo info;
    info.version = request.version;
    info.workingDirectory = DisplayDirectory(run.directory);
    info.mode = request.mode;
    info.extension = request.extension;
    info.kanji = request.kanjiCode == 1 ? "sjis" : "jis";
    info.annotations = request.annotationStyle == 1 ? "strokes" : "text";
    info.symbols = request.symbolStyle == 1 ? "strokes" : "point";
    info.scale = scale;
    info.declareCodepage = request.declareCodepage;
    info.layerStyles = request.layerStyles;
    info.heights = request.heights;
    info.linetypes = request.linetypes;
    info.blocks = request.blocks;
    info.joinAnnotations = request.joinAnnotations;
    info.format = request.format;
    if (geoPackage) info.datum = request.datum;
    info.strict = request.strict;
    info.files = request.files;
    info.startTime = UtcTimestamp();

    const Verbosity verbosity = request.quiet ? Verbosity::Quiet : request.verbose ? Verbosity::Verbose : Verbosity::Normal;
    if (verbosity != Verbosity::Quiet) {
        for (const LeftOutDmFile& entry : runLeftOut) err << entry.name << ": left out: " << entry.reason << "\n";
    }
    RunLog log(request.mode, total, verbosity, request.progress, !reportPath.empty(), out, err);
    if (request.plainProgress) log.usePlainProgress();
    log.setWorkingDirectory(run.directory);
#ifdef KELVORIN_HAVE_GDAL
    if (gpkg) {
        log.setGeoPackage(request.datum, [&gpkg] { return gpkg->lastCounts(); }, request.format == "shp" ? "" : ".gpkg");
    }
#endif
    RunBatchConversion(run, &log);
    bool gpkgOk = true;
#ifdef KELVORIN_HAVE_GDAL
    if (gpkg) {
        run.parser.output = nullptr;
        const MergedOutcome::Result merged = gpkg->finish();
        if (request.mode == 2) {
            gpkgOk = merged == MergedOutcome::Result::Written;
            log.geoPackageMergedWritten(merged, platform::MakePath("DXF", gpkg->outputName("DMmap1")).c_str());
        }
        if (!gpkg->lastError().empty()) err << "kelvorin-convert: " << gpkg->lastError() << "\n";
        for (int epsg : gpkg->epsgCodes()) out << "coordinate system EPSG:" << epsg << "\n";
    }
#endif
    log.finish();
    FreeStrokeData(run.strokes);

    log.printSummary(runLeftOut, request.strict);
    bool allOk = log.count(SheetStatus::NotConverted) == 0 && log.count(SheetStatus::LeftOut) == 0 && log.mergedOk() &&
                 runLeftOut.empty() && gpkgOk;
    if (request.strict && log.count(SheetStatus::ConvertedWithWarnings) > 0) allOk = false;
    int status = allOk ? kExitAllConverted : kExitSomeFailed;
    if (log.interruptSignal() != 0) {
        const int finished = log.count(SheetStatus::Converted) + log.count(SheetStatus::ConvertedWithWarnings);
        err << "kelvorin-convert: interrupted by " << (log.interruptSignal() == SIGINT ? "SIGINT" : "SIGTERM") << ": "
            << finished << " of " << total << " file(s) finished";
        if (!reportPath.empty()) err << "; the report was not written";
        err << "\n";
        return 128 + log.interruptSignal();
    }

    if (!reportPath.empty()) {
        info.endTime = UtcTimestamp();
        info.exitStatus = status;
        const std::string problem = ReplaceFileAtomically(reportPath, RunReportJson(info, log, runLeftOut));
        if (!problem.empty()) {
            err << "kelvorin-convert: the report was not written: " << problem << "\n";
            status = kExitSomeFailed;
        }
    }
    return status;
}

int ConvertMain(int argc, char** argv, std::ostream& out, std::ostream& err, const char* version,
                GeoPackageHandOver handOver) {
    CLI::App app{"Converts DM standard files (folder DM) into DXF drawings (folder DXF), using the support files of "
                 "the folder Def.",
                 "kelvorin-convert"};
    ConvertRequest request;
    std::string kanji = "jis";
    std::string annotations = "text";
    std::string symbols = "point";
    app.add_option("-C,--directory", request.workingDirectory, "Working directory holding DM, DXF and Def");
    app.add_option("--mode", request.mode,
                   "1: one DXF per sheet, 2: all sheets in DXF/DMmap1.dxf, 3: one DXF per sheet relative to its "
                   "lower-left corner")
        ->check(CLI::IsMember({1, 2, 3}));
    app.add_option("--extension", request.extension, "Extension of the DM files, without the dot (at most 7)");
    app.add_option("--kanji", kanji, "Kanji code of the DM texts")->check(CLI::IsMember({"jis", "sjis"}));
    app.add_option("--annotations", annotations, "Annotations as TEXT entities or as line strokes")
        ->check(CLI::IsMember({"text", "strokes"}));
    app.add_option("--symbols", symbols, "Map symbols as POINT entities or as line strokes")
        ->check(CLI::IsMember({"point", "strokes"}));
    auto* scaleOption =
        app.add_option("--scale", request.scaleText, "Mode 3: drawing at the scale 1:N (N at least 10); default real length");
    app.add_flag("--list", request.listOnly, "List the DM files that would be converted, in conversion order");
    app.add_flag("--declare-codepage", request.declareCodepage,
                 "Declare the Shift JIS code page in the DXF header ($ACADVER, $DWGCODEPAGE)");
    app.add_flag("--verbose", request.verbose, "List every warning on a line of its own");
    app.add_flag("--quiet", request.quiet, "Print only failures and the summary")->excludes("--verbose");
    app.add_flag("--strict", request.strict,
                 "A sheet with warnings counts as not converted for the exit status (its DXF is still written)");
    app.add_option("--report", request.reportPath, "Write a JSON report of the run to FILE")->type_name("FILE");
    app.add_flag("--layer-styles", request.layerStyles,
                 "Draw entities in the colour of their layer and TEXT in the template's Japanese text style");
    app.add_flag("--heights", request.heights,
                 "Contours with their height as elevation, control points and spot heights as POINTs with z");
    app.add_flag("--linetypes", request.linetypes,
                 "Draw boundaries, paths, supplementary contours, fences and vegetation boundaries in their "
                 "line styles (LTYPE entries scaled for the sheet's map scale)");
    app.add_flag("--blocks", request.blocks,
                 "Map symbols as INSERTs of one block per code (SYM-<code>), turned by their angle");
    app.add_flag("--join-annotations", request.joinAnnotations,
                 "One TEXT per annotation, as long as the DM's; vertical annotations upright, character below "
                 "character");
    bool styled = false;
    app.add_flag("--styled", styled,
                 "A drawing that reads like the map in CAD: --declare-codepage --layer-styles --linetypes "
                 "--blocks --join-annotations");
    app.add_option("--format", request.format,
                   "Output format: DXF drawings, GeoPackages, or Shapefiles (a folder of them per sheet)")
        ->check(CLI::IsMember({"dxf", "gpkg", "shp"}));
    app.add_option("--datum", request.datum, "GeoPackage and Shapefile: datum of the plane rectangular coordinates")
        ->check(CLI::IsMember({"jgd2011", "jgd2000", "tokyo"}));
    app.add_option("-j,--jobs", request.jobs,
                   "Sheets converted at once (default: one per processor core); the output is that of --jobs 1")
        ->check(CLI::PositiveNumber);
    app.add_option("files", request.files, "DM file names to convert (default: all that match the extension)");
    app.set_version_flag("--version", std::string("kelvorin-convert ") + version);

    try {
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
    if ((request.format == "gpkg" || request.format == "shp") && !kHaveGdal && handOver != nullptr) {
        return handOver(argc, argv, err);
    }
    if (styled) {
        request.declareCodepage = request.layerStyles = request.linetypes = request.blocks =
            request.joinAnnotations = true;
    }
    request.kanjiCode = kanji == "sjis" ? 1 : 0;
    request.annotationStyle = annotations == "strokes" ? 1 : 0;
    request.symbolStyle = symbols == "strokes" ? 1 : 0;
    request.scaleGiven = scaleOption->count() > 0;
    const platform::ProgressLine progressLine = platform::PrepareProgressLine();
    request.progress = progressLine != platform::ProgressLine::None && !request.quiet;
    request.plainProgress = progressLine == platform::ProgressLine::Plain;
    request.version = version;
    return RunConvert(request, out, err);
}

}  // namespace kelvorin::cli
