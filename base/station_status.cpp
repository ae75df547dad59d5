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
    reportTranslatedError(text, text, caption);
}

void StationStatus::reportTranslatedError(const QString &text, const QString &germanText, const QString &caption)
{
    stationLog().error(caption.isEmpty() ? germanText : caption + QStringLiteral(": ") + germanText);
    emit errorReported(text, caption);
}

void StationStatus::setBusy(bool busy)
{
    emit busyChanged(busy);
}

} // namespace vorlinex
