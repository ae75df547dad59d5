#include "http/http_server.h"

#include "http/tls_stream.h"

#include <QByteArray>

#include <atomic>
// With the address sanitizer the compiler sees the parser's empty optional
// as possibly uninitialised: a false alarm inside the library.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#pragma GCC diagnostic pop
#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <list>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <optional>
#include <pthread.h>
#include <string_view>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace vorlinex {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace ssl = boost::asio::ssl;
using tcp = asio::ip::tcp;
using SteadyClock = std::chrono::steady_clock;
using boost::system::error_code;

namespace {

QByteArray toBytes(beast::string_view s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

// name=value pairs of a query or form body; "+" stands for a blank.
void addFormParameters(HttpParameters &parameters, const QByteArray &text)
{
    for (const QByteArray &pair : text.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        auto decode = [](QByteArray part) {
            return QString::fromUtf8(QByteArray::fromPercentEncoding(part.replace('+', ' ')));
        };
        if (eq < 0)
            parameters.append({decode(pair), QString()});
        else
            parameters.append({decode(pair.left(eq)), decode(pair.mid(eq + 1))});
    }
}

void readBasicCredentials(beast::string_view header, HttpRequest &request)
{
    const QByteArray value = toBytes(header).trimmed();
    const qsizetype space = value.indexOf(' ');
    if (space < 0 || value.left(space).toLower() != "basic")
        return;
    const auto decoded =
        QByteArray::fromBase64Encoding(value.mid(space + 1).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return;
    const QByteArray &pair = decoded.decoded;
    const qsizetype colon = pair.indexOf(':');
    if (colon < 0)
        return;
    request.userName = QString::fromUtf8(pair.left(colon));
    request.password = QString::fromUtf8(pair.mid(colon + 1));
}

QList<QString> sessionCookies(const http::request<http::string_body> &message)
{
    QList<QString> ids;
    const auto [first, last] = message.equal_range(http::field::cookie);
    for (auto field = first; field != last; ++field)
        for (const QByteArray &cookie : toBytes(field->value()).split(';')) {
            const QByteArray c = cookie.trimmed();
            const QByteArray prefix = QByteArray(kSessionCookieName) + '=';
            if (c.startsWith(prefix))
                ids.append(QString::fromLatin1(c.mid(prefix.size())));
        }
    return ids;
}

HttpRequest requestFrom(const http::request<http::string_body> &message)
{
    HttpRequest request;
    request.method = QString::fromLatin1(toBytes(message.method_string())).toUpper();
    QByteArray target = toBytes(message.target());
    // An absolute target ("http://host/path") names its path after the authority.
    if (const qsizetype scheme = target.indexOf("://"); scheme > 0 && scheme < target.indexOf('/') + 1) {
        const qsizetype path = target.indexOf('/', scheme + 3);
        target = path < 0 ? QByteArray("/") : target.mid(path);
    }
    const qsizetype question = target.indexOf('?');
    const QByteArray path = question < 0 ? target : target.left(question);
    request.document = QString::fromUtf8(QByteArray::fromPercentEncoding(path));
    if (question >= 0)
        addFormParameters(request.parameters, target.mid(question + 1));
    if (request.method == QLatin1String("POST")
        && toBytes(message[http::field::content_type]).toLower().startsWith("application/x-www-form-urlencoded"))
        addFormParameters(request.parameters, QByteArray::fromStdString(message.body()));
    if (const auto it = message.find(http::field::authorization); it != message.end())
        readBasicCredentials(it->value(), request);
    // A range asked for on the condition that the file is unchanged can never
    // be granted: the station gives out no validators to compare with. Two
    // "Range" fields are no valid request for a part either.
    if (message.count(http::field::range) == 1 && message.count(http::field::if_range) == 0)
        request.range = toBytes(message[http::field::range]);
    return request;
}

// The reply's status line and header fields as they go on the wire; a
// stream of live pictures has no length.
std::string replyHeader(const HttpReply &reply, std::optional<std::uint64_t> contentLength)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status)
        + "\r\nServer: Vorlinex\r\nConnection: close\r\nContent-Type: " + reply.contentType + "\r\n";
    if (contentLength)
        head += "Content-Length: " + QByteArray::number(qulonglong(*contentLength)) + "\r\n";
    // A live picture is out of date at once: no cache may keep it.
    if (reply.live != LiveReply::None)
        head += "Cache-Control: no-cache, no-store, must-revalidate\r\nPragma: no-cache\r\n";
    // Every file may be asked for in parts: a player seeks in a video so.
    if (reply.file.valid())
        head += "Accept-Ranges: bytes\r\n";
    if (!reply.contentRange.isEmpty())
        head += "Content-Range: " + reply.contentRange + "\r\n";
    if (!reply.realm.isEmpty()) {
        QString realm = reply.realm;
        realm.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        head += "WWW-Authenticate: Basic realm=\"" + realm.toUtf8() + "\", charset=\"UTF-8\"\r\n";
    }
    if (!reply.sessionCookie.isEmpty())
        head += QByteArray("Set-Cookie: ") + kSessionCookieName + '=' + reply.sessionCookie.toLatin1() + "; Path=/\r\n";
    head += "\r\n";
    return head.toStdString();
}

// The send buffer of a live stream's connection (the system doubles it).
constexpr int kLiveSendBuffer = 256 * 1024;

// A file goes through TLS in pieces of this size, each read just before it is sent.
constexpr std::size_t kTlsFileChunk = 64 * 1024;

// What a client speaking plain HTTP to the HTTPS port gets before the
// connection is closed: a short answer it can show, rather than silence.
const std::string &plainRequestAnswer()
{
    static const std::string answer = [] {
        const std::string note = "This port speaks HTTPS: use https://\r\n";
        return "HTTP/1.1 400 Bad Request\r\nServer: Vorlinex\r\nConnection: close\r\nContent-Type: text/plain\r\n"
               "Content-Length: "
            + std::to_string(note.size()) + "\r\n\r\n" + note;
    }();
    return answer;
}

// The client sent a plain HTTP request where the handshake should be.
bool plainHttpRequest(const error_code &ec)
{
    return ec.category() == asio::error::get_ssl_category()
        && ERR_GET_REASON(static_cast<unsigned long>(ec.value())) == SSL_R_HTTP_REQUEST;
}

// The client closed its end, with or without saying goodbye first.
bool closedByClient(const error_code &ec)
{
    return ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::connection_reset
        || ec == asio::error::operation_aborted;
}

bool outOfDescriptors(const error_code &ec)
{
    return ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space || ec == asio::error::no_memory
        || ec == error_code(ENFILE, boost::system::system_category());
}

// The open connections of each client address, for the cap per address.
class AddressCounts {
public:
    explicit AddressCounts(int limit) : limit_(limit) {}

