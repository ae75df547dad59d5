// How much the station's picture output adds to the bare JPEG coder: the
// whole path (encode, write to a hidden file, rename over the picture)
// against tjCompress2 alone into a ready buffer, on a full-HD frame.

#include "bench_support.h"
#include "image/picture_file.h"

#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace vorlinex::bench;

constexpr int kWarmUpRuns = 5;
constexpr int kMeasuredRuns = 30;

double millisecondsOf(const std::function<bool()> &run)
{
    const auto start = std::chrono::steady_clock::now();
    if (!run())
        return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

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
        if (auto error = vorlinex::writePictureFile(frame, path, kJpegQuality)) {
            std::fprintf(stderr, "bench_file_output: %s\n", qPrintable(error->german));
            return false;
        }
        return true;
    };

    BareJpeg jpeg;
    const auto bareJpeg = [&] { return jpeg.compress(frame); };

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
