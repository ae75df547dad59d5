// The station's HTTP server against real clients on 127.0.0.1: curl for the
// ordinary requests, raw sockets for what no well-behaved client sends.

#include "http/echo_request.h"
#include "http/host_info.h"
#include "http/http_server_control.h"
#include "http/mime_types.h"
#include "http/request_handler.h"
#include "support/avi_probe.h"
#include "support/idle_connections.h"
#include "support/temp_station.h"
#include "support/wait_until.h"
#include "video/h264_writer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// curl is started while server threads run; the child only execs, so the
// thread sanitizer's refusal to go on after such a fork does not apply.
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

// What a client got back, taken apart by parseResponse. The flag empty separates silence from a
// broken answer: bytes without a complete header leave empty false while status stays 0.
struct Response {
    int status = 0;
    QByteArray reason;
    // One value is kept per name, so a header sent twice shows only its last value here.
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
    bool empty = true; // nothing came back at all
};

Response parseResponse(const QByteArray &raw)
{
    Response r;
    r.empty = raw.isEmpty();
    // Without the blank line that ends a header, the response goes back with status 0. The table
    // of malformed requests uses that 0 for connections closed without an answer.
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return r;
    // Splitting at the line feed leaves a carriage return at the end of each line. The trimmed()
    // calls below take it off.
    const QList<QByteArray> lines = raw.left(end).split('\n');
    const QList<QByteArray> statusLine = lines[0].trimmed().split(' ');
    if (statusLine.size() >= 2)
        r.status = statusLine[1].toInt();
    // The reason may contain blanks, so everything after the status is joined again: "HTTP/1.1 404
    // Nicht gefunden" splits into four parts, and the last two give "Nicht gefunden".
    r.reason = statusLine.mid(2).join(' ');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // The four bytes skipped are the blank line itself. The body is not cut to the announced
    // length, so surplus bytes show up when a test compares it with Content-Length.
    r.body = raw.mid(end + 4);
    return r;
}

// A connection from the given local address that has sent these bytes.
int openClient(quint16 port, const char *from, const QByteArray &bytes)
{
    // SOCK_CLOEXEC keeps the descriptor out of the processes the tests start, such as curl; a copy
    // inherited there would hold the connection open after this side closed it. The descriptor
    // belongs to the caller, who has to close it.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    // A refused connection is not reported. The descriptor is returned all the same, and reading
    // from it gives nothing, which is how the switch-off test recognises that nobody listens any
    // more.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof server) == 0)
        for (qsizetype sent = 0; sent < bytes.size();) {
            // One send may take only part of the bytes, so the loop goes on from where it stopped.
            // MSG_NOSIGNAL turns writing to a closed connection into an error result; the default
            // signal would end the whole test program.
            const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
    return fd;
}

// Whether the server closed the connection (waiting up to the given time),
// without taking anything it sent.
bool closedByServer(int fd, std::chrono::milliseconds wait)
{
    pollfd p{fd, POLLIN, 0};
    // Nothing to read within the wait means that the connection counts as still open. With a wait
    // of 0 this is a look at the present state, without any delay.
    if (::poll(&p, 1, int(wait.count())) <= 0)
        return false;
    char c = 0;
    // A result of 0 is an orderly close and a negative one an error such as a reset; both count as
    // closed. If answer bytes are still unread, the result is 1 and the connection counts as open,
    // even when the server has already closed its end behind them.
    return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

QByteArray readUntilClosed(int fd, std::chrono::milliseconds timeout)
{
    QByteArray answer;
    // One deadline covers the whole answer. Each poll below gets only the time that remains, so a
    // server that sends a little now and then cannot stretch the wait.
    const QDeadlineTimer deadline(timeout);
    char buffer[65536];
    while (!deadline.hasExpired()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(deadline.remainingTime())) <= 0)
            break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // An orderly end and a reset both stop the reading, and whatever came before is still
        // returned.
        if (n <= 0)
            break;
        answer.append(buffer, n);
    }
    return answer;
}

// Sends raw bytes from the given local address and reads until the server
// closes (or the time is up).
QByteArray exchangeRaw(quint16 port, const QByteArray &request, const char *from = "127.0.0.1",
                       std::chrono::milliseconds timeout = 5s)
{
    // The end of an answer is recognised by the server closing the connection. A server that kept
    // it open would make each call last the full timeout, though the bytes received would still be
    // returned.
    const int fd = openClient(port, from, request);
    const QByteArray answer = readUntilClosed(fd, timeout);
    ::close(fd);
    return answer;
}

Response request(quint16 port, const QByteArray &method, const QByteArray &target, const QByteArray &extraHeaders = {},
                 const char *from = "127.0.0.1")
{
    // Each extra header has to bring its own line end, because the "\r\n" appended here is the
    // blank line that closes the header. The target goes out exactly as written; curl would
    // resolve a path such as "/../secret.txt" before sending it.
    return parseResponse(
        exchangeRaw(port, method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n", from));
}

// A real client: curl with the given arguments; -i puts the header in front.
Response curl(quint16 port, const QStringList &arguments, const QString &path)
{
    QProcess process;
    process.start(
        QStringLiteral("/usr/bin/curl"),
        QStringList{QStringLiteral("-s"), QStringLiteral("-i"), QStringLiteral("--max-time"), QStringLiteral("10")}
            + arguments + QStringList{QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)});
    // curl gives up by itself after 10 s, well within these 15 s. A server that does not answer
    // thus yields a response with status 0 and not a test that hangs.
    process.waitForFinished(15000);
    return parseResponse(process.readAllStandardOutput());
}

QByteArray jpegBytes(QColor color, int width = 320)
{
    QImage image(width, 200, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// A clock the test moves by hand, for the session time-out.
struct ManualSteadyClock {
    // Ticks since the clock's epoch, starting at 0. The value is atomic, so advance may run in the
    // test's thread while another thread calls now.
    std::atomic<std::chrono::steady_clock::duration::rep> offset{0};
    std::chrono::steady_clock::time_point now() const
    {
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(offset.load()));
    }
    void advance(std::chrono::steady_clock::duration by) { offset += by.count(); }
};

// Gives each test a temporary station folder with the web root www inside it. A test first adjusts
// settings, manageSessions and echo, then calls start, which builds the controller from them and
// switches it on. After that it talks to the server over port and reads the results through the
// log and lamp helpers, which depend on the test's thread processing events.
class HttpServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(station.path()).mkpath(QStringLiteral("www/sub"));
        root = station.file(QStringLiteral("www")) + QLatin1Char('/');
        station.write(QStringLiteral("www/index.html"), "<html>Startseite</html>");
        station.write(QStringLiteral("www/Vorlix.jpg"), jpegBytes(Qt::blue));
        // Lies inside the station folder but beside the web root. The tests for paths leaving the
        // root look for the word SECRET in the answers.
        station.write(QStringLiteral("secret.txt"), "SECRET-OUTSIDE");
        settings.root = root;
        // Port 0 asks the system for any free port, so test runs side by side do not collide. The
        // number really in use is read from listeningPort after each activation.
        settings.port = QStringLiteral("0");
        settings.enableLog = true;
    }

    void TearDown() override
    {
        // The switch is a toggle, so it is used only when the server is on; otherwise this would
        // start a server that a test had left off. The pointer is null in a test that stopped
        // before start.
        if (control && control->isActive())
            control->toggleActive();
    }

    void start(HttpServerLimits limits = {}, SessionTiming timing = {})
    {
        // Calling start again replaces the controller, and with it the log and the sessions of the
        // earlier one. The test without visible logs relies on this to begin each of its cases
        // with an empty log.
        control =
            std::make_unique<HttpServerControl>(settings, station.programPath(), clock, limits, std::move(timing));
        control->setEchoRequest(echo);
        control->setManageSessions(manageSessions);
        QObject::connect(control.get(), &HttpServerControl::lampChanged, [this](LampColor c) { lamps.push_back(c); });
        control->toggleActive();
        ASSERT_TRUE(control->isActive()) << logText().toStdString();
        port = control->listeningPort();
        lamps.clear(); // the lamp's changes from here on
    }

    QStringList logLines()
    {
        // Lines logged elsewhere wait in the event queue, and no event loop runs during a test.
        // Without this call the controller's list would stay as it was at the last look.
        QCoreApplication::processEvents();
        return control->logLines();
    }
    QString logText() { return control ? logLines().join(QLatin1Char('\n')) : QString(); }

    // Log lines come through the event queue; waits (bounded) until one matches.
    bool waitForLog(const QString &pattern, std::chrono::milliseconds timeout = 3s)
    {
        const QRegularExpression re(pattern);
        const QDeadlineTimer deadline(timeout);
        // The log is looked at once even with a timeout of 0. A match ends the wait early, but a
        // check that a line does not come costs the full time, so such checks pass a short timeout
        // of 100 or 200 ms.
        do {
            for (const QString &line : logLines())
                if (re.match(line).hasMatch())
                    return true;
            QThread::msleep(5);
        } while (!deadline.hasExpired());
        return false;
    }

    test::TempStation station;
    SystemClock clock;
    HttpSettings settings;
    // Handed to the controller in start, so a test has to set it before that.
    bool manageSessions = false;
    // No answer in time: the station's own address is not asked for real.
    HttpServerControl::EchoRequest echo = [](const QString &, std::chrono::milliseconds) {
        return QStringLiteral("0.0.0.0");
    };
    QString root;
    // Declared after the station, the clock and the settings it is built from, and so destroyed
    // before them.
    std::unique_ptr<HttpServerControl> control;
    quint16 port = 0;
    std::vector<LampColor> lamps;
};

