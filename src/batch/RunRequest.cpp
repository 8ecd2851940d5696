/*
 * Checks a run request before anything is converted and turns it into the settings the run works
 * with. Validate gathers refusals and notices in one pass, so a user can see several problems at
 * once, and each refusal carries an English and a Japanese text. TakeWorkingDirectory locks the
 * folder and clears leftovers, and ApplyToRun copies the choices into the run's state. The Apply
 * functions check nothing again, so they rely on a request that has passed Validate.
 * RequestFromOptions goes the other way, from stored options to a request.
 */
#include "batch/RunRequest.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <initializer_list>
#include <utility>

#include "batch/BatchRun.h"
#include "batch/Leftovers.h"
#include "dxf/DxfFrame.h"
#include "intermediate/IntermediateToDxf.h"
#include "intermediate/WorkFiles.h"
#include "platform/DirectorySearch.h"
#include "platform/FileAccess.h"
#include "platform/FileIdentity.h"
#include "platform/NumberReader.h"
#include "platform/Paths.h"
#include "platform/RunLock.h"
#include "stroke/KanjiFont.h"
#include "stroke/SymbolLibrary.h"

namespace kelvorin {

namespace {

// Looks a word up by exact comparison, so "SJIS" is not found where the table has "sjis"; nullopt
// leaves it to the caller to report an unknown word.
template <typename Enum, std::size_t N>
std::optional<Enum> Named(const std::array<std::pair<Enum, const char*>, N>& names, std::string_view name) {
    for (const auto& [value, text] : names) {
        if (name == text) return value;
    }
    return std::nullopt;
}

// The reverse lookup; a value without an entry gives an empty string, not null, so callers can
// append the result directly.
template <typename Enum, std::size_t N>
const char* NameIn(const std::array<std::pair<Enum, const char*>, N>& names, Enum value) {
    for (const auto& [entry, text] : names) {
        if (entry == value) return text;
    }
    return "";
}

// These tables serve both directions, so a changed word changes what is accepted and what is
// reported. The array size must equal the number of pairs: a spare entry would hold a null text,
// which Named would compare against.
constexpr std::array<std::pair<KanjiCode, const char*>, 2> kKanjiNames{
    {{KanjiCode::Jis, "jis"}, {KanjiCode::ShiftJis, "sjis"}}};
constexpr std::array<std::pair<AnnotationStyle, const char*>, 2> kAnnotationNames{
    {{AnnotationStyle::Text, "text"}, {AnnotationStyle::Strokes, "strokes"}}};
constexpr std::array<std::pair<SymbolStyle, const char*>, 2> kSymbolNames{
    {{SymbolStyle::Point, "point"}, {SymbolStyle::Strokes, "strokes"}}};
constexpr std::array<std::pair<OutputFormat, const char*>, 3> kFormatNames{
    {{OutputFormat::Dxf, "dxf"}, {OutputFormat::GeoPackage, "gpkg"}, {OutputFormat::Shapefile, "shp"}}};
constexpr std::array<std::pair<Datum, const char*>, 3> kDatumNames{
    {{Datum::Jgd2011, "jgd2011"}, {Datum::Jgd2000, "jgd2000"}, {Datum::Tokyo, "tokyo"}}};

// One less than the size of ConversionOptions::extension, which needs its eighth byte for the
// terminator.
constexpr std::size_t kMaxExtensionLength = 7;

Refusal Refuse(RefusalKind kind, std::string subject, std::string english, std::string japanese) {
    return Refusal{kind, std::move(subject), std::move(english), std::move(japanese)};
}

// The working directory as messages name it: its full path
// (platform::FullPath, as the program names its folders).
std::string DisplayDirectory(const std::string& dir) { return platform::FullPath(dir); }

// The DXF options that only shape a drawing, and the choices that exclude
// each other.
void CheckDrawingOptions(const RunRequest& request, std::vector<Refusal>& refusals) {
    if (request.blocks && request.symbols == SymbolStyle::Strokes) {
        refusals.push_back(Refuse(RefusalKind::BlocksWithSymbolStrokes, {},
                                  "--blocks places each map symbol as a block, --symbols strokes draws it as lines: "
                                  "choose one",
                                  "地図記号はブロックか線形状のどちらか一方にしてください"));
    }
    if (request.joinAnnotations && request.annotations == AnnotationStyle::Strokes) {
        refusals.push_back(Refuse(RefusalKind::JoinedTextWithStrokes, {},
                                  "--join-annotations writes TEXT entities, --annotations strokes draws the "
                                  "annotations as lines: choose one",
                                  "注記は一つの文字列か線形状のどちらか一方にしてください"));
    }
}

// The tests are independent and none returns early after a refusal, so a GeoPackage request with
// --blocks in mode 3 gets two refusals, and a third where the format is not built in.
void CheckFormat(const RunRequest& request, const RunCapabilities& capabilities, std::vector<Refusal>& refusals) {
    if (request.format == OutputFormat::Dxf) return;
    const std::string option = std::string("--format ") + NameOf(request.format);
    const char* formatWords = request.format == OutputFormat::Shapefile ? "シェープファイル" : "GeoPackage";
    if (!capabilities.geoPackage) {
        refusals.push_back(Refuse(RefusalKind::FormatNotBuilt, {},
                                  option + " needs GDAL, and this kelvorin-convert was built without it",
                                  std::string("この Kelvorin は") + formatWords +
                                      "を出力できません（GDAL なしで作られています）"));
    }
    if (request.linetypes || request.blocks || request.joinAnnotations) {
        refusals.push_back(Refuse(RefusalKind::FormatHasNoDrawingStyles, {},
                                  std::string("--linetypes, --blocks and --join-annotations (and --styled) shape "
                                              "DXF drawings; ") +
                                      (request.format == OutputFormat::Shapefile
                                           ? "Shapefiles have styles of their own"
                                           : "a GeoPackage has styles of its own"),
                                  std::string("線種・ブロック・注記の結合は DXF だけのものです。") + formatWords +
                                      "には独自のスタイルがあります"));
    }
    if (request.annotations != AnnotationStyle::Text || request.symbols != SymbolStyle::Point) {
        refusals.push_back(Refuse(RefusalKind::FormatDrawsNoStrokes, {},
                                  "--annotations strokes and --symbols strokes draw DXF line strokes; a GeoPackage "
                                  "holds the annotations and symbols as features",
                                  "線形状への変換は DXF だけのものです。GeoPackage には注記と地図記号がそのまま入ります"));
    }
    if (request.mode == ConversionMode::Relative) {
        refusals.push_back(Refuse(RefusalKind::FormatNeedsPlaneCoordinates, {},
                                  option + " needs plane rectangular coordinates (mode 1 or 2); mode 3 draws "
                                  "relative to each sheet's corner and has no coordinate system",
                                  std::string(formatWords) + " は平面直角座標（モード１か２）で出力します。モード３は図郭の左下からの"
                                  "相対座標で、座標系がありません"));
    }
}

// The words of a stroke refusal name the folder Def in full.
std::string DefFolderShown(const std::string& dir) { return platform::MakePath(DisplayDirectory(dir), "Def"); }

// Gives "a", "a and b" or "a, b and c": the last name gets " and ", those between get a comma.
std::string JoinNames(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

// The files of Def among `names` that are missing or cannot be read.
std::vector<std::string> UnreadableFiles(const std::string& directory, std::initializer_list<const char*> names) {
    std::vector<std::string> missing;
    for (const char* name : names) {
        const std::string path = platform::MakePath("Def", name);
        if (!platform::OpenForReading(platform::InDirectory(directory, path))) missing.push_back(path);
    }
    return missing;
}

// Takes at least one name; both callers handle the empty list themselves, with words for files
// that open but cannot be used.
std::string MissingWords(const std::vector<std::string>& missing) {
    return JoinNames(missing) + (missing.size() == 1 ? " is" : " are") + " missing or unreadable";
}

// Strokes that cannot be drawn would leave every annotation or symbol out of
// the drawing: such a run is refused before it starts.
void CheckStrokeData(const RunRequest& request, std::vector<Refusal>& refusals) {
    const bool annotations = request.annotations == AnnotationStyle::Strokes;
    const bool symbols = request.symbols == SymbolStyle::Strokes || request.blocks;
    if (!annotations && !symbols) return;
    const std::string& dir = request.workingDirectory;
    // The data is loaded just for this test and given back at the end of the function; there is no
    // return in between, and a new one would skip that release.
    StrokeData data;
    LoadStrokeData(data, platform::InDirectory(dir, "Def"));
    // Data that was not asked for counts as usable, so the branches below add no refusal for it
    // whatever Def holds.
    const StrokeDataState font = annotations ? KanjiFontState(data.font) : StrokeDataState::kStrokeDataUsable;
    const StrokeDataState library = symbols ? SymbolLibraryState(data.symbols) : StrokeDataState::kStrokeDataUsable;
    const std::string symbolOption = request.blocks ? "--blocks" : "--symbols strokes";
    // The blocks are made of the same strokes.
    const std::string def = DefFolderShown(dir);
    const std::string symbolFiles =
        std::string(request.blocks ? "地図記号のブロックを作るファイル" : "地図記号を線形状に変換するファイル") + "（" +
        def + " の dmstidx.bin、dmhcode.bin、dmstrok.bin）";
    const std::string fontFiles = "注記を線形状に変換するファイル（" + def + " の kstidx.bin と kstrok.bin）";
    // Empty means that the files hold nothing that draws, so no single file is named; any other
    // unusable state goes on to look for files that do not open.
    if (font == StrokeDataState::kStrokeDataEmpty) {
        refusals.push_back(Refuse(RefusalKind::KanjiFontUnusable, def,
                                  "--annotations strokes needs the kanji stroke font: Def/kstidx.bin and "
                                  "Def/kstrok.bin hold no glyph that draws a stroke",
                                  fontFiles + "に描ける文字がありません"));
    } else if (font != StrokeDataState::kStrokeDataUsable) {
        // Names the files at fault where it can. An empty list means that both opened just now,
        // and the message falls back to a general one.
        const std::vector<std::string> missing = UnreadableFiles(dir, {"kstidx.bin", "kstrok.bin"});
        refusals.push_back(Refuse(
            RefusalKind::KanjiFontUnusable, def,
            "--annotations strokes needs the kanji stroke font: " +
                (missing.empty() ? std::string("Def/kstidx.bin and Def/kstrok.bin cannot be opened")
                                 : MissingWords(missing)),
            fontFiles + "がありません"));
    }
    if (library == StrokeDataState::kStrokeDataEmpty) {
        refusals.push_back(Refuse(RefusalKind::SymbolLibraryUnusable, def,
                                  symbolOption + " needs the map-symbol library: Def/dmstidx.bin, Def/dmhcode.bin "
                                                 "and Def/dmstrok.bin hold no symbol that draws a stroke",
                                  symbolFiles + "に描ける記号がありません"));
    } else if (library != StrokeDataState::kStrokeDataUsable) {
        // All three may open and the library still be unusable, as with a truncated file; an empty
        // list selects that wording.
        const std::vector<std::string> missing = UnreadableFiles(dir, {"dmstidx.bin", "dmhcode.bin", "dmstrok.bin"});
        refusals.push_back(Refuse(
            RefusalKind::SymbolLibraryUnusable, def,
            symbolOption + " needs the map-symbol library: " +
                (missing.empty() ? std::string("Def/dmstidx.bin, Def/dmhcode.bin and Def/dmstrok.bin cannot be read "
                                               "whole (a file is truncated or its counts do not fit its size)")
                                 : MissingWords(missing)),
            symbolFiles + "がありません"));
    }
    FreeStrokeData(data);
}

// Checks the working directory, its folders and the template; false when the
// working directory itself cannot be used (nothing in it is checked then).
bool CheckFolders(const RunRequest& request, std::vector<Refusal>& refusals) {
    const std::string& dir = request.workingDirectory;
    if (std::optional<Refusal> refusal = CheckWorkingDirectory(dir)) {
        refusals.push_back(std::move(*refusal));
        return false;
    }
    const std::string shown = DisplayDirectory(dir);
    if (!platform::IsDirectory(platform::InDirectory(dir, "DM"))) {
        refusals.push_back(Refuse(RefusalKind::DmFolderMissing, platform::MakePath(shown, "DM"),
                                  "the folder DM is missing in " + shown,
                                  "フォルダ " + platform::MakePath(shown, "DM") + " がありません"));
    }
    // A listing reads DM alone, so DXF and the template are not asked for.
    if (request.listOnly) return true;
    if (!platform::IsDirectory(platform::InDirectory(dir, "DXF"))) {
        refusals.push_back(Refuse(RefusalKind::DxfFolderMissing, platform::MakePath(shown, "DXF"),
                                  "the folder DXF is missing in " + shown,
                                  "フォルダ " + platform::MakePath(shown, "DXF") + " がありません"));
    }
    if (request.format != OutputFormat::Dxf) return true;  // no DXF is written: the template is not needed
    const std::string tables = platform::MakePath("Def", "dxfhdr.txt");
    const std::string tablesPath = platform::InDirectory(dir, tables);
    if (!platform::FileExists(tablesPath)) {
        refusals.push_back(Refuse(RefusalKind::TemplateMissing, platform::MakePath(shown, tables),
                                  "the DXF tables template " + tables + " is missing",
                                  "ＤＸＦのテンプレート " + platform::MakePath(shown, tables) + " がありません"));
        // True here too: the result tells whether the working directory can be used, not whether
        // refusals were added, and the stroke and report checks still run.
        return true;
    }
    const std::string problem = CheckDxfTemplate(tablesPath);
    if (!problem.empty()) {
        refusals.push_back(Refuse(RefusalKind::TemplateUnusable, platform::MakePath(shown, tables),
                                  "the DXF tables template " + tables + " cannot make a readable DXF: " + problem,
                                  "ＤＸＦのテンプレート " + platform::MakePath(shown, tables) +
                                      " からは読めるＤＸＦが作れません（" + problem + "）"));
    }
    return true;
}

std::string Folded(std::string text) {
    // The unsigned char parameter matters: bytes of Japanese text are negative where char is
    // signed, and toupper is undefined for negative values other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The name must be longer than the ending, which also keeps the substr start in range: "a.DXF"
// ends with ".dxf", while a file named just ".dxf" does not count.
bool EndsWithFolded(const std::string& name, std::string_view end) {
    return name.size() > end.size() && Folded(name.substr(name.size() - end.size())) == Folded(std::string(end));
}

// The files the run itself reads or writes in its working directory: the
// lock, the settings, the intermediate and work files, and temporary files.
bool IsWorkFileName(const std::string& name) {
    static constexpr std::array<const char*, 6> kNames{platform::kRunLockFileName, kIntermediateFileName,
                                                       "curInf.bin",               kPointWorkFileName,
                                                       kLineWorkFileName,          kTextFigureWorkFileName};
    for (const char* fixed : kNames) {
        // The fixed names are compared as the platform's file names are: without case where it
        // ignores case, exactly elsewhere.
        if (platform::kNamesIgnoreCase ? Folded(name) == Folded(fixed) : name == fixed) return true;
    }
    // rfind with position 0 can match at the start alone, so this is a prefix test; it takes in
    // every name that begins with ".kelvorin".
    return name.rfind(".kelvorin", 0) == 0 || EndsWithFolded(name, ".tmp");
}

// The outputs a run writes in DXF, their pieces and their temporary files.
bool IsOutputName(const std::string& name) {
    // Tested without regard to case on every system, and by ending alone, so a report named
    // DXF/notes.prj is refused even when this run would write no such file.
    static constexpr std::array<const char*, 12> kEnds{".dxf", ".dfTmp", ".gpkg", ".gpkg-journal", ".gpkg-wal",
                                                       ".gpkg-shm", ".shp",  ".shx",  ".dbf",          ".prj",
                                                       ".cpg",      ".tmp"};
    return std::any_of(kEnds.begin(), kEnds.end(), [&](const char* end) { return EndsWithFolded(name, end); });
}

// A folder of the run and the names in it that belong to the run.
struct RunFolder {
    std::string path;
    // A plain function pointer, so the lambdas that fill it cannot capture; what they need comes
    // in through request.
    bool (*owns)(const std::string& name, const RunRequest& request);
};

bool IsDmName(const std::string& name, const RunRequest& request) {
    return platform::MatchesWildcard("*." + request.extension, name);
}

// True when writing the report would hit a file of the run. Each folder is tested by the report's
// name in it and then by file identity, because one file can be reached through several paths. Def
// is closed to reports altogether, whatever their name.
bool ReportClashes(const std::string& report, const RunRequest& request) {
    const std::string& dir = request.workingDirectory;
    // "." stands for the current directory, which an empty path does not name to the file system.
    const RunFolder folders[] = {
        {dir.empty() ? std::string(".") : dir,
         [](const std::string& n, const RunRequest&) { return IsWorkFileName(n); }},
        {platform::InDirectory(dir, "DM"), IsDmName},
        {platform::InDirectory(dir, "DXF"), [](const std::string& n, const RunRequest&) { return IsOutputName(n); }},
        {platform::InDirectory(dir, "Def"), [](const std::string&, const RunRequest&) { return true; }},
    };
    const std::filesystem::path reportPath = platform::ToFilesystemPath(report);
    const std::string parent = platform::FromFilesystemPath(reportPath.parent_path());
    const std::string name = platform::FromFilesystemPath(reportPath.filename());
    const std::optional<platform::FileIdentity> parentId = platform::IdentityOf(parent);
    // A report that does not exist yet has no identity to compare, and is then tested by name
    // alone.
    const std::optional<platform::FileIdentity> reportId = platform::IdentityOf(report);
    for (const RunFolder& folder : folders) {
        // A folder without an identity must be passed over before the comparison: two empty
        // optionals compare equal, and a parent without one would then seem to be this folder.
        const std::optional<platform::FileIdentity> folderId = platform::IdentityOf(folder.path);
        if (!folderId) continue;
        // By name: the report's folder is this folder (however it is spelt).
        if (parentId == folderId && folder.owns(name, request)) return true;
        // By identity: the report is one of the folder's files under another
        // name (a hard link, or a path through another mount).
        if (!reportId) continue;
        for (const std::string& entry : platform::FolderEntries(folder.path)) {
            if (!folder.owns(entry, request)) continue;
            if (platform::IdentityOf(platform::MakePath(folder.path, entry)) == reportId) return true;
        }
    }
    return false;
}

// Each test relies on those before it, so the first failure returns and a report path gets one
// refusal at most.
void CheckReport(const RunRequest& request, std::vector<Refusal>& refusals) {
    if (request.reportPath.empty() || request.reportPath == kReportToStandardOutput) return;
    const std::string& given = request.reportPath;
    // Made absolute first, since a bare "report.json" has no parent folder that the tests below
    // could use.
    const std::string report = platform::AbsolutePath(given);
    // Asked before the kind, so a link is refused as a link whatever it points to.
    if (platform::IsLink(report)) {
        refusals.push_back(Refuse(RefusalKind::ReportIsLink, report, "the report path is a link: " + given,
                                  "レポートのパス " + report + " はリンクです"));
        return;
    }
    // A missing entry passes both tests below, and so does a regular file, which may be
    // overwritten unless ReportClashes finds that it belongs to the run.
    const platform::EntryKind kind = platform::KindOf(report);
    if (kind == platform::EntryKind::Directory) {
        refusals.push_back(Refuse(RefusalKind::ReportIsFolder, report, "the report path is a folder: " + given,
                                  "レポートのパス " + report + " はフォルダです"));
        return;
    }
    if (kind == platform::EntryKind::Other) {
        refusals.push_back(Refuse(RefusalKind::ReportNotRegularFile, report,
                                  "the report path is not a regular file: " + given,
                                  "レポートのパス " + report + " は通常のファイルではありません"));
        return;
    }
    const std::string parent = platform::FromFilesystemPath(platform::ToFilesystemPath(report).parent_path());
    if (!platform::IsDirectory(parent)) {
        refusals.push_back(Refuse(RefusalKind::ReportFolderMissing, parent,
                                  "the folder of the report does not exist: " + given,
                                  "レポートのフォルダ " + parent + " がありません"));
        return;
    }
    if (ReportClashes(report, request)) {
        refusals.push_back(Refuse(RefusalKind::ReportIsRunFile, report,
                                  "the report would overwrite a file of the run (a DM file, the lock, a work file, "
                                  "an output or a file of Def): " + given,
                                  "レポート " + report + " は変換に使うファイル（ＤＭファイル、ロック、作業ファイル、"
                                  "出力、Def のファイル）を上書きしてしまいます"));
    }
}

// One full-width character of a scale text, as UTF-8 or Shift JIS bytes, and
// its ASCII form.
struct WideForm {
    std::string_view bytes;
    char ascii;
};

}  // namespace

const char* NameOf(KanjiCode code) { return NameIn(kKanjiNames, code); }
const char* NameOf(AnnotationStyle style) { return NameIn(kAnnotationNames, style); }
const char* NameOf(SymbolStyle style) { return NameIn(kSymbolNames, style); }
const char* NameOf(OutputFormat format) { return NameIn(kFormatNames, format); }
const char* NameOf(Datum datum) { return NameIn(kDatumNames, datum); }
std::optional<KanjiCode> KanjiCodeNamed(std::string_view name) { return Named(kKanjiNames, name); }
std::optional<AnnotationStyle> AnnotationStyleNamed(std::string_view name) { return Named(kAnnotationNames, name); }
std::optional<SymbolStyle> SymbolStyleNamed(std::string_view name) { return Named(kSymbolNames, name); }
std::optional<OutputFormat> OutputFormatNamed(std::string_view name) { return Named(kFormatNames, name); }
std::optional<Datum> DatumNamed(std::string_view name) { return Named(kDatumNames, name); }

// Turns full-width characters, in UTF-8 or Shift JIS, into ASCII and reads the result as a number:
// "２５００" becomes "2500" and gives 2500.0. CheckScale and ScaleDenominator both read through here,
// so the value checked is the value used.
double ReadScaleText(std::string_view text) {
    // Input methods type full-width digits in a Japanese text box.
    static const WideForm kForms[] = {
        {"\xEF\xBC\x8B", '+'}, {"\xEF\xBC\x8D", '-'}, {"\xEF\xBC\x8E", '.'}, {"\xE3\x80\x80", ' '},
        {"\x81\x7B", '+'},     {"\x81\x7C", '-'},     {"\x81\x44", '.'},     {"\x81\x40", ' '},
    };
    std::string ascii;
    for (std::size_t i = 0; i < text.size();) {
        const std::string_view rest = text.substr(i);
        // UTF-8 digits: EF BC 90 to EF BC 99. EF BC 92 gives '0' + 2, that is '2'. Both sides of
        // each comparison are char, so the order holds whether char is signed or not.
        if (rest.size() >= 3 && rest[0] == '\xEF' && rest[1] == '\xBC' && rest[2] >= '\x90' && rest[2] <= '\x99') {
            ascii += static_cast<char>('0' + (rest[2] - '\x90'));
            i += 3;
            continue;
        }
        // Shift JIS digits: 82 4F to 82 58, so 82 51 gives '0' + 2, again '2'.
        if (rest.size() >= 2 && rest[0] == '\x82' && rest[1] >= '\x4F' && rest[1] <= '\x58') {
            ascii += static_cast<char>('0' + (rest[1] - '\x4F'));
            i += 2;
            continue;
        }
        const WideForm* form = std::find_if(std::begin(kForms), std::end(kForms), [&](const WideForm& f) {
            return rest.substr(0, f.bytes.size()) == f.bytes;
        });
        if (form != std::end(kForms)) {
            ascii += form->ascii;
            i += form->bytes.size();
            continue;
        }
        // Anything else goes through one byte at a time, so ASCII stays as typed and an unknown
        // character reaches the number reader unchanged.
        ascii += text[i++];
    }
    return platform::ReadReal(ascii, platform::kAtofGrammar).value;
}

// Reports the first fault found, or nullopt when there is none. The extension becomes part of the
// search pattern, as in "*.SHI", and must fit the 8-byte option field, hence the limits.
std::optional<Refusal> CheckExtension(const std::string& extension) {
    const std::string english =
        "the extension must have 1 to 7 characters and no dot or separator: " + extension;
    if (extension.empty()) return Refuse(RefusalKind::ExtensionMissing, {}, english, "拡張子の設定がされていません");
    // size() counts bytes, as the option field does, so a two-byte character uses up two of the
    // seven.
    if (extension.size() > kMaxExtensionLength) {
        return Refuse(RefusalKind::ExtensionTooLong, {}, english, "拡張子は７文字以内で設定してください");
    }
    if (extension.find_first_of("./\\") != std::string::npos) {
        return Refuse(RefusalKind::ExtensionSeparator, {}, english, "拡張子に . や / や \\ は使えません");
    }
    if (extension.find_first_of("*?") != std::string::npos) {
        // A wildcard would list other files and name their outputs wrongly.
        return Refuse(RefusalKind::ExtensionWildcard, {}, "the extension cannot hold * or ?: " + extension,
                      "拡張子に * や ? は使えません");
    }
    return std::nullopt;
}

// There is nothing to refuse without a scale, which means real length, or outside mode 3, where
// Validate gives a notice instead.
std::optional<Refusal> CheckScale(const RunRequest& request) {
    if (!request.scale || request.mode != ConversionMode::Relative) return std::nullopt;
    // "2500" passes; "9.5" is below 10 and is refused, as are values that are not finite.
    if (IsUsableScaleDenominator(ReadScaleText(*request.scale))) return std::nullopt;
    // Says what is valid: a Japanese input method may have typed "１：２５００".
    return Refuse(RefusalKind::ScaleUnusable, {}, "the scale must be a number of at least 10: " + *request.scale,
                  "縮尺母数の設定が不適切です\n\n縮尺 １：Ｎ の Ｎ を１０以上の数で入力してください（例：2500）");
}

// An empty path is the current directory and skips the first test. The second asks whether a
// directory can be read, which a folder without permission fails although it exists.
std::optional<Refusal> CheckWorkingDirectory(const std::string& dir) {
    const std::string shown = DisplayDirectory(dir);
    if (!dir.empty() && !platform::IsDirectory(dir)) {
        return Refuse(RefusalKind::WorkingDirectoryNotFolder, shown, "the working directory " + dir + " is not a folder",
                      "作業フォルダ " + shown + (platform::KindOf(dir) == platform::EntryKind::Missing
                                                    ? " がありません"
                                                    : " はフォルダではありません"));
    }
    // A directory removed while the run starts in it can neither be read nor
    // hold the run's files.
    if (dir.empty() ? !platform::CurrentDirectoryExists() : !platform::IsReadableDirectory(dir)) {
        return Refuse(RefusalKind::WorkingDirectoryUnreadable, shown,
                      "the working directory " + (dir.empty() ? std::string("(the current directory)") : dir) +
                          " cannot be entered or read",
                      "作業フォルダ " + shown + " を開けません");
    }
    return std::nullopt;
}

// Fills both lists in a fixed order instead of stopping at the first problem. Notices are for
// choices that have no effect, refusals for a run that should not start.
RunValidation Validate(const RunRequest& request, const RunCapabilities& capabilities) {
    RunValidation result;
    std::vector<Refusal>& refusals = result.refusals;
    if (std::optional<Refusal> refusal = CheckExtension(request.extension)) refusals.push_back(std::move(*refusal));
    if (request.scale && request.mode != ConversionMode::Relative) {
        result.notices.push_back({NoticeKind::ScaleIgnored, "--scale applies to mode 3 only and is ignored",
                                  "縮尺はモード３だけのもので、使われません"});
    }
    if (std::optional<Refusal> refusal = CheckScale(request)) refusals.push_back(std::move(*refusal));
    if (request.datumGiven && request.format == OutputFormat::Dxf) {
        result.notices.push_back({NoticeKind::DatumIgnored, "--datum applies to --format gpkg and shp only and is ignored",
                                  "測地系は GeoPackage とシェープファイルだけのもので、使われません"});
    }
    CheckDrawingOptions(request, refusals);
    CheckFormat(request, capabilities, refusals);
    // The stroke and report checks look inside the working directory, so they wait until it is
    // known to be usable; a listing draws nothing and needs neither.
    if (CheckFolders(request, refusals)) {
        if (!request.listOnly) {
            CheckStrokeData(request, refusals);
            CheckReport(request, refusals);
        }
    }
    return result;
}

// The lock is taken through the caller's object, not a local one, so that it can outlast this
// call; nullopt means it was taken.
std::optional<Refusal> TakeRunLock(const RunRequest& request, platform::RunLock& lock) {
    const platform::RunLock::Result locked = lock.acquire(request.workingDirectory);
    const std::string shown = DisplayDirectory(request.workingDirectory);
    if (locked == platform::RunLock::Result::Busy) {
        return Refuse(RefusalKind::RunLockBusy, shown, platform::kRunLockBusyMessage,
                      "作業フォルダ " + shown + " では別の変換が実行中です");
    }
    if (locked == platform::RunLock::Result::Failed) {
        return Refuse(RefusalKind::RunLockFailed, shown, "the working directory cannot be locked: " + lock.error(),
                      "作業フォルダ " + shown + " をロックできません（" + lock.error() + "）");
    }
    return std::nullopt;
}

// run.directory and request.workingDirectory must name the same folder: the first is cleaned, the
// second is locked.
std::optional<Refusal> TakeWorkingDirectory(const RunRequest& request, platform::RunLock& lock,
                                            const ConversionRun& run) {
    std::optional<Refusal> refusal = TakeRunLock(request, lock);
    // Done only once the lock is held: without it, these could be the temporary files of a run
    // still at work.
    if (!refusal) RemoveLeftoversOfKilledRuns(run);
    return refusal;
}

// 0.0 stands for real length. The value is not checked here, so CheckScale must have passed
// before; in mode 1 a given 2500 still gives 0.0.
double ScaleDenominator(const RunRequest& request) {
    if (request.mode != ConversionMode::Relative || !request.scale) return 0.0;
    return ReadScaleText(*request.scale);
}

// The casts store the enum values as they are, so these must keep the numbers ConversionOptions
// documents, such as 2 for merged and 1 for Shift JIS.
void ApplyToOptions(const RunRequest& request, ConversionOptions& options) {
    SetConversionMode(options, static_cast<int>(request.mode));
    SetInputSettings(options, static_cast<std::int16_t>(request.kanji), request.extension.c_str());
    // The scaling switch follows from the scale: mode 3 with 2500 stores 1 and 2500.0, and a
    // request without a scale stores 0 and 0.0.
    const double scale = ScaleDenominator(request);
    SetConversionOptions(options, static_cast<int>(request.annotations), static_cast<int>(request.symbols),
                         scale > 0.0 ? 1 : 0, scale);
    options.jobs = request.jobs;
}

void ApplyToDxfOutput(const RunRequest& request, DxfOutputState& dxf) {
    dxf.declareCodepage = request.declareCodepage;
    dxf.layerStyles = request.layerStyles;
    dxf.heights = request.heights;
    dxf.linetypes = request.linetypes;
    dxf.blocks = request.blocks;
    dxf.joinAnnotations = request.joinAnnotations;
}

void ApplyToRun(const RunRequest& request, ConversionRun& run) {
    ApplyToOptions(request, run.options);
    // Must come after ApplyToOptions, which has just stored the request's own mode. A GIS run goes
    // sheet by sheet even when merged is asked for; its merged file is finished by the feature
    // output.
    if (request.format != OutputFormat::Dxf) SetConversionMode(run.options, static_cast<int>(ConversionMode::PerSheet));
    ApplyToDxfOutput(request, run.dxf);
    run.batch.countEntities = !request.reportPath.empty();
}

// What ConversionOptions has no field for, such as the format or the report path, keeps
// RunRequest's defaults.
RunRequest RequestFromOptions(const ConversionOptions& options, const std::string& directory) {
    RunRequest request;
    request.workingDirectory = directory;
    // Any number but 2 and 3 gives per sheet, including the 0 of options that were not set.
    request.mode = options.mode == 2 ? ConversionMode::Merged
                   : options.mode == 3 ? ConversionMode::Relative
                                       : ConversionMode::PerSheet;
    request.extension = options.extension;
    request.kanji = options.kanjiCode == 1 ? KanjiCode::ShiftJis : KanjiCode::Jis;
    request.annotations = options.annotationStyle >= 1 ? AnnotationStyle::Strokes : AnnotationStyle::Text;
    request.symbols = options.symbolStyle >= 1 ? SymbolStyle::Strokes : SymbolStyle::Point;
    if (options.outputScaling > 0) {
        char digits[64];
        // to_chars writes the shortest text that reads back as the same double, 2500.0 as "2500",
        // and ignores the locale. It adds no terminator, so the string's end comes from
        // written.ptr; 64 characters are more than a double needs in this form.
        const auto written = std::to_chars(digits, digits + sizeof digits, options.scaleDenominator);
        request.scale = std::string(digits, written.ptr);
    }
    request.jobs = options.jobs;
    return request;
}

}  // namespace kelvorin
