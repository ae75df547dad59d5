#include "video/frame_pacer.h"

#include <algorithm>

namespace vorlinex {

FramePacer::FramePacer(int framesPerSecond) : framesPerSecond_(std::max(framesPerSecond, 1))
{
}

std::optional<qint64> FramePacer::place(const QDateTime &at)
{
    if (runStart_.isValid()) {
        const qint64 sinceLastMs = lastArrival_.msecsTo(at);
        // A clock set back starts a new run too: its frames would all fall on
        // frame times long taken.
        if (sinceLastMs < 0 || sinceLastMs > std::chrono::milliseconds(kLongestHold).count())
            pause();
    }
    lastArrival_ = at;
    if (!runStart_.isValid()) {
        runStart_ = at;
        runStartPosition_ = nextPosition_;
    }
    const qint64 position = runStartPosition_ + (runStart_.msecsTo(at) * framesPerSecond_ + 500) / 1000;
    if (position < nextPosition_)
        return std::nullopt;
    nextPosition_ = position + 1;
    return position;
}

} // namespace vorlinex
