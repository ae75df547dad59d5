#include "base/station_status.h"

#include "base/station_log.h"

namespace vorlinex {

void StationStatus::showMessage(const QString &text)
{
    showTranslatedMessage(text, text);
}

void StationStatus::showTranslatedMessage(const QString &text, const QString &germanText)
{
    stationLog().warning(germanText);
    emit messageShown(text);
}

void StationStatus::reportError(const QString &text, const QString &caption)
{
    stationLog().error(caption.isEmpty() ? text : caption + QStringLiteral(": ") + text);
    emit errorReported(text, caption);
}

void StationStatus::setBusy(bool busy)
{
    emit busyChanged(busy);
}

} // namespace vorlinex
