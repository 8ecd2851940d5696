// The dialog font and the conversion from dialog units to pixels.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

namespace kelvorin::ui {

// The font a dialog template asks for when it is installed; otherwise the
// first installed Japanese Gothic face of the fallback list (IPAPGothic,
// whose metrics are closest to the requested face, then Noto Sans CJK JP,
// IPAGothic), at the same point size. Without any of them the application
// font is used at that size.
QFont ChooseDialogFont(const QString& face, int pointSize);

// Average character width and height of a font as dialog templates measure
// them: the width is the mean advance of the 52 ASCII letters, rounded, the
// height the font's line height.
struct BaseUnits {
    int width;
    int height;
};
BaseUnits MeasureBaseUnits(const QFont& font);

// Dialog units to pixels: x × width / 4, y × height / 8 (integer division).
QRect DialogUnitsToPixels(const BaseUnits& units, int x, int y, int cx, int cy);

}  // namespace kelvorin::ui
