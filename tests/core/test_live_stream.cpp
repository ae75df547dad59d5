// The live stream of the built-in server against real clients on 127.0.0.1:
// raw sockets that read the multipart reply part by part, with the real
// encoder behind the server fed as a source feeds it.

#include "app/live_feed.h"
#include "app/station.h"
#include "capture/live_source_feed.h"
#include "http/http_server_control.h"
#include "support/recording_power_actions.h"
#include "support/temp_station.h"
#include "support/test_frames.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>
#include <QThread>

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// Qt is not built with the sanitizer: the lock of its posted-event queue is
// a futex the sanitizer cannot see, so two threads posting look like a race.
extern "C" const char *__tsan_default_suppressions()
{
    // The thread sanitizer's runtime calls this function by its name at start and reads one
    // suppression per line; a "race:" entry silences reports whose stacks match the library. In a
    // build without the sanitizer nothing calls it.
    return "race:libQt6Core.so.6\n";
}

namespace vorlinex {
namespace {

using namespace std::chrono_literals;

// In a multipart body the delimiter is the boundary with two dashes before it; the one that closes
// the body has two more behind it.
const QByteArray kBoundary = QByteArray("--") + kLiveBoundary;

// One part of a stream as it came: its fields and its bytes.
struct Part {
    QByteArray contentType;
    // -1 stands for a missing field, since 0 would be a length a part could declare.
    qint64 declaredLength = -1;
    QByteArray jpeg;
};

// A client on loopback that asks for a document and reads the answer piece
// by piece: the header, then the parts of a stream one at a time.
class Viewer {
public:
    // receiveBuffer > 0 makes the socket's receive buffer that small, so
    // that a viewer that never reads holds the server back at once.
    explicit Viewer(quint16 port, const QByteArray &target = "/live.mjpg", const QByteArray &extraHeaders = {},
                    int receiveBuffer = 0)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Set before connect, because the receive window is negotiated from this size when the
        // connection is made.
        if (receiveBuffer > 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        // On failure connected_ stays false, which is how a test can tell that no request went
        // out.
        if (::connect(fd_, reinterpret_cast<sockaddr *>(&server), sizeof server) != 0)
            return;
        // The last CR LF is the blank line that ends the request, so extraHeaders must bring a CR
        // LF of its own after every field.
        const QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
        // MSG_NOSIGNAL turns a connection already closed by the server into an error result;
        // otherwise SIGPIPE would end the whole test program.
        connected_ = ::send(fd_, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size();
    }
    ~Viewer() { disconnect(); }
    // Can be called more than once: the descriptor is replaced by -1 as it is closed, so the
    // destructor after an explicit call does not close a number that may by then belong to another
    // socket.
    void disconnect()
    {
        if (fd_ >= 0)
            ::close(std::exchange(fd_, -1));
    }
    // A copy would hold the same descriptor and close it a second time.
    Viewer(const Viewer &) = delete;
    Viewer &operator=(const Viewer &) = delete;

    bool connected() const { return connected_; }

    // The status line and header fields (lower-case names); status 0 when none came in time.
    struct Head {
        int status = 0;
        QMap<QByteArray, QByteArray> fields;
    };
    // Takes the header block off the buffer and leaves what follows for readPart or readExactly.
    // When no block came, the split yields one empty line, which has no second word, and the
    // status stays 0.
    Head readHead(std::chrono::milliseconds timeout = 5s)
    {
        Head head;
        const QByteArray block = readBlock(timeout);
        const QList<QByteArray> lines = block.split('\n');
        if (lines.isEmpty())
            return head;
        // "HTTP/1.1 200 OK" splits into three words, the second being the status.
        const QList<QByteArray> statusLine = lines[0].trimmed().split(' ');
        if (statusLine.size() >= 2)
            head.status = statusLine[1].toInt();
        // Starts behind the status line. Lines without a name before the colon are skipped, and a
        // repeated field keeps its last value.
        for (qsizetype i = 1; i < lines.size(); ++i)
            if (const qsizetype colon = lines[i].indexOf(':'); colon > 0)
                head.fields.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        return head;
    }

    // The next part of a stream; an error text when what came is not one.
    std::variant<Part, QString> readPart(std::chrono::milliseconds timeout = 5s)
    {
        // The CR LF after the previous picture was taken with that picture, so the block begins
        // with the boundary line. The closing boundary has no blank line behind it: it is no
        // block, so it is reported as "no part came" and stays in the buffer for readToEnd.
        const QByteArray block = readBlock(timeout);
        if (block.isEmpty())
            return QStringLiteral("no part came");
        const QList<QByteArray> lines = block.split('\n');
        if (lines[0].trimmed() != kBoundary)
            return QStringLiteral("a part starts with \"%1\"").arg(QString::fromLatin1(lines[0].trimmed()));
        Part part;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            if (name == "content-type")
                part.contentType = value;
            else if (name == "content-length")
                part.declaredLength = value.toLongLong();
        }
        // Without a length there is no telling where the picture ends, so the part is refused
        // instead of searching the bytes for the next boundary.
        if (part.declaredLength < 0)
            return QStringLiteral("a part without Content-Length");
        // Two bytes more than declared are read, for the CR LF that follows the picture. With a
        // declared length of 5000, 5002 bytes are taken and the last two are cut off; were the
        // picture longer than declared, those two would be picture data and the check below would
        // fail.
        part.jpeg = readExactly(part.declaredLength + 2, timeout);
        if (part.jpeg.size() != part.declaredLength + 2)
            return QStringLiteral("a part shorter than its Content-Length");
        if (!part.jpeg.endsWith("\r\n"))
            return QStringLiteral("a part longer than its Content-Length");
        part.jpeg.chop(2);
        return part;
    }

