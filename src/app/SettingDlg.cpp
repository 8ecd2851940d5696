/*
 * Collects the settings of one run and ends with OK only when that run can start. OnShowFiles
 * lists the files into m_listed; OnOkButton stores the options and the selection, and RunCanStart
 * then builds the request, validates it and takes the working directory's lock. The order counts:
 * the request is built from members that UpdateData and ReadKanjiCode must refresh first, and the
 * lock comes last so that a refused request leaves it untaken. The mode, the choices, the
 * converter's path and the lock are not set here, so the opener supplies them before the dialog
 * runs.
 */
#include "app/SettingDlg.h"

#include <string>
#include <vector>

#include "app/Messages.h"
#include "app/OptionsDlg.h"
#include "app/OutputChoices.h"
#include "app/Resources.h"
#include "app/dialog/MessageBox.h"
#include "batch/ConversionOptions.h"
#include "batch/ConversionRun.h"
#include "batch/DmFileTable.h"
#include "platform/Paths.h"
#include "platform/RunLock.h"
#include "stroke/KanjiFont.h"
#include "stroke/SymbolLibrary.h"

namespace kelvorin {

namespace {

// The position is the code: entry 0 is JIS and entry 1 Shift JIS, as m_kanjiCode counts them.
// Reordering the entries would swap the two.
const char* const kKanjiCodeEntries[] = {"ＪＩＳ", "シフトＪＩＳ"};

constexpr const char* kNoListBox = "リストボックスが作れません";
constexpr const char* kNoDmFiles = "ＤＭ標準ファイルがありません";
constexpr const char* kNothingListed = "ファイルが表示されていません";
constexpr const char* kNothingSelected = "変換すべきファイルがありません";

void Tell(const std::string& message, ui::MessageKind kind = ui::MessageKind::Warning) {
    ui::ShowMessage(message, kind);
}

// A folder or file of the run, named in full for a message.
std::string Full(const ConversionRun& run, const std::string& name) {
    return ui::NarrowToText(platform::FullPath(run.path(name)));
}

}  // namespace

CSettingDlg::CSettingDlg(ConversionRun& run) : ui::Dialog(GetDialogResource(kSettingDialogResource)), m_run(run) {}

// The two list boxes are not exchanged here: ReadKanjiCode and OnOkButton ask them directly, so
// UpdateData alone does not refresh the kanji code or the file selection.
void CSettingDlg::DoDataExchange(ui::DataExchange& dx) {
    ui::DDX_Text(dx, kIdExtension, m_extension);
    ui::DDX_Text(dx, kIdScale, m_scaleText);
    ui::DDX_Radio(dx, kIdAnnotationText, m_annotationStyle);
    ui::DDX_Radio(dx, kIdSymbolPoint, m_symbolStyle);
    ui::DDX_Radio(dx, kIdRealLength, m_outputScaling);
}

bool CSettingDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    CenterWindow();
    // The file list starts empty, so nothing listed earlier counts.
    m_listed = ListedFiles{};

    // The buffer takes its size from the options' own field, so the two stay equal if that field
    // changes.
    char extension[sizeof ConversionOptions{}.extension] = {};
    GetInputSettings(m_run.options, &m_kanjiCode, extension);
    m_kanjiIndex = m_kanjiCode;
    m_extension = ui::NarrowToText(extension);

    ListResetContent(kIdKanjiCodeList);
    for (const char* entry : kKanjiCodeEntries) {
        // Without its entries the dialog is of no use, so it ends as cancelled, and the rest of
        // the set-up is skipped.
        if (ListAddString(kIdKanjiCodeList, entry) < 0) {
            Tell(kNoListBox);
            EndDialog(ui::kIdCancel);
            return true;
        }
    }
    ListSetCurSel(kIdKanjiCodeList, m_kanjiIndex);

