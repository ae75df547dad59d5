#pragma once

// Replacing a file that outside readers (HTTP clients, FTP uploads) may open
// at any moment: they must always find either the complete old file or the
// complete new one under its name, never a half-written or missing file.

#include "base/translated_text.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace vorlinex {

enum class Durability {
    // Rewritten every few seconds (the picture): the data may reach the disk
    // whenever the system likes; after a power cut the file may be damaged
    // until its next rewrite.
    Transient,
    // Rarely written and needed after a restart (selection files): the data
    // is on the disk before the file takes its name.
    Lasting,
};

// Writes bytes to a fresh hidden file beside path and moves it over path.
// Returns std::nullopt on success, otherwise a message naming path; on
// failure path keeps its old contents and no temporary file is left.
std::optional<TranslatedText> writeFileAtomically(const QString &path, QByteArrayView bytes, Durability durability);

// The same for a secret (a private key): lasting, readable and writable by
// the owner only (mode 0600, whatever the umask allows beyond it).
std::optional<TranslatedText> writePrivateFileAtomically(const QString &path, QByteArrayView bytes);

// Writes bytes to tempPath (replacing whatever is there), then moves it over
// finalPath, as a transient file. A failed write removes the incomplete
// tempPath and leaves finalPath untouched; a failed move leaves the new
// bytes under tempPath.
std::optional<TranslatedText> writeFileVia(const QString &tempPath, const QString &finalPath, QByteArrayView bytes);

} // namespace vorlinex
