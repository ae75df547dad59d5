#pragma once

// Restart, power-off and suspend through systemd-logind on the system bus.

#include "schedule/power_actions.h"

#include <QString>

namespace vorlinex {

class LogindPowerActions final : public PowerActions {
public:
    void reboot() override;
    void powerOff() override;
    void suspend() override;

private:
    // The program has finished its own work when these run: a refusal is
    // only written to the log.
    void call(const QString &method);
};

} // namespace vorlinex
