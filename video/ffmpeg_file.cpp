/*
 * Carries one video file through FFmpeg's encoding and muxing calls. The order is create, then an
 * encoder opened by the owner in codec, then begin, then convert and encode for the pictures, and
 * finish at the end. A picture goes through the scaler into the one shared frame, from there to
 * the encoder, and comes out as packets for the muxer. A step that fails returns a message and
 * leaves what it allocated in the members, where the destructor releases it.
 */
#include "video/ffmpeg_file.h"

#include <QDir>
#include <QFile>

#include <mutex>
#include <utility>

extern "C" {
#include <libavutil/log.h>
}

namespace vorlinex {

namespace {

QString ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // The result can be ignored: for a code it does not know, av_strerror still fills the buffer
    // with a generic text.
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

} // namespace

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

void quietenFfmpeg()
{
    static std::once_flag once;
    // The log level belongs to the whole process, so it is set once even when several files are
    // created at the same time.
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

FfmpegFile::~FfmpegFile()
{
    // The free functions accept null, so a file that failed halfway is torn down the same way.
    // Only format needs a test, because its pb is read. The stream belongs to format and goes with
    // it.
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (format) {
        avio_closep(&format->pb);
        avformat_free_context(format);
    }
}

TranslatedText FfmpegFile::failure(const TranslatedText &what, int code) const
{
    return translatedText(tr, QT_TR_NOOP("Video \"%1\": %2 (%3)"), nativePath(path), what, ffmpegError(code));
}

std::optional<TranslatedText> FfmpegFile::create(const QString &filePath, int framesPerSecond, const char *muxer,
                                                 const TranslatedText &muxerFailure)
{
    quietenFfmpeg();
    path = filePath;
    // Checked before the old file is deleted, so a bad rate costs no existing recording.
    if (framesPerSecond < 1)
        return translatedText(tr, QT_TR_NOOP("Video \"%1\": Bildrate %2 ist ungültig"), nativePath(path),
                              framesPerSecond);
    if (QFile::exists(path) && !QFile::remove(path))
        return translatedText(tr, QT_TR_NOOP("Video \"%1\": die alte Datei lässt sich nicht löschen"),
                              nativePath(path));
    // The muxer is chosen by its name alone; no file name is passed from which FFmpeg could guess
    // another.
    int result = avformat_alloc_output_context2(&format, nullptr, muxer, nullptr);
    if (result < 0)
        return failure(muxerFailure, result);
    result = avio_open(&format->pb, QFile::encodeName(path).constData(), AVIO_FLAG_WRITE);
    if (result < 0)
        return failure(translatedText(tr, QT_TR_NOOP("Datei lässt sich nicht anlegen")), result);
    return std::nullopt;
}

std::optional<TranslatedText> FfmpegFile::begin(std::uint32_t tag, AVDictionary **muxerOptions)
{
    stream = avformat_new_stream(format, nullptr);
    if (!stream)
        return failure(translatedText(tr, QT_TR_NOOP("Videospur lässt sich nicht anlegen")), AVERROR(ENOMEM));
    // Copies size, format and extradata from the encoder, which must be open by now for them to be
    // complete.
    int result = avcodec_parameters_from_context(stream->codecpar, codec);
    if (result < 0)
        return failure(translatedText(tr, QT_TR_NOOP("Videospur lässt sich nicht anlegen")), result);
    // Set after the copy, which would otherwise overwrite it with the encoder's own tag.
    stream->codecpar->codec_tag = tag;
    // Only a proposal: writing the header may replace it with a time base the container prefers,
    // which is why encode rescales the packets.
    stream->time_base = codec->time_base;
    stream->avg_frame_rate = codec->framerate;
    if ((result = avformat_write_header(format, muxerOptions)) < 0)
        return failure(translatedText(tr, QT_TR_NOOP("Dateikopf lässt sich nicht schreiben")), result);

    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!frame || !packet)
        return failure(translatedText(tr, QT_TR_NOOP("kein Speicher für ein Bild")), AVERROR(ENOMEM));
    // av_frame_get_buffer works out the planes from format, width and height, so these come first.
    frame->format = codec->pix_fmt;
    frame->width = codec->width;
    frame->height = codec->height;
    if ((result = av_frame_get_buffer(frame, 0)) < 0)
        return failure(translatedText(tr, QT_TR_NOOP("kein Speicher für ein Bild")), result);
    return std::nullopt;
}

std::optional<TranslatedText> FfmpegFile::convert(const QImage &rgb, bool bottomUp, bool swapChroma)
{
    // The encoder may still hold the last frame's pictures.
    const int result = av_frame_make_writable(frame);
    if (result < 0)
        return failure(translatedText(tr, QT_TR_NOOP("kein Speicher für ein Bild")), result);
    // Keeps the scaler while sizes and formats stay the same. Otherwise the old one is freed
    // inside the call, so overwriting the pointer leaks nothing, even when null comes back.
    scaler = sws_getCachedContext(scaler, rgb.width(), rgb.height(), AV_PIX_FMT_RGB24, frame->width, frame->height,
                                  AVPixelFormat(frame->format), SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scaler)
        return failure(translatedText(tr, QT_TR_NOOP("Bild lässt sich nicht umwandeln")), AVERROR(EINVAL));

    // For bottom-up reading the pointer starts at the last row and the stride is negative: a 640
    // by 480 picture starts at row 479 and steps by -1920 bytes.
    const uint8_t *const source[] = {rgb.constScanLine(bottomUp ? rgb.height() - 1 : 0)};
    const int sourceStride[] = {int(bottomUp ? -rgb.bytesPerLine() : rgb.bytesPerLine())};
    uint8_t *destination[] = {frame->data[0], frame->data[1], frame->data[2], frame->data[3]};
    int destinationStride[] = {frame->linesize[0], frame->linesize[1], frame->linesize[2], frame->linesize[3]};
    // Pointers and strides must be exchanged together. Only the local arrays change; the frame
    // keeps its own plane order.
    if (swapChroma) {
        std::swap(destination[1], destination[2]);
        std::swap(destinationStride[1], destinationStride[2]);
    }
    sws_scale(scaler, source, sourceStride, 0, rgb.height(), destination, destinationStride);
    return std::nullopt;
}

std::optional<TranslatedText> FfmpegFile::encode(const AVFrame *input)
{
    int result = avcodec_send_frame(codec, input);
    if (result < 0)
        return failure(translatedText(tr, QT_TR_NOOP("Bild lässt sich nicht kodieren")), result);
    // One frame may yield no packet or several, so the loop runs until the encoder has no more to
    // give.
    while ((result = avcodec_receive_packet(codec, packet)) >= 0) {
        packet->stream_index = stream->index;
        // With 25 frames a second and a stream time base of 1/1000, timestamp 3 becomes 120.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        result = av_write_frame(format, packet);
        // av_write_frame leaves the packet with the caller, so it is released before the result is
        // examined.
        av_packet_unref(packet);
        if (result < 0)
            return failure(translatedText(tr, QT_TR_NOOP("Bild lässt sich nicht schreiben")), result);
    }
    // EAGAIN means the encoder wants another frame, EOF that it is drained; both are normal ends
    // of the loop.
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF)
        return failure(translatedText(tr, QT_TR_NOOP("Bild lässt sich nicht kodieren")), result);
    return std::nullopt;
}

std::optional<TranslatedText> FfmpegFile::flushOutput()
{
    AVIOContext *io = format->pb;
    avio_flush(io);
    // avio_flush returns nothing, so a failed write shows only in the context's error field.
    if (io->error < 0)
        return failure(translatedText(tr, QT_TR_NOOP("Datei lässt sich nicht schreiben")), io->error);
    return std::nullopt;
}

std::optional<TranslatedText> FfmpegFile::finish(bool begun)
{
    std::optional<TranslatedText> error;
    if (begun) {
        error = encode(nullptr);
        // Written even when draining failed, so the frames already in the file still get their
        // trailer. The first error is the one reported.
        const int result = av_write_trailer(format);
        if (result < 0 && !error)
            error = failure(translatedText(tr, QT_TR_NOOP("Index lässt sich nicht schreiben")), result);
    }
    // Comes after the trailer, which is still written through pb. It also sets pb to null, so the
    // destructor does not close it again and flushOutput must not be called any more.
    const int result = avio_closep(&format->pb);
    if (result < 0 && !error)
        error = failure(translatedText(tr, QT_TR_NOOP("Datei lässt sich nicht schließen")), result);
    return error;
}

} // namespace vorlinex
