#pragma once

// Long steps of the station hand control back to the event loop at fixed
// points, so that timers, browser events and clicks keep running. These are
// the only ways the station waits on the user-interface thread.

#include <functional>

namespace vorlinex {

void processPendingMessages();
// Waits the given time while events keep being handled.
void waitProcessing(int milliseconds);
// Waits, handling events, for as long as the condition holds.
void waitWhile(const std::function<bool()> &condition);

// While one lives, the waits above hold clicks and keys back; the event loop
// handles them, in their order, once the last hold has ended. For work that
// a click or key sets off before that click is whole: a press that moves the
// focus must not see its own release handled inside the work it caused.
class UserInputHold {
public:
    UserInputHold();
    ~UserInputHold();
    UserInputHold(const UserInputHold &) = delete;
    UserInputHold &operator=(const UserInputHold &) = delete;
};

} // namespace vorlinex
