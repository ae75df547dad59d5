#pragma once

// The live frame encoder as the HTTP server's source of live pictures: what
// it encodes goes to the server's live stream, and the stream's viewers
// switch it on and off.

#include "capture/live_frame_encoder.h"
#include "http/live_stream.h"

namespace vorlinex {

class LiveFeed final : public LiveFrameSource {
public:
    explicit LiveFeed(LiveStream &stream)
        : stream_(stream),
          encoder_([&stream](std::shared_ptr<const QByteArray> jpeg) { stream.publish(std::move(jpeg)); })
    {
        stream_.setSource(this);
    }
    // The stream may outlive the feed: it is left before the encoder goes.
    ~LiveFeed() override { stream_.setSource(nullptr); }
    LiveFeed(const LiveFeed &) = delete;
    LiveFeed &operator=(const LiveFeed &) = delete;

    LiveFrameEncoder &encoder() { return encoder_; }
    bool hasLiveFrame() const override { return encoder_.hasLiveFrame(); }
    void setWatched(bool watched) override { encoder_.setWatched(watched); }

private:
    LiveStream &stream_;
    LiveFrameEncoder encoder_;
};

} // namespace vorlinex
