// The live stream of the station's HTTP server with 720p frames at 25 per
// second: the server, the live feed and its encoder as the station runs
// them, fed from a thread the way the device's frames come. The viewers run
// in a child process (this program again), so that the CPU time measured is
// the station's alone.
//
// stream_50_viewers_cpu_vs_1: the process's CPU time (all threads) with 50
// viewers of /live.mjpg against one viewer.
// stream_latency_ms: from a frame handed to the encoder to the last byte of
// its part at a viewer on 127.0.0.1, median.

#include "app/live_feed.h"
#include "base/clock.h"
#include "http/http_server_control.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace vorlinex;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr QSize kFrameSize{1280, 720};
constexpr int kFramesPerSecond = 25;
constexpr int kJpegQuality = 80;
constexpr int kWarmUpSeconds = 2;
constexpr int kMeasureSeconds = 10;
// The viewers stay a second beyond the measurement.
constexpr int kViewerSeconds = kWarmUpSeconds + kMeasureSeconds + 1;
constexpr int kLatencyParts = 250;
// The frame's number, as bits in blocks along the top edge, read back from the decoded part.
constexpr int kNumberBits = 8;
constexpr int kBitBlock = 32;

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof server) != 0) {
        ::close(fd);
        return -1;
    }
    const QByteArray request = "GET /live.mjpg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    return fd;
}

// The child: `count` viewers that take everything the server sends until the time is up.
int runViewers(int count, quint16 port, int seconds)
{
    const int poller = ::epoll_create1(EPOLL_CLOEXEC);
    std::vector<int> sockets;
    for (int i = 0; i < count; ++i) {
        const int fd = connectTo(port);
        if (fd < 0)
            return 1;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        ::epoll_ctl(poller, EPOLL_CTL_ADD, fd, &event);
        sockets.push_back(fd);
    }
    const auto end = SteadyClock::now() + std::chrono::seconds(seconds);
    static char buffer[1 << 20];
    epoll_event events[64];
    while (SteadyClock::now() < end) {
        const int ready = ::epoll_wait(poller, events, 64, 100);
        for (int i = 0; i < ready; ++i)
            if (::recv(events[i].data.fd, buffer, sizeof buffer, MSG_DONTWAIT) == 0)
                return 1;
    }
    for (int fd : sockets)
        ::close(fd);
    return 0;
}

// A camera-like picture: gradients, noise and a moving shape, with its number in the top edge.
QImage frameNumbered(int number)
{
    QImage frame(kFrameSize, QImage::Format_RGB888);
    std::mt19937 random{unsigned(number)};
    std::normal_distribution<double> noise(0.0, 5.0);
    for (int y = 0; y < frame.height(); ++y) {
        uchar *row = frame.scanLine(y);
        for (int x = 0; x < frame.width(); ++x) {
            const double base[3] = {40.0 + 150.0 * x / frame.width(), 60.0 + 120.0 * y / frame.height(), 120.0};
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = uchar(std::clamp(base[c] + noise(random), 0.0, 255.0));
        }
    }
    QPainter painter(&frame);
    painter.fillRect(100 + 20 * number, 300, 200, 150, QColor(240, 235, 220));
    for (int bit = 0; bit < kNumberBits; ++bit)
        painter.fillRect(bit * kBitBlock, 0, kBitBlock, kBitBlock, (number >> bit) & 1 ? Qt::white : Qt::black);
    return frame;
}

int numberOf(const QImage &picture)
{
    int number = 0;
    for (int bit = 0; bit < kNumberBits; ++bit)
        if (qGray(picture.pixel(bit * kBitBlock + kBitBlock / 2, kBitBlock / 2)) > 128)
            number |= 1 << bit;
    return number;
}

