// The station's HTTP server over TLS against real clients on 127.0.0.1:
// curl for requests, the openssl tool for what a client may offer, Python's
// ssl module for resuming a session and for a slow reader, raw sockets for what
// no TLS client sends.

#include "base/station_files.h"
#include "http/http_server_control.h"
#include "support/temp_station.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// The client tools are started while server threads run; the children only
// exec, so the thread sanitizer's refusal to go on after such a fork does not apply.
extern "C" const char *__tsan_default_options()
{
    return "die_after_fork=0";
}
// Qt is not built with the sanitizer: the lock of its posted-event queue is
// a futex the sanitizer cannot see, so two threads posting look like a race.
extern "C" const char *__tsan_default_suppressions()
{
    return "race:libQt6Core.so.6\n";
}

namespace vorlinex {
namespace {

using namespace std::chrono_literals;

struct ToolRun {
    int exitCode = -1;
    QByteArray out; // standard output
    QByteArray all; // standard output and error
};

ToolRun runTool(const QString &program, const QStringList &arguments, const QByteArray &input = {},
                const QString &workDir = {}, int timeoutMs = 20000)
{
    QProcess process;
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    ToolRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    run.out = process.readAllStandardOutput();
    run.all = run.out + process.readAllStandardError();
    return run;
}

struct Response {
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

Response parseResponse(const QByteArray &raw)
{
    Response r;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return r;
    const QList<QByteArray> lines = raw.left(end).split('\n');
    const QList<QByteArray> statusLine = lines[0].trimmed().split(' ');
    if (statusLine.size() >= 2)
        r.status = statusLine[1].toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    r.body = raw.mid(end + 4);
    return r;
}

// curl over HTTPS to "localhost" (a name the certificates carry), trusting
// only the given certificate authority.
Response curlHttps(quint16 port, const QString &trusted, const QString &path, const QStringList &extra = {})
{
    const ToolRun run =
        runTool(QStringLiteral("/usr/bin/curl"),
                QStringList{QStringLiteral("-s"), QStringLiteral("-i"), QStringLiteral("--max-time"),
                            QStringLiteral("10"), QStringLiteral("--cacert"), trusted}
                    + extra + QStringList{QStringLiteral("https://localhost:%1%2").arg(port).arg(path)});
    return parseResponse(run.out);
}

// A raw connection that has sent these bytes.
int openClient(quint16 port, const QByteArray &bytes)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof server) == 0 && !bytes.isEmpty())
        ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    return fd;
}

// What the server sent until it closed, and whether it closed within the time.
std::pair<QByteArray, bool> readUntilClosed(int fd, std::chrono::milliseconds timeout)
{
    QByteArray answer;
    const QDeadlineTimer deadline(timeout);
    char buffer[4096];
    while (!deadline.hasExpired()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(deadline.remainingTime())) <= 0)
            break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return {answer, true};
        answer.append(buffer, n);
    }
    return {answer, false};
}

// A test certificate authority and a server certificate for localhost and
// 127.0.0.1 signed by it, made with the openssl tool in folder.
struct TestCertificates {
    QString authority;
    QString certificate;
    QString key;
    QString error;
};

TestCertificates makeCertificates(const QString &folder)
{
    const QString openssl = QStringLiteral("openssl");
    const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    QFile extensions(folder + QStringLiteral("/server.ext"));
    extensions.open(QIODevice::WriteOnly);
    extensions.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n");
    extensions.close();
    const QList<QStringList> steps = {
        QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey
            + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                          QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                          QStringLiteral("-subj"), QStringLiteral("/CN=Test CA")},
        QStringList{QStringLiteral("req")} + ecKey
            + QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                          QStringLiteral("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost")},
        {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
         QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
         QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.pem"),
         QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")},
    };
    for (const QStringList &step : steps)
        if (const ToolRun run = runTool(openssl, step, {}, folder); run.exitCode != 0)
            return {{}, {}, {}, QString::fromLocal8Bit(run.all)};
    return {folder + QStringLiteral("/ca.pem"),
            folder + QStringLiteral("/server.pem"),
            folder + QStringLiteral("/server.key"),
            {}};
}

