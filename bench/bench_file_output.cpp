// How much the station's picture output adds to the bare JPEG coder: the
// whole path (encode, write to a hidden file, rename over the picture)
// against tjCompress2 alone into a ready buffer, on a full-HD frame.

#include "capture/picture_file.h"

#include <QImage>
#include <QTemporaryDir>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kQuality = 80;
constexpr int kWarmUpRuns = 5;
constexpr int kMeasuredRuns = 30;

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

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

double millisecondsOf(const std::function<bool()> &run)
{
    const auto start = std::chrono::steady_clock::now();
    if (!run())
        return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct TjDeleter {
    void operator()(void *handle) const { tjDestroy(handle); }
};
struct TjBufferDeleter {
    void operator()(unsigned char *buffer) const { tjFree(buffer); }
};

} // namespace

int main()
{
    const QImage frame = realisticFrame();
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "bench_file_output: no temporary folder\n");
        return 1;
    }
    const QString path = folder.filePath(QStringLiteral("Vorlix.jpg"));

    const auto fileOutput = [&] {
        if (auto error = vorlinex::writePictureFile(frame, path, kQuality)) {
            std::fprintf(stderr, "bench_file_output: %s\n", qPrintable(*error));
            return false;
        }
        return true;
    };

    std::unique_ptr<void, TjDeleter> compressor(tjInitCompress());
    const unsigned long capacity = tjBufSize(kWidth, kHeight, TJSAMP_420);
    std::unique_ptr<unsigned char, TjBufferDeleter> buffer(tjAlloc(int(capacity)));
    const auto bareJpeg = [&] {
        unsigned char *output = buffer.get();
        unsigned long size = capacity;
        return tjCompress2(compressor.get(), frame.constBits(), kWidth, int(frame.bytesPerLine()), kHeight,
                           TJPF_RGB, &output, &size, TJSAMP_420, kQuality, TJFLAG_NOREALLOC)
            == 0;
    };

    // The two runs alternate, so that other load on the machine falls on both alike.
    std::vector<double> fileOutputTimes, bareJpegTimes;
    for (int run = 0; run < kWarmUpRuns + kMeasuredRuns; ++run) {
        const double fileOutputTime = millisecondsOf(fileOutput);
        const double bareJpegTime = millisecondsOf(bareJpeg);
        if (fileOutputTime < 0 || bareJpegTime < 0)
            return 1;
        if (run >= kWarmUpRuns) {
            fileOutputTimes.push_back(fileOutputTime);
            bareJpegTimes.push_back(bareJpegTime);
        }
    }
    const double fileOutputMs = median(fileOutputTimes);
    const double bareJpegMs = median(bareJpegTimes);
    std::printf("file_output_ms: %.2f\n", fileOutputMs);
    std::printf("bare_turbojpeg_ms: %.2f\n", bareJpegMs);
    std::printf("file_output_vs_jpeg: %.3f\n", fileOutputMs / bareJpegMs);
    return 0;
}
