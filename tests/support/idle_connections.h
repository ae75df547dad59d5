#pragma once

// Many idle connections to a server on 127.0.0.1, held by a child process:
// each one sends the start of a request and never finishes it. A process of
// its own, because one process may not have descriptors enough for both
// ends of 10,000 connections.

#include <QtGlobal>

#include <sys/types.h>

namespace vorlinex::test {

class IdleConnections {
public:
    // Opens count connections to port, at most perAddress from each source
    // address (127.1.0.1, 127.1.0.2, ...); returns once all are open.
    IdleConnections(quint16 port, int count, int perAddress);
    // Closes them all (the child ends).
    ~IdleConnections();
    IdleConnections(const IdleConnections &) = delete;
    IdleConnections &operator=(const IdleConnections &) = delete;

    // How many connections were opened.
    int opened() const { return opened_; }
    // How many of them the server has not closed yet.
    int stillOpen();

private:
    pid_t child_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    int opened_ = 0;
};

} // namespace vorlinex::test
