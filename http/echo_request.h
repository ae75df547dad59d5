#pragma once

// One ICMP echo request, the station's check that its own address answers
// before the HTTP server starts.

#include <QString>

#include <chrono>

namespace vorlinex {

// Sends one echo request to host (a dotted IPv4 address) over an unprivileged
// ICMP datagram socket and waits for the reply. Returns the replying address,
// or "0.0.0.0" when none came within the time-out. Throws std::runtime_error
// when the request cannot be sent (bad address, or the system allows no such
// socket to this user).
QString sendEchoRequest(const QString &host, std::chrono::milliseconds timeout);

} // namespace vorlinex
