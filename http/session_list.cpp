/*
 * Visitor sessions live in a hash behind one mutex, and a background thread drops those left
 * unused too long. Lookups renew an entry's last use, which the cleaner compares with the
 * time-out. Ending by id, by age or all at once takes entries out under the lock and raises the
 * end events after releasing it, so a handler may call back into the list.
 */
#include "http/session_list.h"

#include <QRandomGenerator>

#include <vector>

namespace vorlinex {

SessionList::SessionList(HttpServerEvents &events, SessionTiming timing)
    : events_(events), timing_(std::move(timing)), cleaner_([this](std::stop_token stop) { cleanUntilStopped(stop); })
{
}

SessionList::~SessionList()
{
    // The stop request also wakes the cleaner from its timed wait, so the join waits at most for a
    // sweep in progress.
    cleaner_.request_stop();
    cleaner_.join();
}

QString SessionList::newSessionId()
{
    // 128 bits from the system's secure generator: ids cannot be guessed.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex().toUpper());
}

std::shared_ptr<HttpSession> SessionList::find(const QString &id, const QString &peerAddress)
{
    std::lock_guard guard(mutex_);
    const auto it = sessions_.find(id.toLower());
    // A known id from another address looks just like an unknown one, and its last use stays
    // unchanged.
    if (it == sessions_.end() || it->session->peerAddress() != peerAddress)
        return {};
    it->lastUse = timing_.now();
    return it->session;
}

std::shared_ptr<HttpSession> SessionList::create(const QString &peerAddress)
{
    if (count() >= timing_.maxSessions)
        return {};
    auto session = std::make_shared<HttpSession>(newSessionId(), peerAddress);
    events_.sessionStarted(*session);
    std::lock_guard guard(mutex_);
    sessions_.insert(session->id().toLower(), Entry{session, timing_.now()});
    return session;
}

bool SessionList::end(const QString &id)
{
    std::shared_ptr<HttpSession> ended;
    {
        std::lock_guard guard(mutex_);
        const auto it = sessions_.find(id.toLower());
        if (it == sessions_.end())
            return false;
        // This reference keeps the session alive for the end event once its entry is erased.
        ended = it->session;
        sessions_.erase(it);
    }
    events_.sessionEnded(*ended);
    return true;
}

void SessionList::endAll()
{
    QHash<QString, Entry> ended;
    {
        std::lock_guard guard(mutex_);
        ended.swap(sessions_);
    }
    for (const Entry &entry : std::as_const(ended))
        events_.sessionEnded(*entry.session);
}

int SessionList::count() const
{
    std::lock_guard guard(mutex_);
    return int(sessions_.size());
}

void SessionList::endExpired()
{
    std::vector<std::shared_ptr<HttpSession>> expired;
    {
        std::lock_guard guard(mutex_);
        const auto now = timing_.now();
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            if (now - it->lastUse >= timing_.timeout) {
                expired.push_back(it->session);
                it = sessions_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The end events run outside the list's lock: they may take a while and
    // must not block requests looking up their sessions.
    for (const auto &session : expired)
        events_.sessionEnded(*session);
}

void SessionList::cleanUntilStopped(std::stop_token stop)
{
    // This mutex guards no data; the wait merely needs a lock. The predicate is constantly false,
    // so only the interval or a stop request ends the wait.
    std::mutex waitMutex;
    std::unique_lock waitLock(waitMutex);
    while (!stop.stop_requested()) {
        wake_.wait_for(waitLock, stop, timing_.cleanInterval, [] { return false; });
        if (!stop.stop_requested())
            endExpired();
    }
}

} // namespace vorlinex
