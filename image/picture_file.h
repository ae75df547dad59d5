#pragma once

// Picture files in the format their extension names: JPEG (".jpg", ".jpeg",
// ".jpe", ".jif", any letter case) through TurboJPEG, PNG through libpng,
// everything else Qt can write (BMP, PPM, ...) through QImageWriter.

#include "base/translated_text.h"

#include <QImage>
#include <QString>

#include <optional>
#include <variant>

namespace vorlinex {

// Encodes the picture and replaces path atomically, as a transient file
// (see atomic_file.h).
// jpegQuality (1..100) applies to JPEG only. Returns std::nullopt on
// success, else a message naming the path; the old file stays intact.
std::optional<TranslatedText> writePictureFile(const QImage &picture, const QString &path, int jpegQuality);

// The swap-name write used while the HTTP server runs: the picture goes to
// tempPath, which is then renamed over finalPath. The format follows
// finalPath's extension. A failed rename leaves the picture under tempPath.
std::optional<TranslatedText> writePictureFileVia(const QImage &picture, const QString &tempPath,
                                                  const QString &finalPath, int jpegQuality);

// The picture as JPEG bytes at jpegQuality (1..100), or a German message
// saying why it could not be encoded, for the log. The coder is the calling thread's own.
std::variant<QByteArray, QString> encodeJpeg(const QImage &picture, int jpegQuality);

// Reads any supported picture file as Format_RGB888; on failure returns
// std::nullopt and, when error is given, a message naming the path.
std::optional<QImage> readPictureFile(const QString &path, TranslatedText *error = nullptr);

} // namespace vorlinex