// Python's ssl module: the served certificate's SHA-256 fingerprint, and
// for TLS 1.2 and 1.3 whether a second connection resumed the first one's
// session. One "name: value" line each.
constexpr char kPythonClient[] = R"(
import hashlib, socket, ssl, sys
port, authority = int(sys.argv[1]), sys.argv[2]
pem = ssl.get_server_certificate(("127.0.0.1", port))
print("fingerprint:", hashlib.sha256(ssl.PEM_cert_to_DER_cert(pem)).hexdigest())
for name, version in (("TLSv1.2", ssl.TLSVersion.TLSv1_2), ("TLSv1.3", ssl.TLSVersion.TLSv1_3)):
    context = ssl.create_default_context(cafile=authority)
    context.minimum_version = context.maximum_version = version
    session, reused = None, []
    for attempt in range(2):
        with socket.create_connection(("127.0.0.1", port), timeout=10) as raw:
            with context.wrap_socket(raw, server_hostname="localhost", session=session) as tls:
                tls.sendall(b"GET /index.html HTTP/1.1\r\nHost: localhost\r\n\r\n")
                answer = b""
                while True:
                    data = tls.recv(65536)
                    if not data:
                        break
                    answer += data
                reused.append(tls.session_reused and answer.startswith(b"HTTP/1.1 200 "))
                session = tls.session
    print(name + ":", "first", reused[0], "second", reused[1])
)";

class HttpsServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The root is the station folder itself, beside its own files.
        station.write(QStringLiteral("index.html"), "<html>Startseite</html>");
        QByteArray large(300 * 1024, Qt::Uninitialized);
        for (char &c : large)
            c = char(QRandomGenerator::global()->bounded(256));
        station.write(QStringLiteral("large.bin"), large);
        settings.root = station.programPath();
        settings.port = QStringLiteral("0");
        settings.enableLog = true;
        settings.https = true;
    }

    void TearDown() override
    {
        if (control && control->isActive())
            control->toggleActive();
    }

    // Switches the server on; false (and the log in the failure) when it stays off.
    bool start(HttpServerLimits limits = {})
    {
        if (!control) {
            control = std::make_unique<HttpServerControl>(settings, station.programPath(), clock, limits);
            control->setEchoRequest(
                [](const QString &, std::chrono::milliseconds) { return QStringLiteral("0.0.0.0"); });
        }
        control->toggleActive();
        port = control->listeningPort();
        return control->isActive();
    }

    void useNamedCertificate()
    {
        certificates = makeCertificates(station.path());
        ASSERT_TRUE(certificates.error.isEmpty()) << certificates.error.toStdString();
        settings.certificate = certificates.certificate;
        settings.privateKey = certificates.key;
    }

    QString logText()
    {
        QCoreApplication::processEvents();
        return control->logLines().join(QLatin1Char('\n'));
    }

    bool waitForLog(const QString &pattern, std::chrono::milliseconds timeout = 3s)
    {
        const QRegularExpression re(pattern);
        const QDeadlineTimer deadline(timeout);
        do {
            QCoreApplication::processEvents();
            for (const QString &line : control->logLines())
                if (re.match(line).hasMatch())
                    return true;
            QThread::msleep(5);
        } while (!deadline.hasExpired());
        return false;
    }

    test::TempStation station;
    SystemClock clock;
    HttpSettings settings;
    TestCertificates certificates;
    std::unique_ptr<HttpServerControl> control;
    quint16 port = 0;
};

