#include "app/SettingDlg.h"

#include <string>
#include <vector>

#include "app/OptionsDlg.h"
#include "app/OutputChoices.h"
#include "app/Resources.h"
#include "app/dialog/MessageBox.h"
#include "batch/ConversionOptions.h"
#include "batch/ConversionRun.h"
#include "batch/DmFileTable.h"
#include "dxf/DxfFrame.h"
#include "platform/NumberReader.h"
#include "platform/Paths.h"
#include "platform/RunLock.h"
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
constexpr const char* kBadScale = "縮尺母数の設定が不適切です\n\n縮尺 １：Ｎ の Ｎ を１０以上の数で入力してください（例：2500）";
constexpr const char* kNothingSelected = "変換すべきファイルがありません";

void Tell(const std::string& message, ui::MessageKind kind = ui::MessageKind::Warning) {
    ui::ShowMessage(message, kind);
}

// Full-width digits and the full-width full stop, as a Japanese input method
// types them, become their ASCII forms; every other character stays.
std::string WithAsciiDigits(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // U+FF10..U+FF19 are EF BC 90..99 in UTF-8, U+FF0E is EF BC 8E.
        if (i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xEF &&
            static_cast<unsigned char>(text[i + 1]) == 0xBC) {
            const unsigned char last = static_cast<unsigned char>(text[i + 2]);
            if (last >= 0x90 && last <= 0x99) {
                out += static_cast<char>('0' + (last - 0x90));
                i += 2;
                continue;
            }
            if (last == 0x8E) {
                out += '.';
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// A folder or file of the run, named in full for a message.
std::string Full(const ConversionRun& run, const std::string& name) {
    return ui::NarrowToText(platform::FullPath(run.path(name)));
}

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
    case kIdMoreOptions: OnMoreOptions(); return;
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
        const std::string folder = Full(m_run, "DM");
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
    for (int i = 0; i < m_listed.count; ++i) names.push_back(ui::NarrowToText(m_listed.names[i]));
    if (ListAddStrings(kIdFileList, names) < m_listed.count) Tell(kNoListBox);
}

void CSettingDlg::OnSelectAll() { SelectAllListed(true); }

void CSettingDlg::OnClearAll() { SelectAllListed(false); }

void CSettingDlg::SelectAllListed(bool select) {
    UpdateData(true);
    if (m_listed.count < 1) {
        Tell(kNothingListed);
        return;
    }
    ListSetSelAll(kIdFileList, select);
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
        scale = platform::ReadReal(WithAsciiDigits(m_scaleText), platform::kAtofGrammar).value;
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
    if (m_listed.count >= 1) {
        // One question to the list for all entries: a large list answers at
        // once.
        for (int j = 0; j < m_listed.count; ++j) m_listed.selected[j] = 0;
        for (const int j : ListGetSelItems(kIdFileList)) {
            if (j < 0 || j >= m_listed.count) continue;
            m_listed.selected[j] = 1;
            ++selectedCount;
        }
    }
    if (m_listed.count < 1 || selectedCount == 0) {
        Tell(kNothingSelected);
        return;
    }
    if (!RunCanStart()) return;
    EndDialog(ui::kIdOk);
}

bool CSettingDlg::RunCanStart() {
    // Strokes that cannot be drawn would leave every annotation or symbol
    // out of the drawing without a word.
    const std::string def = Full(m_run, "Def");
    if (m_annotationStyle >= 1 && !KanjiFontAvailable(m_run.strokes.font)) {
        Tell("注記を線形状に変換するファイル（" + def + " の kstidx.bin と kstrok.bin）がありません",
             ui::MessageKind::Error);
        return false;
    }
    if (m_symbolStyle >= 1 && !SymbolLibraryAvailable(m_run.strokes.symbols)) {
        Tell("地図記号を線形状に変換するファイル（" + def + " の dmstidx.bin、dmhcode.bin、dmstrok.bin）がありません",
             ui::MessageKind::Error);
        return false;
    }
    // Without these every sheet would fail after its conversion.
    if (!platform::IsDirectory(m_run.path("DXF"))) {
        Tell("出力フォルダ " + Full(m_run, "DXF") + " がありません\n\n作成してからもう一度ＯＫを押してください",
             ui::MessageKind::Error);
        return false;
    }
    const bool dxf = m_choices == nullptr || m_choices->format == OutputChoices::Format::Dxf;
    if (dxf) {
        const std::string tables = platform::MakePath("Def", "dxfhdr.txt");
        if (!platform::FileExists(m_run.path(tables))) {
            Tell("ＤＸＦのテーブル定義ファイル " + Full(m_run, tables) + " がありません", ui::MessageKind::Error);
            return false;
        }
        const std::string problem = CheckDxfTemplate(m_run.path(tables));
        if (!problem.empty()) {
            Tell("ＤＸＦのテーブル定義ファイル " + Full(m_run, tables) +
                     " からは読めるＤＸＦが作れません\n\nコードと値の組が最後まで揃い、0 SECTION と 2 ENTITIES "
                     "で終わる必要があります（" + problem + "）",
                 ui::MessageKind::Error);
            return false;
        }
    }
    // One run per working directory, taken now for the run alone.
    if (m_lock != nullptr && !m_lock->held()) {
        const platform::RunLock::Result locked = m_lock->acquire(m_run.directory);
        if (locked == platform::RunLock::Result::Busy) {
            Tell("作業フォルダ " + Full(m_run, "") +
                     " では別の変換が実行中です\n\n終わってからもう一度ＯＫを押してください",
                 ui::MessageKind::Warning);
            return false;
        }
        if (locked != platform::RunLock::Result::Acquired) {
            Tell("作業フォルダ " + Full(m_run, "") + " をロックできません（" + m_lock->error() + "）",
                 ui::MessageKind::Error);
            return false;
        }
    }
    return true;
}

void CSettingDlg::OnMoreOptions() {
    if (m_choices == nullptr) return;
    COptionsDlg options(*m_choices);
    options.DoModal(this);
}

}  // namespace kelvorin
