#pragma once

// The locale's texts for dates, times of day and decimal numbers, as the
// settings file, the time window and the file-name time stamp use them.

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

#include <optional>

namespace vorlinex {

// The long time format without a time-zone part ("HH:mm:ss" under German).
QString longTimeFormat(const QLocale &locale);
QString timeOfDayText(const QTime &time, const QLocale &locale);
std::optional<QTime> parseTimeOfDay(const QString &text, const QLocale &locale);

QString shortDateText(const QDate &date, const QLocale &locale);

// Shortest text of the value (up to 15 significant digits) with the locale's
// decimal separator and no group separators: 1.5 gives "1,5" under German.
QString decimalText(double value, const QLocale &locale);
std::optional<double> parseDecimal(const QString &text, const QLocale &locale);

} // namespace vorlinex
