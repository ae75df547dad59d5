#pragma once

// What the benchmarks of the HTTP server share: a picture of the wanted
// size, a free port, wrk as the client, and nginx as the server measured
// against, over plain HTTP or over TLS with the station's certificate.

#include <QByteArray>
#include <QProcess>
#include <QSize>
#include <QString>

#include <optional>

namespace vorlinex::bench {

// Noise over a gradient, saved at the JPEG quality that comes closest to the wanted size.
QByteArray noisyJpeg(unsigned seed, qsizetype wantedBytes, QSize size = {590, 440});

quint16 freePort();

// The folder "www" in workDir: both can be read by nginx's workers, which
// run under their own user.
QString makeWebRoot(const QString &workDir);
// A file in the web root that nginx's workers can read.
void putWebFile(const QString &path, const QByteArray &content);

struct WrkResult {
    double requestsPerSecond = 0;
    long long non2xx = 0;
    long long socketErrors = 0;
    bool ran = false;
};

// wrk with 2 threads and 32 connections, every request on its own
// connection, while this thread's event loop keeps turning (the station's
// lamp and log calls arrive through it).
WrkResult runWrk(const QString &url, int seconds);

struct NginxTls {
    QString certificate;
    QString privateKey;
};

// nginx with 2 workers, sendfile on and no keep-alive, serving root on
// 127.0.0.1:port; over TLS 1.2 and 1.3 with session tickets and a session
// cache when tls is given.
class Nginx {
public:
    Nginx(const QString &root, const QString &workDir, quint16 port, std::optional<NginxTls> tls = std::nullopt);
    ~Nginx();
    Nginx(const Nginx &) = delete;
    Nginx &operator=(const Nginx &) = delete;
    static bool ready(quint16 port);
    // The processor time its master and workers have used so far.
    double cpuSeconds() const;

private:
    QProcess process_;
};

struct Comparison {
    double stationRequestsPerSecond = 0;
    double nginxRequestsPerSecond = 0;
    // Processor time per request: with client and servers sharing the
    // cores, a figure that the machine's other load shifts less.
    double stationCpuMicrosecondsPerRequest = 0;
    double nginxCpuMicrosecondsPerRequest = 0;
    long long failures = 0; // non-2xx answers, socket errors and runs without a figure
};

// Rounds of wrk against each server in turn, the order swapped every round:
// the machine's other load shifts during a run and must not favour one of
// them. The station's server runs in this process.
Comparison compareWithNginx(const QString &stationUrl, const Nginx &nginx, const QString &nginxUrl, int rounds,
                            int seconds);

// The comparison's lines, each name starting with prefix: the body's size,
// both servers' requests per second and processor time per request, and the
// station's share of nginx's requests per second.
void printComparison(const char *prefix, qsizetype bodyBytes, const Comparison &comparison);

// Whether wrk and nginx are there; names what is missing on stderr otherwise.
bool webToolsPresent(const char *benchmark);

} // namespace vorlinex::bench
