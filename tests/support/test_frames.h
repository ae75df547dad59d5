#pragma once

// The frames the video writer tests record and read back.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSize>

namespace vorlinex::test {

// Colour gradients with a bright square that moves from frame to frame, and a
// different colour in each corner, so that a flipped or mirrored picture, or
// swapped colour planes, cannot pass for the original.
inline QImage testFrame(QSize size, int index)
{
    QImage frame(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y) {
        uchar *row = frame.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            row[3 * x] = uchar(40 + 180 * x / size.width());
            row[3 * x + 1] = uchar(30 + 200 * y / size.height());
            row[3 * x + 2] = uchar(200 - 150 * x / size.width());
        }
    }
    QPainter painter(&frame);
    painter.fillRect(4 + 6 * index, size.height() / 3, size.width() / 5, size.height() / 4, QColor(250, 250, 235));
    painter.fillRect(0, 0, 16, 16, QColor(220, 20, 20));
    painter.fillRect(size.width() - 16, size.height() - 16, 16, 16, QColor(20, 20, 220));
    return frame;
}

} // namespace vorlinex::test
