#include "http/live_stream.h"

namespace vorlinex {

void LiveStream::setSource(LiveFrameSource *source)
{
    std::lock_guard guard(mutex_);
    if (source_ && viewers_ > 0)
        source_->setWatched(false);
    source_ = source;
    if (source_ && viewers_ > 0)
        source_->setWatched(true);
}

bool LiveStream::hasLiveFrame() const
{
    std::lock_guard guard(mutex_);
    return source_ && source_->hasLiveFrame();
}

void LiveStream::publish(std::shared_ptr<const QByteArray> jpeg)
{
    std::lock_guard guard(mutex_);
    if (!jpeg) {
        latest_ = {};
        return;
    }
    // A picture made for viewers who have all left is stale by the time the next one comes.
    if (viewers_ == 0)
        return;
    latest_ = {std::move(jpeg), ++published_};
    // Under the lock, so that a listener once removed is never called; a
    // listener only hands the news to its thread.
    for (const auto &[id, listener] : listeners_)
        listener();
}

LiveFrame LiveStream::latest() const
{
    std::lock_guard guard(mutex_);
    return latest_;
}

void LiveStream::addViewer()
{
    std::lock_guard guard(mutex_);
    if (viewers_++ == 0 && source_)
        source_->setWatched(true);
}

void LiveStream::removeViewer()
{
    std::lock_guard guard(mutex_);
    if (--viewers_ > 0)
        return;
    // Nobody sees it any more: the next viewer gets a fresh picture, not this one.
    latest_ = {};
    if (source_)
        source_->setWatched(false);
}

int LiveStream::viewerCount() const
{
    std::lock_guard guard(mutex_);
    return viewers_;
}

quint64 LiveStream::addListener(Listener listener)
{
    std::lock_guard guard(mutex_);
    listeners_.emplace(nextListener_, std::move(listener));
    return nextListener_++;
}

void LiveStream::removeListener(quint64 id)
{
    std::lock_guard guard(mutex_);
    listeners_.erase(id);
}

} // namespace vorlinex
