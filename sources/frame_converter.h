#pragma once

// Turns one captured buffer into a picture of 24-bit colour, held as 32-bit
// xRGB so that the live view paints it without converting it first:
// Motion-JPEG through libjpeg-turbo, YUYV by vector code of our own, the other
// packed 4:2:2 YUV through libswscale, every other format the device may send
// through libv4lconvert, which asks the device its questions through the same
// DeviceCalls.

#include "base/translated_text.h"
#include "sources/device_calls.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <linux/videodev2.h>
#include <vector>

struct SwsContext;
struct v4lconvert_data;

namespace vorlinex {

class FrameConverter {
    Q_DECLARE_TR_FUNCTIONS(vorlinex::FrameConverter)
public:
    FrameConverter(DeviceCalls &calls, int fd, const v4l2_format &source);
    ~FrameConverter();
    FrameConverter(const FrameConverter &) = delete;
    FrameConverter &operator=(const FrameConverter &) = delete;

    int width() const { return int(source_.fmt.pix.width); }
    int height() const { return int(source_.fmt.pix.height); }

    // Into `target`, which has this frame's size and QImage::Format_RGB32.
    bool convert(const std::uint8_t *data, std::size_t size, QImage &target, TranslatedText &error);

private:
    bool convertJpeg(const std::uint8_t *data, std::size_t size, QImage &target);
    bool convertYuyv(const std::uint8_t *data, std::size_t size, QImage &target);
    bool convertPacked(const std::uint8_t *data, std::size_t size, QImage &target);

    v4l2_format source_{};
    v4l2_format target_{};
    v4lconvert_data *converter_ = nullptr;
    void *decompressor_ = nullptr;
    SwsContext *scaler_ = nullptr;
    std::vector<std::uint8_t> rgb24_; // libv4lconvert's packed output, widened into the target
};

} // namespace vorlinex
