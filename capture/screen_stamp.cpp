/*
 * Converts the stored text stamp settings into a font, and a point size into a character height at
 * the primary screen's vertical resolution.
 */
#include "capture/screen_stamp.h"

#include <QGuiApplication>
#include <QScreen>

namespace vorlinex {

StampFont stampFontFromSettings(const TextStampSettings &text)
{
    StampFont font;
    font.family = text.font;
    // The size is stored as text; one that is not a whole number, such as "12.5", gives 0.
    font.pointSize = text.size.toInt();
    font.color = QColor::fromRgb(storedColorToRgb(text.color));
    font.bold = text.bold;
    font.italic = text.italic;
    font.underline = text.underline;
    return font;
}

int screenStampCharacterHeight(int pointSize)
{
    // Looked up on each call, so a changed primary screen or resolution counts from the next call.
    const QScreen *screen = QGuiApplication::primaryScreen();
    return stampCharacterHeight(pointSize, screen ? screen->logicalDotsPerInchY() : 96.0);
}

} // namespace vorlinex