    // Exactly this many bytes of a body, fewer when the time is up or the connection ends.
    QByteArray readExactly(qint64 count, std::chrono::milliseconds timeout = 5s)
    {
        // One deadline covers all reads of the call, so a server that trickles bytes cannot extend
        // the wait.
        const QDeadlineTimer deadline(timeout);
        while (buffer_.size() < count && fill(deadline)) {
        }
        // Only what is returned leaves the buffer; bytes received beyond count belong to the next
        // read.
        const QByteArray bytes = buffer_.left(count);
        buffer_.remove(0, bytes.size());
        return bytes;
    }

    // Everything until the server closes; empty optional when it does not within the time.
    std::optional<QByteArray> readToEnd(std::chrono::milliseconds timeout = 5s)
    {
        const QDeadlineTimer deadline(timeout);
        while (fill(deadline)) {
        }
        // fill also fails when the time is up, so closed_ decides whether this was the end.
        // Without it nothing is returned and the bytes stay in the buffer.
        if (!closed_)
            return std::nullopt;
        return std::exchange(buffer_, {});
    }

    // Whether the server ended the connection within the time; what it sent is skipped.
    bool closedByServer(std::chrono::milliseconds timeout)
    {
        const QDeadlineTimer deadline(timeout);
        // The buffer is emptied after each read, since a stream that goes on until the time-out
        // would otherwise pile up.
        while (fill(deadline))
            buffer_.clear();
        return closed_;
    }

private:
    // Up to and without the blank line that ends a header block.
    QByteArray readBlock(std::chrono::milliseconds timeout)
    {
        const QDeadlineTimer deadline(timeout);
        qsizetype end = -1;
        // The buffer is searched before the socket is asked: one read may have brought several
        // parts, and those must be found without waiting.
        while ((end = buffer_.indexOf("\r\n\r\n")) < 0 && fill(deadline)) {
        }
        // An incomplete block stays in the buffer, so a later call can complete it. This lets a
        // test time out on a quiet stream and go on reading it afterwards.
        if (end < 0)
            return {};
        const QByteArray block = buffer_.left(end);
        // Skips the four bytes of the blank line as well, so the buffer starts with the body.
        buffer_.remove(0, end + 4);
        return block;
    }

    // One wait and one read, on which all the reading methods are built. False means that nothing
    // was added, whether from lack of time or because the connection ended; closed_ tells the two
    // apart.
    bool fill(const QDeadlineTimer &deadline)
    {
        if (closed_ || deadline.hasExpired())
            return false;
        pollfd p{fd_, POLLIN, 0};
        // At least one millisecond, so that a rest rounded down to 0 still waits; a negative value
        // would make poll wait without limit.
        if (::poll(&p, 1, int(std::max<qint64>(1, deadline.remainingTime()))) <= 0)
            return false;
        char chunk[65536];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        // 0 is an orderly end and a negative result an error such as a reset; both count as closed
        // by the server.
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        buffer_.append(chunk, n);
        return true;
    }

    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
    QByteArray buffer_;
};

// A viewer that reads parts on its own thread until told to stop or the stream fails.
class BackgroundViewer {
public:
    explicit BackgroundViewer(quint16 port) : viewer_(port)
    {
        // Started in the constructor's body, when all members exist. The connection itself was
        // made before that on the caller's thread, so the request is already sent when the
        // constructor returns.
        thread_ = std::thread([this] {
            if (viewer_.readHead().status != 200) {
                error_ = QStringLiteral("no stream");
                return;
            }
            while (!stop_) {
                // Read before the lock is taken: a part may take up to three seconds, and count()
                // must not wait for it.
                auto part = viewer_.readPart(3s);
                std::lock_guard guard(mutex_);
                if (auto *text = std::get_if<QString>(&part)) {
                    // A read that fails after stopping was asked for is no failure of the stream,
                    // so it leaves no error.
                    if (!stop_)
                        error_ = *text;
                    return;
                }
                // Only the picture is kept, so that parts of different viewers can be compared
                // byte by byte.
                parts_.push_back(std::get<Part>(std::move(part)).jpeg);
            }
        });
    }
    ~BackgroundViewer() { finish(); }

