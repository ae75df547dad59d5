/*
 * Loads two web servers in turn with the external wrk tool, one answering inside this process and
 * an nginx run as its child, and compares their request rates and processor time per request. The
 * helpers prepare a run: a picture near a wanted size, a directory for nginx to serve and a free
 * port. Constructing the Nginx object writes its configuration, starts it and waits until it
 * accepts connections. The object has to live through the comparison, which reads processor time
 * through its process id.
 */
#include "web_bench.h"

#include "base/atomic_file.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

namespace vorlinex::bench {

QByteArray noisyJpeg(unsigned seed, qsizetype wantedBytes, QSize size)
{
    QImage image(size, QImage::Format_RGB888);
    std::mt19937 random(seed);
    for (int y = 0; y < image.height(); ++y) {
        uchar *row = image.scanLine(y);
        // x counts bytes, so x / 3 is the pixel column: the three channels share one gradient,
        // each with its own noise of 0 to 63. Sums wrap at 256: column 600 in row 400 gives 250,
        // and with noise of 50 the 300 is stored as 44.
        for (int x = 0; x < image.width() * 3; ++x)
            row[x] = uchar((x / 3 + y) / 4 + random() % 64);
    }
    QByteArray best;
    // Size depends on the content, so all 61 qualities are tried and the nearest kept. A size out
    // of reach yields the closest one found, and on a tie the lower quality stays.
    for (int quality = 40; quality <= 100; ++quality) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", quality);
        if (best.isEmpty() || std::abs(bytes.size() - wantedBytes) < std::abs(best.size() - wantedBytes))
            best = bytes;
    }
    return best;
}

// Listening without a port number lets the system choose one. The probe closes on return, so the
// number is not reserved and should be bound soon.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

WrkResult runWrk(const QString &url, int seconds)
{
    QProcess wrk;
    // Waiting in an event loop rather than in waitForFinished keeps this thread's events running,
    // so a server living on it can answer wrk.
    QEventLoop loop;
    QObject::connect(&wrk, &QProcess::finished, &loop, &QEventLoop::quit);
    // A program that cannot be started never emits finished; without this connection the loop
    // would not end.
    QObject::connect(&wrk, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    wrk.start(QStringLiteral("wrk"),
              {QStringLiteral("-t2"), QStringLiteral("-c32"), QStringLiteral("-d%1s").arg(seconds),
               QStringLiteral("-H"), QStringLiteral("Connection: close"), url});
    loop.exec();
    const QString out = QString::fromLocal8Bit(wrk.readAllStandardOutput());
    WrkResult result;
    const auto rps = QRegularExpression(QStringLiteral("Requests/sec:\\s+([0-9.]+)")).match(out);
    result.ran = rps.hasMatch();
    result.requestsPerSecond = rps.captured(1).toDouble();
    // wrk prints this line, and the socket error line below, only when there was something to
    // count; without a match the field keeps its initial value.
    if (const auto m = QRegularExpression(QStringLiteral("Non-2xx or 3xx responses:\\s+(\\d+)")).match(out);
        m.hasMatch())
        result.non2xx = m.captured(1).toLongLong();
    if (const auto m = QRegularExpression(
                           QStringLiteral("Socket errors: connect (\\d+), read (\\d+), write (\\d+), timeout (\\d+)"))
                           .match(out);
        m.hasMatch())
        result.socketErrors = m.captured(1).toLongLong() + m.captured(2).toLongLong() + m.captured(3).toLongLong()
            + m.captured(4).toLongLong();
    return result;
}

QString makeWebRoot(const QString &workDir)
{
    const QString root = workDir + QStringLiteral("/www");
    QDir().mkpath(root);
    // Entering a directory needs the execute right on each level, so the working directory is
    // opened to other users as well as the root below it.
    for (const QString &path : {workDir, root})
        QFile::setPermissions(path,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                  | QFileDevice::ReadOther | QFileDevice::ExeOther);
    return root;
}

void putWebFile(const QString &path, const QByteArray &content)
{
    writeFileAtomically(path, content, Durability::Transient);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
}

Nginx::Nginx(const QString &root, const QString &workDir, quint16 port, std::optional<NginxTls> tls)
{
    const QString conf = workDir + QStringLiteral("/nginx.conf");
    const QString tlsLines = tls ? QStringLiteral("ssl_certificate %1; ssl_certificate_key %2;\n"
                                                  "    ssl_protocols TLSv1.2 TLSv1.3; ssl_session_tickets on;\n"
                                                  "    ssl_session_cache shared:TLS:1m;")
                                       .arg(tls->certificate, tls->privateKey)
                                 : QString();
    QFile file(conf);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral("worker_processes 2;\ndaemon off;\nuser root;\npid %1/nginx.pid;\n"
                              "error_log %1/error.log;\nevents { worker_connections 1024; }\n"
                              "http { access_log off; sendfile on; keepalive_timeout 0;\n"
                              "  types { image/jpeg jpg; }\n"
                              "  server { listen 127.0.0.1:%2%3; root %4;\n    %5 } }\n")
                   .arg(workDir)
                   .arg(port)
                   .arg(tls ? QStringLiteral(" ssl") : QString())
                   .arg(root, tlsLines)
                   .toUtf8());
    // Closing flushes the configuration to disk before nginx reads it.
    file.close();
    process_.start(QStringLiteral("nginx"),
                   {QStringLiteral("-p"), workDir, QStringLiteral("-e"), workDir + QStringLiteral("/error.log"),
                    QStringLiteral("-c"), conf});
    // Up to 100 tries, 50 ms apart; the constructor returns even if none of them connected.
    for (int i = 0; i < 100 && !ready(port); ++i)
        QThread::msleep(50);
}

