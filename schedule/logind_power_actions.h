#pragma once

// Restart, power-off and suspend through systemd-logind on the system bus.

#include "base/station_log.h"
#include "schedule/power_actions.h"

#include <QDBusConnection>
#include <QString>

class QDBusMessage;

namespace vorlinex {

class LogindPowerActions final : public PowerActions {
public:
    // Each call gives up after this long: a hanging logind must not keep the
    // closing station from exiting.
    static constexpr int kCallTimeoutMs = 5000;

    explicit LogindPowerActions(const QDBusConnection &bus = QDBusConnection::systemBus(),
                                StationLog &log = stationLog());

    void reboot() override;
    void powerOff() override;
    // Asks CanHibernate and CanSuspend first, then requests the suspend
    // whatever they answered: the answers are kept for the record only, as
    // logind itself decides whether the request is carried out.
    void suspend() override;

    // logind's last answers, false until it answered. "yes" and "challenge"
    // both count as allowed: the computer can do it, and whether this user
    // may is logind's decision at the request itself. "no" and "na" do not.
    // A failed query leaves the value as it was.
    bool hibernateAllowed() const { return hibernateAllowed_; }
    bool suspendAllowed() const { return suspendAllowed_; }

private:
    // The program has finished its own work when these run: a refusal is
    // only written to the log.
    void request(const QString &method);
    void ask(const QString &method, bool &allowed);
    // The reply, or an error message; failures are logged here.
    QDBusMessage call(const QString &method, const QVariantList &arguments);

    QDBusConnection bus_;
    StationLog &log_;
    bool hibernateAllowed_ = false;
    bool suspendAllowed_ = false;
};

} // namespace vorlinex
