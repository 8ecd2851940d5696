/*
 * Holds the layouts of the dialogs as constant tables and finds them by id. A control row gives
 * id, kind and caption, then left, top, width, height and flags; a dialog row ties one control
 * table to its title, font and size. The dialog classes hand the found template to their base
 * class and afterwards reach the controls by id, so a control that code reads, fills or disables
 * needs an id of its own, while pure decoration shares kIdStatic.
 */
#include "app/Resources.h"

namespace kelvorin {

namespace {

using ui::ControlKind;
using ui::ControlResource;
using ui::DialogResource;
using ui::kIdCancel;
using ui::kIdStatic;
using ui::kNoFlags;
using ui::kStartsGroup;
using ui::kYieldsHeight;

// The font's Japanese name is itself written with full-width letters; the same name in half-width
// letters would be a different string.
constexpr const char* kDialogFontFace = "ＭＳ Ｐゴシック";
constexpr int kDialogPointSize = 9;

// The three radio buttons stand in the order of the mode index: per sheet 0, merged 1, relative 2.
// Moving one would change which mode an index means. The title before them and the first
// explanation after them carry kStartsGroup, which bounds the buttons' group on both sides. Each
// explanation in brackets is placed a little below its button, for example at 59 under the button
// at 46.
constexpr ControlResource kModeControls[] = {
    {kIdModeOk, ControlKind::DefaultPushButton, "OK", 30, 150, 50, 14, kNoFlags},
    {kIdCancel, ControlKind::PushButton, "Cancel", 176, 150, 50, 14, kNoFlags},
    {kIdStatic, ControlKind::StaticText, "Ｋｅｌｖｏｒｉｎ：ＤＭ標準ファイルのＤＸＦ変換", 54, 17, 155, 13, kStartsGroup},
    {kIdModePerSheet, ControlKind::AutoRadioButton, "図郭毎変換：平面直角座標（ｍ）", 26, 46, 135, 12, kNoFlags},
    {kIdModeMerged, ControlKind::AutoRadioButton, "一枚図面変換：平面直角座標（ｍ）", 26, 77, 135, 12, kNoFlags},
    {kIdModeRelative, ControlKind::AutoRadioButton, "図郭毎変換：左下隅原点相対座標", 26, 108, 135, 12, kNoFlags},
    {kIdStatic, ControlKind::StaticText, "（ＤＭファイルを図郭毎に平面直角座標（ｍ）でＤＸＦ変換します）", 36, 59, 204, 12,
     kStartsGroup},
    {kIdStatic, ControlKind::StaticText, "（ＤＭファイルを一枚図面として平面直角座標（ｍ）でＤＸＦ変換します）", 36, 91, 204,
     12, kStartsGroup},
    {kIdStatic, ControlKind::StaticText, "（ＤＭファイルを図郭毎に左下隅を原点としてＤＸＦ変換します）", 36, 124, 204, 12,
     kStartsGroup},
    {kIdStatic, ControlKind::GroupBox, "機能選択", 20, 32, 225, 110, kNoFlags},
};

// Annotations, symbols and output scaling are three separate pairs of radio buttons. The first of
// each pair carries kStartsGroup, so that a choice in one pair leaves the other two alone, and it
// is the button for index 0. The scale's label and the frame around the scaling pair have ids of
// their own, unlike the other labels and frames, because the dialog disables them together with
// their buttons.
constexpr ControlResource kSettingControls[] = {
    {kIdSettingOk, ControlKind::DefaultPushButton, "OK", 14, 408, 50, 14, kNoFlags},
    {kIdCancel, ControlKind::PushButton, "Cancel", 99, 408, 50, 14, kNoFlags},
    {kIdStatic, ControlKind::StaticText, "ＤＭデータの拡張子", 9, 22, 61, 12, kNoFlags},
    {kIdExtension, ControlKind::EditBox, "", 17, 39, 40, 13, kNoFlags},
    {kIdStatic, ControlKind::StaticText, "ＤＭデータの漢字コード", 76, 22, 75, 12, kNoFlags},
    {kIdKanjiCodeList, ControlKind::SingleListBox, "", 84, 38, 56, 24, kNoFlags},
    {kIdStatic, ControlKind::GroupBox, "変換情報", 5, 10, 152, 60, kNoFlags},
    {kIdFileList, ControlKind::MultipleListBox, "", 11, 91, 140, 80, kYieldsHeight},
    {kIdShowFiles, ControlKind::PushButton, "ファイル表示", 20, 175, 50, 14, kNoFlags},
    {kIdSelectAll, ControlKind::PushButton, "全選択", 78, 175, 30, 14, kNoFlags},
    {kIdClearAll, ControlKind::PushButton, "全解除", 115, 175, 30, 14, kNoFlags},
    {kIdStatic, ControlKind::GroupBox, "変換ファイル", 5, 80, 152, 114, kNoFlags},
    {kIdStatic, ControlKind::GroupBox, "注記変換指定", 20, 210, 120, 48, kNoFlags},
    {kIdAnnotationText, ControlKind::AutoRadioButton, "ＴＥＸＴ変換", 40, 222, 70, 14, kStartsGroup},
    {kIdAnnotationStrokes, ControlKind::AutoRadioButton, "線形状変換", 40, 238, 70, 14, kNoFlags},
    {kIdStatic, ControlKind::GroupBox, "地図記号変換指定", 20, 260, 119, 48, kNoFlags},
    {kIdSymbolPoint, ControlKind::AutoRadioButton, "ＰＯＩＮＴ変換", 40, 272, 70, 14, kStartsGroup},
    {kIdSymbolStrokes, ControlKind::AutoRadioButton, "線形状変換", 40, 288, 70, 14, kNoFlags},
    {kIdOutputGroup, ControlKind::GroupBox, "出力ファイル指定", 20, 310, 118, 65, kNoFlags},
    {kIdRealLength, ControlKind::AutoRadioButton, "実長（ｍ単位）出力", 40, 320, 75, 14, kStartsGroup},
    {kIdScaledDrawing, ControlKind::AutoRadioButton, "縮尺指定図面", 40, 340, 75, 14, kNoFlags},
    {kIdScale, ControlKind::EditBox, "", 84, 355, 40, 15, kNoFlags},
    {kIdScaleLabel, ControlKind::StaticText, "縮尺　１：", 50, 356, 32, 14, kStartsGroup},
    {kIdStatic, ControlKind::GroupBox, "変換指定", 5, 200, 152, 180, kNoFlags},
    {kIdMoreOptions, ControlKind::PushButton, "出力の詳細設定…", 20, 386, 120, 14, kNoFlags},
};

// The format buttons stand in the order of the stored index, DXF 0, GeoPackage 1, Shapefile 2,
// although their ids are not consecutive (10402, 10403, 10409). The datum label carries
// kStartsGroup, which ends the format group and begins that of the datum buttons; without it the
// two sets would be one. The note below them has no caption because the dialog fills it in only
// when there is no GIS converter.
constexpr ControlResource kOptionsControls[] = {
    {kIdOptionsOk, ControlKind::DefaultPushButton, "OK", 30, 222, 50, 14, kNoFlags},
    {kIdCancel, ControlKind::PushButton, "Cancel", 120, 222, 50, 14, kNoFlags},
    {kIdStatic, ControlKind::GroupBox, "出力形式", 7, 6, 186, 78, kNoFlags},
    {kIdFormatDxf, ControlKind::AutoRadioButton, "ＤＸＦ（ＣＡＤ用）", 16, 18, 76, 12, kStartsGroup},
    {kIdFormatGeoPackage, ControlKind::AutoRadioButton, "ＧｅｏＰａｃｋａｇｅ（ＧＩＳ用）", 96, 18, 92, 12, kNoFlags},
    {kIdFormatShapefile, ControlKind::AutoRadioButton, "シェープファイル（ＧＩＳ用）", 96, 30, 92, 12, kNoFlags},
    {kIdDatumLabel, ControlKind::StaticText, "測地系：", 16, 50, 30, 10, kStartsGroup},
    {kIdDatumJgd2011, ControlKind::AutoRadioButton, "ＪＧＤ２０１１", 48, 48, 46, 12, kNoFlags},
    {kIdDatumJgd2000, ControlKind::AutoRadioButton, "ＪＧＤ２０００", 96, 48, 46, 12, kNoFlags},
    {kIdDatumTokyo, ControlKind::AutoRadioButton, "日本測地系", 144, 48, 46, 12, kNoFlags},
    {kIdFormatNote, ControlKind::StaticText, "", 16, 66, 172, 10, kStartsGroup},
    {kIdStatic, ControlKind::GroupBox, "ＤＸＦの書式", 7, 90, 186, 74, kNoFlags},
    {kIdDeclareCodepage, ControlKind::AutoCheckBox, "コードページを宣言する（ANSI_932）", 16, 102, 172, 12, kStartsGroup},
    {kIdLayerStyles, ControlKind::AutoCheckBox, "画層ごとの色と日本語の文字スタイル", 16, 116, 172, 12, kNoFlags},
    {kIdStyled, ControlKind::AutoCheckBox, "CAD 向けの書式（線種・記号ブロック・注記の結合）", 16, 130, 172, 12, kNoFlags},
    {kIdHeights, ControlKind::AutoCheckBox, "等高線と標高点に高さ（Ｚ）を付ける", 16, 144, 172, 12, kNoFlags},
    {kIdStatic, ControlKind::GroupBox, "変換の結果", 7, 170, 186, 46, kNoFlags},
    {kIdStrict, ControlKind::AutoCheckBox, "警告のあるファイルも変換できなかったとする", 16, 182, 172, 12, kStartsGroup},
    {kIdWriteReport, ControlKind::AutoCheckBox, "記録（JSON）を書く：", 16, 198, 80, 12, kNoFlags},
    {kIdReportName, ControlKind::EditBox, "", 98, 197, 90, 13, kNoFlags},
};

// The text rows have no caption here because their words depend on the run. The button uses the
// standard cancel id, so that it takes the same way as Escape and the close button.
constexpr ControlResource kProgressControls[] = {
    {kIdProgressText, ControlKind::CentredText, "", 41, 18, 140, 8, kStartsGroup},
    {kIdProgressSheet, ControlKind::CentredText, "", 20, 31, 181, 10, kStartsGroup},
    {kIdProgressBar, ControlKind::ProgressBar, "", 20, 46, 181, 10, kNoFlags},
    {kIdCancel, ControlKind::PushButton, "Cancel", 85, 64, 50, 14, kStartsGroup},
};

// The mode dialog must stay first: GetDialogResource returns entry 0 when no id matches.
constexpr DialogResource kDialogs[] = {
    {kModeDialogResource, "Kelvorin", kDialogFontFace, kDialogPointSize, 262, 172, kModeControls},
    {kSettingDialogResource, "ＤＸＦ変換の設定", kDialogFontFace, kDialogPointSize, 169, 426, kSettingControls},
    {kProgressDialogResource, "処理中ダイアログ", kDialogFontFace, kDialogPointSize, 221, 86, kProgressControls},
    {kOptionsDialogResource, "出力の詳細設定", kDialogFontFace, kDialogPointSize, 200, 242, kOptionsControls},
};

}  // namespace

// The reference points into a constant table that lives as long as the program, so a dialog may
// keep it.
const ui::DialogResource& GetDialogResource(int id) {
    for (const DialogResource& dialog : kDialogs) {
        if (dialog.id == id) return dialog;
    }
    return kDialogs[0];
}

ui::Icon LoadProgramIcon() { return ui::LoadIconResource(kProgramIconResource); }

}  // namespace kelvorin
