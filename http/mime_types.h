#pragma once

// The content type of a served file, by its extension.

#include <QByteArray>
#include <QString>

namespace vorlinex {

// The MIME type for a file name, looked up by its extension (lower case,
// with the dot): the station's own table first, then the types registered
// on the system ("/etc/mime.types"); "application/octet-stream" otherwise.
QByteArray mimeTypeOf(const QString &fileName);

} // namespace vorlinex
