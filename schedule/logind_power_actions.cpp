#include "schedule/logind_power_actions.h"

#include "app/station_log.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace vorlinex {

void LogindPowerActions::reboot()
{
    call(QStringLiteral("Reboot"));
}

void LogindPowerActions::powerOff()
{
    call(QStringLiteral("PowerOff"));
}

void LogindPowerActions::suspend()
{
    call(QStringLiteral("Suspend"));
}

void LogindPowerActions::call(const QString &method)
{
    QDBusInterface manager(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"), QDBusConnection::systemBus());
    if (!manager.isValid()) {
        stationLog().error(QStringLiteral("logind nicht erreichbar (%1): %2").arg(method, manager.lastError().message()));
        return;
    }
    // false: do not ask other applications first; the station has already closed its own work.
    const QDBusReply<void> reply = manager.call(method, false);
    if (!reply.isValid())
        stationLog().error(QStringLiteral("logind %1 abgelehnt: %2").arg(method, reply.error().message()));
}

} // namespace vorlinex
