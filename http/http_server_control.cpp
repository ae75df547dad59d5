/*
 * Switches the server on and off from toggleActive() and carries what its threads report over to
 * this object's thread. RequestHandler calls the sink methods from those threads; each puts a
 * change into pending_, and the first one posts a single scheduleFlush(). That either runs flush()
 * at once or waits on flushTimer_, and flush() applies the batch to the log, the session list and
 * the lamp before it emits the signals. Only pending_ and flushRequested_ are guarded by the
 * mutex; the log lines, session containers and shown lamp belong to the object's own thread.
 */
#include "http/http_server_control.h"

#include "base/atomic_file.h"
#include "base/ini_file.h"
#include "base/station_log.h"
#include "http/echo_request.h"
#include "http/host_info.h"

#include <QFileInfo>
#include <QMetaObject>

namespace vorlinex {

namespace {

// sendEcho() runs inside toggleActive() and waits for its result, so this is the limit it hands
// over for holding up the calling thread.
constexpr std::chrono::milliseconds kEchoTimeout{800};
const QString kPasswordMissing = QStringLiteral(
    "Anmeldung verlangt, aber kein Passwort gesetzt: jede Anfrage wird abgewiesen, bis ein Passwort eingetragen ist.");
// The server listens on every IPv4 address: bound to one learned address it
// would shut out the station's own clients on localhost.
const QString kListenAddress = QStringLiteral("0.0.0.0");

} // namespace

// Members are built in the order of their declaration: handler_ and liveStream_ come before
// server_, which takes both. handler_ gets *this while the queue's members do not exist yet, so
// its constructor may store the sink but not call it.
HttpServerControl::HttpServerControl(HttpSettings &settings, QString programPath, const Clock &clock,
                                     HttpServerLimits limits, SessionTiming sessionTiming, QObject *parent)
    : QObject(parent), settings_(settings), programPath_(std::move(programPath)), handler_(*this, clock),
      server_(handler_, limits, std::move(sessionTiming), &liveStream_), echo_(sendEchoRequest),
      password_(configuredHttpPassword())
{
    // Done in the body because password_ is declared after handler_ and has no value while
    // handler_ is being built.
    handler_.setCredentials(settings_.userName, password_);
    handler_.setLiveStream(&liveStream_);
    handler_.setLiveStreamAllowed(settings_.liveStream);
    caption_ = QStringLiteral("HTTP-Server inactive IP:") + localAddressListText();
    flushTimer_.setSingleShot(true);
    connect(&flushTimer_, &QTimer::timeout, this, &HttpServerControl::scheduleFlush);
}

HttpServerControl::~HttpServerControl()
{
    // Connections and sessions end before the handler they report to.
    server_.stop();
}

void HttpServerControl::setUserName(const QString &userName)
{
    // The name is kept twice: in the settings, and as the handler's own copy, which is the one
    // that requests are compared with.
    settings_.userName = userName;
    handler_.setCredentials(userName, password_);
}

void HttpServerControl::setPassword(const QString &password)
{
    // Unlike the user name, the password is not put into settings_; switchOn() hands this member
    // to the handler again.
    password_ = password;
    handler_.setCredentials(settings_.userName, password_);
}

void HttpServerControl::setLiveStreamAllowed(bool allowed)
{
    settings_.liveStream = allowed;
    // The handler learns of it before the running streams are ended, so a viewer who is cut off
    // and asks again at once is refused.
    handler_.setLiveStreamAllowed(allowed);
    // Switched off means no viewer keeps watching either.
    if (!allowed)
        server_.endLiveReplies();
}

void HttpServerControl::addLogLine(const QString &line)
{
    // The switch is read when the line is made, not when the batch is applied. It is off until
    // switchOn() first copies it from the settings, and it is atomic because the server's threads
    // read it here.
    if (logEnabled_)
        enqueue({Change::Kind::Line, line});
}

void HttpServerControl::logDirectly(const QString &line)
{
    // Bypasses the switch and the limit, but keeps its place in the order.
    enqueue({Change::Kind::DirectLine, line});
}

void HttpServerControl::updateSessionList(const QString &sessionId, bool started)
{
    // The session list depends on the log switch as well: with logging off neither starts nor ends
    // are queued.
    if (logEnabled_)
        enqueue({started ? Change::Kind::SessionStarted : Change::Kind::SessionEnded, sessionId});
}

void HttpServerControl::setHttpLamp(LampColor color)
{
    // Not tied to the log switch, so the lamp works with logging off too.
    enqueue({Change::Kind::Lamp, {}, color});
}

void HttpServerControl::enqueue(Change change)
{
    bool first = false;
    {
        std::lock_guard guard(pendingMutex_);
        pending_.push_back(std::move(change));
        // exchange() returns the old value, so only the change that finds no flush requested posts
        // one: 500 changes made before the next flush() cost one event. The flag also stays set
        // while flushTimer_ is running.
        first = !std::exchange(flushRequested_, true);
    }
    // Posted after the lock is released, and queued even when called on the object's own thread,
    // so no signal of flush() is emitted from inside the caller.
    if (first)
        QMetaObject::invokeMethod(
            this, [this] { scheduleFlush(); }, Qt::QueuedConnection);
}

void HttpServerControl::scheduleFlush()
{
    if (flushTimer_.isActive())
        return;
    // A token bucket: single events show at once, a flood once per spacing.
    const auto now = std::chrono::steady_clock::now();
    // Kept as a fraction in double: 100 ms divided by the spacing of 250 ms adds 0.4 of a token,
    // where whole numbers would add none. The cap keeps a long quiet time from saving up more than
    // two batches.
    const std::chrono::duration<double> sinceLast = now - tokensAt_;
    flushTokens_ = std::min(kFlushBurst, flushTokens_ + sinceLast / kFlushSpacing);
    tokensAt_ = now;
    if (flushTokens_ >= 1) {
        flushTokens_ -= 1;
        flush();
        return;
    }
    // Waits for just the missing part: with 0.4 tokens, 0.6 of 250 ms is 150 ms. Rounding up
    // avoids waking a fraction too soon, and if the timer fires early all the same,
    // scheduleFlush() counts again and waits for the rest.
    flushTimer_.start(std::chrono::ceil<std::chrono::milliseconds>((1 - flushTokens_) * kFlushSpacing));
}

void HttpServerControl::flush()
{
    std::vector<Change> changes;
    {
        // Only the swap happens under the lock, so the server's threads do not wait while the
        // batch is applied. The flag must be cleared in the same locked section: a change that
        // comes later then finds it false and posts its own flush instead of lying unseen in
        // pending_.
        std::lock_guard guard(pendingMutex_);
        changes.swap(pending_);
        flushRequested_ = false;
    }
    const qsizetype oldLines = logLines_.size();
    qsizetype appended = 0;
    qsizetype removed = 0;
    bool sessionsChanged = false;
    // The lamp's first change in the batch and its last: a flood of
    // connections shows as one flash per batch, not as a flicker.
    std::optional<LampColor> firstLamp;
    std::optional<LampColor> lastLamp;
    // Takes an id out of both containers, which must hold the same ids, and tells whether it was
    // there. The map entry goes first because its key is read through the hash iterator.
    const auto removeSession = [this](const QString &id) {
        const auto place = sessionPlaces_.find(id);
        if (place == sessionPlaces_.end())
            return false;
        sessionOrder_.erase(*place);
        sessionPlaces_.erase(place);
        return true;
    };
    for (Change &change : changes) {
        switch (change.kind) {
        case Change::Kind::Line:
        case Change::Kind::DirectLine:
            logLines_.append(std::move(change.text));
            ++appended;
            // A plain line pushes out the oldest one once the log is full; a direct line does not,
            // so it can take the log past kMaxLogLines.
            if (change.kind == Change::Kind::Line && logLines_.size() > kMaxLogLines) {
                logLines_.removeFirst();
                ++removed;
            }
            break;
        case Change::Kind::SessionStarted:
            if (!removeSession(change.text)) {
                sessionPlaces_.insert(change.text, nextSessionPlace_);
                sessionOrder_.emplace(nextSessionPlace_++, change.text);
            }
            sessionsChanged = true;
            break;
        // removeSession() has to stand on the left of the ||: on the right it would be skipped as
        // soon as an earlier change had set sessionsChanged, and the id would stay in the list.
        case Change::Kind::SessionEnded: sessionsChanged = removeSession(change.text) || sessionsChanged; break;
        case Change::Kind::ClearSessions:
            // Clearing an empty list is no change and causes no signal. nextSessionPlace_ is not
            // reset, so later sessions still sort by their start.
            sessionsChanged = sessionsChanged || !sessionOrder_.empty();
            sessionOrder_.clear();
            sessionPlaces_.clear();
            break;
        case Change::Kind::Lamp:
            if (!firstLamp && change.color != shownLamp_)
                firstLamp = change.color;
            lastLamp = change.color;
            break;
        }
    }
    if (appended > 0) {
        // Lines appended and removed within the batch were never shown.
        const qsizetype shown = appended - std::max<qsizetype>(0, removed - oldLines);
        // With 90 old lines and 120 new ones, 110 are removed, 20 of them from this batch; shown
        // is 120 - 20 = 100, which is what mid() takes from the end.
        emit logChanged(removed, logLines_.mid(logLines_.size() - shown));
    }
    if (sessionsChanged)
        emit sessionListChanged();
    // With green shown and a batch of red then green, this emits red and then green. If the batch
    // holds only red, both values are red, and the second finds it already shown and is skipped.
    for (const std::optional<LampColor> &lamp : {firstLamp, lastLamp})
        if (lamp && *lamp != shownLamp_) {
            shownLamp_ = *lamp;
            emit lampChanged(*lamp);
        }
}

// Gives the list as of the last applied batch; a session whose start is still queued is not in it.
QStringList HttpServerControl::sessionIds() const
{
    QStringList ids;
    ids.reserve(qsizetype(sessionOrder_.size()));
    for (const auto &[place, id] : sessionOrder_)
        ids.append(id);
    return ids;
}

bool HttpServerControl::endSession(const QString &sessionId)
{
    // The list is not touched here: an entry leaves it when the end is reported through
    // updateSessionList().
    return server_.endSession(sessionId);
}

void HttpServerControl::addEchoReply(const QString &address)
{
    echoReplies_.append(address);
}

void HttpServerControl::sendEcho()
{
    const QString host = localAddressListText();
    try {
        // With several addresses the first one answers for the station.
        const QString first = host.split(QStringLiteral("\r\n")).constFirst();
        // split() gives one empty entry for an empty text, so constFirst() has something to return
        // and the missing address shows up here.
        if (first.isEmpty())
            throw std::runtime_error("no local address");
        addEchoReply(echo_(first, kEchoTimeout));
    } catch (const std::exception &) {
        // A failed echo does not stop the switching. It leaves a line in the log whatever the log
        // switch says, and an entry with the whole address list among the replies.
        logDirectly(QStringLiteral("Host not reachable !"));
        echoReplies_.append(QStringLiteral("Ping Error on ") + host);
    }
}

void HttpServerControl::toggleActive()
{
    active_ = !active_;
    caption_ = QLatin1String(active_ ? "HTTP-Server active" : "HTTP-Server inactive") + QStringLiteral(" IP:")
        + localAddressListText();
    emit captionChanged(caption_);

    // Queued rather than done at once, so that session changes already waiting are applied first
    // and then cleared with the rest.
    enqueue({Change::Kind::ClearSessions, {}});

    sendEcho();

    // The folder is only required when the server is not listening: a running server can still be
    // switched off after its root has vanished.
    if (!server_.listening() && !QFileInfo(settings_.root).isDir()) {
        addLogLine(QStringLiteral("Web root folder (%1) not found.").arg(settings_.root));
        active_ = false;
    } else if (active_) {
        switchOn();
    } else {
        switchOff();
    }
    // Comes last, because a missing folder or a refused start has set active_ back to false by
    // then.
    emit activeChanged(active_);
}

void HttpServerControl::switchOn()
{
    bool isNumber = false;
    quint16 port = settings_.port.trimmed().toUShort(&isNumber);
    // Text that is no number, or one above 65535, falls back to 80. "0" is a valid number and
    // passes through.
    if (!isNumber)
        port = 80;
    // Read before the steps that can fail, so that the line written by refuse() follows the
    // current setting.
    logEnabled_ = settings_.enableLog;
    server_.setSessionsEnabled(manageSessions_);
    // The handler copies these values, so changes made in the window to the index, the root or the
    // session switch wait for the next activation.
    HttpRunSettings run;
    run.root = QFileInfo(settings_.root).absoluteFilePath();
    run.stationFolder = programPath_;
    run.index = index_;
    run.authentication = settings_.authentication;
    run.manageSessions = manageSessions_;
    // The user name and the live switch may have come from the settings file since they were last set.
    handler_.setCredentials(settings_.userName, password_);
    handler_.setLiveStreamAllowed(settings_.liveStream);
    const auto refuse = [this](const char *kind, const char *what) {
        active_ = false;
        addLogLine(QStringLiteral("Exception %1 in Activate. Error is:\"%2\".")
                       .arg(QLatin1String(kind), QString::fromStdString(what)));
    };
    try {
        std::optional<TlsFiles> tls;
        if (settings_.https) {
            tls = tlsFiles();
            // Named to the handler so that keptPrivate() holds them back even when they lie below
            // the web root.
            run.privateFiles = {tls->certificate, tls->privateKey};
        }
        // Must come before listen(): the handler reads its run settings without a lock, so they
        // have to be complete before the first request.
        handler_.setRunSettings(run);
        server_.setTls(tls);
        server_.listen(port);
        if (tls) {
            const QString fingerprint = certificateFingerprint(tls->certificate);
            // The member is assigned before the signal goes out, so a slot that calls
            // fingerprint() already sees the new value.
            if (fingerprint != fingerprint_)
                emit fingerprintChanged(fingerprint_ = fingerprint);
        }
        setHttpLamp(LampColor::Green);
        // Shows server_.port() and not the configured number, since for "0" the real one is known
        // only after listen().
        addLogLine(QStringLiteral("Listening for %1 connections on %2:%3.")
                       .arg(QLatin1String(tls ? "HTTPS" : "HTTP"), kListenAddress)
                       .arg(server_.port()));
        if (settings_.authentication && password_.isEmpty()) {
            addLogLine(kPasswordMissing);
            // The line above reaches the window only with logging on; this one goes to the
            // station's log in either case.
            stationLog().warning(kPasswordMissing);
        }
    } catch (const ListenError &e) {
        refuse(ListenError::kind, e.what());
    } catch (const TlsError &e) {
        // This handler also covers the steps after listen(), so the server is stopped in case it
        // is already listening.
        server_.stop();
        refuse(TlsError::kind, e.what());
    }
}

TlsFiles HttpServerControl::tlsFiles() const
{
    const TlsFiles named{settings_.certificate.trimmed(), settings_.privateKey.trimmed()};
    // The station's own certificate is used only when both names are blank; it is requested for
    // the computer's name and the local addresses.
    if (named.certificate.isEmpty() && named.privateKey.isEmpty())
        return ensureSelfSignedCertificate(programPath_, {localComputerName()},
                                           localAddressListText().split(QStringLiteral("\r\n")));
    return named;
}

void HttpServerControl::switchOff()
{
    server_.stop();
    // Set after stop(), because connectionClosed() turns the lamp green when the last connection
    // ends; queued behind that, grey is the colour that remains.
    setHttpLamp(LampColor::Grey);
    addLogLine(QStringLiteral("Stop listening."));
}

std::optional<TranslatedText> HttpServerControl::writeLogFile() const
{
    QString text;
    // Takes the lines already applied by flush(); those still queued are not written. There is no
    // lock, so this belongs on the object's own thread.
    for (const QString &line : logLines_)
        text += line + QStringLiteral("\r\n");
    return writeFileAtomically(logFilePath(), toWindows1252(text), Durability::Transient);
}

} // namespace vorlinex
