#pragma once

// The daily time window of the capture session.

#include <QString>
#include <QTime>

namespace vorlinex {

// The session's time texts: the file-name stamp of the current capture video
// and snapshots, and the current time and the window's ends in the locale's
// long time format. `FromText` and `ToText` are taken at capture start, the
// tick renews only `NowText`.
struct TimeTexts {
    QString stampText;
    QString nowText;
    QString fromText;
    QString toText;
};

// Inside when from <= now <= to, to the second; both ends count as inside and
// a window whose start is later than its end admits no time at all. Times of
// day are compared directly: the result is that of comparing the zero-padded
// time texts, and it does not depend on the locale's time format. An invalid
// time admits nothing.
bool insideTimeWindow(const QTime &now, const QTime &from, const QTime &to);

} // namespace vorlinex
