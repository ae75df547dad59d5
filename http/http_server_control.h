#pragma once

// The HTTP server window's logic without its widgets: switching the server
// on and off, the request log (at most 100 lines) and the session list, and
// the lamp. The server's threads report through a queue: every change of the
// log, the session list and the lamp reaches this object's thread in the
// order it was made, in batches at most a few times a second, so that a
// flood of requests costs the user interface a few list updates, not one
// (with a scroll) per request.

#include "base/clock.h"
#include "base/lamp_colors.h"
#include "base/station_files.h"
#include "base/translated_text.h"
#include "http/http_server.h"
#include "http/request_handler.h"
#include "settings/station_settings.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vorlinex {

class HttpServerControl final : public QObject, private HttpEventSink {
    Q_OBJECT
public:
    static constexpr int kMaxLogLines = 100;
    // The batches of changes: at most kFlushBurst at once, then one per
    // kFlushSpacing.
    static constexpr std::chrono::milliseconds kFlushSpacing{250};
    static constexpr double kFlushBurst = 2;

    // The echo request: the replying address or "0.0.0.0"; throws on failure.
    using EchoRequest = std::function<QString(const QString &host, std::chrono::milliseconds timeout)>;

    HttpServerControl(HttpSettings &settings, QString programPath, const Clock &clock, HttpServerLimits limits = {},
                      SessionTiming sessionTiming = {}, QObject *parent = nullptr);
    ~HttpServerControl() override;

    // The settings of the window that are not stored in the settings file.
    void setIndex(const QString &index) { index_ = index; }
    const QString &index() const { return index_; }
    void setManageSessions(bool on) { manageSessions_ = on; }
    bool manageSessions() const { return manageSessions_; }
    // User name and password apply to the next request, also while listening.
    void setUserName(const QString &userName);
    void setPassword(const QString &password);
    const QString &password() const { return password_; }

    void setEchoRequest(EchoRequest echo) { echo_ = std::move(echo); }

    // The live pictures the server shows at its live addresses.
    LiveStream &liveStream() { return liveStream_; }
    // "Live-Stream erlauben": applies to the next request, also while listening.
    void setLiveStreamAllowed(bool allowed);

    // Switches the server on when it is off and off when it is on, with
    // every step of the switch.
    void toggleActive();
    bool isActive() const { return active_; }
    bool listening() const { return server_.listening(); }
    // The port listened on (the configured one, or the system's pick for "0").
    quint16 listeningPort() const { return server_.port(); }
    const QString &caption() const { return caption_; }
    // The SHA-256 fingerprint of the certificate served over HTTPS, known
    // from the first activation with HTTPS on; empty before.
    const QString &fingerprint() const { return fingerprint_; }

    // The request log and the session list as the window shows them.
    const QStringList &logLines() const { return logLines_; }
    QStringList sessionIds() const;
    // The addresses learned from echo requests.
    const QStringList &echoReplies() const { return echoReplies_; }

    // From the window's own thread too: queued behind the lines of the server.
    void addLogLine(const QString &line) override;
    // Adds the id of a started session, removes that of an ended one. An id
    // is never added back at its end (the switch empties the list before
    // the sessions end).
    void updateSessionList(const QString &sessionId, bool started) override;
    // Ends the session (the window's double-click); false when it is gone.
    bool endSession(const QString &sessionId);

    QString logFilePath() const { return programPath_ + stationFileName(StationFile::HttpLog); }
    // Writes the request log to "HttpLogs.txt"; an error text on failure.
    std::optional<TranslatedText> writeLogFile() const;

signals:
    // A batch changed the log: its first removedFirst lines went, and these
    // lines (the batch's newest, those still in the log) were appended.
    void logChanged(qsizetype removedFirst, const QStringList &appended);
    // A batch changed the session list; sessionIds() has the new one.
    void sessionListChanged();
    // The lamp's colour when it differs from the one shown: a batch brings
    // its first change and its last.
    void lampChanged(LampColor color);
    void activeChanged(bool active);
    void captionChanged(const QString &caption);
    void fingerprintChanged(const QString &fingerprint);

private:
    // One change of the log, the session list or the lamp, as it was made.
    struct Change {
        enum class Kind { Line, DirectLine, SessionStarted, SessionEnded, ClearSessions, Lamp };
        Kind kind;
        QString text;
        LampColor color = LampColor::Grey;
    };

    void setHttpLamp(LampColor color) override;
    bool logging() const override { return logEnabled_; }
    void enqueue(Change change);
    // On this object's thread: applies the queued changes now, or later
    // when the last batches came too recently.
    void scheduleFlush();
    void flush();
    void logDirectly(const QString &line);
    void addEchoReply(const QString &address);
    void sendEcho();
    void switchOn();
    // The named certificate and key, or the station's own (made on first use).
    TlsFiles tlsFiles() const;
    void switchOff();

    HttpSettings &settings_;
    const QString programPath_;
    RequestHandler handler_;
    LiveStream liveStream_;
    HttpServer server_;
    EchoRequest echo_;

    QString index_ = QStringLiteral("index.html");
    bool manageSessions_ = false;
    QString password_;

    bool active_ = false;
    QString caption_;
    QString fingerprint_;
    std::atomic<bool> logEnabled_{false};
    // Serialises the changes of the log, the session list and the lamp into
    // pending_, so that they reach this object's thread in the order they
    // were made.
    std::mutex pendingMutex_;
    std::vector<Change> pending_; // under pendingMutex_
    bool flushRequested_ = false; // under pendingMutex_
    QTimer flushTimer_;
    double flushTokens_ = kFlushBurst;
    std::chrono::steady_clock::time_point tokensAt_ = std::chrono::steady_clock::now();

    QStringList logLines_;
    // The open sessions' ids in the order they started, and each id's place.
    std::map<quint64, QString> sessionOrder_;
    QHash<QString, quint64> sessionPlaces_;
    quint64 nextSessionPlace_ = 0;
    LampColor shownLamp_ = LampColor::Grey;
    QStringList echoReplies_;
};

} // namespace vorlinex
