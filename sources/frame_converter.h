#pragma once

// Turns one captured buffer into a 24-bit RGB picture: Motion-JPEG through
// libjpeg-turbo, every other format the device may send through libv4lconvert,
// which asks the device its questions through the same DeviceCalls.

#include "sources/device_calls.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <linux/videodev2.h>
#include <vector>

struct v4lconvert_data;

namespace vorlinex {

class FrameConverter {
public:
    FrameConverter(DeviceCalls &calls, int fd, const v4l2_format &source);
    ~FrameConverter();
    FrameConverter(const FrameConverter &) = delete;
    FrameConverter &operator=(const FrameConverter &) = delete;

    int width() const { return int(source_.fmt.pix.width); }
    int height() const { return int(source_.fmt.pix.height); }

    // Into `target`, which has this frame's size and 24 bits per pixel.
    bool convert(const std::uint8_t *data, std::size_t size, QImage &target, QString &error);

private:
    bool convertJpeg(const std::uint8_t *data, std::size_t size, QImage &target);

    v4l2_format source_{};
    v4l2_format target_{};
    v4lconvert_data *converter_ = nullptr;
    void *decompressor_ = nullptr;
    std::vector<std::uint8_t> packed_; // for pictures whose rows are padded
};

} // namespace vorlinex