TEST_F(HttpServerTest, AnswersFilesTheIndexAndMissingDocuments)
{
    // Not a file to send: opening it must not wait for a writer either.
    ASSERT_EQ(::mkfifo(station.file(QStringLiteral("www/pipe")).toLocal8Bit().constData(), 0600), 0);
    start();
    const QByteArray picture = station.read(QStringLiteral("www/Vorlix.jpg"));
    // POST gets the same file as GET, and /sub/ is an existing folder without an index.html. In
    // "/Vorlix%2Ejpg?size=1" the %2E decodes to a dot and the query plays no part in the file
    // name, so the picture is sent.
    struct Case {
        const char *method;
        const char *document;
        int status;
        const char *contentType;
        QByteArray body;
    } cases[] = {
        {"GET", "/", 200, "text/html", "<html>Startseite</html>"},
        {"GET", "/Vorlix.jpg", 200, "image/jpeg", picture},
        {"POST", "/Vorlix.jpg", 200, "image/jpeg", picture},
        {"GET", "/sub/", 404, "text/html",
         "<html><head><title>Error</title></head><body><h1>Nicht gefunden</h1></body></html>"},
        {"GET", "/nothing.txt", 404, "text/html",
         "<html><head><title>Error</title></head><body><h1>Nicht gefunden</h1></body></html>"},
        {"GET", "/Vorlix%2Ejpg?size=1", 200, "image/jpeg", picture},
        {"GET", "/pipe", 404, "text/html",
         "<html><head><title>Error</title></head><body><h1>Nicht gefunden</h1></body></html>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.document);
        // For the pipe, a server blocked in opening it would let curl run into its 10 s limit. The
        // status would then be 0 where 404 is expected.
        const Response r = curl(port, {QStringLiteral("-X"), QLatin1String(c.method)}, QLatin1String(c.document));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.headers.value("content-type"), c.contentType);
        EXPECT_EQ(r.headers.value("content-length").toLongLong(), c.body.size());
        EXPECT_EQ(r.body, c.body);
    }
    EXPECT_EQ(curl(port, {}, QStringLiteral("/nothing.txt")).reason, "Nicht gefunden");
    const QString picturePath = QDir::cleanPath(root + QStringLiteral("Vorlix.jpg"));
    EXPECT_TRUE(waitForLog(QStringLiteral("^Command GET / received from 127\\.0\\.0\\.1:\\d+$")));
    // One arg call fills both places marked %2, so the line has to name the picture's size as the
    // length to send and as the bytes sent. The path is escaped because its dots would otherwise
    // match any character.
    EXPECT_TRUE(waitForLog(QStringLiteral("^Serving file %1 \\(%2 bytes / %2 bytes sent\\) to 127\\.0\\.0\\.1:\\d+$")
                               .arg(QRegularExpression::escape(picturePath))
                               .arg(picture.size())));
    EXPECT_TRUE(waitForLog(QStringLiteral("^Command GET /Vorlix.jpg received")));
}