    // Stops reading and leaves.
    void finish()
    {
        // The flag comes first, then the join, which can last as long as one pending readPart. The
        // socket is closed only afterwards, because until then the thread uses it. A second call,
        // as from the destructor, finds nothing left to do.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        viewer_.disconnect();
    }
    qsizetype count() const
    {
        std::lock_guard guard(mutex_);
        return parts_.size();
    }
    std::vector<QByteArray> parts() const
    {
        // Returns a copy made under the lock, so the caller can walk it while the thread goes on
        // adding.
        std::lock_guard guard(mutex_);
        return parts_;
    }
    QString error() const
    {
        std::lock_guard guard(mutex_);
        return error_;
    }

private:
    Viewer viewer_;
    std::atomic<bool> stop_{false};
    // Mutable because the const readers have to lock it too.
    mutable std::mutex mutex_;
    std::vector<QByteArray> parts_;
    QString error_;
    std::thread thread_;
};

// Frames of the given size offered at the given rate from a thread of its
// own, as the device's frames come; each one differs from the one before.
class FrameProducer {
public:
    // The encoder is kept by reference and must outlive the producer.
    FrameProducer(LiveFrameEncoder &encoder, QSize size, int perSecond) : encoder_(encoder)
    {
        // Drawn beforehand: the producer's own work must not set the pace.
        for (int i = 0; i < 25; ++i)
            frames_.push_back(test::testFrame(size, i));
        thread_ = std::thread([this, perSecond] {
            auto next = std::chrono::steady_clock::now();
            for (int i = 0; !stop_; ++i) {
                // The 25 frames are used in a circle: offer 25 shows frame 0 again, which still
                // differs from frame 24 before it.
                encoder_.offerFrame(frames_[std::size_t(i) % frames_.size()], 80);
                ++offered_;
                // Counted from the previous due time, not from now, so small delays do not add up.
                // At 25 a second the step is 40000 microseconds; after a late wake-up the next
                // offers follow at once until the schedule is met again.
                next += std::chrono::microseconds(1000000 / perSecond);
                std::this_thread::sleep_until(next);
            }
        });
    }
    ~FrameProducer() { stop(); }
    // After the join no further frame is offered, which the tests of a stream's end rely on. The
    // destructor may call it again.
    void stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    int offered() const { return offered_; }

private:
    LiveFrameEncoder &encoder_;
    std::vector<QImage> frames_;
    std::atomic<bool> stop_{false};
    std::atomic<int> offered_{0};
    std::thread thread_;
};

// Gives a null image, with an empty size, for bytes that are no readable JPEG.
QImage decoded(const QByteArray &jpeg)
{
    return QImage::fromData(jpeg, "JPG");
}

class LiveStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(station.path()).mkpath(QStringLiteral("www"));
        station.write(QStringLiteral("www/index.html"), "<html>Startseite</html>");
        // A plain text under the name of the live picture: if the server ever served the file
        // instead of the current frame, decoding would fail.
        station.write(QStringLiteral("www/live.jpg"), "the last saved picture, not a live one");
        settings.root = station.file(QStringLiteral("www"));
        // Port 0 lets the system choose a free one, so that tests can run side by side; the real
        // number is read after the start.
        settings.port = QStringLiteral("0");
        settings.enableLog = true;
    }

    void TearDown() override
    {
        // The toggle would switch a stopped server on, hence the question first. There is no
        // control when a test reset it.
        if (control && control->isActive())
            control->toggleActive();
    }

    // Settings a test needs at the start must be set before this call. The feed is joined to the
    // control's stream before the server is switched on, so the first request already finds an
    // encoder behind it.
    void start(HttpServerLimits limits = {})
    {
        control = std::make_unique<HttpServerControl>(settings, station.programPath(), clock, limits);
        // A fixed answer replaces the real request, so no test depends on a network outside.
        control->setEchoRequest([](const QString &, std::chrono::milliseconds) { return QStringLiteral("0.0.0.0"); });
        control->setManageSessions(manageSessions);
        feed = std::make_unique<LiveFeed>(control->liveStream());
        control->toggleActive();
        ASSERT_TRUE(control->isActive()) << logLines().join(u'\n').toStdString();
        // Known only now: the settings say 0 and the system chose the number when listening began.
        port = control->listeningPort();
    }

    LiveFrameEncoder &encoder() { return feed->encoder(); }

    QStringList logLines()
    {
        // Lets work posted to this thread run first, so that lines still waiting in the event
        // queue are in the log when it is read.
        QCoreApplication::processEvents();
        return control->logLines();
    }

    // The log lines that match, once at least `count` of them are there (bounded wait).
    QStringList waitForLog(const QString &pattern, int count = 1, std::chrono::milliseconds timeout = 5s)
    {
        const QRegularExpression re(pattern);
        const QDeadlineTimer deadline(timeout);
        QStringList matching;
        // Looks at least once, then every five milliseconds. When the time is up it returns what
        // matched so far, so callers have to check the number themselves.
        do {
            matching = logLines().filter(re);
            if (matching.size() >= count)
                break;
            QThread::msleep(5);
        } while (!deadline.hasExpired());
        return matching;
    }

    test::TempStation station;
    SystemClock clock;
    HttpSettings settings;
    bool manageSessions = false;
    std::unique_ptr<HttpServerControl> control;
    // Leaves the control's stream before the control goes.
    std::unique_ptr<LiveFeed> feed;
    quint16 port = 0;
};