    // False when the address already has its limit of connections.
    bool admit(std::uint32_t address)
    {
        std::lock_guard guard(mutex_);
        int &count = counts_[address];
        if (count >= limit_)
            return false;
        ++count;
        return true;
    }
    void release(std::uint32_t address)
    {
        std::lock_guard guard(mutex_);
        const auto it = counts_.find(address);
        if (it != counts_.end() && --it->second <= 0)
            counts_.erase(it);
    }

private:
    const int limit_;
    std::mutex mutex_;
    std::unordered_map<std::uint32_t, int> counts_;
};

// Opens one of the listening sockets that share the port; on failure it
// names the step that failed. Together they queue no more connections than
// one socket would: a burst from one client waits in the queue in front of a
// fresh visitor, and each socket's queue is drained by one thread only.
const char *listenShared(tcp::acceptor &acceptor, const tcp::endpoint &at, int sharers, error_code &ec)
{
    if (acceptor.open(at.protocol(), ec); ec)
        return "Could not open socket";
    // Closed on exec, like the connections it accepts; non-blocking, as it is
    // only read from when ready.
    ::fcntl(acceptor.native_handle(), F_SETFD, FD_CLOEXEC);
    if (acceptor.non_blocking(true, ec); ec)
        return "Could not listen";
    acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (acceptor.set_option(asio::detail::socket_option::boolean<SOL_SOCKET, SO_REUSEPORT>(true), ec); ec)
        return "Could not listen";
    if (acceptor.bind(at, ec); ec)
        return "Could not bind socket";
    if (acceptor.listen(std::max(128, asio::socket_base::max_listen_connections / sharers), ec); ec)
        return "Could not listen";
    return nullptr;
}

} // namespace

struct HttpServer::Impl {
    struct Worker;
    class Connection;

    Impl(HttpServerEvents &events, HttpServerLimits limits, SessionTiming timing, LiveStream *liveStream)
        : events(events), limits(limits), sessionTiming(std::move(timing)),
          addressCounts(limits.maxConnectionsPerAddress), liveStream(liveStream)
    {
    }

    void attachSession(HttpRequest &request, HttpReply &reply, const QList<QString> &cookieIds);

    HttpServerEvents &events;
    const HttpServerLimits limits;
    const SessionTiming sessionTiming;
    bool sessionsOn = false;          // changed only while off
    std::optional<TlsFiles> tlsFiles; // changed only while off
    // Made from tlsFiles at listen(), shared by every connection until stop().
    std::unique_ptr<ssl::context> tls;
    AddressCounts addressCounts;
    LiveStream *const liveStream;

    // One per thread, each with its own event loop and its own connections;
    // present only while listening.
    std::vector<std::unique_ptr<Worker>> workers;
    std::atomic<bool> isListening{false};
    std::atomic<quint16> boundPort{0};

    // Set while listening with sessions on; read on the server's threads,
    // which all end before it is reset.
    std::unique_ptr<SessionList> sessions;
};

// One thread's event loop. Every worker has its own listening socket on the
// server's port and serves the connections it gets to their end, so a
// connection's steps all run on one thread, one at a time.
struct HttpServer::Impl::Worker {
    explicit Worker(Impl &server) : server(server) {}

    void accept();
    void acceptWaiting(const error_code &ec);
    void admit(int fd, const sockaddr_in &peer);
    // On the worker's thread: no more connections, and the open ones are cut.
    void close();
    // On the worker's thread: a new live picture for this worker's viewers.
    void showNewPicture();

