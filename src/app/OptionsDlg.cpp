/*
 * Edits one OutputChoices in place: opening copies the choices into the members and from there to
 * the controls, and only an accepted OK copies them back, so Cancel leaves the caller's object as
 * it was. While the dialog is up the controls hold the current state; most members catch up when
 * OK calls UpdateData(true). The two boxes that the styled drawing implies have a second pair of
 * members, which keep the user's own settings while the boxes are forced on.
 */
#include "app/OptionsDlg.h"

#include "app/Resources.h"
#include "app/dialog/MessageBox.h"

namespace kelvorin {

// A report where its writer is built in.
#ifdef KELVORIN_APP_REPORT
const bool kProgramWritesReport = true;
#else
// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be private to this file.
const bool kProgramWritesReport = false;
#endif

namespace {

constexpr const char* kNoGeoPackage = "ＧｅｏＰａｃｋａｇｅ は kelvorin-convert で書けます";
constexpr const char* kBadReportName =
    "記録のファイル名が正しくありません\n\n作業フォルダに置くファイルの名前（フォルダや制御文字を含まない２００バイト以内）を入力してください";

}  // namespace

COptionsDlg::COptionsDlg(OutputChoices& choices, bool gisOutput)
    : ui::Dialog(GetDialogResource(kOptionsDialogResource)), m_choices(choices), m_gisOutput(gisOutput) {}

void COptionsDlg::DoDataExchange(ui::DataExchange& dx) {
    ui::DDX_Radio(dx, kIdFormatDxf, m_format);
    ui::DDX_Radio(dx, kIdDatumJgd2011, m_datum);
    ui::DDX_Check(dx, kIdDeclareCodepage, m_declareCodepage);
    ui::DDX_Check(dx, kIdLayerStyles, m_layerStyles);
    ui::DDX_Check(dx, kIdStyled, m_styled);
    ui::DDX_Check(dx, kIdHeights, m_heights);
    ui::DDX_Check(dx, kIdStrict, m_strict);
    ui::DDX_Check(dx, kIdWriteReport, m_writeReport);
    ui::DDX_Text(dx, kIdReportName, m_reportName);
}

bool COptionsDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    CenterWindow();
    // Without a converter a stored GIS format is shown as DXF, and OK then stores DXF in its
    // place.
    m_format = m_gisOutput ? static_cast<int>(m_choices.format) : 0;
    m_datum = static_cast<int>(m_choices.datum);
    m_ownDeclareCodepage = m_choices.declareCodepage;
    m_ownLayerStyles = m_choices.layerStyles;
    m_styled = m_choices.styled;
    // With styled on and both own settings off, the boxes open ticked, yet OK still stores them as
    // off.
    m_declareCodepage = m_styled || m_ownDeclareCodepage;
    m_layerStyles = m_styled || m_ownLayerStyles;
    m_heights = m_choices.heights;
    m_strict = m_choices.strict;
    m_writeReport = kProgramWritesReport && m_choices.writeReport;
    m_reportName = ui::NarrowToText(m_choices.reportName);
    // The controls must be filled before UpdateEnabled, which asks the buttons and not the
    // members.
    UpdateData(false);
    if (!m_gisOutput) SetDlgItemText(kIdFormatNote, kNoGeoPackage);
    UpdateEnabled();
    return true;
}

void COptionsDlg::UpdateEnabled() {
    // True for Shapefile as well: both GIS formats use the datum and neither uses the DXF
    // settings.
    const bool geoPackage = IsDlgButtonChecked(kIdFormatGeoPackage) || IsDlgButtonChecked(kIdFormatShapefile);
    EnableDlgItem(kIdFormatGeoPackage, m_gisOutput);
    EnableDlgItem(kIdFormatShapefile, m_gisOutput);
    for (const int id : {kIdDatumLabel, kIdDatumJgd2011, kIdDatumJgd2000, kIdDatumTokyo}) EnableDlgItem(id, geoPackage);
    // The declaration, the layer styles and the styled drawing concern the
    // DXF only; heights both outputs.
    const bool styled = IsDlgButtonChecked(kIdStyled);
    EnableDlgItem(kIdDeclareCodepage, !geoPackage && !styled);
    EnableDlgItem(kIdLayerStyles, !geoPackage && !styled);
    EnableDlgItem(kIdStyled, !geoPackage);
    EnableDlgItem(kIdWriteReport, kProgramWritesReport);
    EnableDlgItem(kIdReportName, kProgramWritesReport && IsDlgButtonChecked(kIdWriteReport));
}

void COptionsDlg::OnCommand(int id, ui::Notification code) {
    switch (id) {
    case kIdFormatDxf:
    case kIdFormatGeoPackage:
    case kIdFormatShapefile:
    case kIdWriteReport: UpdateEnabled(); return;
    case kIdStyled: OnStyled(); return;
    case kIdOptionsOk: OnOkButton(); return;
    default: ui::Dialog::OnCommand(id, code); return;
    }
}

void COptionsDlg::OnStyled() {
    const bool styled = IsDlgButtonChecked(kIdStyled);
    // At the moment of ticking, the two boxes still show the user's own settings, so they are read
    // here before the lines below force them on.
    if (styled) {
        m_ownDeclareCodepage = IsDlgButtonChecked(kIdDeclareCodepage);
        m_ownLayerStyles = IsDlgButtonChecked(kIdLayerStyles);
    }
    // Once styled is cleared, only the saved value counts: a declaration that was on and layer
    // styles that were off come back exactly so.
    CheckDlgButton(kIdDeclareCodepage, styled || m_ownDeclareCodepage);
    CheckDlgButton(kIdLayerStyles, styled || m_ownLayerStyles);
    UpdateEnabled();
}

void COptionsDlg::OnOkButton() {
    UpdateData(true);
    // Under the styled drawing the two boxes show its choices, not the
    // user's own.
    if (m_styled) {
        m_declareCodepage = m_ownDeclareCodepage;
        m_layerStyles = m_ownLayerStyles;
    }
    // A bad name holds up OK only while a report is wanted. With the box clear it is dropped
    // further down and the stored name stays.
    if (m_writeReport && !IsUsableReportName(ui::TextToNarrow(m_reportName))) {
        ui::ShowMessage(kBadReportName, ui::MessageKind::Warning);
        return;
    }
    // An index outside 0 to 2 falls back to DXF, whereas the datum keeps its stored value in that
    // case.
    m_choices.format = m_format >= 0 && m_format <= 2 ? static_cast<OutputChoices::Format>(m_format)
                                                     : OutputChoices::Format::Dxf;
    if (m_datum >= 0 && m_datum <= 2) m_choices.datum = static_cast<OutputChoices::Datum>(m_datum);
    m_choices.declareCodepage = m_declareCodepage;
    m_choices.layerStyles = m_layerStyles;
    m_choices.styled = m_styled;
    m_choices.heights = m_heights;
    m_choices.strict = m_strict;
    m_choices.writeReport = m_writeReport;
    if (IsUsableReportName(ui::TextToNarrow(m_reportName))) m_choices.reportName = ui::TextToNarrow(m_reportName);
    EndDialog(ui::kIdOk);
}

}  // namespace kelvorin
