#pragma once

// The live frames as JPEG for the viewers of the live stream: the source
// hands over its newest frame, and one encoder thread turns it into JPEG
// bytes once, whatever the number of viewers, and only while someone
// watches. A frame that comes while the previous one is still being encoded
// replaces the one waiting: the newest frame wins.

#include "image/text_stamp.h"

#include <QByteArray>
#include <QImage>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vorlinex {

// A text stamp drawn into a live frame on the encoder's thread, before it is encoded.
struct LiveStamp {
    StampFont font;
    int characterHeight = 0;
    std::vector<StampLine> lines; // none: no stamp
};

class LiveFrameEncoder final : public QObject {
    Q_OBJECT
public:
    // Receives every encoded frame on the encoder's thread, and null (on the
    // thread that dropped it) when the source has no frame any more.
    using Publish = std::function<void(std::shared_ptr<const QByteArray> jpeg)>;

    explicit LiveFrameEncoder(Publish publish, QObject *parent = nullptr);
    // Waits for a frame being encoded.
    ~LiveFrameEncoder() override;
    LiveFrameEncoder(const LiveFrameEncoder &) = delete;
    LiveFrameEncoder &operator=(const LiveFrameEncoder &) = delete;

    // The source's newest frame, encoded at jpegQuality (1..100) with the
    // stamp drawn in. Kept also while nobody watches (it costs a reference),
    // so that a new viewer gets a picture at once.
    void offerFrame(const QImage &frame, int jpegQuality, LiveStamp stamp = {});
    // The source stopped or lost its device: no live frame until the next one.
    void dropFrame();
    // A source that makes frames only when asked (the web page, the
    // desktop) has a live frame for as long as it is the chosen one.
    void setFramesOnRequest(bool onRequest);
    bool hasLiveFrame() const;

    // From any thread: whether someone watches. Frames are encoded only then.
    void setWatched(bool watched);
    bool watched() const;
    // The frames encoded so far.
    quint64 encodedCount() const;

signals:
    // Reaches the object's thread through its event queue when set from another.
    void watchedChanged(bool watched);

private:
    void run();

    const Publish publish_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    QImage frame_;             // under mutex_
    int quality_ = 80;         // under mutex_
    LiveStamp stamp_;          // under mutex_
    quint64 offered_ = 0;      // under mutex_: the number of the newest frame
    quint64 encoded_ = 0;      // under mutex_: the number of the frame encoded last
    quint64 encodedCount_ = 0; // under mutex_
    bool watched_ = false;     // under mutex_
    bool onRequest_ = false;   // under mutex_
    bool stopping_ = false;    // under mutex_
    // Counted with the frame's removal under mutex_; a frame taken before a
    // drop is not handed out after it, which publishMutex_ orders.
    std::atomic<quint64> drops_{0};
    std::mutex publishMutex_;
    std::thread thread_;
};

} // namespace vorlinex
