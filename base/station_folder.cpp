/*
 * Chooses the station folder, creates it and returns it as a clean absolute path. stationFolderOf
 * only chooses; resolveStationFolder adds the steps that touch the disk.
 */
#include "base/station_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vorlinex {

namespace {
QString withSeparator(const QString &folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    // cleanPath drops a trailing separator except for the root, which must not become "//".
    return clean.endsWith(QLatin1Char('/')) ? clean : clean + QLatin1Char('/');
}
} // namespace

QString stationFolderOf(const QString &explicitFolder, const QString &executableFolder)
{
    // An explicit folder wins untested; if it is unusable, mkpath fails later rather than another
    // folder being taken silently.
    if (!explicitFolder.isEmpty())
        return explicitFolder;
    const QFileInfo executable(executableFolder);
    return executable.isDir() && executable.isWritable()
        ? executableFolder
        : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/vorlinex");
}

std::optional<QString> resolveStationFolder(const QString &explicitFolder, const QString &executableFolder,
                                            QString &error)
{
    const QString folder = stationFolderOf(explicitFolder, executableFolder);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("Stationsordner %1 kann nicht angelegt werden").arg(folder);
        return std::nullopt;
    }
    return withSeparator(folder);
}

} // namespace vorlinex
