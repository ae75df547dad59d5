#pragma once

// A device's live stream: memory-mapped buffers dequeued and turned into RGB
// pictures on a capture thread of its own. The user-interface thread hears of
// them through newFrame(); when it is busy, notifications do not pile up and
// the latest frame wins. A device that goes away is reported once, its last
// picture kept, and the stream comes back by itself when the device does.

#include "sources/frame_pool.h"
#include "sources/video_device.h"

#include <QImage>
#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace vorlinex {

// What the stream sets up on the device; 0 keeps the device's own choice.
struct StreamRequest {
    std::uint32_t pixelFormat = 0;
    int width = 0;
    int height = 0;
    FrameInterval interval{0, 0};
};

class VideoStream final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kStallTimeout{5000};
    static constexpr std::chrono::milliseconds kReconnectPeriod{2000};

    explicit VideoStream(QObject *parent = nullptr);
    ~VideoStream() override;

    // Opens the device, sets it up and starts streaming; false with the reason.
    bool start(const VideoDeviceEntry &entry, const StreamRequest &request, TranslatedText &error);
    void stop();
    bool isStarted() const { return capture_.joinable(); }
    const VideoDeviceEntry &entry() const { return entry_; }
    // The device went away and has not come back yet.
    bool isLost() const { return lost_; }

    // While paused, frames are still taken from the device but not passed on.
    void setPaused(bool paused) { paused_ = paused; }
    bool isPaused() const { return paused_; }

    // The newest frame (shared, never written again); null before the first.
    QImage latestFrame() const;
    std::uint64_t framesDelivered() const { return delivered_; }

    // Tests shorten the waits.
    void setTimeouts(std::chrono::milliseconds stall, std::chrono::milliseconds reconnect);

signals:
    void newFrame();
    void deviceLost(const TranslatedText &message);
    void deviceBack();

private:
    struct Session;
    static std::unique_ptr<Session> openSession(const VideoDeviceEntry &entry, const StreamRequest &request,
                                                TranslatedText &error);
    void run(std::unique_ptr<Session> session);
    // One frame from the session; false when the device is lost, with the reason.
    bool takeFrame(Session &session, TranslatedText &error);
    void publish(QImage frame);
    void reportLost(const TranslatedText &message);
    bool waitForStop(std::chrono::milliseconds period);

    VideoDeviceEntry entry_;
    StreamRequest request_;
    std::thread capture_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> lost_{false};
    std::atomic<bool> notifyPending_{false};
    std::atomic<std::uint64_t> delivered_{0};
    std::chrono::milliseconds stallTimeout_ = kStallTimeout;
    std::chrono::milliseconds reconnectPeriod_ = kReconnectPeriod;
    bool lossReported_ = false; // capture thread only

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    QImage latest_;
    std::shared_ptr<FramePool> pool_ = std::make_shared<FramePool>();
};

} // namespace vorlinex
