// The station's HTTPS server against nginx (2 workers, no keep-alive, TLS
// 1.2 and 1.3 with session tickets and a session cache) serving the same
// picture of 200 KB on 127.0.0.1 with the same certificate (the station's
// own), both measured with wrk (2 threads, 32 connections, every request on
// its own connection with a full handshake). Both offer TLS 1.3, which the
// client takes.

#include "base/clock.h"
#include "base/station_files.h"
#include "http/http_server_control.h"
#include "web_bench.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>

using namespace vorlinex;
using namespace vorlinex::bench;

namespace {

constexpr qsizetype kPictureBytes = 200 * 1024;
constexpr int kRounds = 6;
constexpr int kRoundSeconds = 3;

QString localUrl(quint16 port)
{
    return QStringLiteral("https://127.0.0.1:%1/Vorlix.jpg").arg(port);
}

// The protocol a client without options gets from the server ("TLSv1.3"), as the openssl tool reports it.
QString negotiatedProtocol(quint16 port)
{
    QProcess client;
    client.start(QStringLiteral("openssl"),
                 {QStringLiteral("s_client"), QStringLiteral("-connect"), QStringLiteral("127.0.0.1:%1").arg(port)});
    client.closeWriteChannel();
    client.waitForFinished(10000);
    const QString out = QString::fromLocal8Bit(client.readAllStandardOutput());
    const qsizetype at = out.indexOf(QLatin1String("New, "));
    return at < 0 ? QString() : out.mid(at + 5).section(QLatin1Char(','), 0, 0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // figures with a decimal point, whatever the locale
    if (!webToolsPresent("bench_https_vs_nginx"))
        return 0;
    QTemporaryDir work;
    const QString root = makeWebRoot(work.path());
    const QByteArray picture = noisyJpeg(1, kPictureBytes);
    putWebFile(root + QStringLiteral("/Vorlix.jpg"), picture);

    SystemClock clock;
    HttpSettings settings;
    settings.root = root + QLatin1Char('/');
    settings.port = QStringLiteral("0");
    settings.https = true;
    const QString station = work.path() + QLatin1Char('/');
    HttpServerControl server(settings, station, clock);
    server.setEchoRequest([](const QString &, std::chrono::milliseconds) { return QStringLiteral("0.0.0.0"); });
    server.toggleActive();
    if (!server.isActive()) {
        std::fprintf(stderr, "bench_https_vs_nginx: the station's server did not start\n");
        return 1;
    }
    // The certificate the station made for itself (read by nginx's master as root).
    const NginxTls tls{station + stationFileName(StationFile::HttpsCertificate),
                       station + stationFileName(StationFile::HttpsKey)};
    const quint16 nginxPort = freePort();
    Nginx nginx(root, work.path(), nginxPort, tls);
    if (!Nginx::ready(nginxPort)) {
        std::fprintf(stderr, "bench_https_vs_nginx: nginx did not start\n");
        return 1;
    }
    for (const auto &[name, port] : {std::pair{"station", server.listeningPort()}, std::pair{"nginx", nginxPort}})
        if (const QString protocol = negotiatedProtocol(port); protocol != QLatin1String("TLSv1.3")) {
            std::fprintf(stderr, "bench_https_vs_nginx: %s speaks %s, not TLSv1.3\n", name,
                         qPrintable(protocol.isEmpty() ? QStringLiteral("nothing") : protocol));
            return 1;
        }

    const Comparison comparison =
        compareWithNginx(localUrl(server.listeningPort()), nginx, localUrl(nginxPort), kRounds, kRoundSeconds);
    std::printf("https_failed_requests: %lld\n", comparison.failures);
    printComparison("https", picture.size(), comparison);
    server.toggleActive();
    return 0;
}
