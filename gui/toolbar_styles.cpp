/*
 * Holds a fixed table of window styles and hands out one by its number. The palette for a style is
 * built from four or five colours; its text colour is kept on a background only where the contrast
 * is high enough, and gives way to black or white elsewhere. The table is built at the first
 * lookup and then stays unchanged, so callers may keep the pointer they get.
 */
#include "gui/toolbar_styles.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vorlinex {

namespace {

// The contrast that normal-sized text needs to be read easily (WCAG 2, level AA).
constexpr double kReadableContrast = 4.5;

// Gives 0 for black and 1 for white. The stored channels are gamma-coded, so they are made linear
// before they are weighed; otherwise the contrast ratios would be wrong.
double relativeLuminance(const QColor &color)
{
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The brighter one goes on top, so the order of the arguments does not matter. The result runs
    // from 1 for equal colours to 1.05 / 0.05 = 21 for black on white.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A style's own colour for text where it reads well on the background; else
// black or white, whichever reads better there (one of them always does).
QColor readableOn(const QColor &background, const QColor &preferred)
{
    if (contrastRatio(preferred, background) >= kReadableContrast)
        return preferred;
    // Obsidian's text of 240 grey reaches about 6.75 on its window of 83 grey and stays, but only
    // about 4.47 on its button of 110 grey; there white wins with about 5.1 against 4.1 for black.
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

// The table fills these by position, so the order of the fields matters; a row with four colours
// keeps the white base.
struct StyleColors {
    QColor window;
    QColor button;
    QColor text;
    QColor highlight;
    QColor base = Qt::white;
};

QPalette makePalette(const StyleColors &colors)
{
    // Bevels and shadows are derived from the button colour, so they fit a dark style too.
    QPalette palette(colors.button, colors.window);
    palette.setColor(QPalette::Window, colors.window);
    palette.setColor(QPalette::Button, colors.button);
    palette.setColor(QPalette::Base, colors.base);
    palette.setColor(QPalette::Highlight, colors.highlight);
    palette.setColor(QPalette::WindowText, readableOn(colors.window, colors.text));
    palette.setColor(QPalette::ButtonText, readableOn(colors.button, colors.text));
    palette.setColor(QPalette::Text, readableOn(colors.base, colors.text));
    // The field colour is tried first as text on a selection. On Luna's yellow, white reaches only
    // about 1.4, so black is used.
    palette.setColor(QPalette::HighlightedText, readableOn(colors.highlight, colors.base));
    return palette;
}

const std::array<ToolbarStyle, kToolbarStyleCount> &styles()
{
    // The position of a row is the style's number. With fewer rows than kToolbarStyleCount this
    // would still compile and leave empty styles at the end.
    static const std::array<ToolbarStyle, kToolbarStyleCount> table{{
        {QStringLiteral("Office 2007 Luna"), QStringLiteral("Office Luna"),
         makePalette({QColor(214, 228, 245), QColor(196, 218, 250), QColor(21, 66, 139), QColor(255, 213, 77)})},
        {QStringLiteral("Office 2007 Obsidian"), QStringLiteral("Office Obsidian"),
         makePalette({QColor(83, 83, 83), QColor(110, 110, 110), QColor(240, 240, 240), QColor(255, 189, 105)})},
        {QStringLiteral("Office 2003 Blue"), QStringLiteral("Office Blue"),
         makePalette({QColor(195, 218, 249), QColor(158, 190, 245), QColor(0, 45, 150), QColor(255, 238, 194)})},
        {QStringLiteral("Office 2003 Silver"), QStringLiteral("Office Silver"),
         makePalette({QColor(227, 227, 235), QColor(208, 208, 222), QColor(50, 50, 70), QColor(255, 238, 194)})},
        {QStringLiteral("Office 2003 Olive"), QStringLiteral("Office Olive"),
         makePalette({QColor(236, 240, 213), QColor(217, 217, 167), QColor(70, 90, 30), QColor(255, 238, 194)})},
        {QStringLiteral("Visual Studio"), QStringLiteral("Visual Studio"),
         makePalette({QColor(238, 237, 229), QColor(224, 223, 214), QColor(0, 0, 0), QColor(193, 210, 238)})},
        {QStringLiteral("Windows7"), QStringLiteral("Windows7"),
         makePalette({QColor(233, 241, 251), QColor(221, 234, 248), QColor(30, 57, 91), QColor(51, 153, 255)})},
        {QStringLiteral("WindowsVista"), QStringLiteral("WindowsVista"),
         makePalette({QColor(240, 240, 240), QColor(230, 238, 247), QColor(0, 0, 0), QColor(61, 149, 255)})},
        {QStringLiteral("WindowsXP"), QStringLiteral("WindowsXP"),
         makePalette({QColor(236, 233, 216), QColor(245, 244, 234), QColor(0, 0, 0), QColor(49, 106, 197)})},
        // Green on black; the input fields a shade lighter, so that their edges show.
        {QStringLiteral("Terminal"), QStringLiteral("Terminal"),
         makePalette(
             {QColor(12, 12, 12), QColor(30, 30, 30), QColor(0, 220, 0), QColor(0, 120, 0), QColor(36, 36, 36)})},
        {QStringLiteral("Classic"), QStringLiteral("Classic"),
         makePalette({QColor(212, 208, 200), QColor(212, 208, 200), QColor(0, 0, 0), QColor(10, 36, 106)})},
    }};
    return table;
}

} // namespace

const ToolbarStyle *toolbarStyle(int number)
{
    // Checked before the cast, which would turn -1 into a huge index.
    if (number < 0 || number >= kToolbarStyleCount)
        return nullptr;
    return &styles()[static_cast<std::size_t>(number)];
}

} // namespace vorlinex
