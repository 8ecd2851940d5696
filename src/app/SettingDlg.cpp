#include "app/SettingDlg.h"


#include "app/Resources.h"
#include "app/dialog/MessageBox.h"
#include "batch/ConversionOptions.h"
#include "batch/ConversionRun.h"
#include "batch/DmFileTable.h"
#include "platform/NumberReader.h"
#include "stroke/KanjiFont.h"
#include "stroke/SymbolLibrary.h"

namespace kelvorin {

namespace {

const char* const kKanjiCodeEntries[] = {"ＪＩＳ", "シフトＪＩＳ"};

constexpr const char* kNoListBox = "リストボックスが作れません";
constexpr const char* kNoExtension = "拡張子の設定がされていません";
constexpr const char* kExtensionTooLong = "拡張子は７文字以内で設定してください";
constexpr const char* kWildcardInExtension = "拡張子に * や ? は使えません";
constexpr const char* kNoDmFiles = "ＤＭ標準ファイルがありません";
constexpr const char* kNothingListed = "ファイルが表示されていません";
constexpr const char* kBadScale = "縮尺母数の設定が不適切です";
constexpr const char* kNothingSelected = "変換すべきファイルがありません";
constexpr const char* kNoKanjiFont = "注記を線形状に変換するファイル（Def の kstidx.bin と kstrok.bin）がありません";
constexpr const char* kNoSymbolLibrary =
    "地図記号を線形状に変換するファイル（Def の dmstidx.bin、dmhcode.bin、dmstrok.bin）がありません";
constexpr const char* kEmptyKanjiFont =
    "注記を線形状に変換するファイル（Def の kstidx.bin と kstrok.bin）に描ける文字がありません";
constexpr const char* kEmptySymbolLibrary =
    "地図記号を線形状に変換するファイル（Def の dmstidx.bin、dmhcode.bin、dmstrok.bin）に描ける記号がありません";

void Tell(const char* message) { ui::ShowMessage(message); }

}  // namespace

CSettingDlg::CSettingDlg(ConversionRun& run) : ui::Dialog(GetDialogResource(kSettingDialogResource)), m_run(run) {}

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

    char extension[sizeof ConversionOptions{}.extension] = {};
    GetInputSettings(m_run.options, &m_kanjiCode, extension);
    m_kanjiIndex = m_kanjiCode;
    m_extension = ui::NarrowToText(extension);

    ListResetContent(kIdKanjiCodeList);
    for (const char* entry : kKanjiCodeEntries) {
        if (ListAddString(kIdKanjiCodeList, entry) < 0) {
            Tell(kNoListBox);
            EndDialog(ui::kIdCancel);
            return true;
        }
    }
    ListSetCurSel(kIdKanjiCodeList, m_kanjiIndex);

    m_annotationStyle = 0;
    m_symbolStyle = 0;
    m_outputScaling = 0;
    m_scaleText.clear();

    EnableDlgItem(kIdScale, false);
    EnableDlgItem(kIdScaleLabel, false);
    if (m_mode <= 2) {
        EnableDlgItem(kIdOutputGroup, false);
        EnableDlgItem(kIdRealLength, false);
        EnableDlgItem(kIdScaledDrawing, false);
    }
    UpdateData(false);
    return true;
}

void CSettingDlg::OnCommand(int id, ui::Notification code) {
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
    default: ui::Dialog::OnCommand(id, code); return;
    }
}

bool CSettingDlg::TakeExtension(std::string& extension) {
    extension = ui::TextToNarrow(m_extension);
    if (extension.empty()) {
        Tell(kNoExtension);
        return false;
    }
    if (extension.size() > kMaxExtensionLength) {
        Tell(kExtensionTooLong);
        return false;
    }
    // A wildcard would list other files and cut their names wrongly.
    if (extension.find_first_of("*?") != std::string::npos) {
        Tell(kWildcardInExtension);
        return false;
    }
    return true;
}

