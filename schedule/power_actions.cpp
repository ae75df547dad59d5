/*
 * Runs the action of each flag that is set; the flags are independent, so several can run in one
 * call.
 */
#include "schedule/power_actions.h"

namespace vorlinex {

void carryOutPowerRequests(const PowerRequests &requests, PowerActions &actions)
{
    if (requests.rebootOnClose)
        actions.reboot();
    if (requests.shutdownOnClose)
        actions.powerOff();
    if (requests.standbyOnClose)
        actions.suspend();
}

} // namespace vorlinex
