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

} // namespace vorlinex
