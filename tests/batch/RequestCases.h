// The table of run requests and what validation says of each, shared by the
// tests of both front ends: each builds the case's working directory, asks
// for the request its own way and expects the same refusals and notices.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "batch/RunRequest.h"
#include "platform/Paths.h"
#include "support/ScratchDir.h"

namespace kelvorin::test {

// One row of the table. A test prepares the directory, builds the request with RequestOf,
// validates it with the row's capabilities and compares the kinds it gets with those listed here.
// Rows are filled by position, so a new member belongs at the end with a default, or every row
// shifts.
struct RequestCase {
    // Shown as the trace of a failing check, so it should tell the row apart from the others.
    const char* name;
    // Changes the scratch working directory (DM/A.SHI, DXF/ and a good
    // Def/dxfhdr.txt are there already); may be empty.
    std::function<void(const std::filesystem::path& dir)> prepare;
    // Changes the request (a mode 1 DXF run over the scratch directory); a
    // relative working directory or report path names one in the scratch
    // directory.
    std::function<void(RunRequest& request)> ask;
    // The expected kinds in the order validation reports them: the lists are compared as whole
    // vectors, so a swapped or an extra refusal fails the row. Empty means that the request must
    // be accepted.
    std::vector<RefusalKind> refusals;
    // Notices do not stop a run: the rows that expect one expect no refusal with it. They are
    // compared in order too, so a row without any asserts that there are none.
    std::vector<NoticeKind> notices = {};
    // What the build is said to be able to do. By default the GeoPackage format counts as not
    // built, so a row that means to get past that refusal has to pass withGpkg.
    RunCapabilities capabilities = {};
    // Set for the symbolic link row as well, since making a link on Windows can need a privilege.
    bool posixOnly = false;  // needs what Windows does not have (a FIFO)
    // Why the program's dialogs cannot ask for this request (they have no
    // control for the choice); null where they can.
    const char* notInDialogs = nullptr;
};

inline void WriteText(const std::filesystem::path& path, const std::string& text) { WriteFileBytes(path, text); }

// Builds the table anew on each call. Nearly every row departs from the usable request in one
// point, so that its refusal can have one cause only. An empty brace in the second or third place
// leaves that function empty, and callers must test it before the call.
inline std::vector<RequestCase> RequestCases() {
    namespace fs = std::filesystem;
    using K = RefusalKind;
    // Makes an ask function that sets mode and scale together, because the scale is judged in mode
    // 3 only: there 9.99 is refused and 10 accepted, while 9 in mode 1 brings just a notice.
    const auto scale = [](ConversionMode mode, const char* text) {
        // Captures by value, since the outer parameters are gone by the time the row is used. The
        // text is held as a pointer, so it must be a string literal or something else that
        // outlives the table.
        return [mode, text](RunRequest& r) {
            r.mode = mode;
            r.scale = text;
        };
    };
    // Sets the path just as the row gives it; RequestOf later places it in the scratch directory.
    // The pointer is kept, so literals only here too.
    const auto report = [](const char* path) { return [path](RunRequest& r) { r.reportPath = path; }; };
    // Asks for the format without saying whether it is built: the same function gives a refusal or
    // a usable request depending on the capabilities of its row.
    const auto gpkg = [](RunRequest& r) { r.format = OutputFormat::GeoPackage; };
    const RunCapabilities withGpkg{true};
    // The program's report is a file of the working folder, named by a
    // plain file name.
    const char* plainReportName = "the program's report is named by a plain file name in the working folder";
    // The report rows show that a run's files are known by more than their present names. DM/B.shi
    // does not exist yet but would match the extension in another case, DM/../DM/./A.SHI reaches a
    // DM file by a detour, and other.json is a second name of A.SHI through a hard link. All three
    // are refused, while report.json beside the folders or in DXF is accepted.
    return {
        {"a usable request", {}, {}, {}},
        {"no extension", {}, [](RunRequest& r) { r.extension = ""; }, {K::ExtensionMissing}},
        {"an extension of 8 characters", {}, [](RunRequest& r) { r.extension = "TOOLONGX"; }, {K::ExtensionTooLong}},
        {"a dot in the extension", {}, [](RunRequest& r) { r.extension = "S.H"; }, {K::ExtensionSeparator}},
        {"a slash in the extension", {}, [](RunRequest& r) { r.extension = "S/H"; }, {K::ExtensionSeparator}},
        {"a backslash in the extension", {}, [](RunRequest& r) { r.extension = "S\\H"; }, {K::ExtensionSeparator}},
        {"a wildcard in the extension", {}, [](RunRequest& r) { r.extension = "S*I"; }, {K::ExtensionWildcard}},
        {"scale 10", {}, scale(ConversionMode::Relative, "10"), {}},
        {"scale 2500 in full-width digits", {}, scale(ConversionMode::Relative, "２５００"), {}},
        {"scale 2500 in full-width Shift JIS digits", {},
         scale(ConversionMode::Relative, "\x82\x51\x82\x54\x82\x4f\x82\x4f"), {}, {}, {}, false,
         "the scale box gives its text as Unicode, never as Shift JIS bytes"},
        {"scale 9.99", {}, scale(ConversionMode::Relative, "9.99"), {K::ScaleUnusable}},
        {"scale 1:2500", {}, scale(ConversionMode::Relative, "1:2500"), {K::ScaleUnusable}},
        {"scale inf", {}, scale(ConversionMode::Relative, "inf"), {K::ScaleUnusable}},
        {"an empty scale", {}, scale(ConversionMode::Relative, ""), {K::ScaleUnusable}},
        {"a scale in mode 1", {}, scale(ConversionMode::PerSheet, "9"), {}, {NoticeKind::ScaleIgnored}, {}, false,
         "the scale box takes a value in mode 3 only"},
        {"a datum for DXF", {}, [](RunRequest& r) { r.datumGiven = true; }, {}, {NoticeKind::DatumIgnored}, {}, false,
         "the datum can be chosen for the GIS formats only"},
        {"GeoPackage not built", {}, gpkg, {K::FormatNotBuilt}, {}, {}, false,
         "without the GIS converter the GIS formats cannot be chosen"},
        {"GeoPackage", {}, gpkg, {}, {}, withGpkg},
        {"GeoPackage needs no template", [](const fs::path& d) { fs::remove(d / "Def" / "dxfhdr.txt"); }, gpkg, {},
         {}, withGpkg},
        {"GeoPackage with annotation strokes", {},
         [](RunRequest& r) {
             r.format = OutputFormat::GeoPackage;
             // The request breaks two rules at once, which shows that validation goes on after the
             // first refusal. The second arises because the scratch directory has no kanji font,
             // as in the row for strokes without the font.
             r.annotations = AnnotationStyle::Strokes;
         },
         {K::FormatDrawsNoStrokes, K::KanjiFontUnusable}, {}, withGpkg},
        {"GeoPackage in mode 3", {},
         [](RunRequest& r) {
             r.format = OutputFormat::GeoPackage;
             // Mode 3 is set directly and no scale is given, yet the format is the only ground for
             // refusal that the row expects.
             r.mode = ConversionMode::Relative;
         },
         {K::FormatNeedsPlaneCoordinates}, {}, withGpkg},
        {"a working directory that is a file", [](const fs::path& d) { WriteText(d / "file", ""); },
         [](RunRequest& r) { r.workingDirectory = "file"; }, {K::WorkingDirectoryNotFolder}},
        {"no DM", [](const fs::path& d) { fs::remove_all(d / "DM"); }, {}, {K::DmFolderMissing}},
        {"no DXF", [](const fs::path& d) { fs::remove_all(d / "DXF"); }, {}, {K::DxfFolderMissing}},
        {"no DXF for a listing", [](const fs::path& d) { fs::remove_all(d / "DXF"); },
         [](RunRequest& r) { r.listOnly = true; }, {}, {}, {}, false,
         "the program has no run that only lists (its file display converts nothing)"},
        {"no template", [](const fs::path& d) { fs::remove(d / "Def" / "dxfhdr.txt"); }, {}, {K::TemplateMissing}},
        {"a template without ENTITIES",
         [](const fs::path& d) { WriteText(d / "Def" / "dxfhdr.txt", "  0\r\nSECTION\r\n"); }, {},
         {K::TemplateUnusable}},
        {"annotation strokes without the font", {}, [](RunRequest& r) { r.annotations = AnnotationStyle::Strokes; },
         {K::KanjiFontUnusable}},
        {"symbol strokes without the library", {}, [](RunRequest& r) { r.symbols = SymbolStyle::Strokes; },
         {K::SymbolLibraryUnusable}},
        {"a report beside the folders", {}, report("report.json"), {}},
        {"a report in DXF", {}, report("DXF/report.json"), {}, {}, {}, false, plainReportName},
        {"a report on standard output", {}, report("-"), {}, {}, {}, false, plainReportName},
        {"a report over a DM file", {}, report("DM/A.SHI"), {K::ReportIsRunFile}, {}, {}, false, plainReportName},
        {"a report over a DM file by a winding path", {}, report("DM/../DM/./A.SHI"), {K::ReportIsRunFile}, {}, {}, false, plainReportName},
        {"a report over a DM file yet to come", {}, report("DM/B.shi"), {K::ReportIsRunFile}, {}, {}, false, plainReportName},
        {"a report over the lock", {}, report("kelvorin.lock"), {K::ReportIsRunFile}},
        {"a report over the intermediate file", {}, report("ZavTmp"), {K::ReportIsRunFile}},
        {"a report over the settings", {}, report("curInf.bin"), {K::ReportIsRunFile}},
        {"a report over an output", {}, report("DXF/A.DXF"), {K::ReportIsRunFile}, {}, {}, false, plainReportName},
        {"a report over a mode 2 piece", {}, report("DXF/A.dfTmp"), {K::ReportIsRunFile}, {}, {}, false, plainReportName},
        {"a report in Def", {}, report("Def/report.json"), {K::ReportIsRunFile}, {}, {}, false, plainReportName},
        {"a report that is a hard link to a DM file",
         [](const fs::path& d) { fs::create_hard_link(d / "DM" / "A.SHI", d / "other.json"); }, report("other.json"),
         {K::ReportIsRunFile}},
        {"a report that is a link",
         [](const fs::path& d) {
             std::error_code ec;
             // The target is never created, so the link dangles: a check that follows links would
             // find no file there and miss it. With the error code this call does not throw, and a
             // link that could not be made shows up as a missing refusal.
             fs::create_symlink(d / "elsewhere.json", d / "link.json", ec);
         },
         report("link.json"), {K::ReportIsLink}, {}, {}, true},
        {"a report that is a folder", {}, report("DXF"), {K::ReportIsFolder}},
        {"a report in a missing folder", {}, report("missing/report.json"), {K::ReportFolderMissing}, {}, {}, false, plainReportName},
#ifndef _WIN32
        {"a report that is a FIFO", [](const fs::path& d) { mkfifo((d / "fifo").c_str(), 0600); }, report("fifo"),
         {K::ReportNotRegularFile}, {}, {}, true},
#endif
    };
}

// The case's request over the scratch working directory `folder`, its
// relative working directory or report path made names in that directory.
inline RunRequest RequestOf(const RequestCase& c, const std::string& folder) {
    RunRequest request;
    // Set before the row's function runs, so that a directory changed by the row can be told from
    // the default one below.
    request.workingDirectory = folder;
    // Calling an empty std::function throws, and the rows that only change the directory have no
    // ask.
    if (c.ask) c.ask(request);
    // Any other value is taken as relative and put under the scratch folder, such as "file" for
    // the row whose working directory is a file. A row must therefore not give an absolute path.
    if (request.workingDirectory != folder) request.workingDirectory = platform::MakePath(folder, request.workingDirectory);
    // An empty path means no report and the standard output mark is no file name; joined to the
    // folder, both would turn into ordinary paths.
    if (!request.reportPath.empty() && request.reportPath != kReportToStandardOutput) {
        request.reportPath = platform::MakePath(folder, request.reportPath);
    }
    return request;
}

}  // namespace kelvorin::test