    Impl &server;
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    // Out of descriptors: accepting waits a moment for others to close.
    asio::steady_timer retryTimer{io};
    std::list<std::shared_ptr<Connection>> connections;
    // The connections that wait for live pictures, and the worker's
    // listener id at the live stream while it listens.
    std::vector<std::shared_ptr<Connection>> viewers;
    std::optional<quint64> liveListener;
    std::thread thread;
};

// One client's connection: the request is read under a deadline, answered,
// and the connection closed. Idle, it holds a socket, a timer, a parser and
// a small read buffer.
class HttpServer::Impl::Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Worker &worker, tcp::socket socket, const tcp::endpoint &peer)
        : worker_(worker), server_(worker.server), socket_(std::move(socket)), timer_(worker.io),
          peerAddress_(peer.address().to_v4()), peerPort_(peer.port())
    {
        if (server_.tls)
            tls_.emplace(socket_, server_.tls->native_handle());
    }

    void start(std::list<std::shared_ptr<Connection>>::iterator entry);
    // Closes the connection at once; the pending steps end with an error.
    void finish();
    // A stream waiting between two pictures is closed with the end of its
    // parts, so that its viewer sees a complete reply; then finish().
    void close();
    // A new live picture is there; taken at once unless one is being sent.
    void showNewPicture();

private:
    // What is still to be sent: the header (and page), a live picture's
    // shared bytes and what follows them, then the file's bytes.
    struct Outgoing {
        std::string bytes;
        std::shared_ptr<const QByteArray> picture;
        std::string tail;
        std::size_t sent = 0; // of bytes, picture and tail in a row
        FileDescriptor file;
        off_t fileStart = 0;
        off_t fileEnd = 0;
        off_t offset = 0; // the next byte of the file to send
        std::function<void(qint64 bytesSent)> fileSent;
        // The file's piece on its way through TLS, made on first use, and
        // what of it is still to be sent.
        std::unique_ptr<char[]> tlsChunk;
        std::size_t chunkBegin = 0;
        std::size_t chunkEnd = 0;

        // What of the pieces in memory is still to be sent, in their order;
        // those sent already are empty.
        std::array<std::string_view, 3> unsentInMemory() const
        {
            std::array<std::string_view, 3> pieces{
                std::string_view(bytes),
                picture ? std::string_view(picture->constData(), std::size_t(picture->size())) : std::string_view(),
                std::string_view(tail)};
            std::size_t skip = sent;
            for (std::string_view &piece : pieces) {
                const std::size_t done = std::min(skip, piece.size());
                piece.remove_prefix(done);
                skip -= done;
            }
            return pieces;
        }
        // The first of them, empty when all are sent.
        std::string_view nextInMemory() const
        {
            for (const std::string_view piece : unsentInMemory())
                if (!piece.empty())
                    return piece;
            return {};
        }
        bool fileLeft() const { return file.valid() && offset < fileEnd; }
    };

    // Calls f with the stream the connection speaks HTTP over.
    template <typename F>
    void withStream(F &&f)
    {
        if (tls_)
            f(*tls_);
        else
            f(socket_);
    }

    void setDeadline(SteadyClock::time_point at);
    void onDeadline(const error_code &ec);
    void onHandshake(const error_code &ec);
    void readHeader();
    void onRead(const error_code &ec, bool headerOnly);
    void answer();
    void sendReply(bool headOnly, HttpReply &reply);
    void sendError(int status);
    void writeMore();
    void writeMoreTls();
    // The whole reply went out.
    void written();
    // Closes after telling a TLS client that nothing more follows.
    void endGracefully();
    QString peerText() const;

    // A reply of live pictures: the connection is one of the stream's
    // viewers until it ends.
    struct Live {
        LiveReply kind = LiveReply::None;
        bool headOnly = false;
        HttpReply fallback; // a picture's answer when none comes in time
        std::function<void(std::chrono::milliseconds, qint64, qint64)> sent;
        SteadyClock::time_point opened = SteadyClock::now();
        quint64 shownNumber = 0; // the picture being sent or last sent
        qint64 pictures = 0;
        qint64 pictureBytes = 0;
        qint64 sending = 0;   // the size of the picture on its way
        bool waiting = false; // for a picture newer than the last sent
    };
    void startLive(bool headOnly, HttpReply &reply);
    void sendNextPicture();
    void watchForClose();
    Worker &worker_;
    Impl &server_;
    tcp::socket socket_;
    // Over socket_ on the HTTPS port.
    std::optional<TlsStream> tls_;
    asio::steady_timer timer_;
    SteadyClock::time_point deadline_;
    bool timerWaiting_ = false;
    bool timedOut_ = false;
    bool finished_ = false;
    const asio::ip::address_v4 peerAddress_;
    const quint16 peerPort_;
    std::list<std::shared_ptr<Connection>>::iterator entry_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::unique_ptr<Outgoing> out_;
    std::unique_ptr<Live> live_;
};

void HttpServer::Impl::Worker::accept()
{
    acceptor.async_wait(tcp::acceptor::wait_read, [this](const error_code &ec) { acceptWaiting(ec); });
}

