#pragma once

// The HTTP server window's logic without its widgets: switching the server
// on and off, the request log (at most 100 lines) and the session list, and
// the lamp. Connection threads report through queued calls, so every change
// of the log, the session list and the lamp happens on this object's thread
// in the order it was made.

#include "base/clock.h"
#include "base/lamp_colors.h"
#include "http/http_server.h"
#include "http/request_handler.h"
#include "settings/station_settings.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vorlinex {

class HttpServerControl final : public QObject, private HttpEventSink {
    Q_OBJECT
public:
    static constexpr int kMaxLogLines = 100;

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

    // Toggles the server (acActivate), with every step of the switch.
    void acActivateExecute();
    bool isActive() const { return active_; }
    bool listening() const { return server_.listening(); }
    // The port listened on (the configured one, or the system's pick for "0").
    quint16 listeningPort() const { return server_.port(); }
    const QString &caption() const { return caption_; }

    // The request log and the session list as the window shows them.
    const QStringList &logLines() const { return logLines_; }
    const QStringList &sessionIds() const { return sessionIds_; }
    // lstreplies: the addresses learned from echo requests.
    const QStringList &echoReplies() const { return lstreplies_; }

    // From the window's own thread too: queued behind the lines of the connections.
    void AddLogLine(const QString &line) override;
    // Adds the id of a started session, removes that of an ended one. An id
    // is never added back at its end (the switch empties the list before
    // the sessions end).
    void ToggleSessionEntry(const QString &sessionId, bool started) override;
    // Ends the session (the window's double-click); false when it is gone.
    bool endSession(const QString &sessionId);

    QString logFilePath() const { return programPath_ + QStringLiteral("HttpLogs.txt"); }
    // Writes the request log to "HttpLogs.txt"; an error text on failure.
    std::optional<QString> writeLogFile() const;

signals:
    void logLineAppended(const QString &line);
    void firstLogLineRemoved();
    void sessionEntryAdded(const QString &sessionId);
    void sessionEntryRemoved(const QString &sessionId);
    void sessionListCleared();
    void lampChanged(LampColor color);
    void activeChanged(bool active);
    void captionChanged(const QString &caption);

private:
    void setHttpLamp(LampColor color) override;
    void appendLogLine(const QString &line, bool limited);
    void logDirectly(const QString &line);
    void ICMPReply(const QString &address);
    void sendEcho();
    void switchOn();
    void switchOff();

    HttpSettings &settings_;
    const QString programPath_;
    RequestHandler handler_;
    HttpServer server_;
    EchoRequest echo_;

    QString index_ = QStringLiteral("index.html");
    bool manageSessions_ = false;
    QString password_;

    bool active_ = false;
    QString caption_;
    std::atomic<bool> LogEnabled{false};
    // Serialises the changes of the log and the session list, so that they
    // reach this object's thread in the order they were made.
    std::mutex LogLock;
    QStringList logLines_;
    QStringList sessionIds_;
    QStringList lstreplies_;
};

} // namespace vorlinex
