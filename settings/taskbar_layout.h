#pragma once

// The tool bar layout file "Taskbar.ini", section "Top": where each of the
// main window's tool bars stands, saved at close and restored at the first
// activation.

#include <QString>

#include <optional>
#include <vector>

namespace vorlinex {

struct ToolbarPlacement {
    QString name;
    int row = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool visible = true;
};

struct ToolbarLayout {
    int rowCount = 0;
    std::vector<ToolbarPlacement> bars;
};

// std::nullopt when the file holds no usable layout (missing, unreadable,
// no tool bars). A bar whose name or position is missing or malformed is
// left out, so the window keeps its own placement for that bar.
std::optional<ToolbarLayout> loadToolbarLayout(const QString &path);

// Returns an error message when a tool bar name cannot form the keys
// ("<name>.Row" ...) or two bars share a name, or when the file cannot be
// written; the old file then stays as it was. The message is German: it
// only goes to the log.
std::optional<QString> saveToolbarLayout(const ToolbarLayout &layout, const QString &path);

} // namespace vorlinex
