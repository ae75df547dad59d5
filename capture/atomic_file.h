#pragma once

// Replacing a file that outside readers (HTTP clients, FTP uploads) may open
// at any moment: they must always find either the complete old file or the
// complete new one under its name, never a half-written or missing file.

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace vorlinex {

// Writes bytes to a fresh hidden file beside path and renames it over path.
// Returns std::nullopt on success, otherwise a message naming path; on
// failure path keeps its old contents and no temporary file is left.
std::optional<QString> writeFileAtomically(const QString &path, QByteArrayView bytes);

// Writes bytes to tempPath (replacing whatever is there), then renames it over
// finalPath. A failed write removes the incomplete tempPath and leaves
// finalPath untouched; a failed rename leaves the new bytes under tempPath.
std::optional<QString> writeFileVia(const QString &tempPath, const QString &finalPath,
                                    QByteArrayView bytes);

} // namespace vorlinex
