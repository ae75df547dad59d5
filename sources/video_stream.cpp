/*
 * Captures video on a thread of its own and hands the newest converted picture to the owner's
 * thread. start() opens a Session on the calling thread and moves it into run(), which calls
 * takeFrame() until stop() is asked for. When takeFrame() fails, the session is closed, the loss
 * is reported once, and run() tries to reopen the same entry and request after each reconnect
 * period. mutex_ guards latest_ and pairs with wake_ for stopping; entry_ and request_ need no
 * lock because start() writes them only while no capture thread runs.
 */
#include "sources/video_stream.h"

#include "sources/frame_converter.h"

#include <cerrno>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/mman.h>

namespace vorlinex {

namespace {
constexpr std::uint32_t kBufferCount = 4;
// Bounds each wait for a frame. stop() cannot wake a poll, so on an idle stream it may wait about
// this long for the thread to end.
constexpr int kPollMs = 100;
} // namespace

// One opened, mapped and streaming device. openSession() can return at any step, because the
// destructor undoes just what has been recorded here so far. device is declared first and so
// destroyed last, after the converter that uses its descriptor.
struct VideoStream::Session {
    std::unique_ptr<VideoDevice> device;
    struct Mapping {
        void *address = nullptr;
        std::size_t length = 0;
    };
    std::vector<Mapping> buffers;
    bool streaming = false;
    std::unique_ptr<FrameConverter> converter;
    std::chrono::steady_clock::time_point lastFrame = std::chrono::steady_clock::now();

