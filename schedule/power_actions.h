#pragma once

// The computer's restart, power-off and standby, requested during a run and
// carried out at the very end of the main window's close.

namespace vorlinex {

struct PowerRequests {
    bool rebootOnClose = false;
    bool shutdownOnClose = false;
    bool standbyOnClose = false;
};

// The operating system's side of the requests.
class PowerActions {
public:
    virtual ~PowerActions() = default;
    virtual void reboot() = 0;
    virtual void powerOff() = 0;
    virtual void suspend() = 0;
};

// Carries out the requests in their fixed order: restart, power-off, standby.
void carryOutPowerRequests(const PowerRequests &requests, PowerActions &actions);

} // namespace vorlinex