TEST_F(HttpServerTest, HeadAnnouncesTheFileWithoutSendingIt)
{
    start();
    const QByteArray picture = station.read(QStringLiteral("www/Vorlix.jpg"));
    // Sent as raw bytes, since curl with "-X HEAD" would go on waiting for the body that
    // Content-Length announces.
    const Response r = parseResponse(exchangeRaw(port, "HEAD /Vorlix.jpg HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.headers.value("content-type"), "image/jpeg");
    EXPECT_EQ(r.headers.value("content-length").toLongLong(), picture.size());
    EXPECT_TRUE(r.body.isEmpty());
    EXPECT_TRUE(waitForLog(QStringLiteral("^Command HEAD /Vorlix.jpg received")));
    // Checked only after the command's own line has arrived. Checked earlier, a log still waiting
    // for its events would pass as well.
    EXPECT_FALSE(logText().contains(QLatin1String("Serving file")));
}

// Bytes that differ from their neighbours, so that a part from the wrong
// place cannot pass for the right one.
QByteArray countingBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Neighbours differ by 7, or by 8 where i / 251 steps up, and that second term also keeps the
    // pattern from repeating every 256 bytes: byte 0 is 0 and byte 1 is 7, while byte 256 is (1792
    // + 1) % 256 = 1.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) % 256);
    return bytes;
}

TEST_F(HttpServerTest, RangesAnswerWithThePartOfTheFileTheyName)
{
    constexpr qint64 kSize = 100000;
    const QByteArray film = countingBytes(kSize);
    station.write(QStringLiteral("www/film.avi"), film);
    station.write(QStringLiteral("www/empty.avi"), {});
    start();
    // No part can start at -1, so the value is free to mark a case that expects the whole file.
    constexpr qint64 kWhole = -1;
    struct Case {
        const char *what;
        const char *method;
        const char *document;
        QByteArray headers;
        int status;
        qint64 first; // the part expected, kWhole for the whole file
        qint64 last;
        QByteArray contentRange;
    } cases[] = {
        {"first bytes", "GET", "/film.avi", "Range: bytes=0-99\r\n", 206, 0, 99, "bytes 0-99/100000"},
        {"a middle part", "GET", "/film.avi", "Range: bytes=40000-49999\r\n", 206, 40000, 49999,
         "bytes 40000-49999/100000"},
        {"one byte", "GET", "/film.avi", "Range: bytes=777-777\r\n", 206, 777, 777, "bytes 777-777/100000"},
        {"the tail", "GET", "/film.avi", "Range: bytes=-500\r\n", 206, 99500, 99999, "bytes 99500-99999/100000"},
        {"a tail longer than the file", "GET", "/film.avi", "Range: bytes=-250000\r\n", 206, 0, 99999,
         "bytes 0-99999/100000"},
        {"open-ended", "GET", "/film.avi", "Range: bytes=98000-\r\n", 206, 98000, 99999, "bytes 98000-99999/100000"},
        {"from the start", "GET", "/film.avi", "Range: bytes=0-\r\n", 206, 0, 99999, "bytes 0-99999/100000"},
        {"past the end, clamped", "GET", "/film.avi", "Range: bytes=99990-200000\r\n", 206, 99990, 99999,
         "bytes 99990-99999/100000"},
        {"an end too large for any number", "GET", "/film.avi", "Range: bytes=10-99999999999999999999999\r\n", 206, 10,
         99999, "bytes 10-99999/100000"},
        {"unit in capitals, blanks and an empty element", "GET", "/film.avi", "Range: BYTES= 10-19 ,\r\n", 206, 10, 19,
         "bytes 10-19/100000"},
        {"a start at the end", "GET", "/film.avi", "Range: bytes=100000-\r\n", 416, 0, 0, "bytes */100000"},
        {"a start too large for any number", "GET", "/film.avi", "Range: bytes=99999999999999999999999-\r\n", 416, 0, 0,
         "bytes */100000"},
        {"an empty tail", "GET", "/film.avi", "Range: bytes=-0\r\n", 416, 0, 0, "bytes */100000"},
        {"any part of an empty file", "GET", "/empty.avi", "Range: bytes=0-\r\n", 416, 0, 0, "bytes */0"},
        {"several ranges", "GET", "/film.avi", "Range: bytes=0-1,5-6\r\n", 200, kWhole, 0, {}},
        {"an end before the start", "GET", "/film.avi", "Range: bytes=500-100\r\n", 200, kWhole, 0, {}},
        {"no numbers", "GET", "/film.avi", "Range: bytes=abc\r\n", 200, kWhole, 0, {}},
        {"a dash alone", "GET", "/film.avi", "Range: bytes=-\r\n", 200, kWhole, 0, {}},
        {"another unit", "GET", "/film.avi", "Range: items=0-1\r\n", 200, kWhole, 0, {}},
        {"no equals sign", "GET", "/film.avi", "Range: bytes 0-1\r\n", 200, kWhole, 0, {}},
        {"two range fields", "GET", "/film.avi", "Range: bytes=0-1\r\nRange: bytes=2-3\r\n", 200, kWhole, 0, {}},
        {"on a condition", "GET", "/film.avi", "Range: bytes=0-1\r\nIf-Range: \"x\"\r\n", 200, kWhole, 0, {}},
        {"no range", "GET", "/film.avi", {}, 200, kWhole, 0, {}},
        {"a form post", "POST", "/film.avi", "Range: bytes=0-99\r\n", 200, kWhole, 0, {}},
        {"head", "HEAD", "/film.avi", "Range: bytes=0-99\r\n", 200, kWhole, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Response r = request(port, c.method, c.document, c.headers);
        EXPECT_EQ(r.status, c.status);
        // A header that did not come reads as an empty value, so the cases with an empty
        // contentRange also check that the answer carries no such field.
        EXPECT_EQ(r.headers.value("content-range"), c.contentRange);
        if (c.status == 416) {
            EXPECT_EQ(r.reason, "Range Not Satisfiable");
            EXPECT_EQ(r.body,
                      "<html><head><title>Error</title></head><body><h1>Range Not Satisfiable</h1></body></html>");
            EXPECT_EQ(r.headers.value("content-length").toLongLong(), r.body.size());
            continue;
        }
        // Both ends belong to the part, hence the + 1: 40000 to 49999 is 10000 bytes.
        const QByteArray expected = c.first == kWhole ? station.read(QLatin1String("www") + QLatin1String(c.document))
                                                      : film.mid(c.first, c.last - c.first + 1);
        EXPECT_EQ(r.reason, c.status == 206 ? "Partial Content" : "OK");
        EXPECT_EQ(r.headers.value("accept-ranges"), "bytes");
        EXPECT_EQ(r.headers.value("content-type"), "video/x-msvideo");
        EXPECT_EQ(r.headers.value("content-length").toLongLong(), expected.size());
        // For HEAD the length checked above is still that of the whole file, although no body
        // follows.
        if (QLatin1String(c.method) == QLatin1String("HEAD"))
            EXPECT_TRUE(r.body.isEmpty());
        else
            EXPECT_TRUE(r.body == expected) << r.body.size() << " bytes came";
    }
    // A part is logged with its own length.
    EXPECT_TRUE(
        waitForLog(QStringLiteral("^Serving file %1 \\(10000 bytes / 10000 bytes sent\\) to 127\\.0\\.0\\.1:\\d+$")
                       .arg(QRegularExpression::escape(QDir::cleanPath(root + QStringLiteral("film.avi"))))));
}

TEST_F(HttpServerTest, AVideoPlayerSeeksInAServedVideoByRanges)
{
    // Ten seconds in each, every frame unlike the others, so that a frame from
    // the wrong place differs from the right one: an AVI the ffmpeg tool makes,
    // and an MP4 of the station's own writer, whose index of fragments a
    // player reads from the file's end.
    const QString avi = station.file(QStringLiteral("www/film.avi"));
    // Ten seconds at ten frames a second make 100 frames, the number of packets expected from the
    // probe further down. The loop for the MP4 writes the same number.
    test::runTool(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                   QStringLiteral("-i"), QStringLiteral("testsrc=duration=10:size=160x120:rate=10"),
                   QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("5"), avi});
    const QString mp4 = station.file(QStringLiteral("www/film.mp4"));
    {
        // The block ends the writer's life before the server starts, so the film is complete when
        // it is first requested.
        H264Writer writer;
        ASSERT_EQ(writer.open(mp4, 10, QString()), std::nullopt);
        for (int i = 0; i < 100; ++i) {
            QImage frame(160, 120, QImage::Format_RGB888);
            frame.fill(QColor(40, 80, 160));
            // The light square moves one pixel to the right with each frame and one down with
            // every second: in frame 63 it stands at x = 63, y = 41. The temporary painter is gone
            // at the end of this statement, so the image is finished before append gets it.
            QPainter(&frame).fillRect(i, 10 + i / 2, 40, 40, QColor(240, 240, 200));
            ASSERT_EQ(writer.append(frame), std::nullopt);
        }
        ASSERT_EQ(writer.close(), std::nullopt);
    }
    start();
    // With -ss placed before -i, ffmpeg seeks in its input and does not decode everything up to
    // that time; over HTTP this is what calls for ranges. Raw gray output has one byte per pixel,
    // so a frame is 160 * 120 = 19200 bytes.
    const auto frameAt = [](const QString &seconds, const QString &source) {
        return test::runTool(QStringLiteral("ffmpeg"),
                             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"), seconds,
                              QStringLiteral("-i"), source, QStringLiteral("-frames:v"), QStringLiteral("1"),
                              QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                              QStringLiteral("gray"), QStringLiteral("-")});
    };
    for (const auto &[film, codec] : {std::pair(avi, "mpeg4"), std::pair(mp4, "h264")}) {
        const QString name = QFileInfo(film).fileName();
        SCOPED_TRACE(name.toStdString());
        const qint64 size = QFileInfo(film).size();
        ASSERT_GT(size, 0) << "no video made";
        const QString url = QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(name);
        const QByteArray frame = frameAt(QStringLiteral("6.3"), url);
        EXPECT_EQ(frame.size(), 160 * 120);
        EXPECT_TRUE(frame == frameAt(QStringLiteral("6.3"), film)) << "the frame 6.3 s in, as read from the file";
        // Shows that the two times really give different pictures. If they did not, the comparison
        // above would also pass for a frame from the wrong place.
        EXPECT_FALSE(frame == frameAt(QStringLiteral("0"), film));

        const std::optional<test::AviStream> probed = test::probeAvi(url);
        ASSERT_TRUE(probed.has_value());
        EXPECT_EQ(probed->codec, QString::fromLatin1(codec));
        EXPECT_EQ(probed->packets, 100);

        // The players came back for other parts of the file and got them: the
        // index at its end, for one, is a part shorter than the file.
        const QRegularExpression served(QStringLiteral("^Serving file %1 \\((\\d+) bytes / \\1 bytes sent\\)")
                                            .arg(QRegularExpression::escape(QDir::cleanPath(film))));
        // The back-reference \1 in the pattern demands the same number for the length and for the
        // bytes sent, so an answer broken off by the player does not count. Neither does one as
        // long as the whole film.
        const auto partsServed = [&] {
            const QStringList lines = logLines();
            return std::count_if(lines.cbegin(), lines.cend(), [&](const QString &line) {
                const QRegularExpressionMatch match = served.match(line);
                return match.hasMatch() && match.captured(1).toLongLong() < size;
            });
        };
        EXPECT_TRUE(test::waitUntil([&] { return partsServed() > 0; }, 3000)) << logText().toStdString();
        const QRegularExpression requested(
            QStringLiteral("^Command GET /%1 received").arg(QRegularExpression::escape(name)));
        EXPECT_GE(logLines().filter(requested).size(), 4);
    }
}

TEST(MimeTypeTest, LooksUpTheExtensionInAnyLetterCase)
{
    // The extension is looked for in the last part of the path only: the dot in "/x.d/file"
    // belongs to a folder. Names without an extension and unknown extensions share the general
    // binary type.
    const std::pair<const char *, const char *> cases[] = {
        {"a.jpg", "image/jpeg"},
        {"b.JPEG", "image/jpeg"},
        {"c.jpe", "image/jpeg"},
        {"d.gif", "image/gif"},
        {"e.bmp", "image/bmp"},
        {"f.htm", "text/html"},
        {"g.HTML", "text/html"},
        {"h.txt", "text/plain"},
        {"i.avi", "video/x-msvideo"},
        {"l.mp4", "video/mp4"},
        {"m.MKV", "video/x-matroska"},
        {"j.css", "text/css"},
        {"/x/noextension", "application/octet-stream"},
        {"/x.d/file", "application/octet-stream"},
        {"k.unknownext", "application/octet-stream"},
    };
    for (const auto &[name, type] : cases)
        EXPECT_EQ(mimeTypeOf(QLatin1String(name)), type) << name;
}

