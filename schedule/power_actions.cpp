#include "schedule/power_actions.h"

namespace vorlinex {

void carryOutPowerRequests(const PowerRequests &requests, PowerActions &actions)
{
    if (requests.RebootOnClose)
        actions.reboot();
    if (requests.ShutdownOnClose)
        actions.powerOff();
    if (requests.StandbyOnClose)
        actions.suspend();
}

} // namespace vorlinex