// The frames of a device at 25 per second, handed to the encoder from a
// thread of their own; the time each one was handed over is kept by its number.
class FrameSource {
public:
    explicit FrameSource(LiveFrameEncoder &encoder) : encoder_(encoder)
    {
        for (int i = 0; i < 1 << kNumberBits; ++i)
            frames_.push_back(frameNumbered(i));
        thread_ = std::thread([this] {
            auto next = SteadyClock::now();
            for (int i = 0; !stop_; ++i) {
                const int number = i % int(frames_.size());
                handedAt_[std::size_t(number)] = SteadyClock::now().time_since_epoch().count();
                encoder_.offerFrame(frames_[std::size_t(number)], kJpegQuality);
                next += std::chrono::microseconds(1000000 / kFramesPerSecond);
                std::this_thread::sleep_until(next);
            }
        });
    }
    ~FrameSource()
    {
        stop_ = true;
        thread_.join();
    }
    SteadyClock::time_point handedAt(int number) const
    {
        return SteadyClock::time_point(SteadyClock::duration(handedAt_[std::size_t(number)].load()));
    }

private:
    LiveFrameEncoder &encoder_;
    std::vector<QImage> frames_;
    std::array<std::atomic<SteadyClock::rep>, 1 << kNumberBits> handedAt_{};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

double processCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop (the server's log reaches the control through it) for a while.
void runEvents(std::chrono::milliseconds duration)
{
    const auto end = SteadyClock::now() + duration;
    while (SteadyClock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

struct Measurement {
    double cpuShare = 0; // of one core
    int streamsEnded = 0;
    int fewestPictures = 0;
};

// This process's CPU share while `viewers` viewers watch, and the pictures each got.
Measurement measureViewers(HttpServerControl &control, int viewers)
{
    const qsizetype logBefore = control.logLines().size();
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--viewers"), QString::number(viewers), QString::number(control.listeningPort()),
                 QString::number(kViewerSeconds)});
    child.waitForStarted();
    runEvents(std::chrono::seconds(kWarmUpSeconds));
    const double cpuBefore = processCpuSeconds();
    const auto before = SteadyClock::now();
    runEvents(std::chrono::seconds(kMeasureSeconds));
    const double cpu = processCpuSeconds() - cpuBefore;
    const std::chrono::duration<double> wall = SteadyClock::now() - before;
    child.waitForFinished(10000);
    runEvents(1s);
    Measurement m;
    m.cpuShare = cpu / wall.count();
    const QRegularExpression ended(QStringLiteral("^Live stream to .* \\((\\d+) pictures sent\\)$"));
    m.fewestPictures = -1;
    for (const QString &line : control.logLines().mid(std::max<qsizetype>(0, logBefore - 1))) {
        const auto match = ended.match(line);
        if (!match.hasMatch())
            continue;
        ++m.streamsEnded;
        const int pictures = match.captured(1).toInt();
        m.fewestPictures = m.fewestPictures < 0 ? pictures : std::min(m.fewestPictures, pictures);
    }
    return m;
}

// One viewer in this process: the time from a frame's handover to the last byte of its part.
double medianLatencyMs(quint16 port, const FrameSource &source)
{
    const int fd = connectTo(port);
    QByteArray buffer;
    const QByteArray boundary = QByteArray("--") + kLiveBoundary + "\r\n";
    std::vector<double> latencies;
    char chunk[1 << 16];
    const auto fill = [&] {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return false;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer.append(chunk, n);
        return true;
    };
    while (latencies.size() < std::size_t(kLatencyParts)) {
        qsizetype headerEnd = -1;
        qsizetype start = -1;
        while (((start = buffer.indexOf(boundary)) < 0 || (headerEnd = buffer.indexOf("\r\n\r\n", start)) < 0)
               && fill()) {
        }
        if (start < 0 || headerEnd < 0)
            break;
        const QByteArray header = buffer.mid(start, headerEnd - start);
        const qsizetype lengthAt = header.toLower().indexOf("content-length:");
        const qsizetype length = header.mid(lengthAt + 15).split('\r').first().trimmed().toLongLong();
        buffer.remove(0, headerEnd + 4);
        while (buffer.size() < length && fill()) {
        }
        const auto arrived = SteadyClock::now();
        if (buffer.size() < length)
            break;
        const QImage picture = QImage::fromData(buffer.left(length), "JPG");
        buffer.remove(0, length);
        if (picture.isNull())
            continue;
        const std::chrono::duration<double, std::milli> latency = arrived - source.handedAt(numberOf(picture));
        // A frame handed over again since (the numbers wrap) would give a negative time.
        if (latency.count() >= 0 && latency.count() < 5000)
            latencies.push_back(latency.count());
    }
    ::close(fd);
    if (latencies.empty())
        return -1;
    std::nth_element(latencies.begin(), latencies.begin() + std::ptrdiff_t(latencies.size() / 2), latencies.end());
    return latencies[latencies.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && QByteArray(argv[1]) == "--viewers")
        return runViewers(QByteArray(argv[2]).toInt(), quint16(QByteArray(argv[3]).toUInt()),
                          QByteArray(argv[4]).toInt());

    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // figures with a decimal point, whatever the locale
    QTemporaryDir folder;
    HttpSettings settings;
    settings.root = folder.path();
    settings.port = QStringLiteral("0");
    settings.enableLog = true;
    SystemClock clock;
    HttpServerControl control(settings, folder.path() + QLatin1Char('/'), clock);
    control.setEchoRequest([](const QString &, std::chrono::milliseconds) { return QStringLiteral("0.0.0.0"); });
    LiveFeed feed(control.liveStream());
    control.toggleActive();
    if (!control.isActive()) {
        std::fprintf(stderr, "bench_live_stream: the server did not start\n");
        return 1;
    }
    FrameSource source(feed.encoder());

    const Measurement one = measureViewers(control, 1);
    const Measurement fifty = measureViewers(control, 50);
    const double latency = medianLatencyMs(control.listeningPort(), source);

    const int expected = kFramesPerSecond * kViewerSeconds;
    std::printf("stream_1_viewer_cpu_percent: %.1f\n", 100 * one.cpuShare);
    std::printf("stream_50_viewers_cpu_percent: %.1f\n", 100 * fifty.cpuShare);
    std::printf("stream_50_viewers_cpu_vs_1: %.2f\n", fifty.cpuShare / one.cpuShare);
    // Every one of the 50 got about every frame: the figure above is not bought with skipped frames.
    std::printf("stream_50_viewers_fewest_pictures_percent: %.0f\n",
                fifty.streamsEnded == 50 ? 100.0 * fifty.fewestPictures / expected : 0.0);
    std::printf("stream_latency_ms: %.1f\n", latency);
    return 0;
}
