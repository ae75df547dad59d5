#include "image/motion_measure.h"

#include <algorithm>
#include <cstdint>

namespace vorlinex {

namespace {

// The sum of the grey differences along one row. Three interleaved samples
// per pixel need byte shuffles to vectorise, which plain x86-64 lacks: the
// loop is built once more for processors that have them and the best one is
// chosen when the program loads.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "ssse3", "default")))
#endif
std::uint32_t
rowGreyDifference(const uchar *__restrict current, const uchar *__restrict previous, int width)
{
    std::uint32_t sum = 0;
    for (int x = 0; x < width; ++x) {
        const unsigned a = (21u * current[3 * x] + 71u * current[3 * x + 1] + 8u * current[3 * x + 2]) / 100u;
        const unsigned b = (21u * previous[3 * x] + 71u * previous[3 * x + 1] + 8u * previous[3 * x + 2]) / 100u;
        sum += a > b ? a - b : b - a;
    }
    return sum;
}

} // namespace

double pictureChangePercent(const QImage &current, const QImage &previous)
{
    if (current.format() != QImage::Format_RGB888 || previous.format() != QImage::Format_RGB888)
        return 100.0;
    const int width = std::min(current.width(), previous.width());
    const int height = std::min(current.height(), previous.height());
    std::uint64_t sum = 0;
    for (int y = 0; y < height; ++y)
        sum += rowGreyDifference(current.constScanLine(y), previous.constScanLine(y), width);
    // (1 - similarity) x 100 with similarity = 1 - (sum / 255) / area, in one
    // rounding step: a change that is a whole percentage comes out exact and
    // compares equal to a threshold of that value.
    return double(sum) * 100.0 / (255.0 * double(width) * double(height));
}

} // namespace vorlinex
