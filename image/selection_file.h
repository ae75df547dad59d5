#pragma once

// Selection files ("Vorlix.sel", "CaptureMask.sel", "VorlixMotion.sel") keep
// one region across restarts: the size of the picture it was drawn on, its
// rectangles, bounding box, mask depth and mask, restored exactly.

#include "base/translated_text.h"
#include "image/region.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace vorlinex {

// Writes the region atomically and through to the disk. Returns std::nullopt on success, else a
// message naming the path; an existing file then keeps its old contents.
std::optional<TranslatedText> saveSelectionFile(const Region &region, const QString &path);

// The stored region, or a message naming the path when the file is missing,
// truncated, damaged or not a selection file.
std::variant<Region, TranslatedText> loadSelectionFile(const QString &path);

// Loads one selection file again and again, as every picture does. The
// stored file is small, its decoded mask is not: the file is read each time,
// and decoded only when its bytes differ from the last good read. A station
// capturing every second thus does not inflate an unchanged full-picture
// mask each time.
class SelectionFileCache {
public:
    std::variant<Region, TranslatedText> load(const QString &path);

private:
    std::optional<Region> cached_;
    QByteArray cachedBytes_;
};

} // namespace vorlinex