Nginx::~Nginx()
{
    process_.terminate();
    process_.waitForFinished(5000);
}

bool Nginx::ready(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return socket.waitForConnected(100);
}

namespace {

// Of this process, all threads.
double ownCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    // User plus system time; children are not in RUSAGE_SELF, so the load from wrk stays out.
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Of the process and its children, read from /proc.
double processTreeCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command name, which may hold blanks: utime and stime are the 12th and 13th.
    const QByteArray text = stat.readAll();
    // The name may itself hold a bracket, hence the last one. Skipping ") " makes the state field
    // index 0, utime 11 and stime 12.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    double seconds =
        fields.size() > 12 ? (fields[11].toDouble() + fields[12].toDouble()) / double(::sysconf(_SC_CLK_TCK)) : 0;
    // Lists the children of the main thread that still run. Time of a child that has ended is not
    // added, so a difference of two readings needs the same processes alive at both.
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (children.open(QIODevice::ReadOnly))
        for (const QByteArray &child : children.readAll().split(' '))
            if (!child.trimmed().isEmpty())
                seconds += processTreeCpuSeconds(child.trimmed().toLongLong());
    return seconds;
}

} // namespace

double Nginx::cpuSeconds() const
{
    return processTreeCpuSeconds(process_.processId());
}

Comparison compareWithNginx(const QString &stationUrl, const Nginx &nginx, const QString &nginxUrl, int rounds,
                            int seconds)
{
    Comparison sum;
    double stationCpu = 0;
    double nginxCpu = 0;
    for (int round = 0; round < rounds; ++round) {
        // Round 0 loads nginx first, round 1 the station, and so on, so that a drift of the
        // machine does not always favour the same side.
        for (const bool ofStation : {round % 2 == 1, round % 2 == 0}) {
            const auto cpuSeconds = [&] { return ofStation ? ownCpuSeconds() : nginx.cpuSeconds(); };
            const double cpuBefore = cpuSeconds();
            const WrkResult result = runWrk(ofStation ? stationUrl : nginxUrl, seconds);
            (ofStation ? stationCpu : nginxCpu) += cpuSeconds() - cpuBefore;
            (ofStation ? sum.stationRequestsPerSecond : sum.nginxRequestsPerSecond) += result.requestsPerSecond;
            // A run without a rate in its output counts as one failure.
            sum.failures += result.non2xx + result.socketErrors + (result.ran ? 0 : 1);
        }
    }
    // Takes the rates still summed over the rounds, as the processor time is, so it must come
    // before the division below. Three rounds of 5 s at 1000 requests per second make 3000 * 5 =
    // 15000 requests; 1.5 s of processor time is then 100 microseconds each.
    const auto perRequest = [&](double cpu, double requestsPerSecond) {
        return requestsPerSecond > 0 ? cpu * 1e6 / (requestsPerSecond * seconds) : 0.0;
    };
    sum.stationCpuMicrosecondsPerRequest = perRequest(stationCpu, sum.stationRequestsPerSecond);
    sum.nginxCpuMicrosecondsPerRequest = perRequest(nginxCpu, sum.nginxRequestsPerSecond);
    // Turns the sums into means; rounds must be at least 1.
    sum.stationRequestsPerSecond /= rounds;
    sum.nginxRequestsPerSecond /= rounds;
    return sum;
}

void printComparison(const char *prefix, qsizetype bodyBytes, const Comparison &comparison)
{
    std::printf("%s_picture_bytes: %lld\n", prefix, static_cast<long long>(bodyBytes));
    std::printf("%s_nginx_requests_per_second: %.0f\n", prefix, comparison.nginxRequestsPerSecond);
    std::printf("%s_station_requests_per_second: %.0f\n", prefix, comparison.stationRequestsPerSecond);
    std::printf("%s_nginx_cpu_us_per_request: %.0f\n", prefix, comparison.nginxCpuMicrosecondsPerRequest);
    std::printf("%s_station_cpu_us_per_request: %.0f\n", prefix, comparison.stationCpuMicrosecondsPerRequest);
    // Above 1 the station served more requests than nginx; 0.00 stands for an nginx without a
    // rate.
    std::printf("%s_vs_nginx: %.2f\n", prefix,
                comparison.nginxRequestsPerSecond > 0
                    ? comparison.stationRequestsPerSecond / comparison.nginxRequestsPerSecond
                    : 0.0);
    std::fflush(stdout);
}

bool webToolsPresent(const char *benchmark)
{
    // Directories handed to findExecutable replace the PATH, so nginx is looked for in these two
    // alone, wrk along the PATH.
    if (!QStandardPaths::findExecutable(QStringLiteral("wrk")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("nginx"),
                                           {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")})
                .isEmpty())
        return true;
    std::fprintf(stderr, "%s: needs wrk and nginx (Debian packages), skipped\n", benchmark);
    return false;
}

} // namespace vorlinex::bench
