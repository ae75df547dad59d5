/*
 * Compares times of day as whole seconds, so a window ending at 18:00:00 still admits
 * 18:00:00.900.
 */
#include "schedule/time_window.h"

namespace vorlinex {

namespace {

int secondOfDay(const QTime &time)
{
    return time.msecsSinceStartOfDay() / 1000;
}

} // namespace

bool insideTimeWindow(const QTime &now, const QTime &from, const QTime &to)
{
    // An invalid time would otherwise count as second 0, midnight.
    if (!now.isValid() || !from.isValid() || !to.isValid())
        return false;
    const int second = secondOfDay(now);
    return secondOfDay(from) <= second && second <= secondOfDay(to);
}

} // namespace vorlinex