TEST_F(HttpsServerTest, ServesFilesWithANamedCertificateAndKeepsPrivateFilesAbsent)
{
    useNamedCertificate();
    settings.authentication = true;
    settings.userName = QStringLiteral("gast");
    for (const QString &name : {QStringLiteral("vorlinex.ini"), QStringLiteral("Compressor.ini")})
        station.write(name, "PRIVATE");
    ASSERT_TRUE(start()) << logText().toStdString();
    control->setPassword(QStringLiteral("Geheim-42"));
    EXPECT_TRUE(waitForLog(QStringLiteral("^Listening for HTTPS connections on 0\\.0\\.0\\.0:%1\\.$").arg(port)));

    const QByteArray large = station.read(QStringLiteral("large.bin"));
    const QStringList right{QStringLiteral("-u"), QStringLiteral("gast:Geheim-42")};
    const QStringList wrong{QStringLiteral("-u"), QStringLiteral("gast:geheim-42")};
    const struct Case {
        const char *what;
        QString document;
        QStringList arguments;
        int status;
        QByteArray body; // checked when not empty
    } cases[] = {
        {"index", QStringLiteral("/"), right, 200, "<html>Startseite</html>"},
        {"a file larger than one piece", QStringLiteral("/large.bin"), right, 200, large},
        {"a part of it", QStringLiteral("/large.bin"),
         right + QStringList{QStringLiteral("-r"), QStringLiteral("70000-70009")}, 206, large.mid(70000, 10)},
        {"head only", QStringLiteral("/large.bin"), right + QStringList{QStringLiteral("-I")}, 200, {}},
        {"wrong password", QStringLiteral("/"), wrong, 401, {}},
        {"no credentials", QStringLiteral("/"), {}, 401, {}},
        {"the named certificate", QStringLiteral("/server.pem"), right, 404, {}},
        {"the named key", QStringLiteral("/server.key"), right, 404, {}},
        {"the settings file", QStringLiteral("/vorlinex.ini"), right, 404, {}},
        {"the compressor options", QStringLiteral("/Compressor.ini"), right, 404, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Response r = curlHttps(port, certificates.authority, c.document, c.arguments);
        EXPECT_EQ(r.status, c.status);
        if (!c.body.isEmpty()) {
            EXPECT_EQ(r.body, c.body);
        }
        EXPECT_FALSE(r.body.contains("PRIVATE"));
        EXPECT_FALSE(r.body.contains("BEGIN"));
    }
    const Response head = curlHttps(port, certificates.authority, QStringLiteral("/large.bin"),
                                    right + QStringList{QStringLiteral("-I")});
    EXPECT_EQ(head.headers.value("content-length").toLongLong(), large.size());
    EXPECT_TRUE(head.body.isEmpty());
}

TEST_F(HttpsServerTest, ASessionCarriesOverFromRequestToRequest)
{
    useNamedCertificate();
    control = std::make_unique<HttpServerControl>(settings, station.programPath(), clock);
    control->setEchoRequest([](const QString &, std::chrono::milliseconds) { return QStringLiteral("0.0.0.0"); });
    control->setManageSessions(true);
    ASSERT_TRUE(start()) << logText().toStdString();
    const QString jar = station.file(QStringLiteral("cookies.txt"));
    const QStringList withJar{QStringLiteral("-c"), jar, QStringLiteral("-b"), jar};
    EXPECT_TRUE(curlHttps(port, certificates.authority, QStringLiteral("/"), withJar)
                    .headers.value("set-cookie")
                    .startsWith("IDHTTPSESSIONID="));
    curlHttps(port, certificates.authority, QStringLiteral("/large.bin"), withJar);
    const Response page = curlHttps(port, certificates.authority, QStringLiteral("/sessions"), withJar);
    EXPECT_TRUE(page.body.contains("<tr><td>Number of page requested during this session</td><td>3</td></tr>"))
        << page.body.constData();
    ASSERT_TRUE(test::waitUntil([&] { return control->sessionIds().size() == 1; }, 3000));
}

TEST_F(HttpsServerTest, TheStationMakesItsOwnCertificateOnceAndShowsItsFingerprint)
{
    QString shown;
    control = std::make_unique<HttpServerControl>(settings, station.programPath(), clock);
    control->setEchoRequest([](const QString &, std::chrono::milliseconds) { return QStringLiteral("0.0.0.0"); });
    QObject::connect(control.get(), &HttpServerControl::fingerprintChanged, [&](const QString &f) { shown = f; });
    ASSERT_TRUE(start()) << logText().toStdString();
    const QString certificate = station.file(stationFileName(StationFile::HttpsCertificate));
    const QString key = station.file(stationFileName(StationFile::HttpsKey));
    ASSERT_TRUE(QFileInfo(certificate).isFile());
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(key).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600) << "the key is the owner's only";
    EXPECT_EQ(shown, control->fingerprint());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^([0-9A-F]{2}:){31}[0-9A-F]{2}$")).match(shown).hasMatch())
        << shown.toStdString();

    // What a client gets is that certificate, valid for localhost.
    const ToolRun python =
        runTool(QStringLiteral("python3"),
                {QStringLiteral("-c"), QLatin1String(kPythonClient), QString::number(port), certificate});
    ASSERT_EQ(python.exitCode, 0) << python.all.toStdString();
    EXPECT_TRUE(python.out.contains("fingerprint: " + shown.remove(QLatin1Char(':')).toLower().toLatin1()))
        << python.out.toStdString();
    EXPECT_EQ(curlHttps(port, certificate, QStringLiteral("/index.html")).status, 200);
    for (const QString &document : {QStringLiteral("/HttpsKey.pem"), QStringLiteral("/HttpsCertificate.pem")}) {
        SCOPED_TRACE(document.toStdString());
        EXPECT_EQ(curlHttps(port, certificate, document).status, 404);
    }

    // Kept: the next activation serves the same one.
    const QByteArray made = station.read(stationFileName(StationFile::HttpsCertificate));
    control->toggleActive();
    ASSERT_TRUE(start());
    EXPECT_EQ(station.read(stationFileName(StationFile::HttpsCertificate)), made);
}