// The connections waiting in the queue are taken a few at a time, so that
// during a burst the open ones get their turn on this thread too. They are
// taken with accept4 rather than the library's accept so that their
// descriptors are closed on exec from the start: a program started from the
// station must not hold a visitor's connection open.
void HttpServer::Impl::Worker::acceptWaiting(const error_code &ec)
{
    if (ec || !acceptor.is_open())
        return;
    constexpr int kBatch = 32;
    for (int i = 0; i < kBatch; ++i) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(acceptor.native_handle(), reinterpret_cast<sockaddr *>(&peer), &length,
                                 SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            admit(fd, peer);
            continue;
        }
        const error_code error(errno, boost::system::system_category());
        if (error == asio::error::would_block || error == asio::error::try_again) {
            accept();
            return;
        }
        if (outOfDescriptors(error)) {
            retryTimer.expires_after(std::chrono::milliseconds(50));
            retryTimer.async_wait([this](const error_code &e) { acceptWaiting(e); });
            return;
        }
        // Anything else (a connection reset while it waited) concerns that
        // one connection only.
    }
    asio::post(io, [this] { acceptWaiting({}); });
}

void HttpServer::Impl::Worker::admit(int fd, const sockaddr_in &peer)
{
    const asio::ip::address_v4 address(ntohl(peer.sin_addr.s_addr));
    // Beyond its cap an address gets no answer at all: its connection is
    // closed before anything is read, so it costs next to nothing.
    if (!server.addressCounts.admit(address.to_uint())) {
        ::close(fd);
        return;
    }
    tcp::socket socket(io);
    if (error_code ec; socket.assign(tcp::v4(), fd, ec), ec) {
        ::close(fd);
        server.addressCounts.release(address.to_uint());
        return;
    }
    auto connection =
        std::make_shared<Connection>(*this, std::move(socket), tcp::endpoint(address, ntohs(peer.sin_port)));
    connection->start(connections.insert(connections.end(), connection));
}

void HttpServer::Impl::Worker::close()
{
    error_code ignored;
    acceptor.close(ignored);
    retryTimer.cancel();
    if (liveListener) {
        server.liveStream->removeListener(*liveListener);
        liveListener.reset();
    }
    // finish() takes each one off the list.
    while (!connections.empty())
        std::shared_ptr<Connection>(connections.front())->close();
}

void HttpServer::Impl::Worker::showNewPicture()
{
    // A viewer may end while it is told; the copy keeps the walk valid.
    const std::vector<std::shared_ptr<Connection>> waiting = viewers;
    for (const std::shared_ptr<Connection> &viewer : waiting)
        viewer->showNewPicture();
}

QString HttpServer::Impl::Connection::peerText() const
{
    return QStringLiteral("%1:%2").arg(QString::fromStdString(peerAddress_.to_string())).arg(peerPort_);
}

void HttpServer::Impl::Connection::start(std::list<std::shared_ptr<Connection>>::iterator entry)
{
    entry_ = entry;
    server_.events.connectionOpened();
    error_code ec;
    socket_.non_blocking(true, ec);
    parser_.emplace();
    parser_->header_limit(std::uint32_t(server_.limits.maxHeaderBytes));
    parser_->body_limit(server_.limits.maxBodyBytes);
    // The handshake counts towards the header's time.
    setDeadline(SteadyClock::now() + server_.limits.headerTimeout);
    if (tls_) {
        // TLS writes in records, each smaller than a segment: held back until
        // the previous one is acknowledged, every flight of the handshake and
        // every reply's last record would wait for the client's delayed
        // acknowledgement.
        socket_.set_option(tcp::no_delay(true), ec);
        tls_->untilDone([this] { return tls_->handshake(); },
                        [self = shared_from_this()](const error_code &e) { self->onHandshake(e); });
    } else {
        readHeader();
    }
}

void HttpServer::Impl::Connection::readHeader()
{
    withStream([this](auto &stream) {
        http::async_read_header(
            stream, buffer_, *parser_,
            [self = shared_from_this()](const error_code &e, std::size_t) { self->onRead(e, true); });
    });
}

