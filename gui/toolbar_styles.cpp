#include "gui/toolbar_styles.h"

#include <array>

namespace vorlinex {

namespace {

QPalette makePalette(QColor window, QColor button, QColor text, QColor highlight)
{
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Text, text.lightness() > 128 ? QColor(Qt::black) : text);
    palette.setColor(QPalette::Base, QColor(Qt::white));
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, QColor(Qt::white));
    return palette;
}

const std::array<ToolbarStyle, kToolbarStyleCount> &styles()
{
    static const std::array<ToolbarStyle, kToolbarStyleCount> table{{
        {QStringLiteral("Office 2007 Luna"), QStringLiteral("Office Luna"),
         makePalette(QColor(214, 228, 245), QColor(196, 218, 250), QColor(21, 66, 139), QColor(255, 213, 77))},
        {QStringLiteral("Office 2007 Obsidian"), QStringLiteral("Office Obsidian"),
         makePalette(QColor(83, 83, 83), QColor(110, 110, 110), QColor(240, 240, 240), QColor(255, 189, 105))},
        {QStringLiteral("Office 2003 Blue"), QStringLiteral("Office Blue"),
         makePalette(QColor(195, 218, 249), QColor(158, 190, 245), QColor(0, 45, 150), QColor(255, 238, 194))},
        {QStringLiteral("Office 2003 Silver"), QStringLiteral("Office Silver"),
         makePalette(QColor(227, 227, 235), QColor(208, 208, 222), QColor(50, 50, 70), QColor(255, 238, 194))},
        {QStringLiteral("Office 2003 Olive"), QStringLiteral("Office Olive"),
         makePalette(QColor(236, 240, 213), QColor(217, 217, 167), QColor(70, 90, 30), QColor(255, 238, 194))},
        {QStringLiteral("Visual Studio"), QStringLiteral("Visual Studio"),
         makePalette(QColor(238, 237, 229), QColor(224, 223, 214), QColor(0, 0, 0), QColor(193, 210, 238))},
        {QStringLiteral("Windows7"), QStringLiteral("Windows7"),
         makePalette(QColor(233, 241, 251), QColor(221, 234, 248), QColor(30, 57, 91), QColor(51, 153, 255))},
        {QStringLiteral("WindowsVista"), QStringLiteral("WindowsVista"),
         makePalette(QColor(240, 240, 240), QColor(230, 238, 247), QColor(0, 0, 0), QColor(61, 149, 255))},
        {QStringLiteral("WindowsXP"), QStringLiteral("WindowsXP"),
         makePalette(QColor(236, 233, 216), QColor(245, 244, 234), QColor(0, 0, 0), QColor(49, 106, 197))},
        {QStringLiteral("Terminal"), QStringLiteral("Terminal"),
         makePalette(QColor(12, 12, 12), QColor(30, 30, 30), QColor(0, 220, 0), QColor(0, 120, 0))},
        {QStringLiteral("Classic"), QStringLiteral("Classic"),
         makePalette(QColor(212, 208, 200), QColor(212, 208, 200), QColor(0, 0, 0), QColor(10, 36, 106))},
    }};
    return table;
}

} // namespace

const ToolbarStyle *toolbarStyle(int number)
{
    if (number < 0 || number >= kToolbarStyleCount)
        return nullptr;
    return &styles()[static_cast<std::size_t>(number)];
}

} // namespace vorlinex
