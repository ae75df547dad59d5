/*
 * Logs each message in German before emitting its shown form, so that a directly connected slot
 * that blocks cannot hold up the log line.
 */
#include "base/station_status.h"

#include "base/station_log.h"

namespace vorlinex {

void StationStatus::showMessage(const QString &text)
{
    showMessage(TranslatedText::unchanged(text));
}

void StationStatus::showMessage(const TranslatedText &text)
{
    stationLog().warning(text.german);
    emit messageShown(text.shown);
}

void StationStatus::reportError(const QString &text, const QString &caption)
{
    reportError(TranslatedText::unchanged(text), caption);
}

void StationStatus::reportError(const TranslatedText &text, const QString &caption)
{
    // Caption "A" and text "b" are logged as "A: b"; an empty caption adds no colon.
    stationLog().error(caption.isEmpty() ? text.german : caption + QStringLiteral(": ") + text.german);
    emit errorReported(text.shown, caption);
}

void StationStatus::setBusy(bool busy)
{
    emit busyChanged(busy);
}

} // namespace vorlinex