void HttpServer::Impl::Connection::onHandshake(const error_code &ec)
{
    if (finished_)
        return;
    if (!ec && !timedOut_) {
        readHeader();
        return;
    }
    if (timedOut_) {
        server_.events.statusReported(QStringLiteral("Read time-out, closing the connection of %1.").arg(peerText()));
    } else if (plainHttpRequest(ec)) {
        server_.events.statusReported(QStringLiteral("Plain HTTP request from %1 on the HTTPS port.").arg(peerText()));
        // Whatever the socket takes at once: the answer is small, and the
        // connection is closed either way.
        const std::string &answer = plainRequestAnswer();
        [[maybe_unused]] const ssize_t n =
            ::send(socket_.native_handle(), answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    } else if (!closedByClient(ec)) {
        server_.events.statusReported(
            QStringLiteral("TLS handshake with %1 failed: %2").arg(peerText(), QString::fromStdString(ec.message())));
    }
    finish();
}

// The timer is set again only when the new deadline is earlier than the
// one it waits for; a later one is seen when it fires.
void HttpServer::Impl::Connection::setDeadline(SteadyClock::time_point at)
{
    deadline_ = at;
    if (timerWaiting_ && timer_.expiry() <= at)
        return;
    timerWaiting_ = true;
    timer_.expires_at(at);
    timer_.async_wait([self = shared_from_this()](const error_code &ec) { self->onDeadline(ec); });
}

void HttpServer::Impl::Connection::onDeadline(const error_code &ec)
{
    if (ec == asio::error::operation_aborted || finished_)
        return;
    // A stream waiting for its next picture owes its viewer nothing: the
    // deadline only moves on, and a new picture finds the timer already set.
    if (live_ && live_->kind == LiveReply::Stream && live_->waiting)
        deadline_ = SteadyClock::now() + server_.limits.writeTimeout;
    if (SteadyClock::now() < deadline_) {
        timer_.expires_at(deadline_);
        timer_.async_wait([self = shared_from_this()](const error_code &e) { self->onDeadline(e); });
        return;
    }
    timerWaiting_ = false;
    if (live_ && live_->kind == LiveReply::Picture && live_->waiting) {
        HttpReply fallback = std::move(live_->fallback);
        const bool headOnly = live_->headOnly;
        server_.liveStream->removeViewer();
        std::erase(worker_.viewers, shared_from_this());
        live_.reset();
        sendReply(headOnly, fallback);
        return;
    }
    timedOut_ = true;
    // The pending read or wait ends with an error and closes the connection.
    error_code ignored;
    socket_.cancel(ignored);
}

void HttpServer::Impl::Connection::onRead(const error_code &ec, bool headerOnly)
{
    if (finished_)
        return;
    if (timedOut_) {
        server_.events.statusReported(QStringLiteral("Read time-out, closing the connection of %1.").arg(peerText()));
        finish();
        return;
    }
    if (closedByClient(ec)) {
        finish();
        return;
    }
    if (ec) {
        server_.events.statusReported(
            QStringLiteral("Bad request from %1: %2").arg(peerText(), QString::fromStdString(ec.message())));
        sendError(ec == http::error::header_limit ? 431 : ec == http::error::body_limit ? 413 : 400);
        return;
    }
    if (headerOnly && !parser_->is_done()) {
        setDeadline(SteadyClock::now() + server_.limits.bodyTimeout);
        withStream([this](auto &stream) {
            http::async_read(stream, buffer_, *parser_,
                             [self = shared_from_this()](const error_code &e, std::size_t) { self->onRead(e, false); });
        });
        return;
    }
    try {
        answer();
    } catch (const std::exception &e) {
        server_.events.statusReported(QStringLiteral("Connection failed: %1").arg(QString::fromLocal8Bit(e.what())));
        finish();
    }
}

void HttpServer::Impl::Connection::answer()
{
    const http::request<http::string_body> &message = parser_->get();
    HttpRequest request = requestFrom(message);
    request.peerAddress = QString::fromStdString(peerAddress_.to_string());
    request.peerPort = peerPort_;
    if (request.method != QLatin1String("GET") && request.method != QLatin1String("POST")
        && request.method != QLatin1String("HEAD")) {
        server_.events.otherMethodReceived(request);
        finish();
        return;
    }
    HttpReply reply;
    server_.attachSession(request, reply, sessionCookies(message));
    try {
        server_.events.answerRequest(request, reply);
    } catch (const std::exception &e) {
        reply = HttpReply{};
        reply.status = 500;
        reply.body = QString::fromLocal8Bit(e.what()).toHtmlEscaped().toUtf8();
    }
    const bool headOnly = request.method == QLatin1String("HEAD");
    if (reply.live != LiveReply::None && server_.liveStream)
        startLive(headOnly, reply);
    else
        sendReply(headOnly, reply);
}

void HttpServer::Impl::Connection::startLive(bool headOnly, HttpReply &reply)
{
    parser_.reset();
    buffer_ = beast::flat_buffer();
    live_ = std::make_unique<Live>();
    live_->kind = reply.live;
    live_->headOnly = headOnly;
    live_->sent = std::move(reply.liveSent);
    out_ = std::make_unique<Outgoing>();
    if (live_->kind == LiveReply::Stream) {
        HttpReply head;
        head.live = LiveReply::Stream;
        head.contentType = QByteArrayLiteral("multipart/x-mixed-replace; boundary=") + kLiveBoundary;
        head.sessionCookie = reply.sessionCookie;
        out_->bytes = replyHeader(head, std::nullopt);
        if (headOnly) {
            // Nothing to watch: the header alone, as for any other reply.
            live_->sent = nullptr;
            setDeadline(SteadyClock::now() + server_.limits.writeTimeout);
            writeMore();
            return;
        }
    } else {
        live_->fallback = std::move(reply);
        live_->fallback.live = LiveReply::None;
        live_->fallback.liveSent = nullptr;
    }
    if (live_->kind == LiveReply::Stream) {
        // The system's buffer would take seconds of pictures for a viewer
        // that reads slowly: kept to a few, the newest picture it gets is
        // recent, and one that takes nothing is found out and cut in time.
        const int bufferBytes = kLiveSendBuffer;
        ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
    }
    server_.liveStream->addViewer();
    worker_.viewers.push_back(shared_from_this());
    watchForClose();
    if (live_->kind == LiveReply::Stream) {
        setDeadline(SteadyClock::now() + server_.limits.writeTimeout);
        writeMore();
    } else {
        sendNextPicture();
    }
}

// A viewer between pictures sends nothing, and nothing is sent to it: its
// leaving is seen by reading. What it sends is of no interest.
void HttpServer::Impl::Connection::watchForClose()
{
    socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](const error_code &ec) {
        if (self->finished_)
            return;
        if (ec) {
            self->finish();
            return;
        }
        char ignored[512];
        for (;;) {
            const ssize_t n = ::recv(self->socket_.native_handle(), ignored, sizeof ignored, MSG_DONTWAIT);
            if (n > 0)
                continue;
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            self->finish();
            return;
        }
        self->watchForClose();
    });
}

