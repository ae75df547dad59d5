#pragma once

#include <QString>

#include <optional>

namespace vorlinex {

// The station folder (`ProgramPath`), with a trailing separator: the folder
// given with --station, else the executable's folder when it is writable,
// else $XDG_DATA_HOME/vorlinex/. The folder is created when missing; nothing
// when that fails, with the reason in `error`.
std::optional<QString> resolveStationFolder(const QString &explicitFolder, const QString &executableFolder,
                                            QString &error);
// The same folder as given or found, without the separator and without
// making it: for a look at what it already holds.
QString stationFolderOf(const QString &explicitFolder, const QString &executableFolder);

} // namespace vorlinex