    // These three start at their first button on every opening, unlike the extension and the kanji
    // code, which come from the run's options.
    m_annotationStyle = 0;
    m_symbolStyle = 0;
    m_outputScaling = 0;
    m_scaleText.clear();

    EnableDlgItem(kIdScale, false);
    EnableDlgItem(kIdScaleLabel, false);
    // Only mode 3 offers a scaled drawing. In modes 1 and 2 the buttons are disabled, so
    // m_outputScaling keeps the 0 set above and OK checks no scale.
    if (m_mode <= 2) {
        EnableDlgItem(kIdOutputGroup, false);
        EnableDlgItem(kIdRealLength, false);
        EnableDlgItem(kIdScaledDrawing, false);
    }
    UpdateData(false);
    return true;
}

void CSettingDlg::OnCommand(int id, ui::Notification code) {
    // Selection changes end here whatever list they come from. One in the file list needs no
    // action, since OK reads the whole selection at once.
    if (code == ui::Notification::SelectionChange) {
        if (id == kIdKanjiCodeList) OnKanjiCodeChange();
        return;
    }
    switch (id) {
    case kIdShowFiles: OnShowFiles(); return;
    case kIdSelectAll: OnSelectAll(); return;
    case kIdClearAll: OnClearAll(); return;
    case kIdAnnotationText:
    case kIdAnnotationStrokes: OnAnnotationStyle(id); return;
    case kIdSymbolPoint:
    case kIdSymbolStrokes: OnSymbolStyle(id); return;
    case kIdRealLength:
    case kIdScaledDrawing: OnOutputScaling(id); return;
    case kIdSettingOk: OnOkButton(); return;
    case kIdMoreOptions: OnMoreOptions(); return;
    default: ui::Dialog::OnCommand(id, code); return;
    }
}

bool CSettingDlg::TakeExtension(std::string& extension) {
    extension = ui::TextToNarrow(m_extension);
    // The request's own rule for what an extension may hold, with its words.
    if (const std::optional<Refusal> refusal = CheckExtension(extension)) {
        Tell(RefusalMessage(*refusal));
        return false;
    }
    return true;
}

// Turns the members into a request without asking the controls, so the caller must have refreshed
// them. Values out of range fall back instead of failing: a mode outside 1 to 3 becomes 1, and a
// kanji code other than 1 means JIS.
RunRequest CSettingDlg::BuildRequest(const std::string& extension) const {
    RunRequest request;
    request.workingDirectory = platform::FullPath(m_run.directory);
    request.mode = static_cast<ConversionMode>(m_mode >= 1 && m_mode <= 3 ? m_mode : 1);
    request.extension = extension;
    request.kanji = m_kanjiCode == 1 ? KanjiCode::ShiftJis : KanjiCode::Jis;
    request.annotations = m_annotationStyle >= 1 ? AnnotationStyle::Strokes : AnnotationStyle::Text;
    request.symbols = m_symbolStyle >= 1 ? SymbolStyle::Strokes : SymbolStyle::Point;
    // The scale is passed on as typed, and only for a scaled drawing in mode 3; otherwise the
    // request keeps its initial value.
    if (m_mode == 3 && m_outputScaling >= 1) request.scale = m_scaleText;
    if (m_choices != nullptr) {
        request.format = m_choices->format;
        request.datum = m_choices->datum;
        request.declareCodepage = m_choices->declareCodepage;
        request.layerStyles = m_choices->layerStyles;
        // The styled drawing is the command line's --styled; it shapes DXF
        // drawings only, so a GIS format leaves it out.
        if (m_choices->styled && request.format == OutputFormat::Dxf) {
            request.declareCodepage = request.layerStyles = true;
            request.linetypes = request.blocks = request.joinAnnotations = true;
        }
        request.heights = m_choices->heights;
        request.strict = m_choices->strict;
        // The path is built on the full working directory, so the report lands there whatever the
        // process's current directory is.
        if (m_choices->writeReport && kProgramWritesReport) {
            request.reportPath = platform::MakePath(request.workingDirectory, m_choices->reportName);
        }
    }
    // The number of sheets converted at once follows the processor.
    request.jobs = 0;
    return request;
}