void HttpServer::Impl::Connection::showNewPicture()
{
    if (live_ && live_->waiting && !finished_)
        sendNextPicture();
}

// The newest picture, skipping those that came while the previous one was
// on its way; a stream with nothing to send waits without a deadline.
void HttpServer::Impl::Connection::sendNextPicture()
{
    Live &live = *live_;
    const LiveFrame frame = server_.liveStream->latest();
    if (!frame.jpeg || frame.number == live.shownNumber) {
        live.waiting = true;
        if (live.kind == LiveReply::Picture)
            setDeadline(live.opened + server_.limits.livePictureWait);
        return;
    }
    live.waiting = false;
    live.shownNumber = frame.number;
    live.sending = frame.jpeg->size();
    out_ = std::make_unique<Outgoing>();
    if (live.kind == LiveReply::Stream) {
        out_->bytes =
            QByteArray(QByteArrayLiteral("--") + kLiveBoundary + "\r\nContent-Type: image/jpeg\r\nContent-Length: "
                       + QByteArray::number(frame.jpeg->size()) + "\r\n\r\n")
                .toStdString();
        out_->picture = frame.jpeg;
        out_->tail = "\r\n";
    } else {
        HttpReply head;
        head.live = LiveReply::Picture;
        head.contentType = QByteArrayLiteral("image/jpeg");
        head.sessionCookie = live.fallback.sessionCookie;
        out_->bytes = replyHeader(head, std::uint64_t(frame.jpeg->size()));
        if (!live.headOnly)
            out_->picture = frame.jpeg;
    }
    setDeadline(SteadyClock::now() + server_.limits.writeTimeout);
    writeMore();
}

void HttpServer::Impl::Connection::written()
{
    if (!live_ || live_->kind == LiveReply::None) {
        endGracefully();
        return;
    }
    Live &live = *live_;
    if (live.sending > 0) {
        ++live.pictures;
        live.pictureBytes += live.sending;
        live.sending = 0;
    }
    if (live.kind == LiveReply::Picture || live.headOnly)
        endGracefully();
    else
        sendNextPicture();
}

// Over TLS the client gets the notice that the reply is complete, so that a
// reply without a length is not taken for a cut one. The client's own
// notice is not waited for: nothing it could still send is of interest, and
// waiting would hold the connection for another turn of the loop.
void HttpServer::Impl::Connection::endGracefully()
{
    if (!tls_) {
        finish();
        return;
    }
    out_.reset();
    tls_->untilDone([this] { return tls_->shutdown(); },
                    [self = shared_from_this()](const error_code &) { self->finish(); });
}