TEST_F(HttpsServerTest, AnUnusableCertificateOrKeyRefusesActivationAndChangesNothing)
{
    useNamedCertificate();
    station.write(QStringLiteral("broken.key"), "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    // A valid key of another certificate.
    ASSERT_EQ(runTool(QStringLiteral("openssl"),
                      {QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("EC"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-out"), QStringLiteral("other.key")},
                      {}, station.path())
                  .exitCode,
              0);
    const QString folder = station.programPath();
    const struct Case {
        const char *what;
        QString certificate;
        QString key;
        const char *message; // a regular expression
    } cases[] = {
        {"broken key", certificates.certificate, folder + QStringLiteral("broken.key"),
         "The private key file .*broken\\.key is unusable: .+"},
        {"key of another certificate", certificates.certificate, folder + QStringLiteral("other.key"),
         "The private key file .*other\\.key is unusable: .+"},
        {"missing key", certificates.certificate, folder + QStringLiteral("absent.key"),
         "The private key file .*absent\\.key does not exist"},
        {"missing certificate", folder + QStringLiteral("absent.pem"), certificates.key,
         "The certificate file .*absent\\.pem does not exist"},
        {"a key for a certificate", certificates.certificate, certificates.certificate,
         "The private key file .*server\\.pem is unusable: .+"},
        {"no key named", certificates.certificate, QString(), "No private key file named"},
    };
    control = std::make_unique<HttpServerControl>(settings, station.programPath(), clock);
    control->setEchoRequest([](const QString &, std::chrono::milliseconds) { return QStringLiteral("0.0.0.0"); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        settings.certificate = c.certificate;
        settings.privateKey = c.key;
        EXPECT_FALSE(start());
        EXPECT_EQ(control->listeningPort(), 0);
        EXPECT_TRUE(waitForLog(
            QStringLiteral("^Exception TlsError in Activate\\. Error is:\"%1\"\\.$").arg(QLatin1String(c.message))))
            << logText().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(station.file(stationFileName(StationFile::HttpsKey))))
        << "named files are not replaced by the station's own";
    settings.certificate = certificates.certificate;
    settings.privateKey = certificates.key;
    EXPECT_TRUE(start()) << logText().toStdString();
}

TEST_F(HttpsServerTest, APlainRequestToTheHttpsPortGetsAShortAnswerAtOnce)
{
    useNamedCertificate();
    ASSERT_TRUE(start()) << logText().toStdString();
    QElapsedTimer took;
    took.start();
    const int fd = openClient(port, "GET /index.html HTTP/1.1\r\nHost: localhost\r\n\r\n");
    const auto [answer, closed] = readUntilClosed(fd, 5s);
    ::close(fd);
    EXPECT_TRUE(closed);
    EXPECT_LT(took.elapsed(), 2000) << "well before the header's deadline";
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 400 Bad Request\r\n")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("https://"));
    EXPECT_TRUE(
        waitForLog(QStringLiteral("^Status: Plain HTTP request from 127\\.0\\.0\\.1:\\d+ on the HTTPS port\\.$")));
    EXPECT_EQ(curlHttps(port, certificates.authority, QStringLiteral("/index.html")).status, 200)
        << "the server goes on";
}

TEST_F(HttpsServerTest, SpeaksOnlyTls12And13WithForwardSecrecy)
{
    useNamedCertificate();
    ASSERT_TRUE(start()) << logText().toStdString();
    const struct Case {
        const char *what;
        QStringList options;
        bool accepted;
    } cases[] = {
        // The client is told to allow what its own defaults forbid.
        {"TLS 1.1",
         {QStringLiteral("-tls1_1"), QStringLiteral("-cipher"), QStringLiteral("DEFAULT@SECLEVEL=0")},
         false},
        {"TLS 1.0", {QStringLiteral("-tls1"), QStringLiteral("-cipher"), QStringLiteral("DEFAULT@SECLEVEL=0")}, false},
        {"TLS 1.2 without forward secrecy",
         {QStringLiteral("-tls1_2"), QStringLiteral("-cipher"), QStringLiteral("AES128-GCM-SHA256")},
         false},
        {"TLS 1.2 with CBC",
         {QStringLiteral("-tls1_2"), QStringLiteral("-cipher"), QStringLiteral("ECDHE-ECDSA-AES128-SHA256")},
         false},
        {"TLS 1.2", {QStringLiteral("-tls1_2")}, true},
        {"TLS 1.3", {QStringLiteral("-tls1_3")}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = runTool(QStringLiteral("openssl"),
                                    QStringList{QStringLiteral("s_client"), QStringLiteral("-connect"),
                                                QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("-CAfile"),
                                                certificates.authority, QStringLiteral("-verify_return_error")}
                                        + c.options + QStringList{QStringLiteral("-ign_eof")},
                                    "GET /index.html HTTP/1.1\r\nHost: localhost\r\n\r\n");
        EXPECT_EQ(run.all.contains("<html>Startseite</html>"), c.accepted) << run.all.toStdString();
        if (!c.accepted) {
            EXPECT_TRUE(run.all.contains("alert protocol version") || run.all.contains("alert handshake failure"))
                << "refused by the server, not by the client: " << run.all.toStdString();
        }
    }
}

TEST_F(HttpsServerTest, AReturningClientResumesItsSession)
{
    useNamedCertificate();
    ASSERT_TRUE(start()) << logText().toStdString();
    const ToolRun python =
        runTool(QStringLiteral("python3"),
                {QStringLiteral("-c"), QLatin1String(kPythonClient), QString::number(port), certificates.authority});
    ASSERT_EQ(python.exitCode, 0) << python.all.toStdString();
    for (const char *version : {"TLSv1.2", "TLSv1.3"}) {
        SCOPED_TRACE(version);
        EXPECT_TRUE(python.out.contains(QByteArray(version) + ": first False second True")) << python.out.toStdString();
    }
}

// A client with a small window that reads slowly: the server's writes are
// refused again and again mid-file and must go on exactly where they stopped.
// Prints the body's length and SHA-256.
constexpr char kSlowReader[] = R"(
import hashlib, socket, ssl, sys, time
port, authority = int(sys.argv[1]), sys.argv[2]
context = ssl.create_default_context(cafile=authority)
raw = socket.socket()
raw.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 20)
raw.settimeout(20)
raw.connect(("127.0.0.1", port))
with context.wrap_socket(raw, server_hostname="localhost") as tls:
    tls.sendall(b"GET /slow.bin HTTP/1.1\r\nHost: localhost\r\n\r\n")
    time.sleep(0.5)
    pieces = []
    while True:
        data = tls.recv(65536)
        if not data:
            break
        pieces.append(data)
    answer = b"".join(pieces)
head, _, body = answer.partition(b"\r\n\r\n")
print("status:", head.split(b"\r\n")[0].decode())
print("body:", len(body), hashlib.sha256(body).hexdigest())
)";

TEST_F(HttpsServerTest, ASlowReaderGetsTheWholeFileIntact)
{
    useNamedCertificate();
    QByteArray file(7 * 1024 * 1024 + 12344, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(file.data()), file.size() / 4);
    station.write(QStringLiteral("slow.bin"), file);
    ASSERT_TRUE(start()) << logText().toStdString();
    const ToolRun python =
        runTool(QStringLiteral("python3"),
                {QStringLiteral("-c"), QLatin1String(kSlowReader), QString::number(port), certificates.authority});
    ASSERT_EQ(python.exitCode, 0) << python.all.toStdString();
    EXPECT_TRUE(python.out.contains("status: HTTP/1.1 200 OK")) << python.out.toStdString();
    EXPECT_TRUE(python.out.contains("body: " + QByteArray::number(file.size()) + ' '
                                    + QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex()))
        << python.out.toStdString();
}

TEST_F(HttpsServerTest, DeadlinesAndTheCapPerAddressHoldBeforeTheHandshake)
{
    useNamedCertificate();
    HttpServerLimits limits;
    limits.headerTimeout = 1000ms;
    limits.maxConnectionsPerAddress = 2;
    ASSERT_TRUE(start(limits)) << logText().toStdString();
    // Three that say nothing at all: one finds the cap reached (which one
    // depends on the order of the accepts), the others wait for their deadline.
    std::vector<int> clients{openClient(port, {}), openClient(port, {}), openClient(port, {})};
    const auto closedNow = [](int fd) {
        pollfd p{fd, POLLIN, 0};
        char c = 0;
        return ::poll(&p, 1, 0) > 0 && ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
    };
    QThread::msleep(500);
    const auto closed = std::find_if(clients.begin(), clients.end(), closedNow);
    ASSERT_NE(closed, clients.end()) << "beyond the cap: closed at once";
    ::close(*closed);
    clients.erase(closed);
    EXPECT_TRUE(std::none_of(clients.begin(), clients.end(), closedNow)) << "within the cap: open until the deadline";
    for (const int fd : clients) {
        const auto [answer, closedByServer] = readUntilClosed(fd, 3s);
        EXPECT_TRUE(closedByServer);
        EXPECT_TRUE(answer.isEmpty());
        ::close(fd);
    }
    EXPECT_TRUE(
        waitForLog(QStringLiteral("^Status: Read time-out, closing the connection of 127\\.0\\.0\\.1:\\d+\\.$")));
    EXPECT_EQ(curlHttps(port, certificates.authority, QStringLiteral("/index.html")).status, 200);
}

TEST_F(HttpsServerTest, TheLiveStreamEndsWithItsClosingBoundaryWhenTheServerStops)
{
    useNamedCertificate();
    ASSERT_TRUE(start()) << logText().toStdString();
    QProcess viewer;
    viewer.start(QStringLiteral("/usr/bin/curl"),
                 {QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("20"), QStringLiteral("--cacert"),
                  certificates.authority, QStringLiteral("https://localhost:%1/live.mjpg").arg(port)});
    ASSERT_TRUE(test::waitUntil([&] { return control->liveStream().viewerCount() == 1; }, 5000));
    const QByteArray pictures[] = {QByteArray(50000, 'A'), QByteArray(70000, 'B')};
    for (const QByteArray &picture : pictures) {
        control->liveStream().publish(std::make_shared<const QByteArray>(picture));
        QThread::msleep(300);
    }
    control->toggleActive();
    ASSERT_TRUE(viewer.waitForFinished(10000));
    const QByteArray stream = viewer.readAllStandardOutput();
    EXPECT_EQ(viewer.exitCode(), 0) << "a complete reply, not a cut one";
    for (const QByteArray &picture : pictures)
        EXPECT_TRUE(stream.contains("Content-Length: " + QByteArray::number(picture.size()) + "\r\n\r\n" + picture));
    EXPECT_TRUE(stream.endsWith(QByteArray("--") + kLiveBoundary + "--\r\n")) << stream.right(100).toStdString();
}

} // namespace
} // namespace vorlinex
