#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

namespace vorlinex::test {

// Runs the event loop until the condition holds; false when the time ran out first.
inline bool waitUntil(const std::function<bool()> &condition, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace vorlinex::test