TEST_F(LiveStreamTest, AViewerGetsWholeJpegPartsOfChangingFramesAndOneLogLineEachWay)
{
    start();
    FrameProducer producer(encoder(), QSize(320, 240), 25);
    std::vector<QByteArray> parts;
    {
        // The viewer lives in a block of its own: leaving it closes the connection, and that is
        // what brings about the line at the stream's end.
        Viewer viewer(port);
        const Viewer::Head head = viewer.readHead();
        ASSERT_EQ(head.status, 200);
        EXPECT_EQ(head.fields.value("content-type"),
                  "multipart/x-mixed-replace; boundary=" + QByteArray(kLiveBoundary));
        EXPECT_FALSE(head.fields.contains("content-length")) << "a stream has no end to announce";
        EXPECT_TRUE(head.fields.value("cache-control").contains("no-store"));
        // Thirty parts at 25 frames a second take a little over a second, longer than one round of
        // the producer's pictures.
        while (parts.size() < 30) {
            auto part = viewer.readPart();
            ASSERT_TRUE(std::holds_alternative<Part>(part)) << std::get<QString>(part).toStdString();
            const Part &p = std::get<Part>(part);
            EXPECT_EQ(p.contentType, "image/jpeg");
            parts.push_back(p.jpeg);
        }
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        // FF D8 opens a JPEG and FF D9 closes it, so a part cut short or run together with the
        // next would be noticed.
        EXPECT_TRUE(parts[i].startsWith("\xFF\xD8") && parts[i].endsWith("\xFF\xD9")) << "a whole JPEG";
        EXPECT_EQ(decoded(parts[i]).size(), QSize(320, 240));
        if (i > 0) {
            EXPECT_NE(parts[i], parts[i - 1]) << "every part shows a newer frame";
        }
    }
    const QStringList ends = waitForLog(QStringLiteral(
        "^Live stream to 127\\.0\\.0\\.1:\\d+ ended after \\d+\\.\\d seconds \\((\\d+) pictures sent\\)$"));
    ASSERT_EQ(ends.size(), 1);
    const int sent = QRegularExpression(QStringLiteral("\\((\\d+) pictures")).match(ends[0]).captured(1).toInt();
    // Not an exact match: the server may have sent parts that were still unread when the viewer
    // left.
    EXPECT_GE(sent, 30);
    EXPECT_EQ(logLines().filter(QStringLiteral("/live.mjpg")).size(), 1) << "one line at the start, none per part";
    // The line at the end is the only one with these words; together with the one above this makes
    // two lines for the whole stream.
    EXPECT_EQ(logLines().filter(QStringLiteral("Live stream")).size(), 1);
}

TEST_F(LiveStreamTest, EachFrameIsEncodedOnceForAllViewersAndNotAtAllWithoutThem)
{
    start();
    FrameProducer producer(encoder(), QSize(320, 240), 25);
    // About ten frames are offered in this time, and none may be encoded.
    QThread::msleep(400);
    EXPECT_EQ(encoder().encodedCount(), 0U) << "nobody watches";
    EXPECT_FALSE(encoder().watched());

    const int offeredBefore = producer.offered();
    {
        std::vector<std::unique_ptr<BackgroundViewer>> viewers;
        for (int i = 0; i < 3; ++i)
            viewers.push_back(std::make_unique<BackgroundViewer>(port));
        ASSERT_TRUE(test::waitUntil(
            [&] { return std::all_of(viewers.begin(), viewers.end(), [](const auto &v) { return v->count() >= 20; }); },
            5000));
        // Read before the producer's count on purpose: frames that arrive between the two reads
        // can only raise the limit, not break it.
        const quint64 encoded = encoder().encodedCount();
        const int offered = producer.offered() - offeredBefore;
        for (auto &viewer : viewers)
            viewer->finish();
        // One encode per frame offered, and one for the frame at hand when the
        // first viewer came; the producer counts a frame just after offering
        // it, so the count may lag the encoder by one more. An encode per
        // viewer would be three times as many.
        EXPECT_LE(encoded, quint64(offered + 2));
        EXPECT_GE(encoded, 20U);
        // The same frames reach every viewer as the same bytes.
        const std::vector<QByteArray> first = viewers[0]->parts();
        for (std::size_t v = 1; v < viewers.size(); ++v) {
            const std::vector<QByteArray> other = viewers[v]->parts();
            int shared = 0;
            // Counts the parts of this viewer that the first one received with identical bytes.
            for (const QByteArray &part : other)
                shared += std::count(first.begin(), first.end(), part) > 0 ? 1 : 0;
            // Three may be missing, because the viewers neither join nor leave at the same moment,
            // so one can have parts that another was too early or too late for.
            EXPECT_GE(shared, int(other.size()) - 3) << "viewer " << v;
            EXPECT_TRUE(viewers[v]->error().isEmpty()) << viewers[v]->error().toStdString();
        }
    }
    // The server learns of a closed connection only some time later, so the count is taken after
    // that has happened.
    ASSERT_TRUE(test::waitUntil([&] { return !encoder().watched(); }, 3000)) << "the last viewer left";
    const quint64 afterViewers = encoder().encodedCount();
    QThread::msleep(400);
    EXPECT_EQ(encoder().encodedCount(), afterViewers) << "nothing encoded once nobody watches";
}

