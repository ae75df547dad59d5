/*
 * A mutex-guarded slot holds one frame with its quality and stamp, and a worker thread copies it
 * out, then stamps and encodes it with the lock released, so callers don't wait for the encoding.
 * Counters tell the worker whether the slot holds something new and whether a drop has overtaken
 * its work. A second mutex puts publishing and dropping in order.
 */
#include "capture/live_frame_encoder.h"

#include "base/station_log.h"
#include "image/picture_file.h"

namespace vorlinex {

// thread_ is declared last, so every member run() uses exists before the thread starts.
LiveFrameEncoder::LiveFrameEncoder(Publish publish, QObject *parent)
    : QObject(parent), publish_(std::move(publish)), thread_([this] { run(); })
{
}

LiveFrameEncoder::~LiveFrameEncoder()
{
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void LiveFrameEncoder::offerFrame(const QImage &frame, int jpegQuality, LiveStamp stamp)
{
    if (frame.isNull())
        return;
    bool wanted = false;
    {
        std::lock_guard guard(mutex_);
        frame_ = frame;
        quality_ = jpegQuality;
        stamp_ = std::move(stamp);
        ++offered_;
        wanted = watched_;
    }
    if (wanted)
        wake_.notify_one();
}

void LiveFrameEncoder::dropFrame()
{
    {
        std::lock_guard guard(mutex_);
        frame_ = QImage();
        stamp_ = {};
        ++drops_;
    }
    // Waits for a publish under way, so null follows it. A publish_ that called dropFrame() would
    // deadlock here.
    std::lock_guard guard(publishMutex_);
    publish_(nullptr);
}

void LiveFrameEncoder::setFramesOnRequest(bool onRequest)
{
    std::lock_guard guard(mutex_);
    onRequest_ = onRequest;
}

bool LiveFrameEncoder::hasLiveFrame() const
{
    std::lock_guard guard(mutex_);
    return onRequest_ || !frame_.isNull();
}

void LiveFrameEncoder::setWatched(bool watched)
{
    {
        std::lock_guard guard(mutex_);
        if (watched_ == watched)
            return;
        watched_ = watched;
        // A new viewer gets the frame at hand, though it was encoded for earlier ones.
        if (watched)
            encoded_ = 0;
    }
    wake_.notify_one();
    // Emitted unlocked, because a directly connected slot may call watched(), which takes mutex_.
    emit watchedChanged(watched);
}

bool LiveFrameEncoder::watched() const
{
    std::lock_guard guard(mutex_);
    return watched_;
}

quint64 LiveFrameEncoder::encodedCount() const
{
    std::lock_guard guard(mutex_);
    return encodedCount_;
}

void LiveFrameEncoder::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // With offered_ at 7 and encoded_ at 4, frame 7 is encoded next and 5 and 6 are skipped.
        wake_.wait(lock, [this] { return stopping_ || (watched_ && !frame_.isNull() && encoded_ != offered_); });
        if (stopping_)
            return;
        QImage frame = frame_;
        const int quality = quality_;
        const LiveStamp stamp = stamp_;
        encoded_ = offered_;
        const quint64 drops = drops_;
        lock.unlock();
        // The source's frame stays as it was: the stamp goes into this thread's own copy.
        if (!stamp.lines.empty())
            drawStampLines(frame, stamp.font, stamp.characterHeight, stamp.lines);
        auto jpeg = encodeJpeg(frame, quality);
        if (auto *bytes = std::get_if<QByteArray>(&jpeg)) {
            std::lock_guard guard(publishMutex_);
            // A drop counted during encoding makes the numbers differ, and the stale JPEG is
            // discarded.
            if (drops == drops_)
                publish_(std::make_shared<const QByteArray>(std::move(*bytes)));
        } else {
            stationLog().warning(QStringLiteral("Live-Bild nicht kodiert: ") + std::get<QString>(jpeg));
        }
        lock.lock();
        // Failed encodings and discarded results count too.
        ++encodedCount_;
    }
}

} // namespace vorlinex
