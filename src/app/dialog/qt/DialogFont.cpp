/*
 * Chooses an installed font for a dialog template and derives pixel geometry from it. The font
 * must be chosen first, because its measured base units scale the rectangles.
 */
#include "app/dialog/qt/DialogFont.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>

namespace kelvorin::ui {

namespace {

constexpr const char* kFallbackFaces[] = {"IPAPGothic", "Noto Sans CJK JP", "IPAGothic"};

}  // namespace

QFont ChooseDialogFont(const QString& face, int pointSize) {
    const QStringList families = QFontDatabase::families();
    QString chosen;
    if (families.contains(face)) {
        chosen = face;
    } else {
        for (const char* fallback : kFallbackFaces) {
            if (families.contains(QString::fromUtf8(fallback))) {
                chosen = QString::fromUtf8(fallback);
                break;
            }
        }
    }
    QFont font = chosen.isEmpty() ? QGuiApplication::font() : QFont(chosen);
    font.setPointSize(pointSize);
    return font;
}

BaseUnits MeasureBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 gives twice the mean, so adding 1 and halving rounds it: an advance sum of
    // 390 gives 15, then 8 for a mean of 7.5.
    BaseUnits units{(letters / 26 + 1) / 2, metrics.height()};
    if (units.width < 1) units.width = 1;
    if (units.height < 1) units.height = 1;
    return units;
}

QRect DialogUnitsToPixels(const BaseUnits& units, int x, int y, int cx, int cy) {
    // With a width of 7, an x of 10 becomes 70 / 4 = 17.
    return QRect(x * units.width / 4, y * units.height / 8, cx * units.width / 4, cy * units.height / 8);
}

}  // namespace kelvorin::ui
