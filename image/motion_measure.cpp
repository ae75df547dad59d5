#include "image/motion_measure.h"

#include <algorithm>
#include <cstdint>

namespace vorlinex {

namespace {

// The sum of the grey differences along one row. A weighted sum is at most
// 100 x 255 and fits 16 bits, which lets the vectorised loop work on twice as
// many pixels at once as with 32 bits.
[[gnu::always_inline]] inline std::uint32_t rowGreyDifference(const uchar *__restrict current,
                                                              const uchar *__restrict previous, int width)
{
    std::uint32_t sum = 0;
    for (int x = 0; x < width; ++x) {
        const auto a =
            std::uint16_t(std::uint16_t(21 * current[3 * x] + 71 * current[3 * x + 1] + 8 * current[3 * x + 2]) / 100);
        const auto b = std::uint16_t(
            std::uint16_t(21 * previous[3 * x] + 71 * previous[3 * x + 1] + 8 * previous[3 * x + 2]) / 100);
        sum += std::uint16_t(a > b ? a - b : b - a);
    }
    return sum;
}

using RowFunction = std::uint32_t (*)(const uchar *, const uchar *, int);

std::uint32_t plainRow(const uchar *current, const uchar *previous, int width)
{
    return rowGreyDifference(current, previous, width);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Three interleaved samples per pixel need byte shuffles to vectorise, which
// plain x86-64 lacks: the loop is built again for processors that have them
// and chosen at the first measurement. (Not as an ifunc, whose resolver runs
// before the thread sanitizer is ready.)
[[gnu::target("avx2")]] std::uint32_t avx2Row(const uchar *current, const uchar *previous, int width)
{
    return rowGreyDifference(current, previous, width);
}

[[gnu::target("ssse3")]] std::uint32_t ssse3Row(const uchar *current, const uchar *previous, int width)
{
    return rowGreyDifference(current, previous, width);
}
#endif

RowFunction bestRowFunction()
{
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return avx2Row;
    if (__builtin_cpu_supports("ssse3"))
        return ssse3Row;
#endif
    return plainRow;
}

} // namespace

double pictureChangePercent(const QImage &current, const QImage &previous)
{
    if (current.format() != QImage::Format_RGB888 || previous.format() != QImage::Format_RGB888)
        return 100.0;
    const int width = std::min(current.width(), previous.width());
    const int height = std::min(current.height(), previous.height());
    static const RowFunction row = bestRowFunction();
    std::uint64_t sum = 0;
    for (int y = 0; y < height; ++y)
        sum += row(current.constScanLine(y), previous.constScanLine(y), width);
    // (1 - similarity) x 100 with similarity = 1 - (sum / 255) / area, in one
    // rounding step: a change that is a whole percentage comes out exact and
    // compares equal to a threshold of that value.
    return double(sum) * 100.0 / (255.0 * double(width) * double(height));
}

} // namespace vorlinex
