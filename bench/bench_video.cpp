// The motion measure against copying the pictures it compares, and the
// writers' speed: uncompressed and Cinepak AVI frames per second at 720p, the
// "mp42" AVI and the H.264 MP4 encodings against the ffmpeg tool doing the
// same work, and what recording at 25 frames per second costs the thread that
// hands the frames over.

#include "bench_support.h"
#include "image/motion_measure.h"
#include "video/video_recorder.h"
#include "video/video_writer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace vorlinex;
using bench::median;
using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()> &work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double medianMilliseconds(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(1000.0 * secondsOf(work));
    return median(times);
}

// A camera-like frame at the size asked for, with its content shifted by `shift` pixels.
QImage frameOf(const QImage &source, QSize size, int shift)
{
    return source.copy(shift % 64, 0, size.width(), size.height());
}

volatile double sink;

void motionMeasure(const QImage &full)
{
    for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
        const QImage a = frameOf(full, size, 0);
        const QImage b = frameOf(full, size, 7);
        QImage copyA(a.size(), a.format()), copyB(b.size(), b.format());
        const double measure = medianMilliseconds(21, [&] { sink = pictureChangePercent(a, b); });
        const double copyOne =
            medianMilliseconds(21, [&] { std::memcpy(copyA.bits(), a.constBits(), a.sizeInBytes()); });
        const double copyBoth = medianMilliseconds(21, [&] {
            std::memcpy(copyA.bits(), a.constBits(), a.sizeInBytes());
            std::memcpy(copyB.bits(), b.constBits(), b.sizeInBytes());
        });
        if (size.width() == 1280) {
            std::printf("motion_measure_720p_ms: %.3f\n", measure);
            std::printf("frame_copy_720p_ms: %.3f\n", copyOne);
            std::printf("motion_measure_vs_copy: %.2f\n", measure / copyOne);
        } else {
            std::printf("motion_measure_1080p_ms: %.3f\n", measure);
            std::printf("memcpy_both_1080p_ms: %.3f\n", copyBoth);
            std::printf("motion_measure_vs_memcpy: %.2f\n", measure / copyBoth);
        }
    }
}

// Frames per second of the writer alone, on the calling thread; the file's
// name chooses the writer.
double writeFramesPerSecond(const QString &path, const QString &code, const std::vector<QImage> &frames,
                            FrameFlow flow = FrameFlow::Steady)
{
    const std::unique_ptr<VideoWriter> writer = makeVideoWriter(path);
    if (auto error = writer->open(path, 25, code, {}, flow)) {
        std::fprintf(stderr, "bench_video: %s\n", qPrintable(error->german));
        return 0.0;
    }
    const double seconds = secondsOf([&] {
        for (const QImage &frame : frames)
            writer->append(frame);
        writer->close();
    });
    return double(frames.size()) / seconds;
}

// The ffmpeg tool encoding the first `frames` of the raw 720p file with `encoder`.
double ffmpegSeconds(const QString &raw, const QString &output, int frames, const QStringList &encoder)
{
    const QStringList arguments = QStringList{QStringLiteral("-v"),
                                              QStringLiteral("error"),
                                              QStringLiteral("-y"),
                                              QStringLiteral("-f"),
                                              QStringLiteral("rawvideo"),
                                              QStringLiteral("-pix_fmt"),
                                              QStringLiteral("rgb24"),
                                              QStringLiteral("-s"),
                                              QStringLiteral("1280x720"),
                                              QStringLiteral("-r"),
                                              QStringLiteral("25"),
                                              QStringLiteral("-i"),
                                              raw,
                                              QStringLiteral("-frames:v"),
                                              QString::number(frames)}
        + encoder + QStringList{output};
    return secondsOf([&] {
        QProcess tool;
        tool.start(QStringLiteral("ffmpeg"), arguments);
        tool.waitForFinished(-1);
    });
}

// The same frames through the writer (into `file`, with `code`) and through
// the ffmpeg tool with `encoder`, whose start-up (a run of one frame) is taken
// off; taking turns, the median of three runs each, so that other work on the
// machine hits both alike.
struct Comparison {
    double seconds;
    double toolSeconds;
    // The size of the writer's file against the tool's.
    double bytesRatio;
};

Comparison againstFfmpeg(const QTemporaryDir &dir, const QString &raw, const std::vector<QImage> &frames,
                         const char *file, const QString &code, const QStringList &encoder,
                         FrameFlow flow = FrameFlow::Steady)
{
    const QString ours = dir.filePath(QString::fromLatin1(file));
    const QString toolOutput = dir.filePath(QStringLiteral("tool.") + QFileInfo(ours).suffix());
    const int count = int(frames.size());
    std::vector<double> ourRuns, toolRuns;
    for (int run = 0; run < 3; ++run) {
        ourRuns.push_back(count / writeFramesPerSecond(ours, code, frames, flow));
        const double toolStart = ffmpegSeconds(raw, toolOutput, 1, encoder);
        toolRuns.push_back(ffmpegSeconds(raw, toolOutput, count, encoder) - toolStart);
    }
    return {median(ourRuns), median(toolRuns), double(QFileInfo(ours).size()) / double(QFileInfo(toolOutput).size())};
}

