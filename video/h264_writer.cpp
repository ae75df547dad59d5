#include "video/h264_writer.h"

#include "video/ffmpeg_file.h"

#include <algorithm>
#include <thread>

namespace vorlinex {

namespace {

// As many repeats as an AVI holds: a longer hold is a break, not a still picture.
constexpr qint64 kLongestRepeat = 60000;

// The frames the "veryfast" encoder holds back in a steady flow: its
// look-ahead of 10 with the frames its threads have in hand. Measured by the
// writer's tests, which fail when it grows past the rate it is allowed at.
constexpr int kMostFrameThreads = 4;
constexpr int kFramesHeldBack = 20;

struct Muxer {
    const char *name;
    const char *shownName;
};

Muxer muxerOf(const QString &path)
{
    return videoContainer(path) == VideoContainer::Matroska ? Muxer{"matroska", "Matroska"} : Muxer{"mp4", "MP4"};
}

} // namespace

struct H264Writer::File : FfmpegFile {
    Q_DECLARE_TR_FUNCTIONS(vorlinex::H264Writer)
public:
    int framesPerSecond = 0;
    CompressorOptions options;
    FrameFlow flow = FrameFlow::Sparse;
    const AVCodec *encoder = nullptr;
    qint64 frames = 0;
    bool started = false;
    std::optional<TranslatedText> startFailure;

    static TranslatedText muxerFailure(const char *muxer)
    {
        return translatedText(tr, QT_TR_NOOP("%1-Ausgabe lässt sich nicht anlegen"), QString::fromLatin1(muxer));
    }
    static TranslatedText noEncoder() { return translatedText(tr, QT_TR_NOOP("kein H.264-Kodierer vorhanden")); }
    static TranslatedText notWritten() { return translatedText(tr, QT_TR_NOOP("Datei lässt sich nicht schreiben")); }
    static TranslatedText emptyPicture(const QString &path)
    {
        return translatedText(tr, QT_TR_NOOP("Video \"%1\": leeres Bild"), nativePath(path));
    }

