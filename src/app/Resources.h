// The program's resources: the templates of the mode dialog (101), the
// settings dialog (102), the progress notice (103) and the options dialog
// (104), and the program icon (10).
#pragma once

#include "app/dialog/Dialog.h"
#include "app/dialog/DialogResource.h"

namespace kelvorin {

inline constexpr int kModeDialogResource = 101;
inline constexpr int kSettingDialogResource = 102;
inline constexpr int kProgressDialogResource = 103;
inline constexpr int kOptionsDialogResource = 104;
inline constexpr int kProgramIconResource = 10;

// Mode dialog.
inline constexpr int kIdModeOk = 10101;
inline constexpr int kIdModePerSheet = 10102;
inline constexpr int kIdModeMerged = 10103;
inline constexpr int kIdModeRelative = 10104;

// Settings dialog.
inline constexpr int kIdSettingOk = 10201;
inline constexpr int kIdExtension = 10202;
inline constexpr int kIdKanjiCodeList = 10203;
inline constexpr int kIdFileList = 10204;
inline constexpr int kIdShowFiles = 10205;
inline constexpr int kIdSelectAll = 10206;
inline constexpr int kIdClearAll = 10207;
inline constexpr int kIdAnnotationText = 10211;
inline constexpr int kIdAnnotationStrokes = 10212;
inline constexpr int kIdSymbolPoint = 10213;
inline constexpr int kIdSymbolStrokes = 10214;
inline constexpr int kIdRealLength = 10215;
inline constexpr int kIdScaledDrawing = 10216;
inline constexpr int kIdScale = 10217;
inline constexpr int kIdScaleLabel = 10218;
inline constexpr int kIdOutputGroup = 10219;
inline constexpr int kIdMoreOptions = 10220;  // opens the options dialog

// Progress notice.
inline constexpr int kIdProgressText = 10301;
inline constexpr int kIdProgressSheet = 10302;  // the sheet being converted, "k / n: NAME"
inline constexpr int kIdProgressBar = 10303;
// The notice's Cancel is the standard kIdCancel.

// Options dialog.
inline constexpr int kIdOptionsOk = 10401;
inline constexpr int kIdFormatDxf = 10402;
inline constexpr int kIdFormatGeoPackage = 10403;
inline constexpr int kIdDatumJgd2011 = 10404;
inline constexpr int kIdDatumJgd2000 = 10405;
inline constexpr int kIdDatumTokyo = 10406;
inline constexpr int kIdDatumLabel = 10407;
inline constexpr int kIdFormatNote = 10408;
inline constexpr int kIdFormatShapefile = 10409;
inline constexpr int kIdDeclareCodepage = 10411;
inline constexpr int kIdLayerStyles = 10412;
inline constexpr int kIdHeights = 10413;
inline constexpr int kIdStrict = 10414;
inline constexpr int kIdWriteReport = 10415;
inline constexpr int kIdReportName = 10416;
inline constexpr int kIdStyled = 10417;  // the DXF styled for CAD

// The template with the given id; the mode dialog's for an unknown id.
const ui::DialogResource& GetDialogResource(int id);

// The program icon (resource 10).
ui::Icon LoadProgramIcon();

}  // namespace kelvorin
