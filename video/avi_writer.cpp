#include "video/avi_writer.h"

#include "video/compressors.h"
#include "video/encoders.h"
#include "video/ffmpeg_file.h"

#include <algorithm>

namespace vorlinex {

namespace {

// FFmpeg's AVI muxer refuses a longer gap, and every frame after it.
constexpr qint64 kLongestRepeat = 60000;

} // namespace

struct AviWriter::File : FfmpegFile {
    Q_DECLARE_TR_FUNCTIONS(vorlinex::AviWriter)
public:
    int framesPerSecond = 0;
    QString code;
    CompressorOptions options;
    VideoEncoder encoder{};
    // Frame times written, repeats included.
    qint64 frames = 0;
    // The header is written; until then there is nothing to finish.
    bool started = false;
    static TranslatedText muxerFailure()
    {
        return translatedText(tr, QT_TR_NOOP("AVI-Ausgabe lässt sich nicht anlegen"));
    }
    static TranslatedText emptyPicture(const QString &path)
    {
        return translatedText(tr, QT_TR_NOOP("Video \"%1\": leeres Bild"), nativePath(path));
    }

    // Why the first frame could not begin the file; every later frame fails the same way.
    std::optional<TranslatedText> startFailure;

    // Opens the encoder for the first frame's size and writes the file's
    // header. An encoder that refuses the size (some need multiples of 4)
    // gives way to uncompressed frames.
    std::optional<TranslatedText> start(QSize size)
    {
        int result = openEncoder(size);
        if (result < 0 && code != kUncompressedCode) {
            avcodec_free_context(&codec);
            encoder = *videoEncoder(kUncompressedCode);
            code = kUncompressedCode;
            result = openEncoder(size);
        }
        if (result < 0)
            return failure(translatedText(tr, QT_TR_NOOP("Kodierer lässt sich nicht öffnen")), result);

        AVDictionary *muxerOptions = nullptr;
        // AVI players read uncompressed RGB bottom-up; append() turns the rows round.
        if (code == kUncompressedCode)
            av_dict_set(&muxerOptions, "flipped_raw_rgb", "1", 0);
        std::optional<TranslatedText> error = begin(encoder.tag, &muxerOptions);
        av_dict_free(&muxerOptions);
        if (error)
            return error;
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
};

AviWriter::AviWriter() = default;

AviWriter::~AviWriter()
{
    close();
}

std::optional<TranslatedText> AviWriter::open(const QString &path, int framesPerSecond, const QString &code,
                                              const CompressorOptions &options, FrameFlow)
{
    close();
    auto file = std::make_unique<File>();
    if (auto error = file->create(path, framesPerSecond, "avi", File::muxerFailure()))
        return error;
    file->framesPerSecond = framesPerSecond;
    file->options = options;
    const std::optional<VideoEncoder> encoder = videoEncoder(code);
    file->code = encoder ? code : kUncompressedCode;
    file->encoder = encoder ? *encoder : *videoEncoder(kUncompressedCode);
    file_ = std::move(file);
    return std::nullopt;
}

bool AviWriter::isOpen() const
{
    return file_ != nullptr;
}

std::optional<TranslatedText> AviWriter::append(const QImage &frame, std::optional<qint64> position)
{
    if (!file_)
        return std::nullopt;
    if (frame.isNull())
        return File::emptyPicture(file_->path);
    const QImage rgb = frame.format() == QImage::Format_RGB888 ? frame : frame.convertToFormat(QImage::Format_RGB888);
    File &f = *file_;
    if (f.startFailure)
        return f.startFailure;
    if (!f.started && (f.startFailure = f.start(rgb.size())))
        return f.startFailure;
    // Uncompressed RGB is read from the last row up: the file holds it bottom-up.
    if (auto error = f.convert(rgb, f.code == kUncompressedCode, f.encoder.swapChroma))
        return error;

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

std::optional<TranslatedText> AviWriter::flush()
{
    return file_ ? file_->flushOutput() : std::nullopt;
}

std::optional<TranslatedText> AviWriter::close()
{
    if (!file_)
        return std::nullopt;
    std::unique_ptr<File> file = std::move(file_);
    return file->finish(file->started);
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
