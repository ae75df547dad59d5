/*
 * Builds the stamp in steps: text from a moment in time, a character height from a point size, a
 * top edge for each line, and finally the painting. The layout and the drawing both take the
 * character height as an argument, so pass the same value to both or the lines miss their places.
 */
#include "image/text_stamp.h"

#include "base/locale_formats.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace vorlinex {

int stampCharacterHeight(int pointSize, double dotsPerInch)
{
    // 10 points at 96 dpi are 13.33 pixels, which gives 13.
    return static_cast<int>(std::lround(pointSize * dotsPerInch / 72.0));
}

QString stampDateTimeText(const QDateTime &now, const QLocale &locale)
{
    const QString date = shortDateText(now.date(), locale);
    const QTime time = now.time();
    // Milliseconds are not looked at: 00:00:00.900 still gives the date alone.
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return date;
    return date + QLatin1Char(' ') + timeOfDayText(time, locale);
}

std::vector<StampLine> stampLayout(const QString &userText, const QString &dateTimeText, int pictureHeight,
                                   int characterHeight, bool atBottom, bool twoLines)
{
    const int h = characterHeight;
    const QString oneLine = userText + QLatin1Char(' ') + dateTimeText;
    // The lowest cell ends 6 pixels above the bottom edge: with height 480 and h = 13 the lines
    // start at 448 and 461, and 461 + 13 = 474.
    if (atBottom && twoLines)
        return {{userText, pictureHeight - 2 * h - 6}, {dateTimeText, pictureHeight - h - 6}};
    if (atBottom)
        return {{oneLine, pictureHeight - h - 6}};
    // The date comes first in the list but lies below the user's text.
    if (twoLines)
        return {{dateTimeText, h + 4}, {userText, 4}};
    return {{oneLine, 4}};
}

void drawStampLines(QImage &picture, const StampFont &font, int characterHeight, const std::vector<StampLine> &lines)
{
    QFont qfont(font.family);
    // The character height without the cell's internal leading, as a point size gives it on screen.
    qfont.setPixelSize(std::max(1, characterHeight));
    qfont.setBold(font.bold);
    qfont.setItalic(font.italic);
    qfont.setUnderline(font.underline);

    QPainter painter(&picture);
    painter.setFont(qfont);
    painter.setPen(font.color);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // drawText() places text by its baseline, so the ascent is added to the top edge.
    const int ascent = QFontMetrics(qfont).ascent();
    for (const StampLine &line : lines)
        painter.drawText(QPoint(kStampLeft, line.y + ascent), line.text);
}

} // namespace vorlinex
