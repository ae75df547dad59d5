#include "base/station_status.h"

#include "base/station_log.h"

namespace vorlinex {

void StationStatus::setText(StatusPanel panel, const QString &text)
{
    texts_.at(static_cast<std::size_t>(panel)) = text;
    emit textChanged(panel, text);
}

void StationStatus::setLamp(Lamp lamp, LampColor color)
{
    lamps_.at(lampIndex(lamp)) = color;
    emit lampChanged(lamp, color);
}

void StationStatus::showMessage(const QString &text)
{
    stationLog().warning(text);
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
