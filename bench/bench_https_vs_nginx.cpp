// The station's HTTPS server against nginx (2 workers, no keep-alive, TLS
// 1.2 and 1.3 with session tickets and a session cache) serving the same
// picture of 200 KB on 127.0.0.1 with the same certificate (the station's
// own), both measured with wrk (2 threads, 32 connections, every request on
// its own connection with a full handshake). Both offer TLS 1.3, which the
// client takes.

#include "base/atomic_file.h"
#include "base/clock.h"
#include "base/station_files.h"
#include "http/http_server_control.h"
#include "web_bench.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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
    const QString root = work.path() + QStringLiteral("/www");
    QDir().mkpath(root);
    // nginx's workers read the file under their own user.
    for (const QString &path : {work.path(), root})
        QFile::setPermissions(path,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                  | QFileDevice::ReadOther | QFileDevice::ExeOther);
    const QByteArray picture = noisyJpeg(1, kPictureBytes);
    const QString picturePath = root + QStringLiteral("/Vorlix.jpg");
    writeFileAtomically(picturePath, picture, Durability::Transient);
    QFile::setPermissions(picturePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);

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

    // Each server in turn, several short rounds, the order swapped every
    // round: the machine's other load shifts during a run and must not favour
    // one of them.
    double nginxSum = 0;
    double stationSum = 0;
    long long failures = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (const bool ofStation : {round % 2 == 1, round % 2 == 0}) {
            const WrkResult result = runWrk(localUrl(ofStation ? server.listeningPort() : nginxPort), kRoundSeconds);
            (ofStation ? stationSum : nginxSum) += result.requestsPerSecond;
            failures += result.non2xx + result.socketErrors + (result.ran ? 0 : 1);
        }
    }
    std::printf("https_picture_bytes: %lld\n", static_cast<long long>(picture.size()));
    std::printf("https_nginx_requests_per_second: %.0f\n", nginxSum / kRounds);
    std::printf("https_station_requests_per_second: %.0f\n", stationSum / kRounds);
    std::printf("https_failed_requests: %lld\n", failures);
    std::printf("https_vs_nginx: %.2f\n", nginxSum > 0 ? stationSum / nginxSum : 0.0);
    std::fflush(stdout);
    server.toggleActive();
    return 0;
}
