/*
 * Reports the station's start, continued life and end through sd_notify, with a timer that beats
 * only if the service manager has asked for a watchdog.
 */
#include "app/service_notifier.h"

#include "base/station_log.h"

#include <cstdint>
#include <systemd/sd-daemon.h>

namespace vorlinex {

ServiceNotifier::ServiceNotifier(QObject *parent) : QObject(parent)
{
    connect(&heartbeat_, &QTimer::timeout, this, [] { sd_notify(0, "WATCHDOG=1"); });
}

void ServiceNotifier::ready(const QString &stationFolder)
{
    const QByteArray message = "READY=1\nSTATUS=Stationsordner " + stationFolder.toUtf8();
    if (sd_notify(0, message.constData()) < 0)
        stationLog().warning(QStringLiteral("Der Dienstverwaltung konnte der Start nicht gemeldet werden"));
    // Filled in microseconds; dividing by 2000 gives half the period in milliseconds: 30,000,000
    // becomes a beat every 15,000 ms.
    std::uint64_t watchdogUsec = 0;
    if (sd_watchdog_enabled(0, &watchdogUsec) > 0) {
        // Twice per watchdog period, as the service manager recommends.
        heartbeat_.start(static_cast<int>(watchdogUsec / 2000));
    }
}

void ServiceNotifier::stopping()
{
    // A termination signal and the application's aboutToQuit both lead here.
    if (stopping_)
        return;
    stopping_ = true;
    heartbeat_.stop();
    sd_notify(0, "STOPPING=1");
}

} // namespace vorlinex