TEST_F(LiveStreamTest, AStalledViewerHoldsUpNobodyAndIsCutWhenItTakesNothing)
{
    HttpServerLimits limits;
    // Short enough for the cut to fall within the test, yet longer than the first second, so the
    // measurement below begins with the stalled viewer still connected.
    limits.writeTimeout = 1500ms;
    start(limits);
    FrameProducer producer(encoder(), QSize(640, 480), 25);
    // Never reads: the server's socket fills within the first frames.
    Viewer stalled(port, "/live.mjpg", {}, 4096);
    ASSERT_TRUE(stalled.connected());
    BackgroundViewer first(port);
    BackgroundViewer second(port);
    const int offeredAtStart = producer.offered();
    // Lets both streams get going before the counts are taken, so that the start does not weigh on
    // the comparison.
    QThread::msleep(1000);
    const qsizetype firstAt = first.count();
    const qsizetype secondAt = second.count();
    const int offeredAt = producer.offered();
    // The two seconds span the moment at which the stalled viewer is due to be cut, so both its
    // presence and its removal are covered.
    QThread::msleep(2000);
    const int offered = producer.offered() - offeredAt;
    // Both keep up with the source while the stalled one takes nothing.
    EXPECT_GE(first.count() - firstAt, offered * 8 / 10) << offered << " frames offered";
    EXPECT_GE(second.count() - secondAt, offered * 8 / 10) << offered << " frames offered";
    // Three seconds at 25 a second make 75 offers. More than 60 are asked for, which a source held
    // up by the stalled viewer would miss.
    EXPECT_GT(producer.offered() - offeredAtStart, 60) << "the source went on at its rate";
    // Cut once it took nothing for the write time-out; the two others stay.
    EXPECT_TRUE(test::waitUntil([&] { return control->liveStream().viewerCount() == 2; }, 3000));
    // The few bytes still in the small receive buffer are read first; only behind them does the
    // end of the connection show.
    EXPECT_TRUE(stalled.closedByServer(3s));
    EXPECT_TRUE(first.error().isEmpty()) << first.error().toStdString();
    EXPECT_TRUE(second.error().isEmpty()) << second.error().toStdString();
}

