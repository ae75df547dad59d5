#include "video/avi_writer.h"

#include "video/compressors.h"
#include "video/encoders.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace vorlinex {

namespace {

QString ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// FFmpeg's AVI muxer refuses a longer gap, and every frame after it.
constexpr qint64 kLongestRepeat = 60000;

// FFmpeg's encoders note harmless details for every frame; a station that
// records for weeks logs only their errors.
void quietenFfmpeg()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

} // namespace

struct AviWriter::File {
    QString path;
    int framesPerSecond = 0;
    QString code;
    CompressorOptions options;
    VideoEncoder encoder{};
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVStream *stream = nullptr;
    SwsContext *scaler = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    // Frame times written, repeats included.
    qint64 frames = 0;
    // The header is written; until then there is nothing to finish.
    bool started = false;
    // Why the first frame could not begin the file; every later frame fails the same way.
    std::optional<QString> startFailure;

    File() = default;
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    ~File()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (format) {
            avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    QString failure(const QString &what, int code) const
    {
        return QStringLiteral("Video \"%1\": %2 (%3)").arg(nativePath(path), what, ffmpegError(code));
    }

    // Opens the encoder for the first frame's size and writes the file's
    // header. An encoder that refuses the size (some need multiples of 4)
    // gives way to uncompressed frames.
    std::optional<QString> start(QSize size)
    {
        int result = openEncoder(size);
        if (result < 0 && code != kUncompressedCode) {
            avcodec_free_context(&codec);
            encoder = *videoEncoder(kUncompressedCode);
            code = kUncompressedCode;
            result = openEncoder(size);
        }
        if (result < 0)
            return failure(QStringLiteral("Kodierer lässt sich nicht öffnen"), result);

        stream = avformat_new_stream(format, nullptr);
        if (!stream)
            return failure(QStringLiteral("Videospur lässt sich nicht anlegen"), AVERROR(ENOMEM));
        if ((result = avcodec_parameters_from_context(stream->codecpar, codec)) < 0)
            return failure(QStringLiteral("Videospur lässt sich nicht anlegen"), result);
        stream->codecpar->codec_tag = encoder.tag;
        stream->time_base = codec->time_base;
        stream->avg_frame_rate = codec->framerate;

        AVDictionary *options = nullptr;
        // AVI players read uncompressed RGB bottom-up; append() turns the rows round.
        if (code == kUncompressedCode)
            av_dict_set(&options, "flipped_raw_rgb", "1", 0);
        result = avformat_write_header(format, &options);
        av_dict_free(&options);
        if (result < 0)
            return failure(QStringLiteral("Dateikopf lässt sich nicht schreiben"), result);

        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!frame || !packet)
            return failure(QStringLiteral("kein Speicher für ein Bild"), AVERROR(ENOMEM));
        frame->format = encoder.pixelFormat;
        frame->width = size.width();
        frame->height = size.height();
        if ((result = av_frame_get_buffer(frame, 0)) < 0)
            return failure(QStringLiteral("kein Speicher für ein Bild"), result);
        started = true;
        return std::nullopt;
    }

    int openEncoder(QSize size)
    {
        codec = avcodec_alloc_context3(encoder.codec);
        if (!codec)
            return AVERROR(ENOMEM);
        codec->width = size.width();
        codec->height = size.height();
        codec->pix_fmt = encoder.pixelFormat;
        codec->time_base = AVRational{1, framesPerSecond};
        codec->framerate = AVRational{framesPerSecond, 1};
        codec->codec_tag = encoder.tag;
        // Every frame a key frame: each one decodes on its own, and a file cut
        // short loses nothing before its end.
        codec->gop_size = 1;
        codec->keyint_min = 0;
        codec->max_b_frames = 0;
        // The MPEG-4 variants at the constant quality of the compressor's
        // settings; the others have no quality scale and ignore it.
        codec->flags |= AV_CODEC_FLAG_QSCALE;
        codec->global_quality =
            FF_QP2LAMBDA * std::clamp(options.quality, kBestCompressorQuality, kLowestCompressorQuality);
        return avcodec_open2(codec, encoder.codec, nullptr);
    }

    std::optional<QString> encode(const AVFrame *input)
    {
        int result = avcodec_send_frame(codec, input);
        if (result < 0)
            return failure(QStringLiteral("Bild lässt sich nicht kodieren"), result);
        while ((result = avcodec_receive_packet(codec, packet)) >= 0) {
            packet->stream_index = stream->index;
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            result = av_write_frame(format, packet);
            av_packet_unref(packet);
            if (result < 0)
                return failure(QStringLiteral("Bild lässt sich nicht schreiben"), result);
        }
        if (result != AVERROR(EAGAIN) && result != AVERROR_EOF)
            return failure(QStringLiteral("Bild lässt sich nicht kodieren"), result);
        return std::nullopt;
    }
};

AviWriter::AviWriter() = default;

AviWriter::~AviWriter()
{
    close();
}

