#include "sources/frame_converter.h"

#include <algorithm>
#include <cerrno>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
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

// YUYV, the format nearly every camera offers, is converted here rather than
// by libswscale: its general path costs about three times this for the same
// BT.601 limited-range colours (they differ from libswscale's by rounding only).
// Fixed point: the luma and chroma terms carry kFraction bits after the point,
// products keep the upper 16 bits of a 16x16 multiplication as SSE2 does.
constexpr int kFraction = 5;
constexpr int kLuma = 19071;   // 1.164 * 2^14
constexpr int kRedV = 26149;   // 1.596 * 2^14
constexpr int kGreenU = 6406;  // 0.391 * 2^14
constexpr int kGreenV = 13320; // 0.813 * 2^14
constexpr int kBlueU = 295;    // (2.018 - 2) * 2^14; the 2 is a shift, as 2.018 * 2^14 does not fit
constexpr int kRounding = 1 << (kFraction - 1);

int highProduct(int value, int factor)
{
    return (value * factor) >> 16;
}

std::uint8_t toByte(int value)
{
    return std::uint8_t(std::clamp(value, 0, 255));
}

// One YUYV pair into `count` (1 or 2) pixels of 32-bit xRGB, as the vector loop does it.
void convertYuyvPair(const std::uint8_t *source, std::uint8_t *target, int count)
{
    const int u = (source[1] - 128) * 128;
    const int v = (source[3] - 128) * 128;
    const int red = highProduct(v, kRedV);
    const int green = -highProduct(u, kGreenU) - highProduct(v, kGreenV);
    const int blue = (u >> 1) + highProduct(u, kBlueU);
    for (int i = 0; i < count; ++i, target += 4) {
        const int luma = highProduct((source[2 * i] - 16) * 128, kLuma) + kRounding;
        target[0] = toByte((luma + blue) >> kFraction);
        target[1] = toByte((luma + green) >> kFraction);
        target[2] = toByte((luma + red) >> kFraction);
        target[3] = 0xff;
    }
}

void convertYuyvRow(const std::uint8_t *source, std::uint8_t *target, int width)
{
    int x = 0;
#ifdef __SSE2__
    const __m128i lowBytes = _mm_set1_epi16(0xff);
    const __m128i lumaOffset = _mm_set1_epi16(16);
    const __m128i chromaOffset = _mm_set1_epi16(128);
    const __m128i rounding = _mm_set1_epi16(kRounding);
    const __m128i opaque = _mm_set1_epi8(char(0xff));
    // A frame is written once and read later by another thread: storing past
    // the cache saves reading the old target in first. Only aligned rows can.
    const bool streaming = reinterpret_cast<std::uintptr_t>(target) % 16 == 0;
    // Eight pixels a step: 16 bytes of YUYV become 32 bytes of B, G, R, 0xff.
    for (; x + 8 <= width; x += 8, source += 16, target += 32) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source));
        const __m128i luma =
            _mm_add_epi16(_mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(_mm_and_si128(in, lowBytes), lumaOffset), 7),
                                          _mm_set1_epi16(kLuma)),
                          rounding);
        const __m128i chroma = _mm_slli_epi16(_mm_sub_epi16(_mm_srli_epi16(in, 8), chromaOffset), 7);
        // Each U and V serves the two pixels of its pair.
        const __m128i u =
            _mm_shufflehi_epi16(_mm_shufflelo_epi16(chroma, _MM_SHUFFLE(2, 2, 0, 0)), _MM_SHUFFLE(2, 2, 0, 0));
        const __m128i v =
            _mm_shufflehi_epi16(_mm_shufflelo_epi16(chroma, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
        const __m128i red = _mm_srai_epi16(_mm_add_epi16(luma, _mm_mulhi_epi16(v, _mm_set1_epi16(kRedV))), kFraction);
        const __m128i green =
            _mm_srai_epi16(_mm_sub_epi16(_mm_sub_epi16(luma, _mm_mulhi_epi16(u, _mm_set1_epi16(kGreenU))),
                                         _mm_mulhi_epi16(v, _mm_set1_epi16(kGreenV))),
                           kFraction);
        const __m128i blue = _mm_srai_epi16(
            _mm_add_epi16(_mm_add_epi16(luma, _mm_srai_epi16(u, 1)), _mm_mulhi_epi16(u, _mm_set1_epi16(kBlueU))),
            kFraction);
        const __m128i blueGreen = _mm_unpacklo_epi8(_mm_packus_epi16(blue, blue), _mm_packus_epi16(green, green));
        const __m128i redOpaque = _mm_unpacklo_epi8(_mm_packus_epi16(red, red), opaque);
        const __m128i left = _mm_unpacklo_epi16(blueGreen, redOpaque);
        const __m128i right = _mm_unpackhi_epi16(blueGreen, redOpaque);
        auto *out = reinterpret_cast<__m128i *>(target);
        if (streaming) {
            _mm_stream_si128(out, left);
            _mm_stream_si128(out + 1, right);
        } else {
            _mm_storeu_si128(out, left);
            _mm_storeu_si128(out + 1, right);
        }
    }
#endif
    for (; x < width; x += 2, source += 4, target += 8)
        convertYuyvPair(source, target, std::min(width - x, 2));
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
    if (packed != AV_PIX_FMT_NONE && packed != AV_PIX_FMT_YUYV422)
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

bool FrameConverter::convertYuyv(const std::uint8_t *data, std::size_t size, QImage &target)
{
    const std::size_t stride =
        source_.fmt.pix.bytesperline ? source_.fmt.pix.bytesperline : std::size_t(width() + width() % 2) * 2;
    if (size < stride * std::size_t(height()))
        return false;
    for (int y = 0; y < height(); ++y)
        convertYuyvRow(data + stride * std::size_t(y), target.scanLine(y), width());
#ifdef __SSE2__
    // The streamed stores reach memory before the frame is handed on.
    _mm_sfence();
#endif
    return true;
}

bool FrameConverter::convert(const std::uint8_t *data, std::size_t size, QImage &target, TranslatedText &error)
{
    // A frame these cannot read (a corrupt JPEG, say) goes to libv4lconvert, which may still.
    if (decompressor_ && convertJpeg(data, size, target))
        return true;
    if (source_.fmt.pix.pixelformat == V4L2_PIX_FMT_YUYV && convertYuyv(data, size, target))
        return true;
    if (scaler_ && convertPacked(data, size, target))
        return true;
    if (!converter_) {
        error = translatedText(tr, QT_TR_NOOP("Das Bildformat des Video-Geräts kann nicht umgewandelt werden."));
        return false;
    }
    const std::size_t rowBytes = std::size_t(width()) * 3;
    rgb24_.resize(rowBytes * std::size_t(height()));
    const int written = v4lconvert_convert(converter_, &source_, &target_, const_cast<std::uint8_t *>(data), int(size),
                                           rgb24_.data(), int(rgb24_.size()));
    if (written < 0) {
        error = TranslatedText::unchanged(QString::fromLocal8Bit(v4lconvert_get_error_message(converter_)));
        return false;
    }
    target = QImage(rgb24_.data(), width(), height(), qsizetype(rowBytes), QImage::Format_RGB888)
                 .convertToFormat(QImage::Format_RGB32);
    return true;
}

} // namespace vorlinex
