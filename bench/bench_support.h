#pragma once

// What the benchmarks share: the full-HD test frame, the median of runs and
// the bare JPEG coder every picture figure is compared with.

#include <QImage>

#include <algorithm>
#include <memory>
#include <random>
#include <turbojpeg.h>
#include <vector>

namespace vorlinex::bench {

inline constexpr int kFrameWidth = 1920;
inline constexpr int kFrameHeight = 1080;
inline constexpr int kJpegQuality = 80;

// Smooth gradients, sensor-like noise and hard-edged shapes, the mix a camera picture has.
inline QImage realisticFrame()
{
    QImage frame(kFrameWidth, kFrameHeight, QImage::Format_RGB888);
    std::mt19937 random(20110313);
    std::normal_distribution<double> noise(0.0, 6.0);
    for (int y = 0; y < kFrameHeight; ++y) {
        uchar *row = frame.scanLine(y);
        for (int x = 0; x < kFrameWidth; ++x) {
            const bool window = (x / 240 + y / 180) % 3 == 0 && x % 240 > 20 && y % 180 > 20;
            const double base[3] = {
                window ? 230.0 : 40.0 + 150.0 * x / kFrameWidth,
                window ? 225.0 : 60.0 + 120.0 * y / kFrameHeight,
                window ? 210.0 : 90.0 + 60.0 * (x + y) / (kFrameWidth + kFrameHeight),
            };
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = uchar(std::clamp(base[c] + noise(random), 0.0, 255.0));
        }
    }
    return frame;
}

inline double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// tjCompress2 alone, 4:2:0 at the station's default quality, into a ready buffer.
class BareJpeg {
public:
    BareJpeg()
        : compressor_(tjInitCompress()), capacity_(tjBufSize(kFrameWidth, kFrameHeight, TJSAMP_420)),
          buffer_(tjAlloc(int(capacity_)))
    {
    }

    bool compress(const QImage &frame)
    {
        unsigned char *output = buffer_.get();
        unsigned long size = capacity_;
        return tjCompress2(compressor_.get(), frame.constBits(), frame.width(), int(frame.bytesPerLine()),
                           frame.height(), TJPF_RGB, &output, &size, TJSAMP_420, kJpegQuality, TJFLAG_NOREALLOC)
            == 0;
    }

private:
    struct CompressorDeleter {
        void operator()(void *handle) const { tjDestroy(handle); }
    };
    struct BufferDeleter {
        void operator()(unsigned char *buffer) const { tjFree(buffer); }
    };
    std::unique_ptr<void, CompressorDeleter> compressor_;
    unsigned long capacity_;
    std::unique_ptr<unsigned char, BufferDeleter> buffer_;
};

} // namespace vorlinex::bench
