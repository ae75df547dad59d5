#include "sources/frame_converter.h"

#include <cerrno>
#include <cstring>
#include <libv4l-plugin.h>
#include <libv4lconvert.h>
#include <turbojpeg.h>

namespace vorlinex {

namespace {

int forwardIoctl(void *calls, int fd, unsigned long request, void *arg)
{
    return retryIoctl(*static_cast<DeviceCalls *>(calls), fd, request, arg);
}

ssize_t noTransfer(void *, int, void *, size_t)
{
    errno = ENOSYS;
    return -1;
}

ssize_t noWrite(void *, int, const void *, size_t)
{
    errno = ENOSYS;
    return -1;
}

// The converter's questions to the device go through our calls, so that it
// works on the simulated device as on a driver.
const libv4l_dev_ops kDeviceOps = {
    nullptr, nullptr, forwardIoctl, noTransfer, noWrite, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

bool isJpeg(std::uint32_t pixelFormat)
{
    return pixelFormat == V4L2_PIX_FMT_MJPEG || pixelFormat == V4L2_PIX_FMT_JPEG;
}

} // namespace

FrameConverter::FrameConverter(DeviceCalls &calls, int fd, const v4l2_format &source) : source_(source)
{
    target_ = source_;
    target_.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
    target_.fmt.pix.bytesperline = target_.fmt.pix.width * 3;
    target_.fmt.pix.sizeimage = target_.fmt.pix.bytesperline * target_.fmt.pix.height;
    if (isJpeg(source_.fmt.pix.pixelformat))
        decompressor_ = tjInitDecompress();
    converter_ = v4lconvert_create_with_dev_ops(fd, &calls, &kDeviceOps);
}

FrameConverter::~FrameConverter()
{
    if (converter_)
        v4lconvert_destroy(converter_);
    if (decompressor_)
        tjDestroy(decompressor_);
}

bool FrameConverter::convertJpeg(const std::uint8_t *data, std::size_t size, QImage &target)
{
    return tjDecompress2(decompressor_, data, static_cast<unsigned long>(size), target.bits(), width(),
                         int(target.bytesPerLine()), height(), TJPF_RGB, TJFLAG_FASTDCT)
        == 0;
}

bool FrameConverter::convert(const std::uint8_t *data, std::size_t size, QImage &target, QString &error)
{
    // A corrupt JPEG frame is a frame lost, as the converter below would lose it too.
    if (decompressor_ && convertJpeg(data, size, target))
        return true;
    if (!converter_) {
        error = QStringLiteral("Das Bildformat des Video-Geräts kann nicht umgewandelt werden.");
        return false;
    }
    const auto rowBytes = std::size_t(width()) * 3;
    const bool padded = std::size_t(target.bytesPerLine()) != rowBytes;
    const std::size_t needed = rowBytes * std::size_t(height());
    if (padded)
        packed_.resize(needed);
    std::uint8_t *out = padded ? packed_.data() : target.bits();
    const int written = v4lconvert_convert(converter_, &source_, &target_, const_cast<std::uint8_t *>(data), int(size),
                                           out, int(needed));
    if (written < 0) {
        error = QString::fromLocal8Bit(v4lconvert_get_error_message(converter_));
        return false;
    }
    if (padded) {
        for (int y = 0; y < height(); ++y)
            std::memcpy(target.scanLine(y), packed_.data() + std::size_t(y) * rowBytes, rowBytes);
    }
    return true;
}

} // namespace vorlinex
