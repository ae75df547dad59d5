// The Video4Linux2 layer against the simulated device: the device list, format
// names, formats, inputs and controls, streaming with the latest frame winning,
// the frame-rate display, and every fault with the reconnect after it.

#include "sources/frame_converter.h"
#include "sources/frame_pool.h"
#include "sources/simulated_video.h"
#include "sources/test_pattern.h"
#include "sources/video_device.h"
#include "sources/video_device_source.h"
#include "sources/video_stream.h"
#include "support/pattern_compare.h"
#include "support/translated_texts.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/videodev2.h>
#include <map>

extern "C" {
#include <libswscale/swscale.h>
}

using namespace vorlinex;
using namespace std::chrono_literals;
using test::differingShare;
using test::waitUntil;

namespace {

// The texts a signal carried, one per emission; of a message, the form the interface shows.
template <typename Signal>
QStringList &record(VideoStream &stream, Signal signal, QStringList &into)
{
    // The branch is chosen at compile time by whether the signal carries a text. A signal without
    // one, such as newFrame, adds an empty string, so count() is still the number of emissions.
    if constexpr (std::is_invocable_v<Signal, VideoStream *, TranslatedText>)
        QObject::connect(&stream, signal, [&into](const TranslatedText &text) { into << text.shown; });
    else
        QObject::connect(&stream, signal, [&into] { into << QString(); });
    return into;
}

// Device nodes that answer the capability question as the table says.
class NodeCalls final : public DeviceCalls {
public:
    // The caps are what this one node can do. They go into device_caps, while the wider
    // capabilities field gets more than that.
    struct Node {
        const char *card;
        std::uint32_t caps;
    };
    std::map<QString, Node> nodes;
    // Descriptors now open, with the name of their node. An entry left here after a listing means
    // that a probe did not close its node.
    std::map<int, QString> open_;
    // Descriptors count up and are not given out twice, so one that was closed cannot be found in
    // open_ again.
    int next_ = 1000;

