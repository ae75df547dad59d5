#pragma once

// The text stamp: the user's text and the date and time written into the
// finished picture, top or bottom, on one line or two.

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QString>

#include <vector>

namespace vorlinex {

struct StampFont {
    QString family = QStringLiteral("Arial");
    int pointSize = 10;
    QColor color = Qt::black;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

struct StampLine {
    QString text;
    int y = 0; // top edge of the line's character cell; every line starts at x = 4
};

inline constexpr int kStampLeft = 4;

// The character height in pixels of a size in points: size x dpi / 72, rounded.
int stampCharacterHeight(int pointSize, double dotsPerInch);

// Short date, a space and the long time; the time and its space are left out
// during the first second of a day.
QString stampDateTimeText(const QDateTime &now, const QLocale &locale);

// The lines and their positions for a picture of the given height.
std::vector<StampLine> stampLayout(const QString &userText, const QString &dateTimeText, int pictureHeight,
                                   int characterHeight, bool atBottom, bool twoLines);

// Draws the lines with a transparent background; text past the right edge is cut off.
void drawStampLines(QImage &picture, const StampFont &font, int characterHeight, const std::vector<StampLine> &lines);

} // namespace vorlinex