    std::optional<TranslatedText> start(QSize size)
    {
        codec = avcodec_alloc_context3(encoder);
        if (!codec)
            return failure(translatedText(tr, QT_TR_NOOP("Kodierer lässt sich nicht öffnen")), AVERROR(ENOMEM));
        codec->width = std::max(2, size.width() & ~1);
        codec->height = std::max(2, size.height() & ~1);
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        codec->time_base = AVRational{1, framesPerSecond};
        codec->framerate = AVRational{framesPerSecond, 1};
        // A key frame every second: a player seeks to within a second, and
        // each MP4 fragment the muxer closes by itself spans a second at most.
        codec->gop_size = framesPerSecond;
        // libswscale's conversion: studio range, BT.601 colours.
        codec->color_range = AVCOL_RANGE_MPEG;
        codec->colorspace = AVCOL_SPC_SMPTE170M;
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

        AVDictionary *encoderOptions = nullptr;
        av_dict_set(&encoderOptions, "preset", "veryfast", 0);
        if (holdsFramesBack()) {
            // Frames encoded side by side, each thread holding one back, and a
            // look-ahead with B-frames: the fastest way at this quality. The
            // threads are capped so that what is held back stays within a second.
            const int cores = int(std::max(1U, std::thread::hardware_concurrency()));
            codec->thread_count = std::min(kMostFrameThreads, cores + cores / 2);
        } else {
            // Each frame's packet comes out as the frame goes in (no look-ahead,
            // no B-frames), its slices encoded on as many threads as the
            // machine has cores: a flush then writes every frame so far.
            codec->thread_count = 0;
            av_dict_set(&encoderOptions, "tune", "zerolatency", 0);
        }
        av_dict_set_int(&encoderOptions, "crf", std::clamp(options.crf, kBestH264Crf, kLowestH264Crf), 0);
        int result = avcodec_open2(codec, encoder, &encoderOptions);
        av_dict_free(&encoderOptions);
        if (result < 0)
            return failure(translatedText(tr, QT_TR_NOOP("Kodierer lässt sich nicht öffnen")), result);

        AVDictionary *muxerOptions = nullptr;
        // An empty index up front and the frames in fragments after it: the
        // MP4 plays up to its last fragment when it is never finished, as a
        // Matroska file does up to its last cluster.
        if (videoContainer(path) == VideoContainer::Mp4)
            av_dict_set(&muxerOptions, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
        std::optional<TranslatedText> error = begin(0, &muxerOptions);
        av_dict_free(&muxerOptions);
        if (error)
            return error;
        started = true;
        return std::nullopt;
    }

    // The encoder's look-ahead and frame threads hold back up to
    // kFramesHeldBack frames: only a steady flow at a rate that shows them
    // within a second may have them.
    bool holdsFramesBack() const { return flow == FrameFlow::Steady && framesPerSecond > kFramesHeldBack; }

    std::optional<TranslatedText> encodeAt(qint64 position)
    {
        frame->pts = position;
        return encode(frame);
    }
};

H264Writer::H264Writer() = default;

H264Writer::~H264Writer()
{
    close();
}

std::optional<TranslatedText> H264Writer::open(const QString &path, int framesPerSecond, const QString &,
                                               const CompressorOptions &options, FrameFlow flow)
{
    close();
    auto file = std::make_unique<File>();
    const Muxer muxer = muxerOf(path);
    if (auto error = file->create(path, framesPerSecond, muxer.name, File::muxerFailure(muxer.shownName)))
        return error;
    file->encoder = avcodec_find_encoder_by_name("libx264");
    if (!file->encoder)
        return file->failure(File::noEncoder(), AVERROR_ENCODER_NOT_FOUND);
    file->framesPerSecond = framesPerSecond;
    file->options = options;
    file->flow = flow;
    file_ = std::move(file);
    return std::nullopt;
}

bool H264Writer::isOpen() const
{
    return file_ != nullptr;
}

std::optional<TranslatedText> H264Writer::append(const QImage &frame, std::optional<qint64> position)
{
    if (!file_)
        return std::nullopt;
    if (frame.isNull())
        return File::emptyPicture(file_->path);
    File &f = *file_;
    if (f.startFailure)
        return f.startFailure;
    if (!f.started && (f.startFailure = f.start(frame.size())))
        return f.startFailure;

    const qint64 at = f.frames == 0 ? 0 : std::clamp(position.value_or(f.frames), f.frames, f.frames + kLongestRepeat);
    // The frame before fills the frame times up to this one; an unchanged
    // picture costs the encoder little and the file a few bytes a frame.
    for (; f.frames < at; ++f.frames) {
        if (auto error = f.encodeAt(f.frames))
            return error;
    }
    const QImage rgb = frame.format() == QImage::Format_RGB888 ? frame : frame.convertToFormat(QImage::Format_RGB888);
    if (auto error = f.convert(rgb))
        return error;
    if (auto error = f.encodeAt(at))
        return error;
    f.frames = at + 1;
    return std::nullopt;
}

std::optional<TranslatedText> H264Writer::flush()
{
    if (!file_)
        return std::nullopt;
    File &f = *file_;
    if (f.started) {
        // Closes the fragment or cluster begun, which the muxer would otherwise keep until the next key frame.
        const int result = av_write_frame(f.format, nullptr);
        if (result < 0)
            return f.failure(File::notWritten(), result);
    }
    return f.flushOutput();
}

std::optional<TranslatedText> H264Writer::close()
{
    if (!file_)
        return std::nullopt;
    std::unique_ptr<File> file = std::move(file_);
    return file->finish(file->started);
}

QString H264Writer::path() const
{
    return file_ ? file_->path : QString();
}

QSize H264Writer::frameSize() const
{
    return file_ && file_->started ? QSize(file_->frame->width, file_->frame->height) : QSize();
}

qint64 H264Writer::frameCount() const
{
    return file_ ? file_->frames : 0;
}

} // namespace vorlinex