TEST_F(LiveStreamTest, BothAddressesFollowAuthenticationAndTheSwitch)
{
    settings.authentication = true;
    settings.userName = QStringLiteral("gast");
    start();
    control->setPassword(QStringLiteral("geheim"));
    FrameProducer producer(encoder(), QSize(160, 120), 25);
    // Basic authentication carries name and password, joined by a colon, in Base64.
    const QByteArray right = "Authorization: Basic " + QByteArray("gast:geheim").toBase64() + "\r\n";
    const QByteArray wrong = "Authorization: Basic " + QByteArray("gast:falsch").toBase64() + "\r\n";
    // The last row has both reasons for a refusal, no credentials and the switch off, and must
    // give 401: a stranger does not learn whether the live stream is on. With credentials the same
    // address gives 404, although www/live.jpg exists.
    struct Case {
        const char *what;
        bool allowed;
        const char *target;
        QByteArray credentials;
        int status;
        const char *contentType;
    } cases[] = {
        {"stream without credentials", true, "/live.mjpg", {}, 401, "text/html"},
        {"stream with a wrong password", true, "/live.mjpg", wrong, 401, "text/html"},
        {"stream with the password", true, "/live.mjpg", right, 200, "multipart/x-mixed-replace"},
        {"picture without credentials", true, "/live.jpg", {}, 401, "text/html"},
        {"picture with a wrong password", true, "/live.jpg", wrong, 401, "text/html"},
        {"picture with the password", true, "/live.jpg", right, 200, "image/jpeg"},
        {"stream switched off", false, "/live.mjpg", right, 404, "text/html"},
        {"picture switched off, though a file has its name", false, "/live.jpg", right, 404, "text/html"},
        {"refused before the switch is asked", false, "/live.jpg", {}, 401, "text/html"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Changed while the server runs; the request that follows must already obey it.
        control->setLiveStreamAllowed(c.allowed);
        // The control works on the fixture's settings object, not on a copy, so the change is
        // visible here.
        EXPECT_EQ(settings.liveStream, c.allowed) << "the switch is kept in the settings";
        Viewer viewer(port, c.target, c.credentials);
        const Viewer::Head head = viewer.readHead();
        EXPECT_EQ(head.status, c.status);
        // Compared by its beginning, since the stream's type goes on with the boundary.
        EXPECT_TRUE(head.fields.value("content-type").startsWith(c.contentType))
            << head.fields.value("content-type").toStdString();
        if (c.status == 401) {
            EXPECT_TRUE(head.fields.value("www-authenticate").startsWith("Basic realm="));
        }
        if (c.status == 200 && QByteArray(c.target) == "/live.mjpg") {
            auto part = viewer.readPart();
            ASSERT_TRUE(std::holds_alternative<Part>(part)) << std::get<QString>(part).toStdString();
            EXPECT_FALSE(decoded(std::get<Part>(part).jpeg).isNull());
        }
        if (c.status == 200 && QByteArray(c.target) == "/live.jpg") {
            const QByteArray body = viewer.readExactly(head.fields.value("content-length").toLongLong());
            // The size is the producer's; the saved text would decode to a null image.
            EXPECT_EQ(decoded(body).size(), QSize(160, 120)) << "the live frame, not the saved file";
        }
    }
}

TEST_F(LiveStreamTest, WithoutALiveFrameThePictureIsUnavailableAndTheStreamWaits)
{
    start();
    {
        Viewer viewer(port, "/live.jpg");
        const Viewer::Head head = viewer.readHead();
        EXPECT_EQ(head.status, 503);
        // A result is present only if the server closes the connection after the reply, which a
        // single document requires here and a stream must not do.
        const std::optional<QByteArray> body = viewer.readToEnd();
        ASSERT_TRUE(body);
        EXPECT_TRUE(QString::fromUtf8(*body).contains(QStringLiteral("Kein Live-Bild"))) << body->toStdString();
        EXPECT_EQ(head.fields.value("content-length").toLongLong(), body->size());
    }

    Viewer waiting(port);
    // The stream is accepted without a frame, unlike the single picture: its header goes out at
    // once and the parts follow when there are any.
    ASSERT_EQ(waiting.readHead().status, 200);
    // An error text is the wanted result: the wait ran out. The connection remains open and usable
    // for the reads below.
    EXPECT_TRUE(std::holds_alternative<QString>(waiting.readPart(500ms))) << "no part without a frame";
    const QImage red = [] {
        QImage frame(200, 100, QImage::Format_RGB888);
        frame.fill(Qt::red);
        return frame;
    }();
    encoder().offerFrame(red, 90);
    auto part = waiting.readPart();
    ASSERT_TRUE(std::holds_alternative<Part>(part)) << "the waiting stream shows the first frame";
    // The pixel in the middle of the 200 by 100 picture. JPEG is lossy, so the colour is compared
    // with a margin.
    const QColor seen = decoded(std::get<Part>(part).jpeg).pixelColor(100, 50);
    EXPECT_TRUE(seen.red() > 240 && seen.green() < 16 && seen.blue() < 16) << seen.name().toStdString();

    // The device is lost: the single picture is unavailable again, the stream waits on.
    encoder().dropFrame();
    EXPECT_EQ(Viewer(port, "/live.jpg").readHead().status, 503);
    // Neither a repeat of the red frame nor anything else may come once the frame was dropped.
    EXPECT_TRUE(std::holds_alternative<QString>(waiting.readPart(500ms)));
}

TEST_F(LiveStreamTest, ThePictureIsTheCurrentFrameAndComesAlsoWithNobodyWatching)
{
    start();
    for (const QColor color : {QColor(Qt::blue), QColor(Qt::green), QColor(Qt::white)}) {
        SCOPED_TRACE(color.name().toStdString());
        QImage frame(64, 48, QImage::Format_RGB32);
        frame.fill(color);
        // Offered before a viewer exists, so the encoder has to keep the frame and encode it when
        // the request comes. Each colour must replace the one before.
        encoder().offerFrame(frame, 95);
        Viewer viewer(port, "/live.jpg");
        const Viewer::Head head = viewer.readHead();
        ASSERT_EQ(head.status, 200);
        EXPECT_EQ(head.fields.value("content-type"), "image/jpeg");
        const std::optional<QByteArray> body = viewer.readToEnd();
        ASSERT_TRUE(body);
        EXPECT_EQ(body->size(), head.fields.value("content-length").toLongLong());
        const QColor seen = decoded(*body).pixelColor(32, 24);
        // The deviations of the three channels are added up. Blue decoded as 3, 2, 251 would give
        // 3 + 2 + 4 = 9 and pass.
        EXPECT_LE(std::abs(seen.red() - color.red()) + std::abs(seen.green() - color.green())
                      + std::abs(seen.blue() - color.blue()),
                  12);
    }
    // One line per picture, unlike a stream with its separate lines for start and end.
    EXPECT_EQ(waitForLog(QStringLiteral("^Serving live picture \\(\\d+ bytes\\) to 127\\.0\\.0\\.1:\\d+$"), 3).size(),
              3);
    // A single request also counts as watching while it is served, and that must end with it;
    // otherwise encoding would go on for nobody.
    EXPECT_TRUE(test::waitUntil([&] { return !encoder().watched(); }, 3000));
}

TEST_F(LiveStreamTest, StreamsCountAgainstTheCapOfTheirAddressAndJoinSessions)
{
    HttpServerLimits limits;
    limits.maxConnectionsPerAddress = 3;
    manageSessions = true;
    start(limits);
    FrameProducer producer(encoder(), QSize(160, 120), 25);
    std::vector<std::unique_ptr<Viewer>> viewers;
    for (int i = 0; i < 3; ++i) {
        // Kept in the vector, because only open connections count towards the cap.
        viewers.push_back(std::make_unique<Viewer>(port));
        const Viewer::Head head = viewers.back()->readHead();
        ASSERT_EQ(head.status, 200);
        EXPECT_TRUE(head.fields.value("set-cookie").startsWith(kSessionCookieName)) << "a session like any request";
    }
    Viewer beyond(port);
    EXPECT_TRUE(beyond.closedByServer(3s)) << "a fourth connection from the address is refused";
    // None of the viewers sends a cookie, so each gets a session of its own. The refused
    // connection adds none, hence three and not four.
    EXPECT_TRUE(test::waitUntil([&] { return control->sessionIds().size() == 3; }, 3000));
    // Refusing the fourth must not disturb the streams already running.
    for (auto &viewer : viewers)
        EXPECT_TRUE(std::holds_alternative<Part>(viewer->readPart())) << "the three go on";
}

// Switching the server off, or only its live stream, ends the streams under way.
TEST_F(LiveStreamTest, AStreamEndsCleanlyWhenTheServerOrTheLiveStreamIsSwitchedOff)
{
    struct Case {
        const char *what;
        std::function<void(HttpServerControl &)> switchOff;
    };
    const Case cases[] = {
        {"the server", [](HttpServerControl &c) { c.toggleActive(); }},
        {"the live stream", [](HttpServerControl &c) { c.setLiveStreamAllowed(false); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The second case switches the setting off, so each round sets it anew before the server
        // starts.
        settings.liveStream = true;
        start();
        FrameProducer producer(encoder(), QSize(160, 120), 25);
        Viewer viewer(port);
        ASSERT_EQ(viewer.readHead().status, 200);
        ASSERT_TRUE(std::holds_alternative<Part>(viewer.readPart()));
        // Without new frames the stream falls silent, and what comes afterwards can only be its
        // ending.
        producer.stop();
        // Between two frames: the last part is complete.
        QThread::msleep(100);
        // Takes the parts still under way, until 200 milliseconds pass without one. The remainder
        // then holds nothing but what the switch brings about.
        while (std::holds_alternative<Part>(viewer.readPart(200ms))) {
        }
        c.switchOff(*control);
        const std::optional<QByteArray> rest = viewer.readToEnd();
        ASSERT_TRUE(rest) << "the server closes the stream";
        // An exact match: the CR LF before it went with the last part, so the rest starts right at
        // the boundary.
        EXPECT_EQ(*rest, kBoundary + "--\r\n") << "the closing boundary ends the reply";
        EXPECT_EQ(waitForLog(QStringLiteral("^Live stream to .* ended after")).size(), 1);
        EXPECT_TRUE(test::waitUntil([&] { return control->liveStream().viewerCount() == 0; }, 3000));
        // Only the second case leaves the server running; in the first a toggle would start it
        // again.
        if (control->isActive())
            control->toggleActive();
        // The feed goes first because it is still joined to the control's stream. The next round
        // builds both again.
        feed.reset();
        control.reset();
    }
}

// The whole station without windows: its server streams what its encoder is given.
TEST(StationLiveStream, TheStationStreamsItsLiveFramesUntilItCloses)
{
    // Folder, power actions and clock are declared before the station, so they are still there
    // when it is destroyed.
    test::TempStation folder;
    test::RecordingPowerActions power;
    SystemClock clock;
    // Held by pointer so that the test can end the station at a chosen moment, while the viewer is
    // still connected.
    auto station = std::make_unique<Station>(folder.programPath(), QStringList(), power, clock);
    station->settings().http.port = QStringLiteral("0");
    station->httpControl().setEchoRequest(
        [](const QString &, std::chrono::milliseconds) { return QStringLiteral("0.0.0.0"); });
    // The listening port exists only after the switch, so it is read below and not before.
    station->httpSwitch().switchHttpServer(true);
    ASSERT_TRUE(station->httpSwitch().httpServerRunning());
    const quint16 port = station->httpControl().listeningPort();

    auto producer = std::make_unique<FrameProducer>(station->liveFrames(), QSize(160, 120), 25);
    Viewer viewer(port);
    ASSERT_EQ(viewer.readHead().status, 200);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(std::holds_alternative<Part>(viewer.readPart()));
    // The producer holds a reference to the station's encoder and has to be gone before the
    // station is.
    producer.reset();
    // Between two frames: the last part is complete.
    QThread::msleep(100);
    station.reset();
    const std::optional<QByteArray> rest = viewer.readToEnd();
    ASSERT_TRUE(rest) << "the closed station leaves no stream open";
    // Only the end is compared: parts the viewer had not yet read may stand before it.
    EXPECT_TRUE(rest->endsWith(kBoundary + "--\r\n")) << "the closing boundary ends the reply";
}

// The web page and the desktop give frames only when grabbed: twice a second
// at most, and only while someone watches.
TEST_F(LiveStreamTest, AGrabbedSourceIsGrabbedOnlyWhileWatchedAndAtMostTwiceASecond)
{
    start();
    StationSettings stationSettings;
    stationSettings.source = SourceKind::WebPage;
    LiveSourceFeed sourceFeed(encoder(), stationSettings);
    int grabs = 0;
    // The counter numbers the grabs and also varies the picture, so each grab gives a new one. A
    // plain int is enough, as the grab runs on this thread.
    sourceFeed.setGrab(SourceKind::WebPage, [&grabs] { return test::testFrame(QSize(160, 120), grabs++); });
    EXPECT_TRUE(encoder().hasLiveFrame()) << "the page can be grabbed";
    // The grab comes on this thread: its events run while the request waits.
    std::atomic<int> status{0};
    // The request blocks until its answer comes, and the answer needs a grab on this thread; asked
    // from here it would wait for itself.
    std::thread request([&] { status = Viewer(port, "/live.jpg").readHead().status; });
    test::waitUntil([&] { return status != 0; }, 6000);
    request.join();
    EXPECT_EQ(status, 200);
    // The condition is never met, so this simply runs the events for the whole time. With a
    // watcher two grabs more would fit into it.
    test::waitUntil([] { return false; }, 1200);
    const int afterPicture = grabs;
    EXPECT_LE(afterPicture, 2) << "the single picture took a grab or two, then grabbing stopped";

    BackgroundViewer viewer(port);
    // In 2.6 seconds a grab every half second comes to five, plus one at the start makes six. The
    // limits of 4 and 7 leave room for the timing.
    test::waitUntil([] { return false; }, 2600);
    const qsizetype parts = viewer.count();
    viewer.finish();
    const int whileWatched = grabs - afterPicture;
    EXPECT_GE(whileWatched, 4);
    EXPECT_LE(whileWatched, 7) << "at most two a second, and one at once";
    EXPECT_GE(parts, 4);
    // A part needs a fresh grab; more parts than grabs would mean that a frame was sent twice.
    EXPECT_LE(parts, whileWatched);

    ASSERT_TRUE(test::waitUntil([&] { return !encoder().watched(); }, 3000));
    test::waitUntil([] { return false; }, 200);
    const int afterViewer = grabs;
    test::waitUntil([] { return false; }, 1200);
    EXPECT_EQ(grabs, afterViewer) << "no grab while nobody watches";

    // The device chosen: nothing is grabbed, and without its frames there is no live picture.
    stationSettings.source = SourceKind::VideoDevice;
    sourceFeed.followSource();
    EXPECT_FALSE(encoder().hasLiveFrame());
    sourceFeed.offerDeviceFrame(test::testFrame(QSize(160, 120), 1), {});
    EXPECT_TRUE(encoder().hasLiveFrame());
    // A frame from the device must not outlast the device: once it stops, the last picture no
    // longer counts as live.
    sourceFeed.deviceStopped();
    EXPECT_FALSE(encoder().hasLiveFrame());
}

// A device frame carries the text a recording draws, drawn by the encoder into its own copy.
TEST(LiveFrameEncoder, DrawsTheStampIntoItsCopyBeforeEncoding)
{
    // The callback may come from the encoder's own thread. Mutex and list are declared before the
    // encoder, so they outlive it and any late call.
    std::mutex mutex;
    std::vector<QByteArray> published;
    LiveFrameEncoder encoder([&](std::shared_ptr<const QByteArray> jpeg) {
        std::lock_guard guard(mutex);
        // The pointer can be null, which means there is no picture to show.
        if (jpeg)
            published.push_back(*jpeg);
    });
    // Without a watcher nothing is encoded, and there is no server here to announce one.
    encoder.setWatched(true);
    QImage black(320, 60, QImage::Format_RGB888);
    black.fill(Qt::black);
    LiveStamp stamp;
    stamp.font.color = Qt::white;
    stamp.font.pointSize = 20;
    stamp.characterHeight = 27;
    // The 60 is the height of the picture and the 27 the character height set above, so the layout
    // fits the frame it is drawn on.
    stamp.lines = stampLayout(QStringLiteral("WWWWWWWWWW"), QString(), 60, 27, false, false);
    struct Case {
        const char *what;
        LiveStamp stamp;
        bool bright;
    } cases[] = {{"without a stamp", {}, false}, {"with a stamp", stamp, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = published.size();
        encoder.offerFrame(black, 90, c.stamp);
        // Encoding happens apart from the offer, so the test waits until the list has grown and
        // then looks at the newest picture.
        ASSERT_TRUE(test::waitUntil(
            [&] {
                std::lock_guard guard(mutex);
                return published.size() > before;
            },
            3000));
        std::lock_guard guard(mutex);
        const QImage picture = decoded(published.back());
        // The frame is all black, so bright pixels can only come from white letters. More than 50
        // are asked for, so that a few stray ones from the compression do not count as text.
        int brightPixels = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                brightPixels += qGray(picture.pixel(x, y)) > 128 ? 1 : 0;
        EXPECT_EQ(brightPixels > 50, c.bright) << brightPixels;
    }
    // QImage copies share their pixels until one is changed, so drawing without a copy of its own
    // would show up here.
    EXPECT_EQ(black.pixelColor(10, 10), QColor(Qt::black)) << "the source's frame stays as it was";
}

} // namespace
} // namespace vorlinex