    ~Session()
    {
        if (!device)
            return;
        DeviceCalls &calls = device->calls();
        const int fd = device->fd();
        // A device that is gone refuses these; the descriptor's close frees everything anyway.
        if (streaming) {
            int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            retryIoctl(calls, fd, VIDIOC_STREAMOFF, &type);
        }
        // The mappings go before the request for 0 buffers, which frees the driver's buffers: a
        // driver may refuse to free them while they are still mapped.
        for (const Mapping &m : buffers)
            calls.munmap(m.address, m.length);
        if (!buffers.empty()) {
            v4l2_requestbuffers none{};
            none.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            none.memory = V4L2_MEMORY_MMAP;
            retryIoctl(calls, fd, VIDIOC_REQBUFS, &none);
        }
    }
};

VideoStream::VideoStream(QObject *parent) : QObject(parent)
{
}

VideoStream::~VideoStream()
{
    stop();
}

void VideoStream::setTimeouts(std::chrono::milliseconds stall, std::chrono::milliseconds reconnect)
{
    stallTimeout_ = stall;
    reconnectPeriod_ = reconnect;
}

// The order matters: size and rate are set before the buffers are requested, since a driver
// refuses a format change once buffers are allocated, and streaming starts after they are queued.
// On null, error has the reason. It may also hold a text on success, when only the frame rate was
// refused.
std::unique_ptr<VideoStream::Session> VideoStream::openSession(const VideoDeviceEntry &entry,
                                                               const StreamRequest &request, TranslatedText &error)
{
    auto session = std::make_unique<Session>();
    session->device = VideoDevice::open(entry, error);
    if (!session->device)
        return nullptr;
    VideoDevice &device = *session->device;
    // Has to directly follow the failed call, as it reads errno. The text is made before the
    // session's destructor runs further calls that could change errno.
    auto failed = [&] {
        error = device.describeError(errno);
        return nullptr;
    };

    v4l2_capability cap{};
    if (retryIoctl(device.calls(), device.fd(), VIDIOC_QUERYCAP, &cap) != 0)
        return failed();
    // Another device under the same node name is not the one that went away.
    const QString bus =
        QString::fromUtf8(reinterpret_cast<const char *>(cap.bus_info),
                          int(strnlen(reinterpret_cast<const char *>(cap.bus_info), sizeof cap.bus_info)));
    if (!entry.busInfo.isEmpty() && bus != entry.busInfo) {
        error = device.describeError(ENODEV);
        return nullptr;
    }

    if (request.width > 0 && request.height > 0) {
        if (!device.setFormat(request.pixelFormat, request.width, request.height, error))
            return nullptr;
    }
    // A rate the device does not offer leaves it at its own.
    if (request.interval.numerator > 0 && request.interval.denominator > 0)
        device.setFrameInterval(request.interval, error);
    // Read back because the device may have picked another size or pixel format than the one
    // requested; the converter has to work with what really arrives.
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (retryIoctl(device.calls(), device.fd(), VIDIOC_G_FMT, &format) != 0)
        return failed();

    v4l2_requestbuffers buffers{};
    buffers.count = kBufferCount;
    buffers.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffers.memory = V4L2_MEMORY_MMAP;
    if (retryIoctl(device.calls(), device.fd(), VIDIOC_REQBUFS, &buffers) != 0)
        return failed();
    // The driver writes the granted number into buffers.count, so the loop follows that and not
    // kBufferCount: 4 requested and 2 granted maps 2.
    for (std::uint32_t i = 0; i < buffers.count; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (retryIoctl(device.calls(), device.fd(), VIDIOC_QUERYBUF, &buffer) != 0)
            return failed();
        void *address =
            device.calls().mmap(buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, device.fd(), off_t(buffer.m.offset));
        if (address == MAP_FAILED)
            return failed();
        // Recorded before it is queued, so the destructor unmaps it if queueing fails. Its place
        // in the vector equals the driver's buffer index, which takeFrame() relies on.
        session->buffers.push_back({address, buffer.length});
        if (retryIoctl(device.calls(), device.fd(), VIDIOC_QBUF, &buffer) != 0)
            return failed();
    }
    session->converter = std::make_unique<FrameConverter>(device.calls(), device.fd(), format);
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (retryIoctl(device.calls(), device.fd(), VIDIOC_STREAMON, &type) != 0)
        return failed();
    session->streaming = true;
    // The stall time counts from here, without the time spent on opening.
    session->lastFrame = std::chrono::steady_clock::now();
    return session;
}

bool VideoStream::start(const VideoDeviceEntry &entry, const StreamRequest &request, TranslatedText &error)
{
    // The old session must be closed before the device is set up again. If opening then fails, the
    // former stream stays stopped, while entry_ and request_ keep their old values.
    stop();
    auto session = openSession(entry, request, error);
    if (!session)
        return false;
    entry_ = entry;
    request_ = request;
    stopping_ = false;
    lost_ = false;
    lossReported_ = false;
    capture_ = std::thread([this, s = std::move(session)]() mutable { run(std::move(s)); });
    return true;
}

void VideoStream::stop()
{
    if (!capture_.joinable())
        return;
    {
        // Set under the lock, so the change cannot fall between waitForStop()'s check and its
        // sleep, where the notification would be missed.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    capture_.join();
    // Only after the join, since the capture thread could set it again until then. latest_ is
    // kept, so the last picture remains available.
    lost_ = false;
}

// True when a stop was requested, false when the whole period has passed.
bool VideoStream::waitForStop(std::chrono::milliseconds period)
{
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, period, [this] { return stopping_.load(); });
}

QImage VideoStream::latestFrame() const
{
    const std::lock_guard lock(mutex_);
    return latest_;
}

// lossReported_ stays set until a frame has been converted again, so a device that reopens but
// delivers nothing does not cause a second message. The message is copied because the signal is
// emitted later, on the owner's thread.
void VideoStream::reportLost(const TranslatedText &message)
{
    lost_ = true;
    if (lossReported_)
        return;
    lossReported_ = true;
    QMetaObject::invokeMethod(
        this, [this, message] { emit deviceLost(message); }, Qt::QueuedConnection);
}

void VideoStream::publish(QImage frame)
{
    {
        const std::lock_guard lock(mutex_);
        latest_ = std::move(frame);
    }
    ++delivered_;
    // One notification at a time: a busy user-interface thread sees only the newest frame.
    if (!notifyPending_.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the signal, so a frame published while the handlers run queues a
                // new notification. Five frames published during one busy spell give one newFrame,
                // and latestFrame() returns the fifth.
                notifyPending_ = false;
                emit newFrame();
            },
            Qt::QueuedConnection);
    }
}

