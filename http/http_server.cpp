#include "http/http_server.h"

#include <QByteArray>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <list>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace vorlinex {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using SteadyClock = std::chrono::steady_clock;
using boost::system::error_code;

namespace {

// Waits until fd is ready for events or the time is up (ec = timed_out).
bool waitReady(int fd, short events, std::chrono::milliseconds timeout, error_code &ec)
{
    const auto deadline = SteadyClock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0) {
            ec = asio::error::timed_out;
            return false;
        }
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, int(std::min<long long>(left.count(), 60000)));
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR) {
            ec = error_code(errno, boost::system::system_category());
            return false;
        }
    }
}

// A non-blocking socket seen as a blocking stream whose reads share one
// deadline and whose writes give up when no progress is made for a while.
class DeadlineStream {
public:
    using executor_type = tcp::socket::executor_type;

    DeadlineStream(tcp::socket &socket, SteadyClock::time_point readDeadline, std::chrono::milliseconds writeTimeout)
        : socket_(socket), readDeadline_(readDeadline), writeTimeout_(writeTimeout)
    {
    }

    executor_type get_executor() { return socket_.get_executor(); }

    template <class Buffers>
    std::size_t read_some(const Buffers &buffers, error_code &ec)
    {
        for (;;) {
            const std::size_t n = socket_.read_some(buffers, ec);
            if (ec != asio::error::would_block)
                return n;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(readDeadline_ - SteadyClock::now());
            ec = {};
            if (!waitReady(socket_.native_handle(), POLLIN, std::max(left, std::chrono::milliseconds(0)), ec))
                return 0;
        }
    }
    template <class Buffers>
    std::size_t read_some(const Buffers &buffers)
    {
        error_code ec;
        const std::size_t n = read_some(buffers, ec);
        if (ec)
            throw boost::system::system_error(ec);
        return n;
    }

    template <class Buffers>
    std::size_t write_some(const Buffers &buffers, error_code &ec)
    {
        for (;;) {
            const std::size_t n = socket_.write_some(buffers, ec);
            if (ec != asio::error::would_block)
                return n;
            ec = {};
            if (!waitReady(socket_.native_handle(), POLLOUT, writeTimeout_, ec))
                return 0;
        }
    }
    template <class Buffers>
    std::size_t write_some(const Buffers &buffers)
    {
        error_code ec;
        const std::size_t n = write_some(buffers, ec);
        if (ec)
            throw boost::system::system_error(ec);
        return n;
    }

private:
    tcp::socket &socket_;
    SteadyClock::time_point readDeadline_;
    std::chrono::milliseconds writeTimeout_;
};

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
    return request;
}

} // namespace

struct HttpServer::Impl {
    // A connection thread. Each one waits in accept() on the listening
    // socket, serves the connection it got from start to end, and then waits
    // for the next: handing connections from one thread to another, or
    // starting a thread for each, costs more than answering a picture.
    struct Worker {
        std::thread thread;
        int fd = -1; // the open connection's socket, for stop() to cut it
        bool finished = false;
    };

    Impl(HttpServerEvents &events, HttpServerLimits limits, SessionTiming timing)
        : events(events), limits(limits), sessionTiming(std::move(timing))
    {
    }

    bool startWorker();
    void work(Worker *worker);
    void serve(tcp::socket &socket);
    void answer(tcp::socket &socket);
    void sendReply(tcp::socket &socket, DeadlineStream &stream, const HttpRequest &request, HttpReply &reply);
    void sendError(DeadlineStream &stream, int status);
    void reapFinished();
    void attachSession(HttpRequest &request, HttpReply &reply, const QList<QString> &cookieIds);

    // Threads kept waiting beyond this number end after their connection.
    static constexpr int kSpareWorkers = 4;

    HttpServerEvents &events;
    const HttpServerLimits limits;
    const SessionTiming sessionTiming;
    bool sessionsOn = false; // changed only while off

    asio::io_context io;
    std::optional<tcp::acceptor> acceptor;
    int listenFd = -1;
    std::atomic<bool> isListening{false};
    std::atomic<quint16> boundPort{0};

    // All under workersMutex.
    std::mutex workersMutex;
    std::list<Worker> workers;
    int waitingWorkers = 0; // in accept()
    int busyWorkers = 0;    // serving a connection
    bool stopping = false;

    // Set while listening with sessions on; read by connection threads,
    // which all end before it is reset.
    std::unique_ptr<SessionList> sessions;
};

