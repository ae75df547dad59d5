#pragma once

// Picture memory that comes back when the last copy of a frame is gone, so
// that a stream of large frames does not ask the system for fresh pages every
// frame. The return happens on whichever thread drops the last copy; the pool
// lives for as long as any of its frames does.

#include <QImage>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vorlinex {

class FramePool {
public:
    // A picture of this size and format whose memory returns here; never shared yet.
    static QImage take(const std::shared_ptr<FramePool> &pool, int width, int height, QImage::Format format);

private:
    struct Loan;
    static void giveBack(void *loan);

    std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> free_;
};

} // namespace vorlinex
