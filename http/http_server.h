#pragma once

// The station's HTTP layer: listens on all IPv4 addresses, answers exactly one
// request per connection (no keep-alive), and keeps the visitor sessions.
// Connections are served by asynchronous operations on a small fixed set of
// threads (one per core), so an open connection costs a few kilobytes, not a
// thread: idle or slow clients cannot crowd out the others. What a request
// gets is decided by the events object; this class only speaks the protocol
// and guards the machine against slow, huge or malformed requests. With a
// certificate it speaks the same over TLS; the deadlines and the cap per
// address hold from the connection's start, the handshake included.

#include "http/http_exchange.h"
#include "http/live_stream.h"
#include "http/session_list.h"
#include "http/tls_identity.h"

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace vorlinex {

struct HttpServerLimits {
    std::size_t maxHeaderBytes = 16 * 1024;
    std::size_t maxBodyBytes = 64 * 1024;
    // The request's header must be complete within this time after the
    // connection was accepted, and its body within bodyTimeout after the
    // header; else the connection is closed.
    std::chrono::milliseconds headerTimeout{10000};
    std::chrono::milliseconds bodyTimeout{10000};
    // Sending gives up when the client takes nothing for this long.
    std::chrono::milliseconds writeTimeout{30000};
    // Connections from one client address beyond this many are closed as
    // soon as they are accepted, so that one address cannot take them all.
    int maxConnectionsPerAddress = 64;
    // A request for the next live picture gets the reply that stands for
    // none when no picture comes within this time.
    std::chrono::milliseconds livePictureWait{5000};
};

// Starting to listen failed (port taken, no permission, ...).
class ListenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    static constexpr const char *kind = "ListenError";
};

class HttpServer {
public:
    // The live replies show the pictures of liveStream; without one they end at once.
    HttpServer(HttpServerEvents &events, HttpServerLimits limits = {}, SessionTiming sessionTiming = {},
               LiveStream *liveStream = nullptr);
    // Stops listening (see stop()).
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // Session handling; changes only while not listening.
    void setSessionsEnabled(bool on);
    bool sessionsEnabled() const;

    // HTTPS with these files from the next listen() on, plain HTTP without;
    // changes only while not listening.
    void setTls(std::optional<TlsFiles> files);

    // Listens on every IPv4 address at port (0 picks a free one).
    // Throws ListenError, or TlsError when the certificate or key cannot
    // serve; stays off then.
    void listen(quint16 port);
    // Closes the listener, cuts the open connections (each raising its
    // disconnect), waits for the server's threads, and ends every session
    // (raising its end).
    void stop();
    bool listening() const;
    // The port listened on, 0 while off.
    quint16 port() const;

    // Ends the session with this id; false when there is none.
    bool endSession(const QString &id);
    // Ends the live replies under way as stop() ends them: a stream between
    // two pictures gets its closing boundary first.
    void endLiveReplies();
    int sessionCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vorlinex
