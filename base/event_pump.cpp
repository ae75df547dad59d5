#include "base/event_pump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace vorlinex {

namespace {

// The waits run on the user-interface thread alone; each thread counts its own holds.
thread_local int userInputHolds = 0;

QEventLoop::ProcessEventsFlags waitFlags()
{
    return userInputHolds > 0 ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents;
}

} // namespace

void processPendingMessages()
{
    QCoreApplication::processEvents(waitFlags());
}

void waitProcessing(int milliseconds)
{
    if (milliseconds <= 0) {
        processPendingMessages();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec(waitFlags());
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
        QCoreApplication::processEvents(waitFlags() | QEventLoop::WaitForMoreEvents);
}

UserInputHold::UserInputHold()
{
    ++userInputHolds;
}

UserInputHold::~UserInputHold()
{
    --userInputHolds;
}

} // namespace vorlinex
