#pragma once

// What the HTTP layer hands to the request handling and what it gets back:
// the request as read from the wire, the reply to send, a visitor's session,
// and the events the layer raises. Free of the wire library so that the
// handling compiles quickly and can be reasoned about on its own.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace vorlinex {

using HttpParameters = QList<QPair<QString, QString>>;

// The value of the first parameter with this name (letter case ignored), or
// an empty text.
QString parameterValue(const HttpParameters &parameters, const QString &name);

// One visitor's session. The layer owns its bookkeeping (id, address, last
// use); the handling keeps its name=value data under the session's own lock.
class HttpSession {
public:
    HttpSession(QString id, QString peerAddress) : id_(std::move(id)), peerAddress_(std::move(peerAddress)) {}

    const QString &id() const { return id_; }
    const QString &peerAddress() const { return peerAddress_; }

    // Guards values(); take it for every read or change of the data.
    std::mutex &lock() const { return lock_; }
    HttpParameters &values() { return values_; }
    // Only with lock() held.
    QString value(const QString &name) const { return parameterValue(values_, name); }
    void setValue(const QString &name, const QString &value);

private:
    const QString id_;
    const QString peerAddress_;
    mutable std::mutex lock_;
    HttpParameters values_;
};

// An open file descriptor, closed with the object.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept;
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    ~FileDescriptor();

    bool valid() const { return fd_ >= 0; }
    int get() const { return fd_; }

private:
    int fd_ = -1;
};

struct HttpRequest {
    QString method;            // upper case
    QString document;          // the URL path, percent-decoded, without the query
    HttpParameters parameters; // from the query and a form post's body
    QString userName;          // from a Basic "Authorization" header, else empty
    QString password;
    QString peerAddress;
    quint16 peerPort = 0;
    QByteArray range; // the "Range" header, empty without one
    // The request's session; empty while session handling is off or after
    // the session ended.
    std::shared_ptr<HttpSession> session;
    // Creates a session for this request (when session handling is on and it
    // has none) and puts its cookie into the reply; empty otherwise.
    std::function<std::shared_ptr<HttpSession>()> startSession;
    // Ends the request's session (raising the session end).
    std::function<void()> endSession;
};

// A reply of live pictures, sent as they come rather than at once.
enum class LiveReply {
    None,
    // Every picture as one part of a multipart reply, for as long as the visitor stays.
    Stream,
    // The next picture alone. Until it comes the reply stands for the answer
    // when none comes in time.
    Picture,
};

struct HttpReply {
    int status = 200;
    QByteArray contentType = QByteArrayLiteral("text/html");
    QByteArray body;
    // Non-empty: a 401 with the Basic challenge for this realm.
    QString realm;
    // When valid, the reply's content is fileLength bytes of this open file
    // from fileOffset on (for HEAD only their count is announced).
    FileDescriptor file;
    qint64 fileOffset = 0;
    qint64 fileLength = 0;
    // "bytes first-last/size" for a part of a file, "bytes */size" for a
    // range past its end; empty otherwise.
    QByteArray contentRange;
    // Called after the file's bytes went out completely, with their count.
    std::function<void(qint64 bytesSent)> fileSent;
    // A session id for the "Set-Cookie" header, when a session was started.
    QString sessionCookie;
    LiveReply live = LiveReply::None;
    // Called when a live reply's connection ends: how long it was open, and
    // how many pictures and bytes of them went out whole.
    std::function<void(std::chrono::milliseconds open, qint64 pictures, qint64 bytes)> liveSent;
};

// The reason phrase the station's layer sends with a status code.
QByteArray reasonPhrase(int status);

inline constexpr const char *kSessionCookieName = "IDHTTPSESSIONID";

// The events of the layer. Called on the server's threads, except the
// session events, which come on whatever thread ends or starts a session.
class HttpServerEvents {
public:
    virtual ~HttpServerEvents() = default;
    virtual void connectionOpened() = 0;
    virtual void connectionClosed() = 0;
    // "GET", "POST" and "HEAD".
    virtual void answerRequest(HttpRequest &request, HttpReply &reply) = 0;
    // Any other method: nothing is sent, the connection closes.
    virtual void otherMethodReceived(const HttpRequest &request) = 0;
    virtual void statusReported(const QString &message) = 0;
    virtual void sessionStarted(HttpSession &session) = 0;
    virtual void sessionEnded(HttpSession &session) = 0;
};

} // namespace vorlinex
