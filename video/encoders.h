#pragma once

// How the writer encodes each code: the FFmpeg encoder, the pixel format it
// is fed and the tag written into the file. Inside the video layer only.

#include <QString>

#include <cstdint>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixfmt.h>
}

namespace vorlinex {

struct VideoEncoder {
    const AVCodec *codec;
    AVPixelFormat pixelFormat;
    // The four characters of the stream's handler and bitmap compression; 0
    // for uncompressed RGB bitmaps.
    std::uint32_t tag;
    // The YV12 layout keeps the V plane before the U plane.
    bool swapChroma;
};

// The encoder of a code, or none when this FFmpeg has no encoder for it.
std::optional<VideoEncoder> videoEncoder(const QString &code);

} // namespace vorlinex