TEST_F(HttpServerTest, NothingOutsideTheRootIsServed)
{
    // Both folders have names close to the root's. A plain prefix comparison with ".../www" would
    // let wwwx through, and one that ignores letter case would let WWW through.
    QDir(station.path()).mkpath(QStringLiteral("wwwx"));
    QDir(station.path()).mkpath(QStringLiteral("WWW"));
    station.write(QStringLiteral("wwwx/secret.txt"), "SECRET-SIBLING");
    station.write(QStringLiteral("WWW/secret.txt"), "SECRET-CASE");
    // Both links lie inside the root, so their paths look allowed as text. Only resolving them
    // shows that they lead out: link.txt to a file beside the root, and up to the station folder
    // itself.
    ASSERT_EQ(::symlink(station.file(QStringLiteral("secret.txt")).toLocal8Bit().constData(),
                        station.file(QStringLiteral("www/link.txt")).toLocal8Bit().constData()),
              0);
    ASSERT_EQ(::symlink(station.path().toLocal8Bit().constData(),
                        station.file(QStringLiteral("www/up")).toLocal8Bit().constData()),
              0);
    start();
    // A path that leaves the root gets 403 when the file exists and 404 when it does not, as for
    // "/../missing.txt". A doubled slash does not make the path absolute on the disk, and a
    // complete URL as the target is held to the same root.
    const std::pair<const char *, int> cases[] = {
        {"/../secret.txt", 403},
        {"/%2e%2e/secret.txt", 403},
        {"/..%2Fsecret.txt", 403},
        {"/%2E%2E%2F%2E%2E%2F%2E%2E%2F%2E%2E%2F%2E%2E%2F%2E%2E%2F%2E%2E%2Fetc/passwd", 403},
        {"/../wwwx/secret.txt", 403},
        {"/../WWW/secret.txt", 403},
        {"/link.txt", 403},
        {"/up/secret.txt", 403},
        {"/../missing.txt", 404},
        {"//etc/passwd", 404},
        {"/%00/etc/passwd", 404},
        {"http://127.0.0.1/../secret.txt", 403},
    };
    for (const auto &[target, status] : cases) {
        SCOPED_TRACE(target);
        const Response r = request(port, "GET", target);
        EXPECT_EQ(r.status, status);
        EXPECT_FALSE(r.body.contains("SECRET")) << r.body.constData();
        // The usual /etc/passwd on Linux has a line beginning with this text, so its content would
        // be noticed here.
        EXPECT_FALSE(r.body.contains("root:"));
    }
    const Response denied = request(port, "GET", "/../secret.txt");
    EXPECT_EQ(denied.reason, "Verboten");
    EXPECT_EQ(denied.body,
              "<html><head><title>Error</title></head><body><h1>Access denied</h1>\rYou do not have "
              "sufficient priviligies to access this document.</body></html>");
}

TEST_F(HttpServerTest, TheStationsOwnFilesAndHiddenNamesAreAnsweredAsAbsent)
{
    // The default root: the station folder itself, beside the settings file and the logs.
    settings.root = station.programPath();
    // Every file the station writes into its folder for itself, by the names
    // it has always used, and any that joined them since.
    QStringList ownFiles{
        QStringLiteral("vorlinex.ini"),    QStringLiteral("Taskbar.ini"),      QStringLiteral("Vorlix.sel"),
        QStringLiteral("CaptureMask.sel"), QStringLiteral("VorlixMotion.sel"), QStringLiteral("Vorlixtmp.jpg"),
        QStringLiteral("FTP_Error.log"),   QStringLiteral("HttpLogs.txt"),     QStringLiteral("Compressor.ini")};
    // The fixed names and the station's own list are merged. A name that disappears from
    // stationFileNames is therefore still tested, and one added there is tested without a change
    // here.
    for (const QString &name : stationFileNames())
        if (!ownFiles.contains(name))
            ownFiles.append(name);
    for (const QString &name : std::as_const(ownFiles))
        station.write(name, "PRIVATE PW=hnhnhnhn");
    station.write(QStringLiteral(".profile"), "PRIVATE");
    station.write(QStringLiteral("www/.htpasswd"), "PRIVATE");
    QDir(station.path()).mkpath(QStringLiteral(".config"));
    station.write(QStringLiteral(".config/settings.txt"), "PRIVATE");
    station.write(QStringLiteral("Vorlix.jpg"), "picture");
    start();

    QList<QByteArray> documents;
    // Each name is asked for in three spellings: plain, by way of /www/../, and with its dots
    // encoded, as in "/vorlinex%2Eini". A check on the undecoded or unresolved path would miss the
    // last two.
    for (const QString &name : std::as_const(ownFiles))
        documents += {'/' + name.toUtf8(), "/www/../" + name.toUtf8(), '/' + name.toUtf8().toPercentEncoding("", ".")};
    documents += {"/VORLINEX.INI", "/.profile", "/www/.htpasswd", "/.config/settings.txt"};
    for (const QByteArray &document : std::as_const(documents)) {
        SCOPED_TRACE(document.toStdString());
        const Response r = request(port, "GET", document);
        EXPECT_EQ(r.status, 404);
        EXPECT_EQ(r.reason, "Nicht gefunden");
        EXPECT_FALSE(r.body.contains("PRIVATE"));
    }
    // The counterpart to the refusals: it shows that the 404 answers above do not simply come from
    // a root that serves nothing.
    const Response picture = request(port, "GET", "/Vorlix.jpg");
    EXPECT_EQ(picture.status, 200) << "the pictures beside them are served";
    EXPECT_EQ(picture.body, "picture");
}

TEST_F(HttpServerTest, AuthenticationNeedsTheNameInAnyCaseAndTheExactPassword)
{
    settings.authentication = true;
    start();
    control->toggleActive();
    // Read from the settings file after the window was made: taken at the next switch-on.
    settings.userName = QStringLiteral("HttpUser");
    control->toggleActive();
    ASSERT_TRUE(control->isActive());
    // The settings still ask for port 0, so switching off and on may bring a different port. The
    // number read in start is no longer valid.
    port = control->listeningPort();
    control->setPassword(QStringLiteral("Geheim-42"));
    const std::tuple<const char *, int, const char *> cases[] = {
        {"httpuser:Geheim-42", 200, "small-letter name"},
        {"HttpUser:Geheim-42", 200, "exact"},
        {"HttpUser:geheim-42", 401, "password in other case"},
        {"HttpUser:Geheim-4", 401, "password too short"},
        {"Other:Geheim-42", 401, "wrong name"},
        {nullptr, 401, "no credentials"},
    };
    for (const auto &[credentials, status, what] : cases) {
        // A null entry runs curl without -u, which sends no Authorization header at all; the other
        // entries send a name and a password.
        SCOPED_TRACE(what);
        const QStringList args =
            credentials ? QStringList{QStringLiteral("-u"), QLatin1String(credentials)} : QStringList{};
        const Response r = curl(port, args, QStringLiteral("/index.html"));
        EXPECT_EQ(r.status, status);
        if (status == 401) {
            EXPECT_EQ(r.reason, "Nicht autorisiert");
            EXPECT_TRUE(r.headers.value("www-authenticate").startsWith("Basic realm=\"Http Server Vorlinex\""));
            EXPECT_TRUE(
                r.body.startsWith("<html><head><title>Error</title></head><body><h1>Authentication failed</h1>\r"));
        }
    }
    // The password changes at once, also while listening.
    control->setPassword(QStringLiteral("neu"));
    EXPECT_EQ(curl(port, {QStringLiteral("-u"), QStringLiteral("HttpUser:neu")}, QStringLiteral("/")).status, 200);
    // Only the last request asked for "/", the ones before it for /index.html. Once its line is
    // in, the search for the password covers the log of the whole exchange.
    EXPECT_TRUE(waitForLog(QStringLiteral("^Command GET / received")));
    EXPECT_FALSE(logText().contains(QLatin1String("Geheim")));
}

