#include "sources/frame_converter.h"

#include <cerrno>
#include <libv4l-plugin.h>
#include <libv4lconvert.h>
#include <turbojpeg.h>

extern "C" {
#include <libswscale/swscale.h>
}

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

// The packed 4:2:2 formats libswscale reads; libv4lconvert would take them
// as full-range values and overshoot strong colours.
AVPixelFormat packedFormat(std::uint32_t pixelFormat)
{
    switch (pixelFormat) {
    case V4L2_PIX_FMT_YUYV: return AV_PIX_FMT_YUYV422;
    case V4L2_PIX_FMT_UYVY: return AV_PIX_FMT_UYVY422;
    case V4L2_PIX_FMT_YVYU: return AV_PIX_FMT_YVYU422;
    default: return AV_PIX_FMT_NONE;
    }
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
    const AVPixelFormat packed = packedFormat(source_.fmt.pix.pixelformat);
    if (packed != AV_PIX_FMT_NONE)
        scaler_ = sws_getContext(width(), height(), packed, width(), height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                 nullptr, nullptr);
    converter_ = v4lconvert_create_with_dev_ops(fd, &calls, &kDeviceOps);
}

FrameConverter::~FrameConverter()
{
    sws_freeContext(scaler_);
    if (converter_)
        v4lconvert_destroy(converter_);
    if (decompressor_)
        tjDestroy(decompressor_);
}

bool FrameConverter::convertJpeg(const std::uint8_t *data, std::size_t size, QImage &target)
{
    return tjDecompress2(decompressor_, data, static_cast<unsigned long>(size), target.bits(), width(),
                         int(target.bytesPerLine()), height(), TJPF_BGRX, TJFLAG_FASTDCT)
        == 0;
}

bool FrameConverter::convertPacked(const std::uint8_t *data, std::size_t size, QImage &target)
{
    const int stride = source_.fmt.pix.bytesperline ? int(source_.fmt.pix.bytesperline) : width() * 2;
    if (size < std::size_t(stride) * std::size_t(height()))
        return false;
    const std::uint8_t *planes[1] = {data};
    const int strides[1] = {stride};
    std::uint8_t *targets[1] = {target.bits()};
    const int targetStrides[1] = {int(target.bytesPerLine())};
    return sws_scale(scaler_, planes, strides, 0, height(), targets, targetStrides) == height();
}

bool FrameConverter::convert(const std::uint8_t *data, std::size_t size, QImage &target, QString &error)
{
    // A frame these cannot read (a corrupt JPEG, say) goes to libv4lconvert, which may still.
    if (decompressor_ && convertJpeg(data, size, target))
        return true;
    if (scaler_ && convertPacked(data, size, target))
        return true;
    if (!converter_) {
        error = QStringLiteral("Das Bildformat des Video-Geräts kann nicht umgewandelt werden.");
        return false;
    }
    const std::size_t rowBytes = std::size_t(width()) * 3;
    rgb24_.resize(rowBytes * std::size_t(height()));
    const int written = v4lconvert_convert(converter_, &source_, &target_, const_cast<std::uint8_t *>(data), int(size),
                                           rgb24_.data(), int(rgb24_.size()));
    if (written < 0) {
        error = QString::fromLocal8Bit(v4lconvert_get_error_message(converter_));
        return false;
    }
    target = QImage(rgb24_.data(), width(), height(), qsizetype(rowBytes), QImage::Format_RGB888)
                 .convertToFormat(QImage::Format_RGB32);
    return true;
}

} // namespace vorlinex
