#pragma once

// What the writers share of FFmpeg: one output file with one video stream,
// its encoder, the conversion of the pictures into the encoder's frames, and
// the teardown in the right order. Inside the video layer only.

#include "base/translated_text.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace vorlinex {

QString nativePath(const QString &path);

// FFmpeg's encoders note harmless details for every frame; a station that
// records for weeks logs only their errors.
void quietenFfmpeg();

struct FfmpegFile {
    Q_DECLARE_TR_FUNCTIONS(vorlinex::FfmpegFile)
public:
    QString path;
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVStream *stream = nullptr;
    SwsContext *scaler = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;

    FfmpegFile() = default;
    FfmpegFile(const FfmpegFile &) = delete;
    FfmpegFile &operator=(const FfmpegFile &) = delete;
    ~FfmpegFile();

    // "Video "path": what (FFmpeg's reason)".
    TranslatedText failure(const TranslatedText &what, int code) const;

    // Deletes an existing file of the name and creates the new one for the
    // muxer; `muxerFailure` says that the muxer could not be made.
    std::optional<TranslatedText> create(const QString &filePath, int framesPerSecond, const char *muxer,
                                         const TranslatedText &muxerFailure);

    // With the encoder open: adds the stream with the tag, writes the file's
    // header with the muxer's options and allocates the frame the pictures
    // are converted into.
    std::optional<TranslatedText> begin(std::uint32_t tag, AVDictionary **muxerOptions);

    // Converts the picture (Format_RGB888) into `frame`, scaled to its size;
    // `bottomUp` reads the rows from the last one up, `swapChroma` puts the V
    // plane before the U plane.
    std::optional<TranslatedText> convert(const QImage &rgb, bool bottomUp = false, bool swapChroma = false);

    // Sends a frame to the encoder (nothing: the end of the stream) and
    // writes every packet it has ready.
    std::optional<TranslatedText> encode(const AVFrame *input);

    // Hands the muxer's output to the system.
    std::optional<TranslatedText> flushOutput();

    // Writes what the encoder still holds and the file's trailer once the
    // header is written (`begun`), then closes the file.
    std::optional<TranslatedText> finish(bool begun);
};

} // namespace vorlinex
