#include "base/event_pump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace vorlinex {

void processPendingMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void waitProcessing(int milliseconds)
{
    if (milliseconds <= 0) {
        processPendingMessages();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void waitWhile(const std::function<bool()> &condition)
{
    if (!condition())
        return;
    // The condition is changed by event handlers; a heartbeat makes sure it is
    // looked at again even when nothing else happens.
    QTimer heartbeat;
    heartbeat.start(50);
    while (condition())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace vorlinex
