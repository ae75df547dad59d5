#pragma once

// The live pictures the server streams. Each picture is encoded once,
// outside this layer, and handed here as shared bytes; every viewer's
// connection sends those same bytes. A viewer that falls behind skips to the
// newest picture, so it never holds up the others or the source.

#include <QByteArray>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace vorlinex {

// The two addresses of the live pictures.
inline constexpr const char *kLiveStreamDocument = "/live.mjpg";
inline constexpr const char *kLivePictureDocument = "/live.jpg";
// What separates the pictures of a stream.
inline constexpr const char *kLiveBoundary = "vorlinexlivepicture";

// Where the live pictures come from; implemented outside the layer.
class LiveFrameSource {
public:
    virtual ~LiveFrameSource() = default;
    // Whether a live picture can be had now, that is whether a source runs.
    virtual bool hasLiveFrame() const = 0;
    // The first viewer came (true) or the last one left (false): pictures
    // are wanted only while someone watches. Called on the server's threads,
    // never twice in a row with the same value.
    virtual void setWatched(bool watched) = 0;
};

// A live picture and its number in the stream.
struct LiveFrame {
    std::shared_ptr<const QByteArray> jpeg;
    quint64 number = 0;
};

class LiveStream {
public:
    // Called after every new picture, on the thread that published it.
    using Listener = std::function<void()>;

    // Any time; without a source there is no live picture.
    void setSource(LiveFrameSource *source);
    bool hasLiveFrame() const;

    // The newest picture, or null when the source has none now.
    void publish(std::shared_ptr<const QByteArray> jpeg);
    // The newest picture while someone watches; empty otherwise.
    LiveFrame latest() const;

    // The server's connections that show the pictures.
    void addViewer();
    void removeViewer();
    int viewerCount() const;

    // Returns the id to remove it by; no call reaches a listener once
    // removeListener() has returned.
    quint64 addListener(Listener listener);
    void removeListener(quint64 id);

private:
    mutable std::mutex mutex_;
    LiveFrameSource *source_ = nullptr;
    LiveFrame latest_;
    quint64 published_ = 0;
    int viewers_ = 0;
    std::map<quint64, Listener> listeners_;
    quint64 nextListener_ = 0;
};

} // namespace vorlinex
