#include "sources/frame_pool.h"

namespace vorlinex {

namespace {
// Enough for the frame being made, the newest one and a few the interface still shows.
constexpr std::size_t kKeptBuffers = 4;
} // namespace

struct FramePool::Loan {
    std::shared_ptr<FramePool> pool;
    std::vector<std::uint8_t> memory;
};

QImage FramePool::take(const std::shared_ptr<FramePool> &pool, int width, int height, QImage::Format format)
{
    const qsizetype bytesPerLine = ((qsizetype(width) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32) * 4;
    const std::size_t size = std::size_t(bytesPerLine) * std::size_t(height);
    auto loan = std::make_unique<Loan>();
    loan->pool = pool;
    {
        const std::lock_guard lock(pool->mutex_);
        // The memory given back last is the likeliest to be still in the cache.
        for (auto it = pool->free_.rbegin(); it != pool->free_.rend(); ++it) {
            if (it->size() == size) {
                loan->memory = std::move(*it);
                pool->free_.erase(std::next(it).base());
                break;
            }
        }
    }
    if (loan->memory.empty())
        loan->memory.resize(size);
    uchar *bits = loan->memory.data();
    return QImage(bits, width, height, bytesPerLine, format, &FramePool::giveBack, loan.release());
}

void FramePool::giveBack(void *info)
{
    const std::unique_ptr<Loan> loan(static_cast<Loan *>(info));
    FramePool &pool = *loan->pool;
    const std::lock_guard lock(pool.mutex_);
    if (pool.free_.size() < kKeptBuffers)
        pool.free_.push_back(std::move(loan->memory));
}

} // namespace vorlinex