// Lists into a local first and replaces m_listed as a whole. After a failure the old names may
// still be on the screen, but a count of 0 makes OK and the select buttons refuse them.
void CSettingDlg::OnShowFiles() {
    UpdateData(true);
    std::string extension;
    if (!TakeExtension(extension)) return;

    ListedFiles found;
    const ListDmFilesStatus listed =
        ListDmFiles(m_run.table, m_run.directory, extension.c_str(), &found.count, &found.names, &found.selected);
    if (listed != ListDmFilesStatus::kListFilled || found.count < 1) {
        // The listing has emptied the table (also when it ran out of
        // memory), so the names still shown can no longer be selected for
        // conversion.
        m_listed = ListedFiles{};
        const std::string folder = Full(m_run, "DM");
        // Tells a missing folder from one that merely has no file with this extension, since the
        // user has to mend different things.
        if (!platform::IsDirectory(m_run.path("DM"))) {
            Tell(std::string(kNoDmFiles) + "\n\nフォルダ " + folder + " がありません");
        } else {
            Tell(std::string(kNoDmFiles) + "\n\nフォルダ " + folder + " に拡張子 " + m_extension + " のファイルがありません");
        }
        return;
    }
    m_listed = found;

    ListResetContent(kIdFileList);
    // The list is filled in one go, drawn once at the end: a large folder
    // lists at once.
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(m_listed.count));
    // Row j of the list box must stay entry j of m_listed, because OK marks the selected files by
    // row number alone.
    for (int i = 0; i < m_listed.count; ++i) names.push_back(ui::NarrowToText(m_listed.names[i]));
    if (ListAddStrings(kIdFileList, names) < m_listed.count) Tell(kNoListBox);
}

void CSettingDlg::OnSelectAll() { SelectAllListed(true); }

void CSettingDlg::OnClearAll() { SelectAllListed(false); }

void CSettingDlg::SelectAllListed(bool select) {
    UpdateData(true);
    // The count decides, not the list box, which may still show names from an earlier listing.
    if (m_listed.count < 1) {
        Tell(kNothingListed);
        return;
    }
    ListSetSelAll(kIdFileList, select);
}

void CSettingDlg::OnKanjiCodeChange() { ReadKanjiCode(); }

void CSettingDlg::ReadKanjiCode() {
    m_kanjiIndex = ListGetCurSel(kIdKanjiCodeList);
    // No selection, a negative index, counts as the first entry, JIS.
    if (m_kanjiIndex < 0) m_kanjiIndex = 0;
    m_kanjiCode = m_kanjiIndex > 0 ? 1 : 0;
}

// Works only while the ids of the pair are consecutive: 10212 - 10211 gives 1, strokes. The
// handlers for symbols and scaling rely on the same.
void CSettingDlg::OnAnnotationStyle(int id) { m_annotationStyle = id - kIdAnnotationText; }

void CSettingDlg::OnSymbolStyle(int id) { m_symbolStyle = id - kIdSymbolPoint; }

void CSettingDlg::OnOutputScaling(int id) {
    m_outputScaling = id - kIdRealLength;
    const bool scaled = m_outputScaling >= 1;
    EnableDlgItem(kIdScale, scaled);
    EnableDlgItem(kIdScaleLabel, scaled);
}

