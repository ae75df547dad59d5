#pragma once

// The layer's list of visitor sessions: found by id and client address,
// refreshed on each find, ended after a time without use by a cleaning
// thread, by id on request, or all at once when the server stops.

#include "http/http_exchange.h"

#include <QHash>

#include <condition_variable>
#include <thread>

namespace vorlinex {

struct SessionTiming {
    using TimePoint = std::chrono::steady_clock::time_point;
    std::chrono::milliseconds timeout{1200000};
    // How often the cleaning thread looks for sessions past their time-out.
    std::chrono::milliseconds cleanInterval{1000};
    std::function<TimePoint()> now = [] { return std::chrono::steady_clock::now(); };
    // Beyond this many open sessions no new one starts (the request goes on without).
    int maxSessions = 10000;
};

class SessionList {
public:
    // The events raise the session start and end; start runs before the new
    // session is handed out, end after it has left the list.
    SessionList(HttpServerEvents &events, SessionTiming timing);
    // Stops cleaning; sessions still open are dropped without an end event
    // (call endAll() first to raise them).
    ~SessionList();
    SessionList(const SessionList &) = delete;
    SessionList &operator=(const SessionList &) = delete;

    // The session with this id (letter case ignored) from this address, its
    // last use set to now; empty when there is none.
    std::shared_ptr<HttpSession> find(const QString &id, const QString &peerAddress);
    // Empty when the list is full.
    std::shared_ptr<HttpSession> create(const QString &peerAddress);
    // False when no session has this id.
    bool end(const QString &id);
    void endAll();
    int count() const;

private:
    struct Entry {
        std::shared_ptr<HttpSession> session;
        SessionTiming::TimePoint lastUse;
    };

    static QString newSessionId();
    void cleanUntilStopped(std::stop_token stop);
    void endExpired();

    HttpServerEvents &events_;
    const SessionTiming timing_;
    mutable std::mutex mutex_;
    QHash<QString, Entry> sessions_; // by lower-case id
    std::condition_variable_any wake_;
    std::jthread cleaner_;
};

} // namespace vorlinex