TEST_F(HttpServerTest, AuthenticationWithoutAPasswordRefusesEveryoneAndSaysSoOnce)
{
    settings.authentication = true;
    start();
    // "HprwTounj:" sends an empty password, which equals a password that was not set. It has to be
    // refused all the same, with the name in either letter case.
    for (const QStringList &args : {QStringList{QStringLiteral("-u"), QStringLiteral("HprwTounj:")},
                                    QStringList{QStringLiteral("-u"), QStringLiteral("hprwtounj:")}, QStringList{}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        EXPECT_EQ(curl(port, args, QStringLiteral("/index.html")).status, 401);
    }
    ASSERT_TRUE(waitForLog(QStringLiteral("^Command GET /index.html received")));
    const QString missing = QStringLiteral("Anmeldung verlangt, aber kein Passwort gesetzt: jede Anfrage wird "
                                           "abgewiesen, bis ein Passwort eingetragen ist.");
    // Three requests were turned away, yet the notice stands in the log once.
    EXPECT_EQ(logLines().count(missing), 1);

    control->setPassword(QStringLiteral("jetzt"));
    EXPECT_EQ(curl(port, {QStringLiteral("-u"), QStringLiteral("HprwTounj:jetzt")}, QStringLiteral("/")).status, 200);
}

TEST_F(HttpServerTest, SessionsCountPagesAndCloseOnRequest)
{
    manageSessions = true;
    start();
    const QString jar = station.file(QStringLiteral("cookies.txt"));
    // curl writes its cookies into the jar at the end of a run and reads them at the start of the
    // next. The separate curl processes thus act as one visitor with one session.
    const QStringList withJar{QStringLiteral("-c"), jar, QStringLiteral("-b"), jar};
    const Response first = curl(port, withJar, QStringLiteral("/"));
    EXPECT_TRUE(first.headers.value("set-cookie").startsWith("IDHTTPSESSIONID="));
    EXPECT_TRUE(first.headers.value("set-cookie").endsWith("; Path=/"));
    curl(port, withJar, QStringLiteral("/Vorlix.jpg"));
    const Response page = curl(port, withJar, QStringLiteral("/sessions"));
    EXPECT_EQ(page.headers.value("content-type"), "text/HTML");
    // The browser already holds a valid id by now, so the cookie is not sent a second time.
    EXPECT_FALSE(page.headers.contains("set-cookie"));
    // The three pages are "/", "/Vorlix.jpg" and this request for "/sessions", which counts
    // itself.
    EXPECT_TRUE(page.body.contains("<tr><td>Number of page requested during this session</td><td>3</td></tr>"))
        << page.body.constData();
    EXPECT_TRUE(page.body.startsWith(
        "<html><head><title>Virtual folder</title></head><body><h1>Session informations</h1><table border=1>"));
    EXPECT_TRUE(page.body.contains("<p><a href=\"/sessions?action=close\">Close current session</a></p>"));
    ASSERT_TRUE(waitForLog(QStringLiteral("^Starting session [0-9A-F]{32} at \\d\\d:\\d\\d:\\d\\d$")));
    ASSERT_EQ(control->sessionIds().size(), 1);
    const QString id = control->sessionIds().constFirst();
    EXPECT_TRUE(page.body.contains(("<tr><td>SessionID</td><td>" + id + "</td></tr>").toUtf8()));

    // The visitor's values are shown escaped: no markup of theirs reaches the page.
    const Response added = curl(
        port, withJar + QStringList{QStringLiteral("--data"), QStringLiteral("ParamName=%3Cscript%3E&Param=a%26b")},
        QStringLiteral("/sessions"));
    // The form decodes to the name <script> and the value a&b. The %26 does not split the form
    // into a further field, because the fields are separated before they are decoded; escaping
    // then gives &lt;script&gt; and a&amp;b.
    EXPECT_TRUE(added.body.contains("&lt;script&gt;=a&amp;b\r\n")) << added.body.constData();
    EXPECT_FALSE(added.body.contains("<script>"));

    // Both the path and the action are written in other letter cases than in the page's own link,
    // and both are still recognised.
    const Response closed = curl(port, withJar, QStringLiteral("/Sessions?action=CLOSE"));
    EXPECT_EQ(closed.body,
              "<html><head><title>Virtual folder</title></head><body><h1>Session cleared</h1>"
              "<p><a href=\"/sessions\">Back</a></p></body></html>");
    EXPECT_TRUE(waitForLog(QStringLiteral("^Ending session %1 at \\d\\d:\\d\\d:\\d\\d$").arg(id)));
    EXPECT_TRUE(waitForLog(QStringLiteral("^Session duration was: \\d+ seconds$")));
    EXPECT_TRUE(control->sessionIds().isEmpty());
}

TEST_F(HttpServerTest, ASessionBelongsToTheAddressItStartedFrom)
{
    manageSessions = true;
    start();
    const Response first = request(port, "GET", "/", {}, "127.0.0.1");
    const QByteArray cookie = first.headers.value("set-cookie").split(';').constFirst();
    ASSERT_TRUE(cookie.startsWith("IDHTTPSESSIONID="));
    // "IDHTTPSESSIONID=" is 16 characters long, so only the id after it is put into small letters.
    // The server has to find the session all the same and set no new cookie.
    const QByteArray lowerCaseId = "IDHTTPSESSIONID=" + cookie.mid(16).toLower();
    EXPECT_FALSE(request(port, "GET", "/", "Cookie: " + lowerCaseId + "\r\n").headers.contains("set-cookie"));
    // The same valid cookie, now from a second address: the visitor gets a session of its own
    // under a different id, and does not join the first.
    const Response elsewhere = request(port, "GET", "/", "Cookie: " + cookie + "\r\n", "127.0.0.2");
    EXPECT_TRUE(elsewhere.headers.contains("set-cookie"));
    EXPECT_NE(elsewhere.headers.value("set-cookie").split(';').constFirst(), cookie);
    ASSERT_TRUE(waitForLog(QStringLiteral("Starting session")));
    QCoreApplication::processEvents();
    // One session for each address. A third would mean that the id in small letters had not been
    // recognised.
    EXPECT_EQ(control->sessionIds().size(), 2);
}

TEST_F(HttpServerTest, SessionsStartOnlyForAdmittedVisitorsAndUpToTheCap)
{
    settings.authentication = true;
    settings.userName = QStringLiteral("u");
    manageSessions = true;
    SessionTiming timing;
    timing.maxSessions = 1;
    start({}, timing);
    control->setPassword(QStringLiteral("p"));
    // Basic credentials are the Base64 form of name and password joined by a colon; "u:p" becomes
    // "dTpw".
    const QByteArray credentials = "Authorization: Basic " + QByteArray("u:p").toBase64() + "\r\n";
    // This comes before the admitted visitor on purpose of the count: with room for one session, a
    // refused request that took the place would leave none for the next request, and its missing
    // cookie would show it.
    const Response refused = request(port, "GET", "/");
    EXPECT_EQ(refused.status, 401);
    EXPECT_FALSE(refused.headers.contains("set-cookie"));
    EXPECT_TRUE(request(port, "GET", "/", credentials, "127.0.0.1").headers.contains("set-cookie"));
    // A full session table costs the visitor only the cookie. The page itself is still delivered
    // with 200.
    const Response full = request(port, "GET", "/", credentials, "127.0.0.2");
    EXPECT_EQ(full.status, 200);
    EXPECT_FALSE(full.headers.contains("set-cookie"));
}

TEST_F(HttpServerTest, WithoutSessionHandlingThePageSaysNoSession)
{
    start();
    // The path is neither "/sessions" nor a file in the root, and the session page answers it all
    // the same.
    const Response r = request(port, "GET", "/sessionx");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body,
              "<html><head><title>Virtual folder</title></head><body><p color=#FF000>No session</p></body></html>");
    EXPECT_FALSE(r.headers.contains("set-cookie"));
}

TEST_F(HttpServerTest, IdleSessionsEndAfterTwentyMinutes)
{
    // The lambda in timing.now holds a share of the clock, so the clock lives for as long as that
    // function may be called, whatever the order in which the test's objects are destroyed.
    auto manual = std::make_shared<ManualSteadyClock>();
    SessionTiming timing;
    // The clean-up runs by real time every 10 ms, while the age of a session is measured by the
    // hand-moved clock. Twenty minutes thus pass without waiting.
    timing.cleanInterval = 10ms;
    timing.now = [manual] { return manual->now(); };
    manageSessions = true;
    start({}, timing);
    request(port, "GET", "/");
    ASSERT_TRUE(waitForLog(QStringLiteral("Starting session")));
    manual->advance(19min + 59s);
    // Time for several clean-up rounds at an age of 19 min 59 s. A limit set too low would end the
    // session here.
    QThread::msleep(100);
    EXPECT_EQ(logLines().filter(QStringLiteral("Ending session")).size(), 0);
    EXPECT_EQ(control->sessionIds().size(), 1);
    // The age is now exactly 20 minutes, since the manual clock does not run by itself. The
    // session has to end at the limit, not only beyond it.
    manual->advance(1s);
    EXPECT_TRUE(waitForLog(QStringLiteral("^Ending session [0-9A-F]{32} at")));
    EXPECT_TRUE(control->sessionIds().isEmpty());
}

TEST_F(HttpServerTest, SwitchingOffEndsSessionsAndStopsListening)
{
    manageSessions = true;
    start();
    request(port, "GET", "/");
    ASSERT_TRUE(waitForLog(QStringLiteral("Starting session")));
    control->toggleActive();
    EXPECT_FALSE(control->isActive());
    EXPECT_TRUE(waitForLog(QStringLiteral("^Ending session")));
    EXPECT_TRUE(waitForLog(QStringLiteral("^Stop listening\\.$")));
    EXPECT_TRUE(control->sessionIds().isEmpty());
    ASSERT_FALSE(lamps.empty());
    EXPECT_EQ(lamps.back(), LampColor::Grey);
    // The variable port still holds the old number. The connection is refused, and the exchange
    // gives back nothing.
    EXPECT_TRUE(exchangeRaw(port, "GET / HTTP/1.1\r\n\r\n").isEmpty());
}

TEST_F(HttpServerTest, AProgramStartedMeanwhileHoldsNeitherThePortNorAConnection)
{
    start();
    // The header lacks its closing blank line, so the server goes on waiting for the rest and
    // keeps the connection.
    const int visitor = openClient(port, "127.0.0.1", "GET / HTTP/1.1\r\n");
    // Red once the server holds the visitor's connection.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return !lamps.empty() && lamps.back() == LampColor::Red;
        },
        3000));
    QProcess program;
    // A started program inherits each descriptor not marked close-on-exec. A copy of the listening
    // socket would keep the port taken, and a copy of the connection would keep the visitor from
    // seeing its end, for as long as sleep runs.
    program.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(program.waitForStarted());
    control->toggleActive();
    ASSERT_FALSE(control->isActive());
    // Switched off, the port is free again and the visitor is let go, though
    // the program still runs.
    EXPECT_TRUE(closedByServer(visitor, 3s));
    QTcpServer again;
    // Listening fails while another socket still listens on the port, so success shows that no
    // copy is left.
    EXPECT_TRUE(again.listen(QHostAddress::AnyIPv4, port)) << again.errorString().toStdString();
    ::close(visitor);
    program.kill();
    program.waitForFinished();
}