// True means that the session can go on, even when no frame came; false makes run() close it.
bool VideoStream::takeFrame(Session &session, TranslatedText &error)
{
    VideoDevice &device = *session.device;
    short events = 0;
    const int ready = device.calls().poll(device.fd(), POLLIN, events, kPollMs);
    if (ready < 0 && errno != EINTR) {
        error = device.describeError(errno);
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    // An interrupted poll is treated like a timeout. With a stall timeout of 3 s, a last frame 2.9
    // s ago keeps the session and one 3 s ago ends it.
    if (ready <= 0) {
        if (now - session.lastFrame < stallTimeout_)
            return true;
        error =
            translatedText(tr, QT_TR_NOOP("Das Video-Gerät \"%1\" (%2) liefert seit %3 s keine Bilder."), entry_.card,
                           entry_.path, std::chrono::duration_cast<std::chrono::seconds>(stallTimeout_).count());
        return false;
    }

    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (retryIoctl(device.calls(), device.fd(), VIDIOC_DQBUF, &buffer) != 0) {
        if (errno == EAGAIN && !(events & (POLLERR | POLLHUP)))
            return true;
        // A poll error without a reason from the dequeue is a device that has gone.
        error = device.describeError(errno == EAGAIN ? ENODEV : errno);
        return false;
    }
    // Counts for paused, damaged and unconvertible frames too, so a pause is not taken for a
    // stall.
    session.lastFrame = now;
    // While paused, buffers are still dequeued and given back, which keeps the driver supplied,
    // but latest_ does not change.
    if (!paused_ && buffer.index < session.buffers.size() && !(buffer.flags & V4L2_BUF_FLAG_ERROR)) {
        QImage frame =
            FramePool::take(pool_, session.converter->width(), session.converter->height(), QImage::Format_RGB32);
        TranslatedText ignored;
        const auto *data = static_cast<const std::uint8_t *>(session.buffers[buffer.index].address);
        // A frame that does not convert is dropped; the stream goes on.
        if (!frame.isNull() && session.converter->convert(data, buffer.bytesused, frame, ignored)) {
            // Cleared before the news goes out: whoever hears "back" must find the stream well.
            lost_ = false;
            if (lossReported_) {
                lossReported_ = false;
                QMetaObject::invokeMethod(
                    this, [this] { emit deviceBack(); }, Qt::QueuedConnection);
            }
            publish(std::move(frame));
        }
    }
    // Only after the conversion, because the driver may overwrite the buffer once it is queued.
    // Dropped frames pass here as well; otherwise the driver would run out of buffers.
    if (retryIoctl(device.calls(), device.fd(), VIDIOC_QBUF, &buffer) != 0) {
        error = device.describeError(errno);
        return false;
    }
    return true;
}

void VideoStream::run(std::unique_ptr<Session> session)
{
    while (!stopping_) {
        if (!session) {
            // The wait comes before the attempt, so a device that keeps failing is not reopened in
            // a tight loop, and stop() can end the wait early.
            if (waitForStop(reconnectPeriod_))
                break;
            TranslatedText ignored;
            session = openSession(entry_, request_, ignored);
            continue;
        }
        TranslatedText error;
        if (!takeFrame(*session, error)) {
            // Closed before the loss is reported, so the old descriptor and mappings are gone
            // before the node is opened again.
            session.reset();
            reportLost(error);
        }
    }
}

} // namespace vorlinex
