#include "cli/ConvertCommand.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "batch/BatchRun.h"
#include "batch/ConversionOptions.h"
#include "batch/DmFileTable.h"
#include "dm/DmRecords.h"
#include "dxf/DxfFrame.h"
#include "intermediate/IntermediateToDxf.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "stroke/SymbolLibrary.h"

namespace kelvorin::cli {

namespace {

namespace fs = std::filesystem;

// Prints one line per converted file, and the progress display.
class ReportingObserver final : public BatchObserver {
public:
    ReportingObserver(int mode, int total, bool progress, std::ostream& out, std::ostream& err)
        : mode_(mode), total_(total), progress_(progress), out_(out), err_(err) {}

    void entryStarted(int, const char* name, const char* baseName) override {
        name_ = name;
        baseName_ = baseName;
        ++started_;
        if (progress_) err_ << "\r[" << started_ << "/" << total_ << "] " << name_ << "\x1b[K" << std::flush;
    }

    void dmConverted(int, int status) override {
        if (status >= 0) return;
        ++failed_;
        Line(name_ + ": not converted: " + dm::DmStatusText(status));
    }

    void dxfConverted(int, int status) override {
        if (status < 0) {
            ++failed_;
            Line(name_ + ": not converted: " + DescribeIntermediateStatus(status));
            return;
        }
        ++converted_;
        if (mode_ == 2) {
            Line(name_ + ": added to the merged drawing");
        } else {
            Line(name_ + " -> " + platform::MakePath("DXF", baseName_ + ".DXF"));
        }
    }

    void mergedWritten(bool ok, const char* path) override {
        mergedOk_ = ok;
        if (progress_) err_ << "\r\x1b[K" << std::flush;
        if (ok) {
            out_ << "merged drawing " << converted_ << " sheet(s) -> " << path << "\n";
        } else {
            out_ << "merged drawing not written: " << path
                 << " could not be created or its head could not be written; the pieces stay in DXF\n";
        }
    }

    void finish() {
        if (progress_) err_ << "\r\x1b[K" << std::flush;
    }

    int converted() const { return converted_; }
    int failed() const { return failed_; }
    bool mergedOk() const { return mergedOk_; }

private:
    void Line(const std::string& text) {
        if (progress_) err_ << "\r\x1b[K" << std::flush;
        out_ << text << "\n";
    }

    int mode_;
    int total_;
    bool progress_;
    std::ostream& out_;
    std::ostream& err_;
    std::string name_;
    std::string baseName_;
    int started_ = 0;
    int converted_ = 0;
    int failed_ = 0;
    bool mergedOk_ = true;
};

bool IsValidExtension(const std::string& extension) {
    return !extension.empty() && extension.size() <= 7 && extension.find('.') == std::string::npos &&
           extension.find('/') == std::string::npos && extension.find('\\') == std::string::npos;
}

// Restores the current directory when the run ends.
class DirectoryChange {
public:
    bool enter(const std::string& dir, std::ostream& err) {
        if (dir.empty()) return true;
        std::error_code ec;
        previous_ = fs::current_path(ec);
        fs::current_path(dir, ec);
        if (ec) {
            err << "kelvorin-convert: cannot change to the working directory " << dir << ": " << ec.message() << "\n";
            previous_.clear();
            return false;
        }
        return true;
    }
    ~DirectoryChange() {
        std::error_code ec;
        if (!previous_.empty()) fs::current_path(previous_, ec);
    }

private:
    fs::path previous_;
};

// Marks the entries named on the command line, or all. False when a name is
// not in the table.
bool SelectEntries(const std::vector<std::string>& files, std::int16_t* selected, const DmFileName* names, int count,
                   std::ostream& err) {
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
            err << "kelvorin-convert: " << file << " is not among the DM files (" << platform::MakePath("DM", "*.")
                << GetConversionOptions().extension << ")\n";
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

    int outputScaling = 0;
    double scale = 0.0;
    if (request.scaleGiven) {
        if (request.mode != 3) {
            err << "kelvorin-convert: warning: --scale applies to mode 3 only and is ignored\n";
        } else {
            scale = platform::ReadLeadingNumber(request.scaleText);
            if (!IsUsableScaleDenominator(scale)) {
                err << "kelvorin-convert: the scale must be a number of at least 10: " << request.scaleText << "\n";
                return kExitUsage;
            }
            outputScaling = 1;
        }
    }

    DirectoryChange directory;
    if (!directory.enter(request.workingDirectory, err)) return kExitUsage;

    if (!platform::IsDirectory("DM")) {
        err << "kelvorin-convert: the folder DM is missing in " << fs::current_path().string() << "\n";
        return kExitUsage;
    }
    if (!request.listOnly) {
        if (!platform::IsDirectory("DXF")) {
            err << "kelvorin-convert: the folder DXF is missing in " << fs::current_path().string() << "\n";
            return kExitUsage;
        }
        const std::string tables = platform::MakePath("Def", "dxfhdr.txt");
        if (!platform::FileExists(tables)) {
            err << "kelvorin-convert: the DXF tables template " << tables << " is missing\n";
            return kExitUsage;
        }
    }

    SetInputSettings(static_cast<std::int16_t>(request.kanjiCode), request.extension.c_str());
    int count = 0;
    DmFileName* names = nullptr;
    std::int16_t* selected = nullptr;
    ListDmFiles(request.extension.c_str(), &count, &names, &selected);

    if (request.listOnly) {
        for (int i = 0; i < count; ++i) out << names[i] << "\n";
        ReleaseDmFileTable();
        return kExitAllConverted;
    }
    if (count == 0) {
        err << "kelvorin-convert: nothing to convert: no file matches " << platform::MakePath("DM", "*.")
            << request.extension << "\n";
        return kExitUsage;
    }
    if (!SelectEntries(request.files, selected, names, count, err)) {
        ReleaseDmFileTable();
        return kExitUsage;
    }
    int total = 0;
    for (int i = 0; i < count; ++i) total += selected[i] >= 1 ? 1 : 0;

    SetConversionMode(request.mode);
    SetConversionOptions(request.annotationStyle, request.symbolStyle, outputScaling, scale);
    SetDeclareCodepage(request.declareCodepage);

    LoadStrokeData();
    ReportingObserver observer(request.mode, total, request.progress, out, err);
    RunBatchConversion(&observer);
    observer.finish();
    FreeStrokeData();
    ReleaseDmFileTable();

    out << observer.converted() << " of " << total << " file(s) converted";
    if (observer.failed() > 0) out << ", " << observer.failed() << " failed";
    out << "\n";
    bool allOk = observer.failed() == 0 && observer.mergedOk();
    return allOk ? kExitAllConverted : kExitSomeFailed;
}

int ConvertMain(int argc, char** argv, std::ostream& out, std::ostream& err, const char* version) {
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
    request.kanjiCode = kanji == "sjis" ? 1 : 0;
    request.annotationStyle = annotations == "strokes" ? 1 : 0;
    request.symbolStyle = symbols == "strokes" ? 1 : 0;
    request.scaleGiven = scaleOption->count() > 0;
    request.progress = isatty(STDERR_FILENO) != 0;
    return RunConvert(request, out, err);
}

}  // namespace kelvorin::cli