TEST_F(HttpServerTest, VisitorsLeavingDuringALargeFileLeaveTheServerRunning)
{
    // The connection closed by its visitor while the file is still being
    // sent: the next write to it fails, and must fail quietly.
    station.write(QStringLiteral("www/gross.bin"), QByteArray(16 * 1024 * 1024, 'x'));
    start();
    for (int i = 0; i < 20; ++i) {
        const int leaving = openClient(port, "127.0.0.1", "GET /gross.bin HTTP/1.1\r\nHost: x\r\n\r\n");
        char first[4096];
        // Bytes in hand show that the server has begun to send the file. A connection closed
        // before that would not interrupt any sending.
        ASSERT_GT(::recv(leaving, first, sizeof first, 0), 0);
        // Closed with unread bytes: the visitor's side resets the connection.
        ::close(leaving);
    }
    // The server runs inside the test program, so a signal from a failed write would have ended
    // the program before this request.
    const Response r = request(port, "GET", "/Vorlix.jpg");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, station.read(QStringLiteral("www/Vorlix.jpg")));
}

TEST_F(HttpServerTest, OtherMethodsAreLoggedAndGetNoReply)
{
    start();
    const QByteArray answer = exchangeRaw(port, "PUT /Vorlix.jpg HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc");
    EXPECT_TRUE(answer.isEmpty()) << answer.constData();
    EXPECT_TRUE(waitForLog(QStringLiteral("^Command other: PUT$")));
    // These are the two bytes a JPEG begins with. Had the PUT been carried out, the file would
    // begin with "ab".
    EXPECT_EQ(station.read(QStringLiteral("www/Vorlix.jpg")).left(2), QByteArray("\xFF\xD8"));
}

TEST_F(HttpServerTest, TheLampIsRedWhileAnyClientIsConnected)
{
    HttpServerLimits limits;
    // Short enough for the unfinished request below to be cut within the 3 s its client is ready
    // to wait.
    limits.headerTimeout = 500ms;
    start(limits);
    std::thread slow([this] { exchangeRaw(port, "GET / HTTP/1.1\r\n", "127.0.0.1", 3s); });
    // Lets the slow client connect first, so that the served request comes and goes while the slow
    // one is still there.
    QThread::msleep(100);
    EXPECT_EQ(request(port, "GET", "/").status, 200);
    // Lamp changes and log lines come through one event queue in order: once
    // the served request's line is in, the slow client's red is too.
    ASSERT_TRUE(waitForLog(QStringLiteral("^Command GET / received from")));
    // Meanwhile a green for the served client's end would have come through,
    // and the slow client, within its read time, is not cut yet.
    EXPECT_FALSE(waitForLog(QStringLiteral("^Status: Read time-out"), 100ms));
    // The green belongs to the server standing ready before any client. Two clients were
    // connected, but red appears once: the second arrival changes nothing, and neither does its
    // leaving.
    EXPECT_EQ(lamps, (std::vector<LampColor>{LampColor::Green, LampColor::Red})) << "still red: one client is left";
    // The slow client's thread ends when the server cuts the connection at its header time-out;
    // the last green comes after that.
    slow.join();
    ASSERT_TRUE(
        waitForLog(QStringLiteral("^Status: Read time-out, closing the connection of 127\\.0\\.0\\.1:\\d+\\.$")));
    ASSERT_TRUE(test::waitUntil([this] { return lamps.size() >= 3; }, 3000));
    EXPECT_EQ(lamps, (std::vector<LampColor>{LampColor::Green, LampColor::Red, LampColor::Green}));
}

TEST_F(HttpServerTest, MalformedRequestsGetAnAnswerOrAClosedConnection)
{
    HttpServerLimits limits;
    limits.headerTimeout = 300ms;
    limits.maxHeaderBytes = 4096;
    start(limits);
    // The first entry needs its length of 14 spelled out, because it begins with a zero byte at
    // which a C string would end. The 413 is decided from the announced length alone, as no body
    // is sent. Status 0 stands for a connection closed without any answer.
    const std::pair<QByteArray, int> cases[] = {
        {QByteArray("\x00\x01\x02garbage\r\n\r\n", 14), 400},
        {"GET / HTTP/9\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nX: " + QByteArray(100000, 'a') + "\r\n\r\n", 431},
        {"POST / HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n", 413},
        {"GET / HTTP/1.1\r\nContent-Length: -5\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nZZZ\r\n", 400},
        {"GET / HTTP/1.1\r\nAuthorization: Basic ###\r\n\r\n", 200},
        {"GET / HTTP/1.1\r\nHost", 0}, // never finished: cut at the read time-out
        {"", 0},
    };
    for (const auto &[bytes, status] : cases) {
        SCOPED_TRACE(bytes.left(40).toStdString());
        const Response r = parseResponse(exchangeRaw(port, bytes));
        EXPECT_EQ(r.status, status);
    }
    EXPECT_TRUE(
        waitForLog(QStringLiteral("^Status: Read time-out, closing the connection of 127\\.0\\.0\\.1:\\d+\\.$")));
    EXPECT_TRUE(waitForLog(QStringLiteral("^Status: Bad request from 127\\.0\\.0\\.1:\\d+: ")));
    // A decoded line break cannot forge a log line.
    EXPECT_EQ(request(port, "GET", "/x%0D%0AServing%20file").status, 404);
    // The carriage return and the line feed each become a question mark, while %20 becomes an
    // ordinary blank. The whole path stays on one log line.
    EXPECT_TRUE(waitForLog(QStringLiteral("^Command GET /x\\?\\?Serving file received from")));
    // Mutations of a good request, from a fixed seed.
    QRandomGenerator random(4711);
    const QByteArray good = "POST /sessions?a=b HTTP/1.1\r\nHost: x\r\nCookie: IDHTTPSESSIONID=1\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n\r\nx=%ZZ&y";
    // Each round replaces one to five bytes, as the upper limit 6 is excluded. The same position
    // may be drawn twice. With the seed fixed, a failing round comes again in the next run.
    for (int i = 0; i < 200; ++i) {
        QByteArray bytes = good;
        for (int k = 0, n = int(random.bounded(1, 6)); k < n; ++k)
            bytes[random.bounded(qsizetype(0), bytes.size())] = char(random.bounded(256));
        // The answer is not looked at, since a changed request may still be valid. What counts is
        // the ordinary request after the loop, which has to be served as before.
        exchangeRaw(port, bytes, "127.0.0.1", 2s);
    }
    EXPECT_EQ(request(port, "GET", "/").status, 200);
}

TEST_F(HttpServerTest, OneAddressGetsAtMostItsShareOfConnections)
{
    start();
    const int cap = HttpServerLimits{}.maxConnectionsPerAddress;
    std::vector<int> held;
    // The loop includes cap itself, so one connection more than allowed is opened. None of the
    // requests is finished, so the admitted ones stay open and hold their places.
    for (int i = 0; i <= cap; ++i)
        held.push_back(openClient(port, "127.0.0.3", "GET / HTTP/1.1\r\n"));
    const auto closedCount = [&held] {
        return std::count_if(held.begin(), held.end(), [](int fd) { return closedByServer(fd, 0ms); });
    };
    // Exactly one is closed at once (which one depends on the order of the accepts).
    ASSERT_TRUE(test::waitUntil([&] { return closedCount() >= 1; }, 3000));
    // The wait above ends at the first closed connection. The extra time lets further ones show
    // up, in case the server closes more than the one too many.
    QThread::msleep(200);
    EXPECT_EQ(closedCount(), 1);
    EXPECT_EQ(request(port, "GET", "/", {}, "127.0.0.2").status, 200) << "another address still gets in";

    // A place given up is taken by the next connection from that address.
    const auto open = std::find_if(held.begin(), held.end(), [](int fd) { return !closedByServer(fd, 0ms); });
    // The connection to give up has to be one the server admitted; closing the refused one would
    // free no place.
    ASSERT_NE(open, held.end());
    ::close(*open);
    // Taken out of the list so that the loop at the end does not close it again. The system may by
    // then have given the same number to another socket.
    held.erase(open);
    bool admitted = false;
    // The server learns of the closed connection only after a moment, so a first attempt may still
    // be refused. An attempt counts as admitted when its connection is open after 300 ms; all of
    // them are kept for closing at the end.
    for (int attempt = 0; attempt < 10 && !admitted; ++attempt) {
        const int fd = openClient(port, "127.0.0.3", "GET / HTTP/1.1\r\n");
        admitted = !closedByServer(fd, 300ms);
        held.push_back(fd);
    }
    EXPECT_TRUE(admitted);
    for (int fd : held)
        ::close(fd);
}