HttpServer::HttpServer(HttpServerEvents &events, HttpServerLimits limits, SessionTiming sessionTiming)
    : impl_(std::make_unique<Impl>(events, limits, std::move(sessionTiming)))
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
    tcp::acceptor acceptor(d.io);
    error_code ec;
    const auto fail = [&ec, port](const char *what) {
        throw ListenError(QStringLiteral("%1 on port %2: %3")
                              .arg(QLatin1String(what))
                              .arg(port)
                              .arg(QString::fromStdString(ec.message()))
                              .toStdString());
    };
    if (acceptor.open(tcp::v4(), ec); ec)
        fail("Could not open socket");
    acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (acceptor.bind(tcp::endpoint(asio::ip::address_v4::any(), port), ec); ec)
        fail("Could not bind socket");
    if (acceptor.listen(asio::socket_base::max_listen_connections, ec); ec)
        fail("Could not listen");
    d.boundPort = acceptor.local_endpoint().port();
    d.acceptor.emplace(std::move(acceptor));
    d.listenFd = d.acceptor->native_handle();
    if (d.sessionsOn)
        d.sessions = std::make_unique<SessionList>(d.events, d.sessionTiming);
    std::unique_lock lock(d.workersMutex);
    d.stopping = false;
    if (!d.startWorker()) {
        lock.unlock();
        d.sessions.reset();
        d.acceptor.reset();
        d.boundPort = 0;
        ec = error_code(EAGAIN, boost::system::system_category());
        fail("Could not start a connection thread");
    }
    d.isListening = true;
}

void HttpServer::stop()
{
    Impl &d = *impl_;
    if (!d.isListening)
        return;
    std::list<Impl::Worker> all;
    {
        std::lock_guard guard(d.workersMutex);
        d.stopping = true;
        // Wakes every thread waiting in accept(); cuts the open connections.
        ::shutdown(d.listenFd, SHUT_RDWR);
        for (Impl::Worker &w : d.workers)
            if (w.fd >= 0)
                ::shutdown(w.fd, SHUT_RDWR);
        all.splice(all.end(), d.workers);
    }
    for (Impl::Worker &w : all)
        w.thread.join();
    d.acceptor.reset();
    d.listenFd = -1;
    if (d.sessions) {
        d.sessions->endAll();
        d.sessions.reset();
    }
    d.boundPort = 0;
    d.isListening = false;
}

bool HttpServer::endSession(const QString &id)
{
    return impl_->sessions && impl_->sessions->end(id);
}

int HttpServer::sessionCount() const
{
    return impl_->sessions ? impl_->sessions->count() : 0;
}

void HttpServer::Impl::reapFinished()
{
    std::list<Worker> finished;
    {
        std::lock_guard guard(workersMutex);
        for (auto it = workers.begin(); it != workers.end();) {
            const auto next = std::next(it);
            if (it->finished)
                finished.splice(finished.end(), workers, it);
            it = next;
        }
    }
    for (Worker &w : finished)
        w.thread.join();
}

// With workersMutex held. False when the system refuses another thread.
bool HttpServer::Impl::startWorker()
{
    Worker &worker = workers.emplace_back();
    try {
        worker.thread = std::thread([this, w = &worker] { work(w); });
    } catch (const std::system_error &) {
        workers.pop_back();
        return false;
    }
    ++waitingWorkers;
    return true;
}

void HttpServer::Impl::work(Worker *worker)
{
    for (;;) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        const int acceptError = errno;
        std::unique_lock lock(workersMutex);
        if (stopping) {
            if (fd >= 0)
                ::close(fd);
            worker->finished = true;
            return;
        }
        if (fd < 0) {
            lock.unlock();
            // Out of descriptors: give the others time to close theirs.
            if (acceptError == EMFILE || acceptError == ENFILE || acceptError == ENOBUFS || acceptError == ENOMEM)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        --waitingWorkers;
        ++busyWorkers;
        worker->fd = fd;
        // Someone must wait for the next client while this one is served;
        // at the cap, new clients wait in the listen queue instead.
        // When the system refuses the thread, the next one to finish takes over.
        const bool startAnother = waitingWorkers == 0 && busyWorkers < limits.maxConnections && startWorker();
        lock.unlock();
        if (startAnother)
            reapFinished();

        tcp::socket socket(io);
        error_code ec;
        socket.assign(tcp::v4(), fd, ec);
        if (!ec)
            serve(socket);

        lock.lock();
        // Closed under the lock: stop() must never cut a descriptor number
        // that was handed out again meanwhile.
        worker->fd = -1;
        if (ec)
            ::close(fd);
        else
            socket.close(ec);
        --busyWorkers;
        if (waitingWorkers >= kSpareWorkers || stopping) {
            worker->finished = true;
            return;
        }
        ++waitingWorkers;
    }
}

