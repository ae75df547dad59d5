#pragma once

// The station's HTTP layer: listens on all IPv4 addresses, serves each
// connection on its own thread with exactly one request (no keep-alive), and
// keeps the visitor sessions. What a request gets is decided by the events
// object; this class only speaks the protocol and guards the machine against
// slow, huge or malformed requests.

#include "http/http_exchange.h"
#include "http/session_list.h"

#include <QString>

#include <memory>
#include <stdexcept>

namespace vorlinex {

struct HttpServerLimits {
    std::size_t maxHeaderBytes = 16 * 1024;
    std::size_t maxBodyBytes = 64 * 1024;
    // The whole request must arrive within this time, so that idle or
    // trickling clients cannot hold a thread.
    std::chrono::milliseconds readTimeout{10000};
    // Sending gives up when the client takes nothing for this long.
    std::chrono::milliseconds writeTimeout{30000};
    int maxConnections = 256;
};

// Starting to listen failed (port taken, no permission, ...).
class ListenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    static constexpr const char *kind = "ListenError";
};

class HttpServer {
public:
    HttpServer(HttpServerEvents &events, HttpServerLimits limits = {}, SessionTiming sessionTiming = {});
    // Stops listening (see stop()).
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // Session handling; changes only while not listening.
    void setSessionsEnabled(bool on);
    bool sessionsEnabled() const;

    // Listens on every IPv4 address at port (0 picks a free one).
    // Throws ListenError; stays off then.
    void listen(quint16 port);
    // Closes the listener, ends every session (raising its end), cuts the
    // open connections and waits for their threads.
    void stop();
    bool listening() const;
    // The port listened on, 0 while off.
    quint16 port() const;

    // Ends the session with this id; false when there is none.
    bool endSession(const QString &id);
    int sessionCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vorlinex
