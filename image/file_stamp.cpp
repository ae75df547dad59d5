/*
 * Builds the time stamp and the file names that carry it, purely by editing text. The naming
 * functions share fileNameStart, so they agree on where the folder part ends. capVideoFileName
 * runs insertStamp first and settles the extension on its result.
 */
#include "image/file_stamp.h"

#include "base/locale_formats.h"

#include <algorithm>

namespace vorlinex {

namespace {

constexpr qsizetype kMaxNameLength = 255;

void removeFirst(QString &text, QChar c, int times)
{
    for (int i = 0; i < times; ++i) {
        const qsizetype at = text.indexOf(c);
        if (at < 0)
            return;
        text.remove(at, 1);
    }
}

// Cut to the length limit without leaving half of a surrogate pair behind.
QString cutToMaxLength(const QString &name)
{
    if (name.size() <= kMaxNameLength)
        return name;
    qsizetype length = kMaxNameLength;
    // A high surrogate at index 254 has its partner at 255, beyond the cut, so only 254 units are
    // kept.
    if (name.at(length - 1).isHighSurrogate())
        --length;
    return name.left(length);
}

qsizetype fileNameStart(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype backslash = path.lastIndexOf(QLatin1Char('\\'));
    // A missing separator counts as -1, so a bare name starts at 0.
    return std::max(slash, backslash) + 1;
}

} // namespace

QString makeStampText(const QDateTime &now, const QLocale &locale)
{
    const QTime time = now.time();
    QString stamp = shortDateText(now.date(), locale);
    // Milliseconds do not count: 00:00:00.900 still gives the date alone.
    const bool firstSecondOfDay = time.hour() == 0 && time.minute() == 0 && time.second() == 0;
    if (!firstSecondOfDay)
        stamp += QLatin1Char(' ') + timeOfDayText(time, locale);

    const qsizetype space = stamp.indexOf(QLatin1Char(' '));
    if (space >= 0)
        stamp[space] = QLatin1Char('_');
    removeFirst(stamp, QLatin1Char('.'), 3);
    removeFirst(stamp, QLatin1Char(':'), 2);
    stamp.remove(QLatin1Char('/'));
    return stamp;
}

QString insertStamp(const QString &path, const QString &stamp)
{
    // In "a.b/c.tar.gz" the search starts at index 4, so the stamp lands before ".tar".
    const qsizetype dot = path.indexOf(QLatin1Char('.'), fileNameStart(path));
    QString stamped = path;
    stamped.insert(dot < 0 ? path.size() : dot, stamp);
    return cutToMaxLength(stamped);
}

QString pictureSwapName(const QString &pictureName)
{
    QString swap = pictureName;
    return swap.insert(fileNameStart(pictureName), QStringLiteral("X_"));
}

QString capVideoFileName(const QString &capVideoName, const QString &stamp)
{
    const QString name = capVideoName.isEmpty() ? QStringLiteral("c:\\capvideotmp.avi") : capVideoName;
    QString file = insertStamp(name, stamp);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    // A dot in a folder name, or -1 for none, lies before the file name, which then stays whole.
    if (dot >= fileNameStart(file))
        file.truncate(dot);
    return file + QStringLiteral(".avi");
}

} // namespace vorlinex