TEST_F(HttpServerTest, AHeaderAndABodyMustArriveEachInItsTime)
{
    HttpServerLimits limits;
    limits.headerTimeout = 1000ms;
    limits.bodyTimeout = 1000ms;
    start(limits);
    // A header trickled byte by byte is cut at its deadline, however steadily it comes.
    const int trickle = openClient(port, "127.0.0.1", "GET / HTTP/1.1\r\nX-Slow: ");
    bool cut = false;
    // Fifty rounds of up to 100 ms are about 5 s, five times the limit. A timer started afresh by
    // each byte would not run out, because the next byte comes well before a second has passed.
    for (int i = 0; i < 50 && !cut; ++i) {
        ::send(trickle, "x", 1, MSG_NOSIGNAL);
        cut = closedByServer(trickle, 100ms);
    }
    EXPECT_TRUE(cut) << "still open after 5 s";
    ::close(trickle);

    // The body's time starts with the complete header: past the header's
    // deadline one body still comes in time, the other never comes.
    const QByteArray header = "POST /sessions HTTP/1.1\r\nHost: x\r\n"
                              "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n";
    const int late = openClient(port, "127.0.0.1", header);
    const int never = openClient(port, "127.0.0.1", header);
    // Counted from the connection, the header is completed at about 600 ms and the state checked
    // at about 1200 ms. The header's limit of 1000 ms has passed by then, but the body's runs
    // until about 1600 ms.
    QThread::msleep(600);
    ::send(late, "\r\n", 2, MSG_NOSIGNAL);
    ::send(never, "\r\n", 2, MSG_NOSIGNAL);
    QThread::msleep(600);
    EXPECT_FALSE(closedByServer(never, 0ms)) << "past the header's deadline, the body still has time";
    ::send(late, "a=b", 3, MSG_NOSIGNAL);
    EXPECT_EQ(parseResponse(readUntilClosed(late, 3s)).status, 200);
    // This client sent a complete header and no body, so it is cut when the body's time is over,
    // again without an answer.
    EXPECT_TRUE(closedByServer(never, 3s));
    EXPECT_TRUE(readUntilClosed(never, 1s).isEmpty());
    ::close(late);
    ::close(never);
    ASSERT_TRUE(waitForLog(QStringLiteral("^Command POST /sessions received")));
    // The two are the trickled header and the body that was not sent. The late body must not
    // appear among them.
    EXPECT_EQ(logLines()
                  .filter(QRegularExpression(QStringLiteral("^Status: Read time-out, closing the connection of "
                                                            "127\\.0\\.0\\.1:\\d+\\.$")))
                  .size(),
              2);
}

TEST_F(HttpServerTest, TenThousandIdleConnectionsDoNotShutOutAVisitor)
{
    // Some seconds under the thread sanitizer, well under one without.
    constexpr int kIdle = 10000;
    // The server's ends of the connections need more descriptors than the
    // usual soft limit of 1024: it is raised to the hard limit here (the
    // client's ends are held by a child process with its own limit).
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // A process may raise its soft limit up to the hard limit without special rights. The new
    // value holds for the whole test program, which contains the server.
    limit.rlim_cur = limit.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    // The 200 beyond the connections leave room for files, listening sockets and the other
    // descriptors of the program.
    ASSERT_GT(limit.rlim_cur, rlim_t(kIdle + 200)) << "the hard limit of descriptors is too low for this test";
    HttpServerLimits limits;
    limits.headerTimeout = 5min; // they stay while the test runs
    start(limits);
    // Spread over addresses, each with as many as it may hold.
    test::IdleConnections idle(port, kIdle, HttpServerLimits{}.maxConnectionsPerAddress);
    ASSERT_EQ(idle.opened(), kIdle);
    const Response r = request(port, "GET", "/Vorlix.jpg", {}, "127.0.0.2");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, station.read(QStringLiteral("www/Vorlix.jpg")));
    // Checked after the visitor was served, so the visitor's place was not won by dropping one of
    // the idle connections.
    EXPECT_EQ(idle.stillOpen(), kIdle) << "no idle connection was refused or cut";
}

TEST_F(HttpServerTest, AFloodReachesTheWindowInOrderInAFewBatches)
{
    constexpr int kVisitors = 1000;
    constexpr int kLines = 20000;
    // Each request comes without a cookie and so starts a session. Two threads with 500 requests
    // each make the 1000 sessions expected below.
    manageSessions = true;
    start();
    ASSERT_TRUE(waitForLog(QStringLiteral("^Listening for HTTP")));
    // What a window sees: the log rebuilt from the batches, every line shown.
    QStringList mirror = control->logLines();
    QStringList shown;
    int logBatches = 0;
    int sessionBatches = 0;
    QObject::connect(control.get(), &HttpServerControl::logChanged,
                     [&](qsizetype removedFirst, const QStringList &appended) {
                         ++logBatches;
                         // Repeats what a window does with a batch: drop lines at the front, then
                         // add the new ones. With lines a, b, c, one removed and d appended, the
                         // copy becomes b, c, d.
                         mirror = mirror.mid(removedFirst) + appended;
                         shown += appended;
                     });
    QObject::connect(control.get(), &HttpServerControl::sessionListChanged, [&] { ++sessionBatches; });

    QElapsedTimer elapsed;
    elapsed.start();
    // Counts the threads that are done, so that the wait below can be given a limit, which join
    // does not have.
    std::atomic<int> finished{0};
    // Cookieless visitors, each starting a session, and numbered lines, all at once.
    auto visit = [&] {
        for (int i = 0; i < kVisitors / 2; ++i)
            request(port, "GET", "/nothing");
        ++finished;
    };
    std::thread a(visit), b(visit);
    std::thread lines([&] {
        for (int i = 1; i <= kLines; ++i)
            control->addLogLine(QStringLiteral("Zeile %1").arg(i));
        ++finished;
    });
    EXPECT_TRUE(test::waitUntil([&] { return finished == 3; }, 120000));
    a.join();
    b.join();
    lines.join();
    // The list of sessions follows in batches, so it may still be growing after the last request
    // has been answered. In the end none may be lacking.
    ASSERT_TRUE(test::waitUntil([&] { return control->sessionIds().size() == kVisitors; }, 5000))
        << control->sessionIds().size();
    // Behind everything before it.
    control->addLogLine(QStringLiteral("Ende"));
    ASSERT_TRUE(waitForLog(QStringLiteral("^Ende$")));
    const qint64 ms = elapsed.elapsed();

    // Copy and original agree only if each batch named the right number of removed lines; one
    // wrong number would shift the copy for good.
    EXPECT_EQ(mirror, control->logLines());
    EXPECT_EQ(control->logLines().size(), HttpServerControl::kMaxLogLines);
    // Lines may be skipped within a batch, but never shown out of order.
    int previous = 0;
    for (const QString &line : std::as_const(shown))
        if (line.startsWith(QLatin1String("Zeile "))) {
            // "Zeile " has six characters, so the number begins at position 6. Numbers start at 1,
            // which puts the first one above the initial 0.
            const int number = line.mid(6).toInt();
            EXPECT_GT(number, previous) << line.toStdString();
            previous = number;
        }
    EXPECT_EQ(shown.constLast(), QStringLiteral("Ende"));
    // One batch per spacing, besides the first ones at once.
    const qint64 most = ms / HttpServerControl::kFlushSpacing.count() + qint64(HttpServerControl::kFlushBurst) + 1;
    // The limit grows with the time the flood took: say 1000 ms with a spacing of 100 ms and a
    // burst of 2 would allow 10 + 2 + 1 = 13 batches. The last 1 makes up for the division
    // rounding down. One batch per line would go far beyond it.
    EXPECT_LE(logBatches, most) << ms << " ms";
    EXPECT_LE(sessionBatches, most) << ms << " ms";
}

TEST_F(HttpServerTest, APictureReplacedDuringRequestsIsServedWholeOldOrNew)
{
    // The pictures differ in colour and width, so an answer that mixes the two, or takes the
    // length from one and the bytes from the other, equals neither.
    const QByteArray pictures[2] = {jpegBytes(Qt::red, 900), jpegBytes(Qt::green, 640)};
    station.write(QStringLiteral("www/Vorlix.jpg"), pictures[0]);
    start();
    // Four threads count at the same time, so the counters are atomic. The checks use them only
    // after the threads have been joined.
    std::atomic<int> bad{0}, good{0};
    auto fetchLoop = [&] {
        for (int i = 0; i < 60; ++i) {
            const Response r = request(port, "GET", "/Vorlix.jpg");
            if (r.status == 200 && (r.body == pictures[0] || r.body == pictures[1]))
                ++good;
            else
                ++bad;
        }
    };
    std::vector<std::thread> clients;
    for (int i = 0; i < 4; ++i)
        clients.emplace_back(fetchLoop);
    const QString path = station.file(QStringLiteral("www/Vorlix.jpg"));
    const QString swap = station.file(QStringLiteral("www/X_Vorlix.jpg"));
    for (int i = 0; i < 150; ++i) {
        // The new picture is written in full under another name in the same folder, and rename
        // then puts it in place in one step. Writing straight to the served name would let a
        // request read half a picture.
        QFile out(swap);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The first round writes the second picture, as the first is already in place. After that
        // each round changes the content.
        out.write(pictures[(i + 1) % 2]);
        // Closing writes out what QFile still holds in its buffer. Renamed earlier, the file could
        // be visible while incomplete.
        out.close();
        ASSERT_EQ(::rename(swap.toLocal8Bit().constData(), path.toLocal8Bit().constData()), 0);
    }
    for (std::thread &t : clients)
        t.join();
    EXPECT_EQ(bad, 0);
    // Four clients with 60 requests each.
    EXPECT_EQ(good, 240);
}

