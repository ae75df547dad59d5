#pragma once

// Selection files ("Vorlix.sel", "CaptureMask.sel", "VorlixMotion.sel") keep
// one region across restarts: the size of the picture it was drawn on, its
// rectangles, bounding box, mask depth and mask, restored exactly.

#include "capture/region.h"

#include <QString>
#include <optional>
#include <variant>

namespace vorlinex {

// Writes the region atomically and through to the disk. Returns std::nullopt on success, else a
// message naming the path; an existing file then keeps its old contents.
std::optional<QString> saveSelectionFile(const Region &region, const QString &path);

// The stored region, or a message naming the path when the file is missing,
// truncated, damaged or not a selection file.
std::variant<Region, QString> loadSelectionFile(const QString &path);

} // namespace vorlinex