void HttpServer::Impl::Connection::close()
{
    if (live_ && live_->kind == LiveReply::Stream && live_->waiting && !live_->headOnly) {
        const QByteArray end = QByteArrayLiteral("--") + kLiveBoundary + "--\r\n";
        // As much as the socket takes now; a viewer too slow for it gets a cut stream.
        if (tls_) {
            // The socket does not block: the write stops where it would.
            tls_->write(end.constData(), std::size_t(end.size()));
        } else {
            [[maybe_unused]] const ssize_t n =
                ::send(socket_.native_handle(), end.constData(), std::size_t(end.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    }
    finish();
}

void HttpServer::Impl::Connection::sendError(int status)
{
    HttpReply reply;
    reply.status = status;
    reply.body = "<html><head><title>Error</title></head><body><h1>" + reasonPhrase(status) + "</h1></body></html>";
    sendReply(false, reply);
}

void HttpServer::Impl::Connection::sendReply(bool headOnly, HttpReply &reply)
{
    // The request is no longer needed while the reply goes out.
    parser_.reset();
    buffer_ = beast::flat_buffer();
    if (!reply.realm.isEmpty())
        reply.status = 401;
    const bool withFile = reply.file.valid();
    out_ = std::make_unique<Outgoing>();
    out_->bytes = replyHeader(reply, withFile ? std::uint64_t(reply.fileLength) : std::uint64_t(reply.body.size()));
    if (withFile && !headOnly) {
        // From the descriptor opened before the reply: a picture renamed over
        // meanwhile does not change what this client gets.
        out_->file = std::move(reply.file);
        out_->fileStart = off_t(reply.fileOffset);
        out_->fileEnd = off_t(reply.fileOffset + reply.fileLength);
        out_->offset = out_->fileStart;
        out_->fileSent = std::move(reply.fileSent);
    } else if (!headOnly) {
        out_->bytes.append(reply.body.constData(), std::size_t(reply.body.size()));
    }
    setDeadline(SteadyClock::now() + server_.limits.writeTimeout);
    writeMore();
}

// Sends as much as the socket takes, then waits until it takes more; the
// deadline moves with every bit of progress.
void HttpServer::Impl::Connection::writeMore()
{
    if (tls_) {
        writeMoreTls();
        return;
    }
    const int fd = socket_.native_handle();
    Outgoing &out = *out_;
    bool complete = false;
    for (;;) {
        ssize_t n = 0;
        const bool fileLeft = out.fileLeft();
        if (!out.nextInMemory().empty()) {
            // The pieces in memory go out in one call, without copying the
            // picture every viewer shares.
            iovec pieces[3];
            std::size_t count = 0;
            for (const std::string_view piece : out.unsentInMemory())
                if (!piece.empty())
                    pieces[count++] = {const_cast<char *>(piece.data()), piece.size()};
            msghdr message{};
            message.msg_iov = pieces;
            message.msg_iovlen = count;
            // The header waits for the file's first bytes to fill a segment.
            n = ::sendmsg(fd, &message, MSG_NOSIGNAL | (fileLeft ? MSG_MORE : 0));
            if (n > 0)
                out.sent += std::size_t(n);
        } else if (fileLeft) {
            n = ::sendfile(fd, out.file.get(), &out.offset, std::size_t(out.fileEnd - out.offset));
            if (n == 0) // the file got shorter meanwhile
                break;
        } else {
            if (out.file.valid() && out.fileSent)
                out.fileSent(qint64(out.offset - out.fileStart));
            complete = true;
            break;
        }
        if (n > 0) {
            deadline_ = SteadyClock::now() + server_.limits.writeTimeout;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            socket_.async_wait(tcp::socket::wait_write, [self = shared_from_this()](const error_code &ec) {
                if (ec || self->finished_)
                    self->finish();
                else
                    self->writeMore();
            });
            return;
        }
        break;
    }
    if (complete)
        written();
    else
        finish();
}

// The library encrypts from memory, so a file is read piece by piece rather
// than handed to the system; the header goes out in one record with the
// file's first bytes.
void HttpServer::Impl::Connection::writeMoreTls()
{
    Outgoing &out = *out_;
    for (;;) {
        const bool fromChunk = out.chunkBegin < out.chunkEnd;
        std::string_view pending = fromChunk
            ? std::string_view(out.tlsChunk.get() + out.chunkBegin, out.chunkEnd - out.chunkBegin)
            : out.nextInMemory();
        if (!fromChunk && out.fileLeft() && pending.size() < kTlsFileChunk) {
            if (!out.tlsChunk)
                out.tlsChunk = std::make_unique_for_overwrite<char[]>(kTlsFileChunk);
            std::copy(pending.begin(), pending.end(), out.tlsChunk.get());
            out.sent += pending.size();
            const std::size_t wanted =
                std::min<std::size_t>(kTlsFileChunk - pending.size(), std::size_t(out.fileEnd - out.offset));
            ssize_t n = 0;
            do
                n = ::pread(out.file.get(), out.tlsChunk.get() + pending.size(), wanted, out.offset);
            while (n < 0 && errno == EINTR);
            if (n <= 0) { // unreadable, or the file got shorter meanwhile
                finish();
                return;
            }
            out.offset += n;
            out.chunkBegin = 0;
            out.chunkEnd = pending.size() + std::size_t(n);
            continue;
        }
        if (pending.empty()) {
            if (out.file.valid() && out.fileSent)
                out.fileSent(qint64(out.offset - out.fileStart));
            written();
            return;
        }
        const TlsStream::Attempt attempt = tls_->write(pending.data(), pending.size());
        if (attempt.blocked()) {
            // The same bytes are offered again once the socket is ready.
            socket_.async_wait(TlsStream::waitType(attempt.wait), [self = shared_from_this()](const error_code &ec) {
                if (ec || self->finished_)
                    self->finish();
                else
                    self->writeMoreTls();
            });
            return;
        }
        if (attempt.error) {
            finish();
            return;
        }
        (fromChunk ? out.chunkBegin : out.sent) += attempt.bytes;
        deadline_ = SteadyClock::now() + server_.limits.writeTimeout;
    }
}

void HttpServer::Impl::Connection::finish()
{
    if (finished_)
        return;
    finished_ = true;
    error_code ignored;
    timer_.cancel();
    socket_.close(ignored);
    out_.reset();
    if (live_) {
        if (server_.liveStream && (live_->kind == LiveReply::Picture || !live_->headOnly)) {
            server_.liveStream->removeViewer();
            std::erase(worker_.viewers, shared_from_this());
        }
        if (live_->sent)
            live_->sent(std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - live_->opened),
                        live_->pictures, live_->pictureBytes);
        live_.reset();
    }
    server_.addressCounts.release(peerAddress_.to_uint());
    server_.events.connectionClosed();
    // Last: the list may hold the only reference to this connection.
    worker_.connections.erase(entry_);
}

HttpServer::HttpServer(HttpServerEvents &events, HttpServerLimits limits, SessionTiming sessionTiming,
                       LiveStream *liveStream)
    : impl_(std::make_unique<Impl>(events, limits, std::move(sessionTiming), liveStream))
{
}

HttpServer::~HttpServer()
{
    stop();
}

void HttpServer::setSessionsEnabled(bool on)
{
    if (!listening())
        impl_->sessionsOn = on;
}

void HttpServer::setTls(std::optional<TlsFiles> files)
{
    if (!listening())
        impl_->tlsFiles = std::move(files);
}

bool HttpServer::sessionsEnabled() const
{
    return impl_->sessionsOn;
}

bool HttpServer::listening() const
{
    return impl_->isListening;
}

quint16 HttpServer::port() const
{
    return impl_->boundPort;
}

void HttpServer::listen(quint16 port)
{
    if (listening())
        return;
    Impl &d = *impl_;
    error_code ec;
    const auto fail = [&d, &ec, port](const char *what) {
        d.tls.reset();
        throw ListenError(QStringLiteral("%1 on port %2: %3")
                              .arg(QLatin1String(what))
                              .arg(port)
                              .arg(QString::fromStdString(ec.message()))
                              .toStdString());
    };
    const auto anyAddress = [](quint16 p) { return tcp::endpoint(asio::ip::address_v4::any(), p); };
    // Before the port is taken: a certificate that cannot serve leaves everything as it was.
    if (d.tlsFiles)
        d.tls = serverTlsContext(*d.tlsFiles);

    // Sockets that share a port could also share it with another program of
    // ours (a second station on the same port): a plain socket is bound first
    // to make sure the port is free, and to choose one when none is given.
    quint16 bound = port;
    {
        asio::io_context probeContext;
        tcp::acceptor probe(probeContext);
        if (probe.open(tcp::v4(), ec); ec)
            fail("Could not open socket");
        probe.set_option(tcp::acceptor::reuse_address(true), ec);
        if (probe.bind(anyAddress(port), ec); ec)
            fail("Could not bind socket");
        bound = probe.local_endpoint(ec).port();
    }

    // One thread per core: a connection waiting costs no thread. Each has
    // its own listening socket on the port, and the kernel hands every
    // connection to one of them, so no loop wakes for a connection another
    // one takes.
    const int threads = int(std::max(1U, std::thread::hardware_concurrency()));
    for (int i = 0; i < threads; ++i) {
        auto worker = std::make_unique<Impl::Worker>(d);
        const char *failure = listenShared(worker->acceptor, anyAddress(bound), threads, ec);
        if (failure) {
            d.workers.clear();
            fail(failure);
        }
        d.workers.push_back(std::move(worker));
    }
    if (d.sessionsOn)
        d.sessions = std::make_unique<SessionList>(d.events, d.sessionTiming);
    for (auto &worker : d.workers) {
        worker->accept();
        if (d.liveStream)
            worker->liveListener =
                d.liveStream->addListener([w = worker.get()] { asio::post(w->io, [w] { w->showNewPicture(); }); });
        try {
            worker->thread = std::thread([w = worker.get()] {
                // sendfile has no flag that keeps a connection closed by its
                // visitor from raising SIGPIPE, which would end the program:
                // blocked on this thread, the signal stays pending and the
                // write fails with EPIPE instead.
                sigset_t brokenPipe;
                sigemptyset(&brokenPipe);
                sigaddset(&brokenPipe, SIGPIPE);
                pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
                w->io.run();
            });
        } catch (const std::system_error &) {
            d.boundPort = bound;
            d.isListening = true;
            stop();
            ec = error_code(EAGAIN, boost::system::system_category());
            fail("Could not start a server thread");
        }
    }
    d.boundPort = bound;
    d.isListening = true;
}

void HttpServer::stop()
{
    Impl &d = *impl_;
    if (!d.isListening)
        return;
    for (auto &worker : d.workers)
        asio::post(worker->io, [w = worker.get()] { w->close(); });
    // A worker whose thread never started is closed here, its loop run to the end.
    for (auto &worker : d.workers) {
        if (worker->thread.joinable())
            worker->thread.join();
        else
            worker->io.run();
    }
    d.workers.clear();
    d.tls.reset();
    if (d.sessions) {
        d.sessions->endAll();
        d.sessions.reset();
    }
    d.boundPort = 0;
    d.isListening = false;
}

void HttpServer::endLiveReplies()
{
    for (auto &worker : impl_->workers)
        asio::post(worker->io, [w = worker.get()] {
            // close() takes each one off the list.
            const std::vector<std::shared_ptr<Impl::Connection>> viewers = w->viewers;
            for (const std::shared_ptr<Impl::Connection> &viewer : viewers)
                viewer->close();
        });
}

bool HttpServer::endSession(const QString &id)
{
    return impl_->sessions && impl_->sessions->end(id);
}

int HttpServer::sessionCount() const
{
    return impl_->sessions ? impl_->sessions->count() : 0;
}

void HttpServer::Impl::attachSession(HttpRequest &request, HttpReply &reply, const QList<QString> &cookieIds)
{
    if (!sessions)
        return;
    for (const QString &id : cookieIds)
        if ((request.session = sessions->find(id, request.peerAddress)))
            break;
    // Started by the handling once the request passed authentication, so
    // that refused visitors leave no sessions behind.
    request.startSession = [this, &request, &reply] {
        if (!request.session && (request.session = sessions->create(request.peerAddress)))
            reply.sessionCookie = request.session->id();
        return request.session;
    };
    request.endSession = [this, &request] {
        if (request.session) {
            sessions->end(request.session->id());
            request.session.reset();
        }
    };
}

} // namespace vorlinex
