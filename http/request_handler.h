#pragma once

// The answers to the requests of the station's HTTP server: files from the
// root folder with an index file for folders, Basic authentication, the
// visitor sessions and their small page, and a request-log line for each
// request and session event.

#include "base/clock.h"
#include "base/lamp_colors.h"
#include "http/http_exchange.h"
#include "http/live_stream.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <optional>

namespace vorlinex {

// Where the handling reports to the HTTP server window. Called on the
// server's threads and the session-cleaning thread.
class HttpEventSink {
public:
    virtual ~HttpEventSink() = default;
    virtual void addLogLine(const QString &line) = 0;
    // Whether addLogLine keeps lines at all: a line nobody keeps need not be written.
    virtual bool logging() const = 0;
    // A session started (its id joins the session list) or ended (it leaves).
    virtual void updateSessionList(const QString &sessionId, bool started) = 0;
    virtual void setHttpLamp(LampColor color) = 0;
};

// The window's settings that change only while the server is off.
struct HttpRunSettings {
    QString root; // "Root"
    // The station folder, whose own files are never served whatever the root.
    QString stationFolder;
    // Further files never served wherever they lie (the certificate and key
    // the user named for HTTPS).
    QStringList privateFiles;
    QString index = QStringLiteral("index.html"); // "Index"
    bool authentication = false;                  // "Require authentication"
    bool manageSessions = false;                  // "Manage user sessions"
};

class RequestHandler final : public HttpServerEvents {
public:
    RequestHandler(HttpEventSink &sink, const Clock &clock);

    // Only while the server is off.
    void setRunSettings(const HttpRunSettings &settings);
    const HttpRunSettings &runSettings() const { return settings_; }
    // The user may change these at any time; each request reads the latest.
    void setCredentials(const QString &userName, const QString &password);
    // The live addresses answer only while allowed, and only with a stream to show.
    void setLiveStream(const LiveStream *stream) { liveStream_ = stream; }
    void setLiveStreamAllowed(bool allowed) { liveStreamAllowed_ = allowed; }

    void connectionOpened() override;
    void connectionClosed() override;
    void answerRequest(HttpRequest &request, HttpReply &reply) override;
    void otherMethodReceived(const HttpRequest &request) override;
    void statusReported(const QString &message) override;
    void sessionStarted(HttpSession &session) override;
    void sessionEnded(HttpSession &session) override;

private:
    // Counts the request in its session, starting one when it has none.
    void countSessionView(HttpRequest &request);
    // The small page below "/session": the session's data, a form to add to
    // it, and "?action=close" to end it.
    void buildSessionsPage(HttpRequest &request, HttpReply &reply);
    // The stream of live pictures or the next one alone; false when the
    // document is neither of their addresses.
    bool answerLive(const HttpRequest &request, HttpReply &reply);
    bool credentialsMatch(const QString &userName, const QString &password) const;
    // Root + document expanded; for a folder with an index file, that file.
    QString localPath(const QString &document) const;
    bool insideRoot(const QString &canonicalPath) const;
    // The station's own files in its folder, the private files, and anything
    // hidden below the root: answered as if absent.
    bool keptPrivate(const QString &canonicalPath) const;
    // Answers with the file the document names (200, 403 or 500); false
    // when there is none to answer with.
    bool answerWithFile(const HttpRequest &request, HttpReply &reply);
    // The same for a path below the root without links; empty when that
    // cannot be told this way.
    std::optional<bool> answerBelowRoot(const HttpRequest &request, HttpReply &reply, QString path);
    // The same by names alone, where the file cannot be opened by the name asked for.
    bool answerWithFileByName(const HttpRequest &request, HttpReply &reply);
    void replyWithFile(const HttpRequest &request, HttpReply &reply, const QString &path, const QString &canonicalPath);
    void replyWithOpenFile(const HttpRequest &request, HttpReply &reply, const QString &path, FileDescriptor file,
                           qint64 size);
    QString dateTimeText(const QDateTime &at) const;

    HttpEventSink &sink_;
    const Clock &clock_;
    HttpRunSettings settings_;
    // The root with symlinks resolved and a trailing '/', fixed at activation;
    // empty when the root does not exist.
    QString canonicalRoot_;
    // The station folder with symlinks resolved and a trailing '/', fixed at activation.
    QString canonicalStationFolder_;
    // The private files with symlinks resolved, fixed at activation.
    QStringList canonicalPrivateFiles_;
    // The root as written, cleaned, and opened, fixed at activation.
    QString cleanRoot_;
    FileDescriptor rootFolder_;
    std::mutex connectionsMutex_;
    int openConnections_ = 0; // under connectionsMutex_
    mutable std::mutex credentialsMutex_;
    QString userName_;
    QString password_;
    const LiveStream *liveStream_ = nullptr;
    std::atomic<bool> liveStreamAllowed_{true};
};

// The password field's start value, as the installation configures it: the
// environment variable VORLINEX_HTTP_PASSWORD, else the first line of the file
// named by VORLINEX_HTTP_PASSWORD_FILE; empty otherwise.
QString configuredHttpPassword();

} // namespace vorlinex