void CSettingDlg::OnShowFiles() {
    UpdateData(true);
    std::string extension;
    if (!TakeExtension(extension)) return;

    ListedFiles found;
    const ListDmFilesStatus listed =
        ListDmFiles(m_run.table, m_run.directory, extension.c_str(), &found.count, &found.names, &found.selected);
    if (listed != kListFilled || found.count < 1) {
        // The listing has emptied the table (also when it ran out of
        // memory), so the names still shown can no longer be selected for
        // conversion.
        m_listed = ListedFiles{};
        Tell(kNoDmFiles);
        return;
    }
    m_listed = found;

    ListResetContent(kIdFileList);
    for (int i = 0; i < m_listed.count; ++i) {
        if (ListAddString(kIdFileList, ui::NarrowToText(m_listed.names[i])) < 0) {
            Tell(kNoListBox);
            return;
        }
    }
}

void CSettingDlg::OnSelectAll() { SelectAllListed(true); }

void CSettingDlg::OnClearAll() { SelectAllListed(false); }

void CSettingDlg::SelectAllListed(bool select) {
    UpdateData(true);
    if (m_listed.count < 1) {
        Tell(kNothingListed);
        return;
    }
    for (int i = 0; i < m_listed.count; ++i) ListSetSel(kIdFileList, i, select);
}

void CSettingDlg::OnKanjiCodeChange() { ReadKanjiCode(); }

void CSettingDlg::ReadKanjiCode() {
    m_kanjiIndex = ListGetCurSel(kIdKanjiCodeList);
    if (m_kanjiIndex < 0) m_kanjiIndex = 0;
    m_kanjiCode = m_kanjiIndex > 0 ? 1 : 0;
}

void CSettingDlg::OnAnnotationStyle(int id) { m_annotationStyle = id - kIdAnnotationText; }

void CSettingDlg::OnSymbolStyle(int id) { m_symbolStyle = id - kIdSymbolPoint; }

void CSettingDlg::OnOutputScaling(int id) {
    m_outputScaling = id - kIdRealLength;
    const bool scaled = m_outputScaling >= 1;
    EnableDlgItem(kIdScale, scaled);
    EnableDlgItem(kIdScaleLabel, scaled);
}

void CSettingDlg::OnOkButton() {
    UpdateData(true);
    std::string extension;
    if (!TakeExtension(extension)) return;

    double scale = 0.0;
    if (m_outputScaling > 0) {
        scale = platform::ReadReal(ui::TextToNarrow(m_scaleText), platform::kAtofGrammar).value;
        // Infinity and NaN would pass a plain "below 10" test and make every
        // coordinate of the drawing unusable.
        if (!IsUsableScaleDenominator(scale)) {
            Tell(kBadScale);
            return;
        }
    }
    m_scale = scale;
    SetConversionOptions(m_run.options, m_annotationStyle, m_symbolStyle, m_outputScaling, m_scale);

    ReadKanjiCode();
    SetInputSettings(m_run.options, m_kanjiCode, extension.c_str());

    int selectedCount = 0;
    for (int j = 0; j < m_listed.count; ++j) {
        const bool selected = ListGetSel(kIdFileList, j) > 0;
        m_listed.selected[j] = selected ? 1 : 0;
        if (selected) ++selectedCount;
    }
    if (m_listed.count < 1 || selectedCount == 0) {
        Tell(kNothingSelected);
        return;
    }
    // Strokes that cannot be drawn would leave every annotation or symbol
    // out of the drawing without a word.
    if (m_annotationStyle >= 1) {
        const StrokeDataState font = KanjiFontState(m_run.strokes.font);
        if (font != kStrokeDataUsable) {
            Tell(font == kStrokeDataEmpty ? kEmptyKanjiFont : kNoKanjiFont);
            return;
        }
    }
    if (m_symbolStyle >= 1) {
        const StrokeDataState symbols = SymbolLibraryState(m_run.strokes.symbols);
        if (symbols != kStrokeDataUsable) {
            Tell(symbols == kStrokeDataEmpty ? kEmptySymbolLibrary : kNoSymbolLibrary);
            return;
        }
    }
    EndDialog(ui::kIdOk);
}

}  // namespace kelvorin
