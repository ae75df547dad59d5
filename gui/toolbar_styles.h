#pragma once

// The eleven looks of the main window, chosen from the style menu.

#include <QPalette>
#include <QString>

namespace vorlinex {

struct ToolbarStyle {
    QString menuEntry;
    QString buttonText;
    QPalette palette;
};

inline constexpr int kToolbarStyleCount = 11;

// The style with that number, or nothing outside 0 to 10.
const ToolbarStyle *toolbarStyle(int number);

} // namespace vorlinex