void HttpServer::Impl::serve(tcp::socket &socket)
{
    events.HTTPServerConnect();
    try {
        answer(socket);
    } catch (const std::exception &e) {
        events.HTTPServerStatus(QStringLiteral("Connection failed: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    events.HTTPServerDisconnect();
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

void HttpServer::Impl::answer(tcp::socket &socket)
{
    error_code ec;
    socket.non_blocking(true, ec);
    const auto peer = socket.remote_endpoint(ec);
    if (ec)
        return;
    DeadlineStream stream(socket, SteadyClock::now() + limits.readTimeout, limits.writeTimeout);
    const QString peerText =
        QStringLiteral("%1:%2").arg(QString::fromStdString(peer.address().to_string())).arg(peer.port());

    beast::flat_buffer buffer;
    http::request_parser<http::string_body> parser;
    parser.header_limit(std::uint32_t(limits.maxHeaderBytes));
    parser.body_limit(limits.maxBodyBytes);
    http::read(stream, buffer, parser, ec);
    if (ec == asio::error::timed_out) {
        events.HTTPServerStatus(QStringLiteral("Read time-out, closing the connection of %1.").arg(peerText));
        return;
    }
    if (ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::connection_reset)
        return;
    if (ec) {
        events.HTTPServerStatus(
            QStringLiteral("Bad request from %1: %2").arg(peerText, QString::fromStdString(ec.message())));
        const int status = ec == http::error::header_limit ? 431 : ec == http::error::body_limit ? 413 : 400;
        sendError(stream, status);
        return;
    }

    const http::request<http::string_body> &message = parser.get();
    HttpRequest request = requestFrom(message);
    request.peerAddress = QString::fromStdString(peer.address().to_string());
    request.peerPort = peer.port();
    if (request.method != QLatin1String("GET") && request.method != QLatin1String("POST")
        && request.method != QLatin1String("HEAD")) {
        events.HTTPServerCommandOther(request);
        return;
    }
    HttpReply reply;
    attachSession(request, reply, sessionCookies(message));
    try {
        events.HTTPServerCommandGet(request, reply);
    } catch (const std::exception &e) {
        reply = HttpReply{};
        reply.status = 500;
        reply.body = QString::fromLocal8Bit(e.what()).toHtmlEscaped().toUtf8();
    }
    sendReply(socket, stream, request, reply);
}

void HttpServer::Impl::sendError(DeadlineStream &stream, int status)
{
    http::response<http::string_body> res{http::status(status), 11};
    res.reason(reasonPhrase(status).toStdString());
    res.set(http::field::server, "Vorlinex");
    res.set(http::field::connection, "close");
    res.set(http::field::content_type, "text/html");
    res.body() = ("<html><head><title>Error</title></head><body><h1>" + reasonPhrase(status) + "</h1></body></html>")
                     .toStdString();
    res.prepare_payload();
    error_code ec;
    http::write(stream, res, ec);
}

void HttpServer::Impl::sendReply(tcp::socket &socket, DeadlineStream &stream, const HttpRequest &request,
                                 HttpReply &reply)
{
    const bool headOnly = request.method == QLatin1String("HEAD");
    const bool withFile = reply.file.valid();
    if (!reply.realm.isEmpty())
        reply.status = 401;
    http::response<http::empty_body> res{http::status(reply.status), 11};
    res.reason(reasonPhrase(reply.status).toStdString());
    res.set(http::field::server, "Vorlinex");
    res.set(http::field::connection, "close");
    res.set(http::field::content_type, reply.contentType.toStdString());
    res.content_length(withFile ? std::uint64_t(reply.fileSize) : std::uint64_t(reply.body.size()));
    if (!reply.realm.isEmpty()) {
        QString realm = reply.realm;
        realm.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        res.set(http::field::www_authenticate,
                QStringLiteral("Basic realm=\"%1\", charset=\"UTF-8\"").arg(realm).toStdString());
    }
    if (!reply.sessionCookie.isEmpty())
        res.set(
            http::field::set_cookie,
            QStringLiteral("%1=%2; Path=/").arg(QLatin1String(kSessionCookieName), reply.sessionCookie).toStdString());

    const int fd = socket.native_handle();
    // Header and file leave in full segments instead of a small one first.
    const int on = 1, off = 0;
    ::setsockopt(fd, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
    error_code ec;
    http::response_serializer<http::empty_body> serializer{res};
    http::write_header(stream, serializer, ec);
    if (!ec && !headOnly && !withFile && !reply.body.isEmpty())
        asio::write(stream, asio::buffer(reply.body.constData(), std::size_t(reply.body.size())), ec);
    if (!ec && !headOnly && withFile) {
        // From the descriptor opened before the reply: a picture renamed over
        // meanwhile does not change what this client gets.
        off_t offset = 0;
        while (offset < reply.fileSize) {
            const ssize_t n = ::sendfile(fd, reply.file.get(), &offset, std::size_t(reply.fileSize - offset));
            if (n > 0)
                continue;
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN && waitReady(fd, POLLOUT, limits.writeTimeout, ec))
                continue;
            break;
        }
        ::setsockopt(fd, IPPROTO_TCP, TCP_CORK, &off, sizeof off);
        if (offset == reply.fileSize && reply.fileSent)
            reply.fileSent(offset);
        return;
    }
    ::setsockopt(fd, IPPROTO_TCP, TCP_CORK, &off, sizeof off);
}

} // namespace vorlinex
