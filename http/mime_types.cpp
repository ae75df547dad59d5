/*
 * Answers from one table built on first use: the system's list is read first, then the built-in
 * entries are laid over it. Later changes to the system's list go unnoticed while the program
 * runs.
 */
#include "http/mime_types.h"

#include <QFile>
#include <QHash>

namespace vorlinex {

namespace {

using MimeTable = QHash<QString, QByteArray>;

void addSystemTypes(MimeTable &table, const QString &path)
{
    QFile file(path);
    // Without a readable list the table simply holds the built-in entries.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        // "video/mpeg mpeg mpg" gives .mpeg and .mpg the same type; a line with a type alone adds
        // nothing.
        for (qsizetype i = 1; i < fields.size(); ++i)
            table.insert(QLatin1Char('.') + QString::fromLatin1(fields[i]).toLower(), fields[0]);
    }
}

MimeTable buildTable()
{
    MimeTable table;
    addSystemTypes(table, QStringLiteral("/etc/mime.types"));
    // The station's own entries win over the system's where both name an extension.
    const std::pair<const char *, const char *> own[] = {
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".jpe", "image/jpeg"},
        {".gif", "image/gif"},
        {".bmp", "image/bmp"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".svg", "image/svg+xml"},
        {".htm", "text/html"},
        {".html", "text/html"},
        {".txt", "text/plain"},
        {".css", "text/css"},
        {".js", "application/javascript"},
        {".json", "application/json"},
        {".xml", "text/xml"},
        {".avi", "video/x-msvideo"},
        {".mp4", "video/mp4"},
        {".mkv", "video/x-matroska"},
        {".zip", "application/zip"},
        {".pdf", "application/pdf"},
    };
    // insert() replaces an existing entry, so this loop has to run after addSystemTypes().
    for (const auto &[extension, type] : own)
        table.insert(QString::fromLatin1(extension), QByteArray(type));
    return table;
}

} // namespace

QByteArray mimeTypeOf(const QString &fileName)
{
    // Initialising a local static is thread-safe, so parallel first requests build one table.
    static const MimeTable table = buildTable();
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    // Only the last dot counts: "a.tar.gz" is looked up as ".gz", and in "a.b/readme" the dot lies
    // before the slash, so the default applies.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        if (const auto it = table.constFind(fileName.mid(dot).toLower()); it != table.constEnd())
            return *it;
    return QByteArrayLiteral("application/octet-stream");
}

} // namespace vorlinex
