// The program's resources: the templates of the mode dialog (101), the
// settings dialog (102) and the progress notice (103), and the program icon
// (10).
#pragma once

#include "app/dialog/Dialog.h"
#include "app/dialog/DialogResource.h"

namespace kelvorin {

inline constexpr int kModeDialogResource = 101;
inline constexpr int kSettingDialogResource = 102;
inline constexpr int kProgressDialogResource = 103;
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

// Progress notice.
inline constexpr int kIdProgressText = 10301;
inline constexpr int kIdProgressSheet = 10302;  // the sheet being converted, "k / n: NAME"
inline constexpr int kIdProgressBar = 10303;

// The template with the given id; the mode dialog's for an unknown id.
const ui::DialogResource& GetDialogResource(int id);

// The program icon (resource 10).
ui::Icon LoadProgramIcon();

}  // namespace kelvorin
