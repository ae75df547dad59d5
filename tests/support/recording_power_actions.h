#pragma once

#include "schedule/power_actions.h"

#include <QStringList>

namespace vorlinex::test {

// Records the power actions instead of acting on the computer.
class RecordingPowerActions final : public PowerActions {
public:
    void reboot() override { calls << QStringLiteral("reboot"); }
    void powerOff() override { calls << QStringLiteral("powerOff"); }
    void suspend() override { calls << QStringLiteral("suspend"); }
    QStringList calls;
};

} // namespace vorlinex::test
