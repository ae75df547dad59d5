// The picture operations on a full-HD frame, each the median of several runs
// on a fresh copy of the frame. The masked blur covers the whole picture; its
// cost at sigma 200 against sigma 5 shows that it does not grow with sigma.

#include "capture/image_ops.h"
#include "capture/region.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kWarmUpRuns = 2;
constexpr int kMeasuredRuns = 9;

// Smooth gradients, sensor-like noise and hard-edged shapes, the mix a camera picture has.
QImage realisticFrame()
{
    QImage frame(kWidth, kHeight, QImage::Format_RGB888);
    std::mt19937 random(20110313);
    std::normal_distribution<double> noise(0.0, 6.0);
    for (int y = 0; y < kHeight; ++y) {
        uchar *row = frame.scanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            const bool window = (x / 240 + y / 180) % 3 == 0 && x % 240 > 20 && y % 180 > 20;
            const double base[3] = {
                window ? 230.0 : 40.0 + 150.0 * x / kWidth,
                window ? 225.0 : 60.0 + 120.0 * y / kHeight,
                window ? 210.0 : 90.0 + 60.0 * (x + y) / (kWidth + kHeight),
            };
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = uchar(std::clamp(base[c] + noise(random), 0.0, 255.0));
        }
    }
    return frame;
}

// Median milliseconds of `operation` on its own copy of the frame; the copy is not timed.
double medianMilliseconds(const QImage &frame, const std::function<void(QImage &)> &operation)
{
    std::vector<double> times;
    for (int run = 0; run < kWarmUpRuns + kMeasuredRuns; ++run) {
        QImage picture = frame.copy();
        const auto start = std::chrono::steady_clock::now();
        operation(picture);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (run >= kWarmUpRuns)
            times.push_back(ms);
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

} // namespace

int main()
{
    using namespace vorlinex;
    const QImage frame = realisticFrame();
    Region wholePicture(frame.size());
    wholePicture.selectRect(frame.rect());

    const double blur5 = medianMilliseconds(frame, [&](QImage &p) { blurMasked(p, wholePicture, 5); });
    const double blur200 = medianMilliseconds(frame, [&](QImage &p) { blurMasked(p, wholePicture, 200); });
    std::printf("blur_sigma5_1080p_ms: %.2f\n", blur5);
    std::printf("blur_sigma200_1080p_ms: %.2f\n", blur200);
    std::printf("blur_cost_ratio_sigma200_vs_5: %.2f\n", blur200 / blur5);
    std::printf("gamma_1080p_ms: %.2f\n", medianMilliseconds(frame, [](QImage &p) { gammaCorrect(p, 1.5); }));
    std::printf("sharpen_1080p_ms: %.2f\n", medianMilliseconds(frame, [](QImage &p) { sharpen(p, 2); }));
    std::printf("white_balance_1080p_ms: %.2f\n", medianMilliseconds(frame, [](QImage &p) { autoWhiteBalance(p); }));
    return 0;
}