void videoWriting(const QImage &full, const QTemporaryDir &dir)
{
    const QSize size(1280, 720);
    std::vector<QImage> frames;
    for (int i = 0; i < 250; ++i)
        frames.push_back(frameOf(full, size, i));

    const std::vector<QImage> dibFrames(frames.begin(), frames.begin() + 100);
    std::printf("avi_write_dib_fps: %.1f\n",
                writeFramesPerSecond(dir.filePath(QStringLiteral("dib.avi")), QStringLiteral("DIB "), dibFrames));
    // Cinepak takes seconds for one 720p frame.
    const std::vector<QImage> cinepakFrames(frames.begin(), frames.begin() + 1);
    std::printf("avi_write_cinepak_fps: %.2f\n",
                writeFramesPerSecond(dir.filePath(QStringLiteral("cvid.avi")), QStringLiteral("cvid"), cinepakFrames));

    const QString raw = dir.filePath(QStringLiteral("frames.rgb"));
    {
        QFile file(raw);
        if (!file.open(QIODevice::WriteOnly))
            return;
        for (const QImage &frame : frames)
            file.write(reinterpret_cast<const char *>(frame.constBits()), frame.sizeInBytes());
    }
    const Comparison mp42 = againstFfmpeg(dir, raw, frames, "mp42.avi", QStringLiteral("mp42"),
                                          {QStringLiteral("-c:v"), QStringLiteral("msmpeg4v2"), QStringLiteral("-q:v"),
                                           QStringLiteral("3"), QStringLiteral("-g"), QStringLiteral("1")});
    std::printf("avi_mp42_append_250_s: %.2f\n", mp42.seconds);
    std::printf("ffmpeg_mp42_250_s: %.2f\n", mp42.toolSeconds);
    std::printf("avi_mp42_append_vs_ffmpeg: %.2f\n", mp42.seconds / mp42.toolSeconds);
    std::printf("avi_write_mp42_fps: %.1f\n", 250.0 / mp42.seconds);

    // A clip (a steady flow) against the tool at the writer's preset and rate
    // factor, with its own defaults otherwise, and also with the key frame
    // every second the writer keeps for seeking and for a file cut short;
    // then single pictures, as the capture video has them, against the tool
    // also with their key frame every second and no delay. Where the tool
    // does the same encoder's work, what is left is the writer's own cost.
    const QStringList h264Encoder{QStringLiteral("-c:v"),     QStringLiteral("libx264"), QStringLiteral("-preset"),
                                  QStringLiteral("veryfast"), QStringLiteral("-crf"),    QStringLiteral("23"),
                                  QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
    const Comparison h264 = againstFfmpeg(dir, raw, frames, "h264.mp4", QString(), h264Encoder);
    const QStringList keyFrameEverySecond{QStringLiteral("-g"), QStringLiteral("25")};
    const Comparison h264KeyFrames =
        againstFfmpeg(dir, raw, frames, "h264.mp4", QString(), h264Encoder + keyFrameEverySecond);
    const Comparison h264Alike = againstFfmpeg(
        dir, raw, frames, "h264.mp4", QString(),
        h264Encoder + keyFrameEverySecond + QStringList{QStringLiteral("-tune"), QStringLiteral("zerolatency")},
        FrameFlow::Sparse);
    QFile::remove(raw);
    std::printf("mp4_h264_append_250_s: %.2f\n", h264.seconds);
    std::printf("ffmpeg_h264_250_s: %.2f\n", h264.toolSeconds);
    std::printf("mp4_h264_append_vs_ffmpeg: %.2f\n", h264.seconds / h264.toolSeconds);
    std::printf("mp4_h264_bytes_vs_ffmpeg: %.2f\n", h264.bytesRatio);
    std::printf("mp4_h264_append_vs_ffmpeg_key_frame_every_second: %.2f\n",
                h264KeyFrames.seconds / h264KeyFrames.toolSeconds);
    std::printf("mp4_h264_bytes_vs_ffmpeg_key_frame_every_second: %.2f\n", h264KeyFrames.bytesRatio);
    std::printf("mp4_h264_append_vs_ffmpeg_alike: %.2f\n", h264Alike.seconds / h264Alike.toolSeconds);
    std::printf("mp4_h264_bytes_vs_ffmpeg_alike: %.2f\n", h264Alike.bytesRatio);
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Frames handed over at 25 per second for four seconds: the handing thread's
// processor time against the time that passed, for an AVI and an H.264 MP4.
void recordingShare(const QImage &full, const QTemporaryDir &dir)
{
    std::vector<QImage> frames;
    for (int i = 0; i < 25; ++i)
        frames.push_back(frameOf(full, QSize(1280, 720), i));
    struct Recording {
        const char *figure;
        QString file;
        QString code;
    };
    for (const Recording &recording :
         {Recording{"recording_mp42_720p25", QStringLiteral("share.avi"), QStringLiteral("mp42")},
          Recording{"recording_mp4_h264_720p25", QStringLiteral("share.mp4"), QString()}}) {
        VideoRecorder recorder;
        if (recorder.create(dir.filePath(recording.file), 25, recording.code))
            return;
        int dropped = 0;
        const double cpuStart = threadCpuSeconds();
        const auto start = Clock::now();
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(40 * i));
            if (recorder.append(frames[size_t(i) % frames.size()]) == VideoRecorder::Handover::Dropped)
                ++dropped;
            QCoreApplication::processEvents();
        }
        const double cpu = threadCpuSeconds() - cpuStart;
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        recorder.close();
        recorder.waitUntilWritten();
        std::printf("%s_handover_thread_percent: %.2f\n", recording.figure, 100.0 * cpu / wall);
        std::printf("%s_dropped_frames: %d\n", recording.figure, dropped);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // The application takes the user's locale; the figures keep their decimal point.
    std::setlocale(LC_NUMERIC, "C");
    const QImage full = bench::realisticFrame();
    QTemporaryDir dir;
    motionMeasure(full);
    videoWriting(full, dir);
    recordingShare(full, dir);
    return 0;
}