TEST_F(HttpServerTest, ATakenPortGivesTheActivationError)
{
    // The port taken by another program, and by a second station's server:
    // the server's own sockets share their port, but never with another one.
    HttpServerControl otherStation(settings, station.programPath(), clock);
    otherStation.setEchoRequest(echo);
    otherStation.toggleActive();
    ASSERT_TRUE(otherStation.isActive());
    QTcpServer otherProgram;
    ASSERT_TRUE(otherProgram.listen(QHostAddress::AnyIPv4));
    // In the same order as takenPorts: each entry frees the port with the same index.
    const std::function<void()> freeThePort[] = {[&] { otherStation.toggleActive(); }, [&] { otherProgram.close(); }};
    const quint16 takenPorts[] = {otherStation.listeningPort(), otherProgram.serverPort()};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "second station" : "other program");
        settings.port = QString::number(takenPorts[i]);
        // Built here and not through start, which demands that the activation succeeds.
        control = std::make_unique<HttpServerControl>(settings, station.programPath(), clock);
        control->setEchoRequest(echo);
        // Begins as true, so the check for false below also shows that the signal was sent.
        bool reportedActive = true;
        QObject::connect(control.get(), &HttpServerControl::activeChanged, [&](bool on) { reportedActive = on; });
        control->toggleActive();
        EXPECT_FALSE(control->isActive());
        EXPECT_FALSE(reportedActive);
        EXPECT_TRUE(waitForLog(
            QStringLiteral("^Exception ListenError in Activate\\. Error is:\"Could not bind socket on port %1: "
                           ".+\"\\.$")
                .arg(takenPorts[i])))
            << logText().toStdString();
        // The next activation works once the port is free.
        freeThePort[i]();
        control->toggleActive();
        EXPECT_TRUE(control->isActive());
        // Switches off again, so the next round does not replace a controller that is still
        // listening.
        control->toggleActive();
    }
}

TEST_F(HttpServerTest, AMissingRootKeepsTheServerOff)
{
    // This folder is not created anywhere in the test, so the activation fails although the port
    // is free.
    settings.root = station.file(QStringLiteral("gone/"));
    control = std::make_unique<HttpServerControl>(settings, station.programPath(), clock);
    // An exception stands for a host that does not answer; its effect shows both in the log line
    // and in the echo reply checked below.
    control->setEchoRequest(
        [](const QString &, std::chrono::milliseconds) -> QString { throw std::runtime_error("no"); });
    control->toggleActive();
    EXPECT_FALSE(control->isActive());
    // The log switch is only taken at a successful start: the line waits for it.
    EXPECT_TRUE(waitForLog(QStringLiteral("^Host not reachable !$")));
    EXPECT_FALSE(logText().contains(QLatin1String("Web root folder")));
    EXPECT_FALSE(logText().contains(QLatin1String("Stop listening")));
    EXPECT_TRUE(control->echoReplies().constFirst().startsWith(QLatin1String("Ping Error on ")));
}

TEST_F(HttpServerTest, TheLogKeepsTheNewestHundredLines)
{
    start();
    ASSERT_TRUE(waitForLog(QStringLiteral("^Listening for HTTP connections on 0\\.0\\.0\\.0:%1\\.$").arg(port)));
    const qsizetype before = logLines().size();
    // 101 lines overfill a log of a hundred by themselves. The lines from the start are all pushed
    // out, and "Zeile 1" with them.
    for (int i = 1; i <= 101; ++i)
        control->addLogLine(QStringLiteral("Zeile %1").arg(i));
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), HttpServerControl::kMaxLogLines);
    EXPECT_EQ(lines.constLast(), QStringLiteral("Zeile 101"));
    EXPECT_EQ(lines.constFirst(), QStringLiteral("Zeile %1").arg(1 + before));

    // The call returns a value only for an error, so an empty result means that the file was
    // written. Each line ends with its own CR LF, which is why the count below equals the number
    // of lines.
    ASSERT_FALSE(control->writeLogFile().has_value());
    const QByteArray file = station.read(QStringLiteral("HttpLogs.txt"));
    EXPECT_TRUE(file.endsWith("Zeile 100\r\nZeile 101\r\n"));
    EXPECT_EQ(file.count("\r\n"), 100);
}

TEST_F(HttpServerTest, WithVisibleLogsOffNothingIsLoggedButUnreachability)
{
    // The echo goes to the station's first address; without one, nothing is reachable.
    ASSERT_FALSE(localAddressListText().isEmpty()) << "this test needs an IPv4 address besides the loopback";
    struct Case {
        const char *what;
        HttpServerControl::EchoRequest echo;
        QStringList log;
    } cases[] = {
        {"echo answers", [](const QString &host, std::chrono::milliseconds) { return host; }, {}},
        {"echo fails",
         [](const QString &, std::chrono::milliseconds) -> QString { throw std::runtime_error("no"); },
         {QStringLiteral("Host not reachable !")}},
    };
    settings.enableLog = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        echo = c.echo;
        // A new controller for each case, taking the echo just set. The message of one case cannot
        // remain in the log of the next.
        start();
        EXPECT_EQ(request(port, "GET", "/").status, 200);
        control->addLogLine(QStringLiteral("Zeile"));
        // The line is expected to stay out, so the full 200 ms pass. They also give the message
        // about the unreachable host time to arrive before the log is compared.
        EXPECT_FALSE(waitForLog(QStringLiteral("^Zeile$"), 200ms));
        EXPECT_EQ(logLines(), c.log);
    }
}

TEST(EchoRequest, AnswersFromTheAddressOrFailsWithinItsTime)
{
    try {
        // An exception skips the line after this call, so ADD_FAILURE is reached only when the bad
        // address was accepted.
        sendEchoRequest(QStringLiteral("kein Rechner"), 800ms);
        ADD_FAILURE() << "a name that is no IPv4 address was sent to";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "not an IPv4 address: kein Rechner");
    }

    // Whether the system admits unprivileged echo sockets differs between
    // machines (net.ipv4.ping_group_range): the request must do what the
    // system allows.
    const int probe = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    // Saved at once, since any later system call may overwrite errno. The text expected below is
    // made from it.
    const int probeError = errno;
    if (probe >= 0)
        ::close(probe);
    QElapsedTimer timer;
    timer.start();
    if (probe >= 0) {
        EXPECT_EQ(sendEchoRequest(QStringLiteral("127.0.0.1"), 800ms), QStringLiteral("127.0.0.1"));
    } else {
        try {
            sendEchoRequest(QStringLiteral("127.0.0.1"), 800ms);
            ADD_FAILURE() << "the system refuses echo sockets, yet the request went out";
        } catch (const std::runtime_error &e) {
            // The test's own attempt and the function's ask the system for the same thing, so both
            // have to fail with the same cause.
            EXPECT_EQ(std::string(e.what()), std::string("ICMP socket: ") + std::strerror(probeError));
        }
    }
    // The timer covers only the request to 127.0.0.1. Its 800 ms limit leaves 700 ms to spare for
    // a slow machine.
    EXPECT_LT(timer.elapsed(), 1500);
}

TEST(ConfiguredHttpPassword, ComesFromTheEnvironmentOrAFile)
{
    test::TempStation station;
    station.write(QStringLiteral("pw"), "aus-Datei\nzweite Zeile\n");
    // Cleared first, so that values from the environment the tests were started in cannot decide
    // the result.
    qunsetenv("VORLINEX_HTTP_PASSWORD");
    qunsetenv("VORLINEX_HTTP_PASSWORD_FILE");
    EXPECT_EQ(configuredHttpPassword(), QString());
    qputenv("VORLINEX_HTTP_PASSWORD_FILE", station.file(QStringLiteral("pw")).toLocal8Bit());
    // Only the first line of the file counts, without its line end.
    EXPECT_EQ(configuredHttpPassword(), QStringLiteral("aus-Datei"));
    // The variable naming the file is still set here, so the next check shows that the direct
    // password takes precedence over the file.
    qputenv("VORLINEX_HTTP_PASSWORD", "direkt");
    EXPECT_EQ(configuredHttpPassword(), QStringLiteral("direkt"));
    // The environment belongs to the whole process, and values left behind would reach the tests
    // that run after this one.
    qunsetenv("VORLINEX_HTTP_PASSWORD");
    qunsetenv("VORLINEX_HTTP_PASSWORD_FILE");
}

} // namespace
} // namespace vorlinex
