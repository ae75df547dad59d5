#pragma once

// The file-name time stamp and the names built with it: the time-stamped
// picture copies, the capture video and the AVI clips.

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace vorlinex {

// The locale's short date, a space and its long time (both left out during
// the first second of a day); then the first space becomes "_", the first
// three "." and the first two ":" are deleted. Every "/" is deleted as well:
// a locale whose short date uses "/" would otherwise put a folder separator
// into every stamped name. Under German: 13.03.11 12:32:08 gives "130311_123208".
QString makeStampText(const QDateTime &now, const QLocale &locale);

// The stamp inserted immediately before the first "." of the file-name part
// (after the last "/" or "\"), so that a dot in a folder name, as in
// "~/.local/share", never takes it; a file name without a "." gets the stamp
// at its end. The result is cut to 255 characters.
QString insertStamp(const QString &path, const QString &stamp);

// "X_" in front of the file-name part, the name a picture is written under
// before it is renamed over the picture the HTTP server hands out.
//
// The file-name part starts after the last "/" or "\": names typed on the
// other system ("C:\Cam\Vorlix.jpg") keep their meaning for the naming rules,
// and on Linux such a name is one plain file whose swap name still differs
// from it only by the "X_" before its last part.
QString pictureSwapName(const QString &pictureName);

// The capture video's file name (`captureVideoFile_`): the name, or
// "c:\capvideotmp.avi" when it is empty; the stamp inserted as by
// insertStamp; then the extension of the file-name part (from its last "."
// on) replaced by ".avi", or ".avi" appended when the file-name part has none.
QString capVideoFileName(const QString &capVideoName, const QString &stamp);

} // namespace vorlinex