    int open(const char *path, int) override
    {
        // Only the file name is looked up, so the table works for whatever temporary directory the
        // test lists. A file missing from the table fails to open with ENOENT.
        const QString name = QFileInfo(QString::fromLocal8Bit(path)).fileName();
        if (!nodes.count(name)) {
            errno = ENOENT;
            return -1;
        }
        open_[next_] = name;
        return next_++;
    }
    // erase() returns the number of entries removed, so closing a descriptor twice, or one that
    // was not opened, gives -1.
    int close(int fd) override { return open_.erase(fd) ? 0 : -1; }
    int ioctl(int fd, unsigned long request, void *arg) override
    {
        // ENOTTY is the usual answer to a request that a device does not know. Listing therefore
        // has to manage with the capability question alone.
        if (request != VIDIOC_QUERYCAP) {
            errno = ENOTTY;
            return -1;
        }
        // at() throws for a descriptor that is not open, so asking after the close would fail the
        // test.
        const Node &node = nodes.at(open_.at(fd));
        auto *cap = static_cast<v4l2_capability *>(arg);
        *cap = {};
        // The structure was cleared just before and the copy stops one byte short, so the card
        // name ends in a zero even if it is too long.
        std::strncpy(reinterpret_cast<char *>(cap->card), node.card, sizeof cap->card - 1);
        cap->device_caps = node.caps;
        // Every node claims video capture here, as the field describes the whole device and not
        // the single node. A listing that read it instead of device_caps would also take the
        // metadata node video1 and the output node video2.
        cap->capabilities = node.caps | V4L2_CAP_DEVICE_CAPS | V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE;
        return 0;
    }
    void *mmap(std::size_t, int, int, int, off_t) override { return nullptr; }
    int munmap(void *, std::size_t) override { return 0; }
    int poll(int, short, short &, int) override { return -1; }
};

TEST(VideoDeviceList, capture_nodes_in_number_order_then_the_simulated_ones)
{
    QTemporaryDir dev;
    NodeCalls calls;
    // video1 and video2 must be left out, and the multi-planar video3 counts as a capture node.
    // video10 tests the order: sorted as text it would come before video3, sorted by number it
    // comes after.
    calls.nodes = {
        {QStringLiteral("video0"), {"Cam A", V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING}},
        {QStringLiteral("video1"), {"Cam A", V4L2_CAP_META_CAPTURE}},
        {QStringLiteral("video2"), {"Encoder", V4L2_CAP_VIDEO_OUTPUT}},
        {QStringLiteral("video3"), {"Grabber", V4L2_CAP_VIDEO_CAPTURE_MPLANE}},
        {QStringLiteral("video10"), {"Cam A", V4L2_CAP_VIDEO_CAPTURE}},
    };
    // Empty plain files are enough, since NodeCalls answers for them. videox and vbi0 exist in the
    // directory but have no entry in the table, and must not show up in the list.
    for (const QString name : {"video0", "video1", "video2", "video3", "video10", "videox", "vbi0"}) {
        QFile file(dev.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    SimulatedVideo simulated(2);
    const auto devices = listVideoDevices(calls, &simulated, dev.path());
    QStringList seen;
    for (const auto &d : devices)
        seen << QFileInfo(d.path).fileName() + QLatin1Char('=') + d.card;
    EXPECT_EQ(seen,
              (QStringList{"video0=Cam A", "video3=Grabber", "video10=Cam A", "simulated:video0=Vorlinex Testbild",
                           "simulated:video1=Vorlinex Testbild"}));
    EXPECT_TRUE(calls.open_.empty()) << "every probe closes its node";

    // A directory that does not exist gives an empty list when there is no simulation to add to
    // it.
    EXPECT_TRUE(listVideoDevices(calls, nullptr, dev.path() + QStringLiteral("/none")).empty());
}

TEST(VideoDeviceList, the_instance_number_picks_among_equal_names)
{
    // The index only says which name is meant, and the instance then counts the entries of that
    // name from zero. "Cam" stands at 0, 2 and 3, so index 3 with instance 1 gives entry 2, and
    // index 2 with instance 0 gives entry 0 rather than itself.
    std::vector<VideoDeviceEntry> devices(4);
    devices[0].card = QStringLiteral("Cam");
    devices[1].card = QStringLiteral("Other");
    devices[2].card = QStringLiteral("Cam");
    devices[3].card = QStringLiteral("Cam");
    const struct {
        int index, instance;
        // Empty where the index lies outside the list, the instance is negative, or there are
        // fewer entries of that name than asked for.
        std::optional<std::size_t> expected;
    } cases[] = {
        {0, 0, 0},
        {0, 1, 2},
        {0, 2, 3},
        {2, 0, 0},
        {3, 1, 2},
        {1, 0, 1},
        {1, 1, std::nullopt},
        {0, 3, std::nullopt},
        {4, 0, std::nullopt},
        {-1, 0, std::nullopt},
        {0, -1, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(resolveDevice(devices, c.index, c.instance), c.expected) << c.index << "/" << c.instance;
}

TEST(VideoDeviceList, pixel_formats_get_the_short_names_of_the_list)
{
    // An empty name marks a format that has no short name in the list.
    const struct {
        std::uint32_t fourcc;
        const char *name;
    } cases[] = {
        {V4L2_PIX_FMT_YUYV, "YUY2"},     {V4L2_PIX_FMT_MJPEG, "MJPG"},  {V4L2_PIX_FMT_UYVY, "UYVY"},
        {V4L2_PIX_FMT_YVU420, "YV12"},   {V4L2_PIX_FMT_YUV420, "IYUV"}, {V4L2_PIX_FMT_BGR24, "RGB24"},
        {V4L2_PIX_FMT_RGB565, "RGB565"}, {V4L2_PIX_FMT_NV12, ""},       {V4L2_PIX_FMT_GREY, ""},
        {V4L2_PIX_FMT_H264, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pixelFormatName(c.fourcc), QString::fromLatin1(c.name)) << c.name;
    EXPECT_EQ(formatListText({V4L2_PIX_FMT_YUYV, QStringLiteral("YUY2"), 640, 480}), QStringLiteral("YUY2 640x480"));
    // The text is name, blank and size, so a format without a short name keeps the leading blank.
    EXPECT_EQ(formatListText({V4L2_PIX_FMT_NV12, QString(), 1920, 1080}), QStringLiteral(" 1920x1080"));
}

TEST(FramePool, memory_comes_back_only_when_the_last_copy_is_gone)
{
    // Copies of a QImage share their pixels. If the pool gave memory out again while a copy still
    // refers to it, the next frame would overwrite a picture that is being shown.
    auto pool = std::make_shared<FramePool>();
    QImage first = FramePool::take(pool, 64, 48, QImage::Format_RGB32);
    // constBits() leaves the sharing as it is, whereas bits() on a shared image would first make a
    // copy of its own and change the address compared below.
    const uchar *memory = first.constBits();
    QImage copy = first;
    first = QImage();
    QImage second = FramePool::take(pool, 64, 48, QImage::Format_RGB32);
    EXPECT_NE(second.constBits(), memory) << "a copy still shows it";
    copy = QImage();
    // The same size and format are asked for again, so the returned memory fits this request.
    QImage third = FramePool::take(pool, 64, 48, QImage::Format_RGB32);
    EXPECT_EQ(third.constBits(), memory) << "given back and taken again";
    pool.reset();
    third.fill(Qt::red); // the frames keep their memory after the pool's owner is gone
    EXPECT_EQ(third.pixel(3, 3), qRgb(255, 0, 0));
}

class SimulatedDeviceTest : public ::testing::Test {
protected:
    // Two simulated devices, numbered 0 and 1. As a member of the fixture the simulation outlives
    // the devices and streams that the test bodies open on it.
    SimulatedVideo simulated{2};
    // Builds by hand the entry a listing would give for one simulated device. The last field
    // points to the simulation, so whoever opens the entry makes its calls there and not to the
    // system.
    VideoDeviceEntry entry(int index)
    {
        return {SimulatedVideo::path(index), QString::fromLatin1(SimulatedVideo::kCardName),
                QStringLiteral("platform:vorlinex-sim-%1").arg(index), &simulated};
    }
};

TEST_F(SimulatedDeviceTest, formats_inputs_and_controls_as_the_driver_reports_them)
{
    TranslatedText error;
    const auto device = VideoDevice::open(entry(0), error);
    ASSERT_TRUE(device) << error.german.toStdString();

    QStringList formats;
    for (const StreamFormat &f : device->formats())
        formats << formatListText(f);
    EXPECT_EQ(formats, (QStringList{"YUY2 640x480", "MJPG 1280x720"}));
    EXPECT_EQ(device->inputs(), (QStringList{"Testbild bewegt", "Testbild still"}));
    EXPECT_EQ(device->currentInput(), 0);
    EXPECT_TRUE(device->standards().isEmpty());

    // The input is read back from the simulation itself, which shows that the call reached the
    // device. Inputs count from zero, so 2 is one past the last.
    EXPECT_TRUE(device->setInput(1, error));
    EXPECT_EQ(simulated.currentInput(0), 1);
    EXPECT_EQ(simulated.currentInput(1), 0) << "the other device keeps its input";
    EXPECT_FALSE(device->setInput(2, error));

    const auto controls = device->controls();
    // The checks below go by position, so the number of controls has to be certain first.
    ASSERT_EQ(controls.size(), 4u);
    EXPECT_EQ(controls[0].name, QStringLiteral("Brightness"));
    EXPECT_EQ(controls[0].kind, DeviceControl::Kind::Integer);
    EXPECT_EQ(controls[0].value, 128);
    EXPECT_EQ(controls[2].kind, DeviceControl::Kind::Boolean);
    EXPECT_EQ(controls[3].kind, DeviceControl::Kind::Menu);
    EXPECT_EQ(controls[3].menu, (QStringList{"Disabled", "50 Hz", "60 Hz"}));

    EXPECT_TRUE(device->setControl(V4L2_CID_BRIGHTNESS, 200, error));
    EXPECT_EQ(simulated.controlValue(0, V4L2_CID_BRIGHTNESS), 200);
    // A value out of range is refused, not cut down to the nearest allowed one: the control stays
    // at 200 and a message is given.
    EXPECT_FALSE(device->setControl(V4L2_CID_BRIGHTNESS, 300, error));
    EXPECT_EQ(simulated.controlValue(0, V4L2_CID_BRIGHTNESS), 200);
    EXPECT_FALSE(error.german.isEmpty());

    // Intervals are fractions of a second, so a rate of 25 frames a second has 25 as its
    // denominator.
    const auto intervals = device->frameIntervals(V4L2_PIX_FMT_YUYV, 640, 480);
    ASSERT_EQ(intervals.size(), 1u);
    EXPECT_EQ(intervals[0].denominator, 25u);
}

TEST_F(SimulatedDeviceTest, every_format_and_input_streams_the_pattern_it_sends)
{
    // Both formats are tried with the moving picture of input 0, and the still picture of input 1
    // with one of them.
    const struct {
        std::uint32_t pixelFormat;
        int width, height, input;
    } cases[] = {
        {V4L2_PIX_FMT_YUYV, 640, 480, 0},
        {V4L2_PIX_FMT_MJPEG, 1280, 720, 0},
        {V4L2_PIX_FMT_YUYV, 640, 480, 1},
    };
    // Well below the box moved on by one frame.
    constexpr double kTolerance = 0.001;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        TranslatedText error;
        {
            // This handle is closed at the end of its scope, before the stream opens the device
            // for itself. The simulated device keeps the chosen input after the close.
            const auto device = VideoDevice::open(entry(0), error);
            ASSERT_TRUE(device->setInput(c.input, error));
        }
        VideoStream stream;
        QStringList notified;
        record(stream, &VideoStream::newFrame, notified);
        ASSERT_TRUE(stream.start(entry(0), {c.pixelFormat, c.width, c.height}, error)) << error.german.toStdString();
        ASSERT_TRUE(waitUntil([&] { return stream.framesDelivered() >= 3; }, 5000));
        // The count is read before the picture, so five more deliveries are certain to bring a
        // picture newer than this one.
        const auto deliveredAtFirst = stream.framesDelivered();
        const QImage first = stream.latestFrame();
        ASSERT_EQ(first.size(), QSize(c.width, c.height));
        ASSERT_TRUE(waitUntil([&] { return stream.framesDelivered() >= deliveredAtFirst + 5; }, 5000));
        const QImage later = stream.latestFrame();
        stream.stop();
        EXPECT_GE(notified.count(), 1);

        // The still pattern carries no number, so there is nothing to compare between the two
        // pictures and the rest of the loop is left out.
        if (c.input == 1) {
            EXPECT_FALSE(readPatternNumber(later));
            EXPECT_LT(differingShare(later, patternImage(PatternKind::Still, 0, c.width, c.height)), kTolerance);
            continue;
        }
        // The number read from the picture tells which pattern to draw for the comparison, so it
        // does not matter how many frames were skipped in between.
        const auto n1 = readPatternNumber(first);
        const auto n2 = readPatternNumber(later);
        ASSERT_TRUE(n1 && n2);
        EXPECT_GT(*n2, *n1) << "the moving pattern moves";
        EXPECT_LT(differingShare(first, patternImage(PatternKind::Moving, *n1, c.width, c.height)), kTolerance);
        EXPECT_LT(differingShare(later, patternImage(PatternKind::Moving, *n2, c.width, c.height)), kTolerance);
        // Two different frames must differ by more than the tolerance, or the comparisons above
        // would accept a wrong frame too.
        EXPECT_GT(differingShare(first, later), kTolerance);
    }
}

// Our YUYV conversion gives libswscale's colours up to rounding, for every
// luma value and a grid of chroma pairs, on rows that are not all aligned
// (262 pixels: 1048 bytes a row) nor a multiple of the eight-pixel step, read
// from a padded source stride; a frame shorter than its rows is refused.
TEST_F(SimulatedDeviceTest, yuyv_frames_get_the_colours_libswscale_gives_them)
{
    constexpr int kWidth = 262;
    // One row for each pair of 64 values of the first chroma byte and 64 values of the second.
    constexpr int kHeight = 64 * 64;
    // 524 bytes of pixels and 12 of padding make 536 bytes a row. A converter that ignored the
    // stride would drift 12 bytes further off with every row.
    constexpr int kStride = kWidth * 2 + 12;
    constexpr std::size_t kSize = std::size_t(kStride) * kHeight;
    // libswscale reads a little past the last row, as its inputs are padded.
    std::vector<std::uint8_t> yuyv(kSize + 64, 0);
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t *row = yuyv.data() + std::size_t(kStride) * y;
        for (int x = 0; x < kWidth; x += 2) {
            // Four bytes hold two pixels: luma, U, luma, V. The first luma runs through the even
            // values and the second through the odd ones, wrapping past 255, so each of the 256
            // values occurs in every row.
            row[2 * x] = std::uint8_t(x);
            // U changes every 64 rows and V with every row, both in steps of four. Row 130 has U =
            // 2 * 4 + 2 = 10 and V = 2 * 4 + 1 = 9.
            row[2 * x + 1] = std::uint8_t((y / 64) * 4 + 2);
            row[2 * x + 2] = std::uint8_t(255 - x);
            row[2 * x + 3] = std::uint8_t((y % 64) * 4 + 1);
        }
    }
    // The format is filled in by hand and not asked of the device, since its size and stride are
    // ones made for this test.
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = kWidth;
    format.fmt.pix.height = kHeight;
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
    format.fmt.pix.bytesperline = kStride;
    format.fmt.pix.sizeimage = std::uint32_t(kSize);
    TranslatedText error;
    const auto device = VideoDevice::open(entry(0), error);
    ASSERT_TRUE(device);
    FrameConverter converter(simulated, device->fd(), format);
    QImage converted(kWidth, kHeight, QImage::Format_RGB32);
    ASSERT_TRUE(converter.convert(yuyv.data(), kSize, converted, error)) << error.german.toStdString();

    QImage expected(kWidth, kHeight, QImage::Format_RGB32);
    // Source and target have the same size, so only the colours are converted and nothing is
    // scaled. BGRA in memory is the layout of Format_RGB32 on a little-endian machine.
    SwsContext *scaler = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUYV422, kWidth, kHeight, AV_PIX_FMT_BGRA,
                                        SWS_BILINEAR, nullptr, nullptr, nullptr);
    const std::uint8_t *planes[1] = {yuyv.data()};
    const int strides[1] = {kStride};
    std::uint8_t *targets[1] = {expected.bits()};
    const int targetStrides[1] = {int(expected.bytesPerLine())};
    sws_scale(scaler, planes, strides, 0, kHeight, targets, targetStrides);
    sws_freeContext(scaler);
    int largest = 0;
    for (int y = 0; y < kHeight; ++y) {
        const auto *ours = reinterpret_cast<const QRgb *>(converted.constScanLine(y));
        const auto *theirs = reinterpret_cast<const QRgb *>(expected.constScanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            // Keeps the largest difference of any colour channel over the whole picture, so a
            // single bad pixel is enough to fail the check.
            largest =
                std::max({largest, std::abs(qRed(ours[x]) - qRed(theirs[x])),
                          std::abs(qGreen(ours[x]) - qGreen(theirs[x])), std::abs(qBlue(ours[x]) - qBlue(theirs[x]))});
            // Format_RGB32 expects its unused byte to be 255.
            ASSERT_EQ(qAlpha(ours[x]), 255);
        }
    }
    EXPECT_LE(largest, 3);

    // Half the size still holds 2048 complete rows, so a converter that took what it got would
    // leave the lower half of the picture stale.
    EXPECT_FALSE(converter.convert(yuyv.data(), kSize / 2, converted, error))
        << "half a frame is not passed off as a whole one";
}

TEST_F(SimulatedDeviceTest, other_formats_go_through_libv4lconvert_and_a_corrupt_frame_is_refused)
{
    TranslatedText error;
    const auto device = VideoDevice::open(entry(0), error);
    ASSERT_TRUE(device);
    const QImage expected = patternImage(PatternKind::Moving, 77, 320, 240);
    // Describes a 320x240 frame. With 960 bytes a row the size comes to 230400 bytes; the
    // compressed format passes 0, as it has no fixed row length.
    auto format = [](std::uint32_t pixelFormat, std::uint32_t bytesPerLine) {
        v4l2_format f{};
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        f.fmt.pix.width = 320;
        f.fmt.pix.height = 240;
        f.fmt.pix.pixelformat = pixelFormat;
        f.fmt.pix.bytesperline = bytesPerLine;
        f.fmt.pix.sizeimage = bytesPerLine * 240;
        return f;
    };

    // BGR24 rows, as a driver would send them.
    std::vector<std::uint8_t> bgr;
    // The pattern's bytes are red, green, blue, so each pixel is written in reverse.
    for (int y = 0; y < 240; ++y) {
        const uchar *row = expected.constScanLine(y);
        for (int x = 0; x < 320; ++x)
            bgr.insert(bgr.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
    FrameConverter bgrConverter(simulated, device->fd(), format(V4L2_PIX_FMT_BGR24, 320 * 3));
    QImage target(320, 240, QImage::Format_RGB32);
    ASSERT_TRUE(bgrConverter.convert(bgr.data(), bgr.size(), target, error)) << error.german.toStdString();
    // Only the order of the bytes changes on this way, so the pictures must be equal without any
    // tolerance.
    EXPECT_EQ(target.convertToFormat(QImage::Format_RGB888), expected);

    // The first two bytes are the start marker of a JPEG picture and the rest is no valid content,
    // so the data begins like a frame but cannot be decoded.
    std::vector<std::uint8_t> broken(4000, 0x55);
    broken[0] = 0xff;
    broken[1] = 0xd8;
    FrameConverter jpegConverter(simulated, device->fd(), format(V4L2_PIX_FMT_MJPEG, 0));
    EXPECT_FALSE(jpegConverter.convert(broken.data(), broken.size(), target, error));
}

TEST_F(SimulatedDeviceTest, a_busy_user_interface_gets_one_notification_for_the_latest_frame)
{
    VideoStream stream;
    QStringList notified;
    record(stream, &VideoStream::newFrame, notified);
    TranslatedText error;
    ASSERT_TRUE(stream.start(entry(0), {}, error));
    // No events are handled meanwhile, as when the interface thread is busy.
    std::this_thread::sleep_for(600ms);
    const auto delivered = stream.framesDelivered();
    // At 25 frames a second 600 ms bring about 15 frames. Asking for eight leaves time for the
    // start.
    EXPECT_GE(delivered, 8u);
    // The notification arrives only once this thread handles its events. Frames that came
    // meanwhile must not have queued one each, or a busy interface would have to work through them
    // all afterwards.
    QCoreApplication::processEvents();
    EXPECT_EQ(notified.count(), 1);
    const auto shown = readPatternNumber(stream.latestFrame());
    ASSERT_TRUE(shown);
    // Numbers count from zero, so the last frame sent has the number framesSent - 1. Two frames
    // may still be on their way: with 15 sent, a picture numbered 12 or higher passes.
    EXPECT_GE(*shown + 2, simulated.framesSent(0) - 1) << "the notification shows the newest frame, not the first";
}

TEST_F(SimulatedDeviceTest, a_device_in_use_gives_a_message_naming_it)
{
    TranslatedText error;
    VideoStream first;
    ASSERT_TRUE(first.start(entry(0), {}, error));
    VideoStream second;
    EXPECT_FALSE(second.start(entry(0), {}, error));
    EXPECT_TRUE(error.german.contains(QStringLiteral("belegt"))) << error.german.toStdString();
    EXPECT_TRUE(error.german.contains(QStringLiteral("\"Vorlinex Testbild\" (simulated:video0)")))
        << error.german.toStdString();
    // Frees device 0. The next part uses device 1, which is made busy by the simulation and not by
    // another stream.
    first.stop();

    simulated.setBusy(1, true);
    EXPECT_FALSE(second.start(entry(1), {}, error));
    EXPECT_TRUE(error.german.contains(QStringLiteral("belegt")));
    simulated.setBusy(1, false);
    // The same stream object starts after its failed attempts, so a refused start leaves it
    // usable.
    EXPECT_TRUE(second.start(entry(1), {}, error));
}

TEST_F(SimulatedDeviceTest, a_lost_device_is_reported_once_keeps_its_picture_and_comes_back)
{
    const struct {
        const char *name;
        // Switches the fault on or off. Presence is the opposite of a fault, hence the negation in
        // the first case.
        std::function<void(SimulatedVideo &, bool)> fault;
        const char *message;
        // As the English interface shows it, while the log keeps the German.
        const char *english;
    } cases[] = {
        {"unplugged", [](SimulatedVideo &s, bool on) { s.setPresent(0, !on); }, "nicht vorhanden", "is not present"},
        {"read error", [](SimulatedVideo &s, bool on) { s.setReadError(0, on); }, "Lesefehler", "reports a read error"},
        {"stalled", [](SimulatedVideo &s, bool on) { s.setStalled(0, on); }, "seit 0 s keine Bilder",
         "has delivered no pictures for 0 s"},
    };
    // The report comes from the stream's own thread, in the interface's language.
    const test::EnglishCatalogue english;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VideoStream stream;
        QStringList germanLost;
        // record() keeps only the text as shown, so the German one is collected here. Slots run in
        // the order they were connected, so this list is filled by the time the one waited for
        // below is.
        QObject::connect(&stream, &VideoStream::deviceLost,
                         [&germanLost](const TranslatedText &text) { germanLost << text.german; });
        // Both times are below a second, which keeps the test short and is why the message for the
        // stalled device speaks of 0 s.
        stream.setTimeouts(400ms, 150ms);
        QStringList lost;
        QStringList back;
        record(stream, &VideoStream::deviceLost, lost);
        record(stream, &VideoStream::deviceBack, back);
        TranslatedText error;
        ASSERT_TRUE(stream.start(entry(0), {}, error));
        ASSERT_TRUE(waitUntil([&] { return stream.framesDelivered() >= 3; }, 5000));

        c.fault(simulated, true);
        ASSERT_TRUE(waitUntil([&] { return lost.count() > 0; }, 5000));
        EXPECT_TRUE(lost.at(0).contains(QString::fromLatin1(c.english))) << lost.at(0).toStdString();
        ASSERT_EQ(germanLost.count(), 1);
        EXPECT_TRUE(germanLost.at(0).contains(QString::fromLatin1(c.message))) << germanLost.at(0).toStdString();
        EXPECT_TRUE(stream.isLost());
        // Taken while the device is lost, to show that the count stands still until it is back and
        // then goes on from here without starting again.
        const auto before = stream.framesDelivered();
        // Reconnect attempts fail for a while: still one report, and the last picture stays.
        waitUntil([] { return false; }, 1500);
        EXPECT_EQ(lost.count(), 1);
        EXPECT_EQ(stream.framesDelivered(), before);
        EXPECT_FALSE(stream.latestFrame().isNull());
        EXPECT_EQ(back.count(), 0);

        // Only the fault is removed. The stream has to find the device again by itself, without a
        // new start().
        c.fault(simulated, false);
        ASSERT_TRUE(waitUntil([&] { return back.count() == 1; }, 5000));
        EXPECT_FALSE(stream.isLost());
        ASSERT_TRUE(waitUntil([&] { return stream.framesDelivered() >= before + 3; }, 5000)) << "pictures resume";
        EXPECT_EQ(lost.count(), 1);
    }
}

TEST(FrameRateMeter, twenty_five_frames_a_second_settle_at_26)
{
    FrameRateMeter meter;
    QString shown;
    for (int second = 0; second < 8; ++second) {
        for (int frame = 0; frame < 25; ++frame) {
            // An empty result means that the display stays as it is, so shown keeps the last text
            // given. The seconds run from 10 to 17, each text sorting after the one before.
            if (auto text = meter.frame(QStringLiteral("16.12.2026 18:00:%1").arg(10 + second)))
                shown = *text;
        }
    }
    // One more than the 25 frames fed in each second; the leading blank is part of the text.
    EXPECT_EQ(shown, QStringLiteral(" 26"));
}

TEST(FrameRateMeter, a_smaller_time_text_skips_that_second)
{
    FrameRateMeter meter;
    // With no earlier time to compare to, the very first frame gives a text.
    ASSERT_TRUE(meter.frame(QStringLiteral("31.12.2026 23:59:59")));
    // Day-first dates: the new month's first second sorts lower and is not shown.
    EXPECT_FALSE(meter.frame(QStringLiteral("01.01.2027 00:00:00")));
    EXPECT_FALSE(meter.frame(QStringLiteral("01.01.2027 00:00:00")));
    // Frames are still counted while the display is skipped: the one that gave a text and the two
    // that did not.
    EXPECT_EQ(meter.framesThisSecond, 3);
    // This text also sorts before the one of 31 December. It is shown because the comparison is by
    // now with 00:00:00 of the new month, so a skipped second is still remembered.
    EXPECT_TRUE(meter.frame(QStringLiteral("01.01.2027 00:00:01")));
}

class DeviceSourceTest : public ::testing::Test {
protected:
    // An empty directory to list instead of the system's own, so that cameras on the machine
    // running the test do not get into the list.
    QTemporaryDir noDevices;
    VideoDeviceSource source{systemDeviceCalls(), std::make_unique<SimulatedVideo>(2)};
    // Device choices refer to the list, so it has to be read before a test selects anything.
    void SetUp() override { source.listDevices(noDevices.path()); }
};

TEST_F(DeviceSourceTest, instance_selection_formats_and_input_routing)
{
    EXPECT_EQ(source.deviceNames(), (QStringList{"Vorlinex Testbild", "Vorlinex Testbild"}));
    // Both devices have the same name, so only the instance tells them apart: instance 1 is the
    // second one.
    source.selectDevice(0, 1);
    TranslatedText error;
    ASSERT_TRUE(source.connectDevice(error)) << error.german.toStdString();
    EXPECT_EQ(source.stream().entry().path, SimulatedVideo::path(1));
    ASSERT_TRUE(source.connectDevice(error)) << "connect is idempotent";

    source.readLists();
    ASSERT_EQ(source.formats().size(), 2u);
    ASSERT_TRUE(source.applyFormat(1, error)) << error.german.toStdString();
    // The width tells the new format from the old one, as a 640 pixel picture may still be there
    // right after the change.
    ASSERT_TRUE(waitUntil([&] { return source.sample().width() == 1280; }, 5000));
    EXPECT_FALSE(source.applyFormat(2, error));
    EXPECT_TRUE(error.german.contains(QStringLiteral("Format Nr. 2")));
    EXPECT_TRUE(source.isConnected()) << "a refused format leaves the stream running";

    ASSERT_TRUE(source.routeInput(1, error)) << error.german.toStdString();
    // The input changes on device 1, the one selected, while its stream is in use.
    EXPECT_EQ(source.simulated()->currentInput(1), 1);
    ASSERT_TRUE(waitUntil([&] { return !readPatternNumber(source.sample()); }, 5000)) << "the still picture shows";

    source.pause();
    // Read after the pause. In the 300 ms that follow, a running stream would deliver about seven
    // frames.
    const auto paused = source.stream().framesDelivered();
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(source.stream().framesDelivered(), paused);
    // A grab works during the pause and has the size of the format applied before.
    const QImage grabbed = source.grabFrame(error);
    EXPECT_EQ(grabbed.size(), QSize(1280, 720));
    source.run();
    ASSERT_TRUE(waitUntil([&] { return source.stream().framesDelivered() > paused; }, 5000));

    source.disconnectDevice();
    EXPECT_FALSE(source.isConnected());
    EXPECT_EQ(source.grabFrame(error).size(), QSize(1280, 720)) << "the last picture is kept for a grab";
}

TEST_F(DeviceSourceTest, bad_choices_give_messages)
{
    TranslatedText error;
    // Selecting gives no error by itself; a bad choice comes to light when connecting.
    source.selectDevice(5, 0);
    EXPECT_FALSE(source.connectDevice(error));
    EXPECT_TRUE(error.german.contains(QStringLiteral("Nr. 5"))) << error.german.toStdString();
    // Without a connected device the list of formats stays empty, so even the first format is
    // refused.
    source.readLists();
    EXPECT_TRUE(source.formats().empty());
    EXPECT_FALSE(source.applyFormat(0, error));
    // No picture has been received yet, so there is none to fall back on, unlike after a
    // disconnect. The message again names the bad device number.
    EXPECT_TRUE(source.grabFrame(error).isNull());
    EXPECT_TRUE(error.german.contains(QStringLiteral("Nr. 5"))) << error.german.toStdString();

    // The name exists but only twice, so instance 2 is one too many, and the message gives the
    // instance and not the index.
    source.selectDevice(0, 2);
    EXPECT_FALSE(source.connectDevice(error));
    EXPECT_TRUE(error.german.contains(QStringLiteral("Nr. 2"))) << error.german.toStdString();

    // No simulation and an empty directory leave no device at all, which has a message of its own
    // without a number.
    VideoDeviceSource empty(systemDeviceCalls(), nullptr);
    empty.listDevices(noDevices.path());
    empty.selectDevice(0, 0);
    EXPECT_FALSE(empty.connectDevice(error));
    EXPECT_EQ(error.german, QStringLiteral("Kein Video-Gerät vorhanden."));

    // The English interface shows them in English; the log keeps the German.
    const test::EnglishCatalogue english;
    EXPECT_FALSE(empty.connectDevice(error));
    EXPECT_EQ(error.shown, QStringLiteral("No video device present."));
    EXPECT_EQ(error.german, QStringLiteral("Kein Video-Gerät vorhanden."));
    source.selectDevice(5, 0);
    EXPECT_FALSE(source.connectDevice(error));
    // Only the start is compared, up to the bracket that opens the details.
    EXPECT_TRUE(error.shown.startsWith(QStringLiteral("The video device no. 5 is not present (")))
        << error.shown.toStdString();
    EXPECT_TRUE(error.german.startsWith(QStringLiteral("Das Video-Gerät Nr. 5 ist nicht vorhanden (")))
        << error.german.toStdString();
}

} // namespace
