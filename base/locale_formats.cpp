/*
 * Turns times, dates and decimal numbers into the locale's text, and times and numbers back from
 * it. The parsers ignore blanks around the text and return nothing when it does not fit.
 */
#include "base/locale_formats.h"

namespace vorlinex {

QString longTimeFormat(const QLocale &locale)
{
    // Qt's long formats carry the time zone ("t"); the station's time texts never do.
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

QString timeOfDayText(const QTime &time, const QLocale &locale)
{
    return locale.toString(time, longTimeFormat(locale));
}

// Tries the long format first, then the short one, so a time typed without seconds is accepted
// too.
std::optional<QTime> parseTimeOfDay(const QString &text, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    for (const QString &format : {longTimeFormat(locale), locale.timeFormat(QLocale::ShortFormat)}) {
        const QTime time = locale.toTime(trimmed, format);
        if (time.isValid())
            return time;
    }
    return std::nullopt;
}

QString shortDateText(const QDate &date, const QLocale &locale)
{
    return locale.toString(date, QLocale::ShortFormat);
}

QString decimalText(double value, const QLocale &locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // 15 digits keep binary rounding noise out of the text: 0.1 stays 0.1 and not
    // 0.10000000000000001.
    return plain.toString(value, 'g', 15);
}

std::optional<double> parseDecimal(const QString &text, const QLocale &locale)
{
    QLocale plain = locale;
    // Under German "1.500" is refused instead of being read as 1500.
    plain.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = plain.toDouble(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace vorlinex
