// The video device's per-frame path against the bare conversions it stands on:
// a 1280x720 YUYV frame from dequeue to the painted live view against one
// libswscale YUYV-to-RGB24 conversion, the Motion-JPEG decode against a bare
// TurboJPEG decode, and the user-interface thread's share of a core at 720p25.
// The simulated device draws its test pattern inside the dequeue, on the
// capture thread: work a camera does in hardware, yet counted in the path here
// (it repaints only what moved, about 4 % of the path's CPU time).

#include "bench_support.h"
#include "gui/picture_view.h"
#include "sources/frame_converter.h"
#include "sources/simulated_video.h"
#include "sources/video_device.h"
#include "sources/video_device_source.h"
#include "sources/video_stream.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <turbojpeg.h>

extern "C" {
#include <libswscale/swscale.h>
}

using namespace vorlinex;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kRuns = 60;

double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

template <typename Work>
double medianMs(Work work)
{
    std::vector<double> runs;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        runs.push_back(timer.nsecsElapsed() / 1e6);
    }
    return bench::median(runs);
}

// One frame as the device sends it, with the open device to convert it on.
struct RawFrame {
    std::unique_ptr<VideoDevice> device;
    v4l2_format format{};
    std::vector<std::uint8_t> data;
};

RawFrame captureRaw(SimulatedVideo &simulated)
{
    RawFrame raw;
    TranslatedText error;
    raw.device = VideoDevice::open({SimulatedVideo::path(0), {}, {}, &simulated}, error);
    DeviceCalls &calls = raw.device->calls();
    const int fd = raw.device->fd();
    raw.format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    calls.ioctl(fd, VIDIOC_G_FMT, &raw.format);
    v4l2_requestbuffers request{};
    request.count = 2;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    calls.ioctl(fd, VIDIOC_REQBUFS, &request);
    std::vector<std::pair<void *, std::size_t>> maps;
    for (std::uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        calls.ioctl(fd, VIDIOC_QUERYBUF, &buffer);
        maps.emplace_back(calls.mmap(buffer.length, PROT_READ, MAP_SHARED, fd, off_t(buffer.m.offset)), buffer.length);
        calls.ioctl(fd, VIDIOC_QBUF, &buffer);
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    calls.ioctl(fd, VIDIOC_STREAMON, &type);
    short events = 0;
    calls.poll(fd, POLLIN, events, 1000);
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    calls.ioctl(fd, VIDIOC_DQBUF, &buffer);
    const auto *bytes = static_cast<const std::uint8_t *>(maps[buffer.index].first);
    raw.data.assign(bytes, bytes + buffer.bytesused);
    calls.ioctl(fd, VIDIOC_STREAMOFF, &type);
    for (const auto &[address, length] : maps)
        calls.munmap(address, length);
    request.count = 0;
    calls.ioctl(fd, VIDIOC_REQBUFS, &request);
    return raw;
}

// The interface thread idle between events, as in the station.
void runEventLoop(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

struct StreamFigures {
    double processMsPerFrame = 0;
    double interfaceShare = 0; // of one core
};

// The station's live stream for some seconds: the capture thread, the
// notification and the new-frame handler's live view update with its painting.
StreamFigures streamFor(SimulatedVideo &simulated, std::uint32_t pixelFormat, int seconds)
{
    QApplication::processEvents();
    VideoStream stream;
    PictureView view(QStringLiteral("liveView"));
    view.setLive(true);
    view.setFitToWindow(true);
    view.resize(800, 450);
    view.show();
    FrameRateMeter meter;
    TranslatedText error;
    if (!stream.start({SimulatedVideo::path(0), {}, {}, &simulated}, {pixelFormat, kWidth, kHeight}, error)) {
        std::fprintf(stderr, "bench_video_device: %s\n", qPrintable(error.german));
        std::exit(1);
    }
    QObject::connect(&stream, &VideoStream::newFrame, &view, [&] {
        view.setPicture(stream.latestFrame());
        meter.frame(QDateTime::currentDateTime().toString(Qt::ISODate));
    });
    // The first frames warm the caches and the allocator.
    runEventLoop(500);

    const auto framesBefore = stream.framesDelivered();
    const double processBefore = processCpuMs();
    const double threadBefore = threadCpuMs();
    QElapsedTimer wall;
    wall.start();
    runEventLoop(seconds * 1000);
    const double elapsedMs = double(wall.elapsed());
    const double interfaceMs = threadCpuMs() - threadBefore;
    const double processMs = processCpuMs() - processBefore;
    const auto frames = stream.framesDelivered() - framesBefore;
    stream.stop();
    return {processMs / double(std::max<std::uint64_t>(frames, 1)), interfaceMs / elapsedMs};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The figures are read by scripts: a point, whatever the locale.
    std::setlocale(LC_NUMERIC, "C");

    // YUYV: the bare conversion, and the whole path.
    SimulatedVideo yuyvDevice(1, {{V4L2_PIX_FMT_YUYV, kWidth, kHeight}});
    RawFrame yuyv = captureRaw(yuyvDevice);
    SwsContext *sws = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUYV422, kWidth, kHeight, AV_PIX_FMT_RGB24,
                                     SWS_BILINEAR, nullptr, nullptr, nullptr);
    std::vector<std::uint8_t> rgb(std::size_t(kWidth) * kHeight * 3);
    const double swscaleMs = medianMs([&] {
        const std::uint8_t *source[1] = {yuyv.data.data()};
        const int sourceStride[1] = {kWidth * 2};
        std::uint8_t *target[1] = {rgb.data()};
        const int targetStride[1] = {kWidth * 3};
        sws_scale(sws, source, sourceStride, 0, kHeight, target, targetStride);
    });
    sws_freeContext(sws);
    QImage converted(kWidth, kHeight, QImage::Format_RGB888);
    FrameConverter yuyvConverter(yuyv.device->calls(), yuyv.device->fd(), yuyv.format);
    TranslatedText error;
    const double converterMs =
        medianMs([&] { yuyvConverter.convert(yuyv.data.data(), yuyv.data.size(), converted, error); });
    yuyv.device.reset();
    const StreamFigures yuyvStream = streamFor(yuyvDevice, V4L2_PIX_FMT_YUYV, 4);

    // Motion-JPEG: our decode against TurboJPEG alone.
    SimulatedVideo mjpgDevice(1, {{V4L2_PIX_FMT_MJPEG, kWidth, kHeight}});
    RawFrame mjpg = captureRaw(mjpgDevice);
    tjhandle decompressor = tjInitDecompress();
    const double turbojpegMs = medianMs([&] {
        tjDecompress2(decompressor, mjpg.data.data(), static_cast<unsigned long>(mjpg.data.size()), rgb.data(), kWidth,
                      kWidth * 3, kHeight, TJPF_RGB, TJFLAG_FASTDCT);
    });
    tjDestroy(decompressor);
    FrameConverter mjpgConverter(mjpg.device->calls(), mjpg.device->fd(), mjpg.format);
    const double mjpgMs =
        medianMs([&] { mjpgConverter.convert(mjpg.data.data(), mjpg.data.size(), converted, error); });
    mjpg.device.reset();
    const StreamFigures mjpgStream = streamFor(mjpgDevice, V4L2_PIX_FMT_MJPEG, 4);

    std::printf("device_yuyv_swscale_ms: %.2f\n", swscaleMs);
    std::printf("device_yuyv_convert_ms: %.2f\n", converterMs);
    std::printf("device_frame_path_ms: %.2f\n", yuyvStream.processMsPerFrame);
    std::printf("device_frame_vs_convert: %.2f\n", yuyvStream.processMsPerFrame / swscaleMs);
    std::printf("device_ui_core_share_720p25: %.3f\n", yuyvStream.interfaceShare);
    std::printf("device_mjpg_turbojpeg_ms: %.2f\n", turbojpegMs);
    std::printf("device_mjpg_decode_ms: %.2f\n", mjpgMs);
    std::printf("device_mjpg_decode_vs_turbojpeg: %.2f\n", mjpgMs / turbojpegMs);
    std::printf("device_mjpg_frame_path_ms: %.2f\n", mjpgStream.processMsPerFrame);
    return 0;
}
