// The program icon for the Qt backend, drawn at the usual sizes: a map sheet
// with a grid and a contour line, and a drafting arrow (a conversion from map
// data to a drawing). The Windows backend takes the same picture from the
// program's icon resource.
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "app/dialog/qt/QtIcon.h"

namespace kelvorin::ui {

QPixmap DrawProgramIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);

    const QRectF sheet(3, 3, 22, 26);
    painter.setPen(QPen(QColor(40, 60, 90), 1.2));
    painter.setBrush(QColor(250, 248, 235));
    painter.drawRect(sheet);

    painter.setPen(QPen(QColor(170, 190, 210), 0.8));
    for (int i = 1; i < 4; ++i) {
        const double x = sheet.left() + sheet.width() * i / 4;
        const double y = sheet.top() + sheet.height() * i / 4;
        painter.drawLine(QPointF(x, sheet.top()), QPointF(x, sheet.bottom()));
        painter.drawLine(QPointF(sheet.left(), y), QPointF(sheet.right(), y));
    }

    QPainterPath contour;
    contour.moveTo(5, 22);
    contour.cubicTo(9, 12, 15, 24, 23, 10);
    painter.setPen(QPen(QColor(30, 130, 60), 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(contour);

    painter.setPen(QPen(QColor(150, 30, 30), 0.8));
    painter.setBrush(QColor(210, 50, 40));
    QPolygonF head;
    head << QPointF(20, 16) << QPointF(31, 24) << QPointF(20, 31);
    painter.drawPolygon(head);
    painter.drawRect(QRectF(13, 21.5, 8, 5));
    return pixmap;
}

Icon LoadIconResource(int) {
    auto image = std::make_shared<Icon::Image>();
    for (int size : {16, 32, 48}) image->icon.addPixmap(DrawProgramIcon(size));
    return Icon(std::move(image));
}

}  // namespace kelvorin::ui
