// The station's HTTP server against nginx (2 workers, sendfile on, no
// keep-alive) serving the same pictures of 200 KB and 25 KB on 127.0.0.1,
// both measured with wrk (2 threads, 32 connections, every request on its own
// connection). Then a fresh visitor's answer time and the server's memory
// while 10,000 idle connections are held, and a 30-second wrk run against the
// station while the picture is replaced twice a second the way picture
// production does it, with a sampling client that decodes what it gets.

#include "base/atomic_file.h"
#include "base/clock.h"
#include "http/http_server_control.h"
#include "support/idle_connections.h"
#include "web_bench.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <tuple>
#include <unistd.h>

using namespace vorlinex;
using namespace vorlinex::bench;

namespace {

constexpr qsizetype kPictureBytes = 200 * 1024;
constexpr qsizetype kSmallPictureBytes = 25 * 1024;
constexpr int kIdleConnections = 10000;
constexpr int kRounds = 3;
constexpr int kRoundSeconds = 4;

QString localUrl(quint16 port, const QString &document)
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(document);
}

// Fetches the picture over and over and decodes each body: a half-written
// or missing picture shows up as a failed decode or a status other than 200.
struct Sampler {
    std::atomic<bool> stop{false};
    std::atomic<long long> checked{0};
    std::atomic<long long> bad{0};

    void run(quint16 port)
    {
        while (!stop) {
            QTcpSocket socket;
            socket.connectToHost(QStringLiteral("127.0.0.1"), port);
            QByteArray answer;
            if (socket.waitForConnected(2000)) {
                socket.write("GET /Vorlix.jpg HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
                while (socket.waitForReadyRead(2000))
                    answer += socket.readAll();
                answer += socket.readAll();
            }
            const qsizetype end = answer.indexOf("\r\n\r\n");
            const bool ok =
                answer.startsWith("HTTP/1.1 200 ") && end > 0 && !QImage::fromData(answer.mid(end + 4), "JPG").isNull();
            ++checked;
            if (!ok)
                ++bad;
            QThread::msleep(20);
        }
    }
};

// One request from 127.0.0.2 on its own connection: milliseconds until the
// whole answer is in, or -1 when none came.
double visitorMilliseconds(quint16 port)
{
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.2", &local.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray answer;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof server) == 0) {
        static const char request[] = "GET /Klein.jpg HTTP/1.1\r\nHost: x\r\n\r\n";
        ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
        char buffer[65536];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, n);
    }
    ::close(fd);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return answer.startsWith("HTTP/1.1 200 ") ? took.count() : -1;
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    const auto m =
        QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+) kB")).match(QString::fromLatin1(status.readAll()));
    return m.captured(1).toDouble() / 1024;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // figures with a decimal point, whatever the locale
    if (!webToolsPresent("bench_http_vs_nginx"))
        return 0;
    QTemporaryDir work;
    const QString root = makeWebRoot(work.path());
    const QByteArray pictures[2] = {noisyJpeg(1, kPictureBytes), noisyJpeg(2, kPictureBytes)};
    const QString picture = root + QStringLiteral("/Vorlix.jpg");
    const QByteArray small = noisyJpeg(3, kSmallPictureBytes, {240, 180});
    putWebFile(picture, pictures[0]);
    putWebFile(root + QStringLiteral("/Klein.jpg"), small);
    // The server's ends of the idle connections need more than the usual 1024
    // descriptors (the client's ends are held by a child process).
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);

    SystemClock clock;
    HttpSettings settings;
    settings.root = root + QLatin1Char('/');
    settings.port = QStringLiteral("0");
    HttpServerControl station(settings, work.path() + QLatin1Char('/'), clock);
    station.setEchoRequest([](const QString &, std::chrono::milliseconds) { return QStringLiteral("0.0.0.0"); });
    station.toggleActive();
    if (!station.isActive()) {
        std::fprintf(stderr, "bench_http_vs_nginx: the station's server did not start\n");
        return 1;
    }
    const quint16 nginxPort = freePort();
    Nginx nginx(root, work.path(), nginxPort);
    if (!Nginx::ready(nginxPort)) {
        std::fprintf(stderr, "bench_http_vs_nginx: nginx did not start\n");
        return 1;
    }

    for (const auto &[name, document, bytes] : {std::tuple{"http", QStringLiteral("/Vorlix.jpg"), pictures[0].size()},
                                                std::tuple{"http_small", QStringLiteral("/Klein.jpg"), small.size()}})
        printComparison(name, bytes,
                        compareWithNginx(localUrl(station.listeningPort(), document), nginx,
                                         localUrl(nginxPort, document), kRounds, kRoundSeconds));

    {
        // Idle clients, each having sent the start of a request, from as many
        // addresses as the cap per address needs; then fresh visitors at once.
        QCoreApplication::processEvents();
        const double idleMegabytes = residentMegabytes();
        test::IdleConnections idle(station.listeningPort(), kIdleConnections,
                                   HttpServerLimits{}.maxConnectionsPerAddress);
        double slowest = 0;
        for (int i = 0; i < 10; ++i) {
            const double ms = visitorMilliseconds(station.listeningPort());
            slowest = ms < 0 ? 1e9 : std::max(slowest, ms);
        }
        QCoreApplication::processEvents();
        std::printf("http_idle_10k_connections_held: %d\n", idle.stillOpen());
        std::printf("http_idle_10k_visitor_ms: %.1f\n", slowest);
        std::printf("http_idle_10k_extra_mb: %.1f\n", residentMegabytes() - idleMegabytes);
        std::fflush(stdout);
    }

    // The picture replaced twice a second through its swap name, as picture production does it.
    int next = 1;
    QTimer replace;
    QObject::connect(&replace, &QTimer::timeout, [&] {
        writeFileVia(root + QStringLiteral("/X_Vorlix.jpg"), picture, pictures[next]);
        next = 1 - next;
    });
    replace.start(500);
    Sampler sampler;
    std::thread sampling([&] { sampler.run(station.listeningPort()); });
    const WrkResult replaced = runWrk(localUrl(station.listeningPort(), QStringLiteral("/Vorlix.jpg")), 30);
    sampler.stop = true;
    sampling.join();
    std::printf("http_replace_requests_per_second: %.0f\n", replaced.requestsPerSecond);
    std::printf("http_replace_non200_responses: %lld\n", replaced.non2xx);
    std::printf("http_replace_socket_errors: %lld\n", replaced.socketErrors);
    std::printf("http_replace_bodies_decoded: %lld\n", sampler.checked.load());
    std::printf("http_replace_bodies_bad: %lld\n", sampler.bad.load());
    station.toggleActive();
    return 0;
}
