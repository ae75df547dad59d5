/*
 * Paints a lamp as one small circle whose highlight, shade and outline all derive from a single
 * base colour. setColor stores the colour and schedules a repaint; paintEvent later maps it
 * through lampPaintColor and draws.
 */
#include "gui/status_lamp.h"

#include <QPainter>
#include <QRadialGradient>

namespace vorlinex {

QColor lampPaintColor(LampColor color)
{
    switch (color) {
    case LampColor::Red: return QColor(230, 30, 30);
    case LampColor::Blue: return QColor(40, 80, 230);
    case LampColor::Green: return QColor(30, 200, 50);
    case LampColor::Yellow: return QColor(245, 215, 20);
    case LampColor::Magenta: return QColor(220, 40, 220);
    case LampColor::Grey: return QColor(150, 150, 150);
    case LampColor::Cyan: return QColor(30, 210, 230);
    case LampColor::White: return QColor(250, 250, 250);
    }
    // Reached by a value that has no case above; without it the function could end with no result.
    return Qt::gray;
}

StatusLamp::StatusLamp(QWidget *parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
}

void StatusLamp::setColor(LampColor color)
{
    if (color == color_)
        return;
    color_ = color;
    update();
}

void StatusLamp::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF lamp = QRectF(rect()).adjusted(2, 2, -2, -2);
    // The bright spot sits up and left of the centre: the 14-pixel circle is centred at (9, 9),
    // the highlight at (6.2, 6.2).
    QRadialGradient shine(lamp.center() - QPointF(lamp.width() / 5, lamp.height() / 5), lamp.width() / 1.5);
    const QColor base = lampPaintColor(color_);
    shine.setColorAt(0, base.lighter(160));
    shine.setColorAt(1, base.darker(120));
    painter.setBrush(shine);
    painter.setPen(QPen(base.darker(200), 1));
    painter.drawEllipse(lamp);
}

} // namespace vorlinex