std::optional<QString> AviWriter::open(const QString &path, int framesPerSecond, const QString &code,
                                       const CompressorOptions &options)
{
    quietenFfmpeg();
    close();
    auto file = std::make_unique<File>();
    file->path = path;
    if (framesPerSecond < 1)
        return QStringLiteral("Video \"%1\": Bildrate %2 ist ungültig").arg(nativePath(path)).arg(framesPerSecond);
    file->framesPerSecond = framesPerSecond;
    file->options = options;
    const std::optional<VideoEncoder> encoder = videoEncoder(code);
    file->code = encoder ? code : kUncompressedCode;
    file->encoder = encoder ? *encoder : *videoEncoder(kUncompressedCode);

    if (QFile::exists(path) && !QFile::remove(path))
        return QStringLiteral("Video \"%1\": die alte Datei lässt sich nicht löschen").arg(nativePath(path));
    int result = avformat_alloc_output_context2(&file->format, nullptr, "avi", nullptr);
    if (result < 0)
        return file->failure(QStringLiteral("AVI-Ausgabe lässt sich nicht anlegen"), result);
    result = avio_open(&file->format->pb, QFile::encodeName(path).constData(), AVIO_FLAG_WRITE);
    if (result < 0)
        return file->failure(QStringLiteral("Datei lässt sich nicht anlegen"), result);
    file_ = std::move(file);
    return std::nullopt;
}

bool AviWriter::isOpen() const
{
    return file_ != nullptr;
}

std::optional<QString> AviWriter::append(const QImage &frame, std::optional<qint64> position)
{
    if (!file_)
        return std::nullopt;
    if (frame.isNull())
        return QStringLiteral("Video \"%1\": leeres Bild").arg(nativePath(file_->path));
    const QImage rgb = frame.format() == QImage::Format_RGB888 ? frame : frame.convertToFormat(QImage::Format_RGB888);
    File &f = *file_;
    if (f.startFailure)
        return f.startFailure;
    if (!f.started && (f.startFailure = f.start(rgb.size())))
        return f.startFailure;
    int result = av_frame_make_writable(f.frame);
    if (result < 0)
        return f.failure(QStringLiteral("kein Speicher für ein Bild"), result);
    f.scaler = sws_getCachedContext(f.scaler, rgb.width(), rgb.height(), AV_PIX_FMT_RGB24, f.frame->width,
                                    f.frame->height, f.encoder.pixelFormat, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!f.scaler)
        return f.failure(QStringLiteral("Bild lässt sich nicht umwandeln"), AVERROR(EINVAL));

    // Uncompressed RGB is read from the last row up: the file holds it bottom-up.
    const bool bottomUp = f.code == kUncompressedCode;
    const uint8_t *const source[] = {rgb.constScanLine(bottomUp ? rgb.height() - 1 : 0)};
    const int sourceStride[] = {int(bottomUp ? -rgb.bytesPerLine() : rgb.bytesPerLine())};
    uint8_t *destination[] = {f.frame->data[0], f.frame->data[1], f.frame->data[2], f.frame->data[3]};
    int destinationStride[] = {f.frame->linesize[0], f.frame->linesize[1], f.frame->linesize[2], f.frame->linesize[3]};
    if (f.encoder.swapChroma) {
        std::swap(destination[1], destination[2]);
        std::swap(destinationStride[1], destinationStride[2]);
    }
    sws_scale(f.scaler, source, sourceStride, 0, rgb.height(), destination, destinationStride);

    // The muxer fills a gap in the time stamps with empty entries, which
    // players take as the frame before once more; the first frame has
    // nothing before it to repeat.
    const qint64 at = f.frames == 0 ? 0 : std::clamp(position.value_or(f.frames), f.frames, f.frames + kLongestRepeat);
    f.frame->pts = at;
    f.frame->pict_type = AV_PICTURE_TYPE_I;
    f.frame->quality = f.codec->global_quality;
    if (auto error = f.encode(f.frame))
        return error;
    f.frames = at + 1;
    return std::nullopt;
}

std::optional<QString> AviWriter::flush()
{
    if (!file_)
        return std::nullopt;
    AVIOContext *io = file_->format->pb;
    avio_flush(io);
    if (io->error < 0)
        return file_->failure(QStringLiteral("Datei lässt sich nicht schreiben"), io->error);
    return std::nullopt;
}

std::optional<QString> AviWriter::close()
{
    if (!file_)
        return std::nullopt;
    std::unique_ptr<File> file = std::move(file_);
    std::optional<QString> error;
    if (file->started) {
        error = file->encode(nullptr);
        const int result = av_write_trailer(file->format);
        if (result < 0 && !error)
            error = file->failure(QStringLiteral("Index lässt sich nicht schreiben"), result);
    }
    const int result = avio_closep(&file->format->pb);
    if (result < 0 && !error)
        error = file->failure(QStringLiteral("Datei lässt sich nicht schließen"), result);
    return error;
}

QString AviWriter::path() const
{
    return file_ ? file_->path : QString();
}

QString AviWriter::writtenCode() const
{
    return file_ ? file_->code : QString();
}

QSize AviWriter::frameSize() const
{
    return file_ && file_->started ? QSize(file_->frame->width, file_->frame->height) : QSize();
}

qint64 AviWriter::frameCount() const
{
    return file_ ? file_->frames : 0;
}

} // namespace vorlinex