// Each return before EndDialog leaves the dialog open for another try. The run's options may
// already have been written by then; the next OK that gets that far writes them again from the
// current controls.
void CSettingDlg::OnOkButton() {
    UpdateData(true);
    std::string extension;
    if (!TakeExtension(extension)) return;

    double scale = 0.0;
    if (m_outputScaling > 0) {
        // A throwaway request with nothing but the mode and the typed text lets the shared rule
        // judge the scale by itself, before anything is stored in the run.
        RunRequest scaled;
        scaled.mode = ConversionMode::Relative;
        scaled.scale = m_scaleText;
        if (const std::optional<Refusal> refusal = CheckScale(scaled)) {
            Tell(RefusalMessage(*refusal));
            return;
        }
        scale = ReadScaleText(m_scaleText);
    }
    m_scale = scale;
    SetConversionOptions(m_run.options, m_annotationStyle, m_symbolStyle, m_outputScaling, m_scale);

    ReadKanjiCode();
    SetInputSettings(m_run.options, m_kanjiCode, extension.c_str());

    int selectedCount = 0;
    if (m_listed.count >= 1) {
        // One question to the list for all entries: a large list answers at
        // once.
        for (int j = 0; j < m_listed.count; ++j) m_listed.selected[j] = 0;
        // The flags were cleared just above, so a file deselected since an earlier OK does not
        // stay marked.
        for (const int j : ListGetSelItems(kIdFileList)) {
            // The flags have m_listed.count entries, so a row outside that range must not be used
            // as an index.
            if (j < 0 || j >= m_listed.count) continue;
            m_listed.selected[j] = 1;
            ++selectedCount;
        }
    }
    if (m_listed.count < 1 || selectedCount == 0) {
        Tell(kNothingSelected);
        return;
    }
    if (!RunCanStart(extension)) return;
    EndDialog(ui::kIdOk);
}

bool CSettingDlg::RunCanStart(const std::string& extension) {
    // The request is stored even when it is refused below, so it is fit to run only after the
    // dialog has ended with kIdOk.
    m_request = BuildRequest(extension);
    // Every rule of the request, the same as the command line's; every one
    // broken is said, as the command line says them, with the folders named
    // in full.
    RunCapabilities capabilities;
    // A path that is set counts as the ability to write GIS formats; whether the file is really
    // there is tested separately below.
    capabilities.geoPackage = !m_gisConverter.empty();
    const RunValidation validation = Validate(m_request, capabilities);
    if (!validation.ok()) {
        std::string words;
        // Two broken rules give one message box, with a blank line between the sentences.
        for (const Refusal& refusal : validation.refusals) words += (words.empty() ? "" : "\n\n") + RefusalMessage(refusal);
        Tell(words, ui::MessageKind::Error);
        return false;
    }
    // A GIS run needs the converter beside the program.
    if (m_request.format != OutputFormat::Dxf && !platform::FileExists(platform::FromFilesystemPath(m_gisConverter))) {
        Tell("GIS 変換プログラム " + ui::NarrowToText(platform::FromFilesystemPath(m_gisConverter)) +
                 " がありません（Kelvorin を入れ直してください）",
             ui::MessageKind::Error);
        return false;
    }
    // One run per working directory, taken now for the run alone.
    if (m_lock != nullptr && !m_lock->held()) {
        // The lock is this run's then, and what killed runs left goes.
        if (const std::optional<Refusal> refusal = TakeWorkingDirectory(m_request, *m_lock, m_run)) {
            // A busy directory only means waiting: the user gets a warning and can press OK again
            // in the open dialog. Other refusals are shown as errors.
            const bool busy = refusal->kind == RefusalKind::RunLockBusy;
            Tell(RefusalMessage(*refusal) + (busy ? "\n\n終わってからもう一度ＯＫを押してください" : ""),
                 busy ? ui::MessageKind::Warning : ui::MessageKind::Error);
            return false;
        }
    }
    return true;
}

void CSettingDlg::OnMoreOptions() {
    if (m_choices == nullptr) return;
    // The options dialog changes the choices in place and leaves them alone on Cancel, so its
    // result is not needed; the next OK here builds the request from whatever they then hold.
    COptionsDlg options(*m_choices, !m_gisConverter.empty());
    options.DoModal(this);
}

}  // namespace kelvorin
