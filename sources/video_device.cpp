/*
 * Finds V4L2 capture devices and wraps one opened device for querying and setting it up. Listing
 * probes each node and yields entries that carry the call interface they were found through, so an
 * opened device sends its requests to the kernel or to the simulation without knowing which. The
 * opened object owns its descriptor and closes it on destruction. Lists are read by rising index
 * until the driver refuses one, so a failure looks like the end of the list, while setters return
 * false and fill in a translated error. Driver answers are not cached; each query asks again.
 */
#include "sources/video_device.h"

#include "sources/simulated_video.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>

namespace vorlinex {

namespace {

// Driver strings sit in fixed-size arrays. The bounded length stops at the array's end even when
// no terminating zero is there.
QString text(const std::uint8_t *chars, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(chars),
                             int(strnlen(reinterpret_cast<const char *>(chars), size)));
}

bool capturesVideo(const v4l2_capability &cap)
{
    // `capabilities` describes the whole physical device, `device_caps` just the opened node. One
    // camera can have several nodes, for instance one for metadata, so the node's own set decides
    // whenever the driver provides it.
    const std::uint32_t caps = cap.capabilities & V4L2_CAP_DEVICE_CAPS ? cap.device_caps : cap.capabilities;
    return caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE);
}

std::optional<VideoDeviceEntry> probe(DeviceCalls &calls, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = calls.open(name.constData(), O_RDWR | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    v4l2_capability cap{};
    const bool ok = retryIoctl(calls, fd, VIDIOC_QUERYCAP, &cap) == 0 && capturesVideo(cap);
    // The descriptor is closed on success and failure alike; listing keeps no device open, and a
    // later open starts afresh from the path.
    calls.close(fd);
    if (!ok)
        return std::nullopt;
    // The entry keeps a plain pointer to `calls`, so that object must outlive the entry and any
    // device opened from it.
    return VideoDeviceEntry{path, text(cap.card, sizeof cap.card), text(cap.bus_info, sizeof cap.bus_info), &calls};
}

} // namespace

std::vector<VideoDeviceEntry> listVideoDevices(DeviceCalls &system, SimulatedVideo *simulated,
                                               const QString &deviceFolder)
{
    std::vector<VideoDeviceEntry> devices;
    static const QRegularExpression node(QStringLiteral("^video(\\d+)$"));
    std::vector<std::pair<int, QString>> nodes;
    // Device nodes are neither regular files nor folders; QDir leaves them out unless System is
    // asked for.
    for (const QString &name : QDir(deviceFolder).entryList(QDir::System | QDir::Files)) {
        const QRegularExpressionMatch match = node.match(name);
        if (match.hasMatch())
            nodes.emplace_back(match.captured(1).toInt(), deviceFolder + QLatin1Char('/') + name);
    }
    // Sorting goes by the number first, so video2 comes before video10, which sorting by name
    // would reverse.
    std::sort(nodes.begin(), nodes.end());
    for (const auto &[number, path] : nodes) {
        if (auto entry = probe(system, path))
            devices.push_back(std::move(*entry));
    }
    // Simulated devices go behind the real ones, so adding them does not shift the indices of real
    // devices. They pass through the same probe, so an unplugged one, whose open fails, is left
    // out.
    if (simulated) {
        for (int i = 0; i < simulated->deviceCount(); ++i) {
            if (auto entry = probe(*simulated, SimulatedVideo::path(i)))
                devices.push_back(std::move(*entry));
        }
    }
    return devices;
}

// Finds the device that has the same card name as device `index` and is number `instance`, from 0,
// among those of that name. With cards A, B, A and index 2, instance 0 gives 0, instance 1 gives 2
// and instance 2 gives nothing.
std::optional<std::size_t> resolveDevice(const std::vector<VideoDeviceEntry> &devices, int index, int instance)
{
    if (index < 0 || std::size_t(index) >= devices.size() || instance < 0)
        return std::nullopt;
    int seen = 0;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        // The count rises just for matching cards, because the right side of && is not evaluated
        // for the others.
        if (devices[i].card == devices[std::size_t(index)].card && seen++ == instance)
            return i;
    }
    return std::nullopt;
}

QString pixelFormatName(std::uint32_t fourcc)
{
    struct Name {
        std::uint32_t fourcc;
        const char *name;
    };
    // Only formats that are the same samples in the same order as the listed name.
    static constexpr Name kNames[] = {
        {V4L2_PIX_FMT_YUYV, "YUY2"},     {V4L2_PIX_FMT_YUV420, "IYUV"},      {V4L2_PIX_FMT_YVU410, "YVU9"},
        {V4L2_PIX_FMT_Y41P, "Y41P"},     {V4L2_PIX_FMT_YVYU, "YVYU"},        {V4L2_PIX_FMT_UYVY, "UYVY"},
        {V4L2_PIX_FMT_YVU420, "YV12"},   {V4L2_PIX_FMT_MJPEG, "MJPG"},       {V4L2_PIX_FMT_JPEG, "IJPG"},
        {V4L2_PIX_FMT_DV, "DVSD"},       {V4L2_PIX_FMT_BGR24, "RGB24"},      {V4L2_PIX_FMT_XBGR32, "RGB32"},
        {V4L2_PIX_FMT_BGR32, "RGB32"},   {V4L2_PIX_FMT_ABGR32, "ARGB32"},    {V4L2_PIX_FMT_RGB565, "RGB565"},
        {V4L2_PIX_FMT_RGB555, "RGB555"}, {V4L2_PIX_FMT_ARGB555, "ARGB1555"}, {V4L2_PIX_FMT_ARGB444, "ARGB4444"},
        {V4L2_PIX_FMT_YUV32, "AYUV"},
    };
    // An unlisted format gives an empty name. Several codes share the name RGB32, so a name cannot
    // be turned back into one code.
    for (const Name &n : kNames) {
        if (n.fourcc == fourcc)
            return QString::fromLatin1(n.name);
    }
    return {};
}

QString formatListText(const StreamFormat &format)
{
    return format.name + QLatin1Char(' ') + QString::number(format.maxWidth) + QLatin1Char('x')
        + QString::number(format.maxHeight);
}

std::unique_ptr<VideoDevice> VideoDevice::open(const VideoDeviceEntry &entry, TranslatedText &error)
{
    const QByteArray name = QFile::encodeName(entry.path);
    const int fd = entry.calls->open(name.constData(), O_RDWR | O_NONBLOCK);
    if (fd < 0) {
        // errno is saved at once, since building the strings of the message may overwrite it.
        const int reason = errno;
        // A temporary device without a descriptor lends its card name and path to the message; its
        // destructor closes nothing because the descriptor is -1.
        error = VideoDevice(entry, -1).describeError(reason);
        return nullptr;
    }
    return std::unique_ptr<VideoDevice>(new VideoDevice(entry, fd));
}

VideoDevice::VideoDevice(VideoDeviceEntry entry, int fd) : entry_(std::move(entry)), fd_(fd)
{
}

VideoDevice::~VideoDevice()
{
    if (fd_ >= 0)
        entry_.calls->close(fd_);
}

int VideoDevice::call(unsigned long request, void *arg) const
{
    return retryIoctl(*entry_.calls, fd_, request, arg);
}

TranslatedText VideoDevice::describeError(int error) const
{
    // Both values go in with one arg() call, so a card name that itself contains %2 is not
    // replaced by the path.
    const QString device = QStringLiteral("\"%1\" (%2)").arg(entry_.card, entry_.path);
    // Codes that all mean a missing device share one message: the node may be gone before the open
    // or the device unplugged afterwards. Codes without a case of their own show the system's
    // text.
    switch (error) {
    case EBUSY:
        return translatedText(tr, QT_TR_NOOP("Das Video-Gerät %1 ist belegt: ein anderes Programm benutzt es gerade."),
                              device);
    case ENODEV:
    case ENOENT:
    case ENXIO: return translatedText(tr, QT_TR_NOOP("Das Video-Gerät %1 ist nicht vorhanden."), device);
    case EIO: return translatedText(tr, QT_TR_NOOP("Das Video-Gerät %1 meldet einen Lesefehler."), device);
    case EACCES:
    case EPERM: return translatedText(tr, QT_TR_NOOP("Keine Berechtigung für das Video-Gerät %1."), device);
    default:
        return translatedText(tr, QT_TR_NOOP("Das Video-Gerät %1 meldet einen Fehler: %2"), device,
                              QString::fromLocal8Bit(std::strerror(error)));
    }
}

// Sizes as width and height pairs, in the driver's order; empty when the driver cannot list them.
std::vector<std::pair<int, int>> VideoDevice::frameSizes(std::uint32_t pixelFormat) const
{
    std::vector<std::pair<int, int>> sizes;
    for (std::uint32_t i = 0;; ++i) {
        v4l2_frmsizeenum size{};
        size.index = i;
        size.pixel_format = pixelFormat;
        if (call(VIDIOC_ENUM_FRAMESIZES, &size) != 0)
            break;
        if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            sizes.emplace_back(int(size.discrete.width), int(size.discrete.height));
        } else {
            // A range: its two ends stand for it.
            sizes.emplace_back(int(size.stepwise.min_width), int(size.stepwise.min_height));
            sizes.emplace_back(int(size.stepwise.max_width), int(size.stepwise.max_height));
            // A stepwise or continuous range is described completely by index 0, so there is
            // nothing more to ask.
            break;
        }
    }
    return sizes;
}

std::vector<StreamFormat> VideoDevice::formats() const
{
    std::vector<StreamFormat> formats;
    for (std::uint32_t i = 0;; ++i) {
        v4l2_fmtdesc desc{};
        desc.index = i;
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (call(VIDIOC_ENUM_FMT, &desc) != 0)
            break;
        StreamFormat format{desc.pixelformat, pixelFormatName(desc.pixelformat), 0, 0};
        for (const auto &[w, h] : frameSizes(desc.pixelformat)) {
            // The largest area wins, not the largest width, and the first of equal areas stays.
            // 1280x720 with 921600 pixels beats 1024x768 with 786432. The products are 64-bit so
            // that large sizes cannot overflow.
            if (qint64(w) * h > qint64(format.maxWidth) * format.maxHeight) {
                format.maxWidth = w;
                format.maxHeight = h;
            }
        }
        if (format.maxWidth == 0) {
            // A driver without size lists: its size for this format.
            v4l2_format probe{};
            probe.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            probe.fmt.pix.pixelformat = desc.pixelformat;
            // TRY_FMT adjusts a size to what the driver supports without changing the device, so
            // an oversized request comes back as its largest one. If this fails too, the format is
            // still listed, with size 0x0.
            probe.fmt.pix.width = 16384;
            probe.fmt.pix.height = 16384;
            if (call(VIDIOC_TRY_FMT, &probe) == 0) {
                format.maxWidth = int(probe.fmt.pix.width);
                format.maxHeight = int(probe.fmt.pix.height);
            }
        }
        formats.push_back(format);
    }
    return formats;
}

// Intervals are seconds per frame as a fraction, so 1/30 means 30 frames per second. For a range
// the two ends are returned, the shortest interval, which is the highest rate, first.
std::vector<FrameInterval> VideoDevice::frameIntervals(std::uint32_t pixelFormat, int width, int height) const
{
    std::vector<FrameInterval> intervals;
    for (std::uint32_t i = 0;; ++i) {
        v4l2_frmivalenum interval{};
        interval.index = i;
        interval.pixel_format = pixelFormat;
        interval.width = std::uint32_t(width);
        interval.height = std::uint32_t(height);
        if (call(VIDIOC_ENUM_FRAMEINTERVALS, &interval) != 0)
            break;
        if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            intervals.push_back({interval.discrete.numerator, interval.discrete.denominator});
        } else {
            intervals.push_back({interval.stepwise.min.numerator, interval.stepwise.min.denominator});
            intervals.push_back({interval.stepwise.max.numerator, interval.stepwise.max.denominator});
            break;
        }
    }
    return intervals;
}

// On failure the three output values stay untouched.
bool VideoDevice::currentFormat(std::uint32_t &pixelFormat, int &width, int &height) const
{
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (call(VIDIOC_G_FMT, &format) != 0)
        return false;
    pixelFormat = format.fmt.pix.pixelformat;
    width = int(format.fmt.pix.width);
    height = int(format.fmt.pix.height);
    return true;
}

// Starts from the current format, so fields not set here keep the driver's values, and a
// `pixelFormat` of 0 keeps the current one. The driver may adjust the size and still report
// success; currentFormat() tells what is really in force.
bool VideoDevice::setFormat(std::uint32_t pixelFormat, int width, int height, TranslatedText &error)
{
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (call(VIDIOC_G_FMT, &format) != 0) {
        error = describeError(errno);
        return false;
    }
    if (pixelFormat)
        format.fmt.pix.pixelformat = pixelFormat;
    format.fmt.pix.width = std::uint32_t(width);
    format.fmt.pix.height = std::uint32_t(height);
    format.fmt.pix.field = V4L2_FIELD_ANY;
    // Zero lets the driver work out the line length; the value just read belongs to the old width.
    format.fmt.pix.bytesperline = 0;
    if (call(VIDIOC_S_FMT, &format) != 0) {
        error = describeError(errno);
        return false;
    }
    return true;
}

std::optional<FrameInterval> VideoDevice::frameInterval() const
{
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Without the TIMEPERFRAME flag the driver does not support the interval field, so its content
    // is not used.
    if (call(VIDIOC_G_PARM, &parm) != 0 || !(parm.parm.capture.capability & V4L2_CAP_TIMEPERFRAME))
        return std::nullopt;
    return FrameInterval{parm.parm.capture.timeperframe.numerator, parm.parm.capture.timeperframe.denominator};
}

// The driver may pick the nearest interval it supports and still succeed; frameInterval() reads
// back the one chosen.
bool VideoDevice::setFrameInterval(FrameInterval interval, TranslatedText &error)
{
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    parm.parm.capture.timeperframe = {interval.numerator, interval.denominator};
    if (call(VIDIOC_S_PARM, &parm) != 0) {
        error = describeError(errno);
        return false;
    }
    return true;
}

// The position in the list is the input index that setInput() takes and currentInput() returns.
QStringList VideoDevice::inputs() const
{
    QStringList names;
    for (std::uint32_t i = 0;; ++i) {
        v4l2_input input{};
        input.index = i;
        if (call(VIDIOC_ENUMINPUT, &input) != 0)
            break;
        names << text(input.name, sizeof input.name);
    }
    return names;
}

int VideoDevice::currentInput() const
{
    int input = -1;
    return call(VIDIOC_G_INPUT, &input) == 0 ? input : -1;
}

bool VideoDevice::setInput(int index, TranslatedText &error)
{
    if (call(VIDIOC_S_INPUT, &index) != 0) {
        error = describeError(errno);
        return false;
    }
    return true;
}

QStringList VideoDevice::standards() const
{
    QStringList names;
    for (std::uint32_t i = 0;; ++i) {
        v4l2_standard standard{};
        standard.index = i;
        if (call(VIDIOC_ENUMSTD, &standard) != 0)
            break;
        names << text(standard.name, sizeof standard.name);
    }
    return names;
}

// The driver reports a standard as a bit set, so the list is searched for the entry with exactly
// that set. A set equal to no entry ends at the first refused index and gives -1, as does a device
// without standards.
int VideoDevice::currentStandard() const
{
    v4l2_std_id current = 0;
    if (call(VIDIOC_G_STD, &current) != 0)
        return -1;
    for (std::uint32_t i = 0;; ++i) {
        v4l2_standard standard{};
        standard.index = i;
        if (call(VIDIOC_ENUMSTD, &standard) != 0)
            return -1;
        if (standard.id == current)
            return int(i);
    }
}

bool VideoDevice::setStandard(int index, TranslatedText &error)
{
    v4l2_standard standard{};
    standard.index = std::uint32_t(index);
    // S_STD wants the bit set, not the index, so the entry is looked up first. If the lookup fails
    // the second call is skipped, and errno belongs to the call that failed.
    if (call(VIDIOC_ENUMSTD, &standard) != 0 || call(VIDIOC_S_STD, &standard.id) != 0) {
        error = describeError(errno);
        return false;
    }
    return true;
}

std::vector<DeviceControl> VideoDevice::controls() const
{
    std::vector<DeviceControl> controls;
    v4l2_queryctrl query{};
    // With this flag the driver answers with the first control whose id is higher than the given
    // one, so the walk starts below them all and ends when none is left.
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (call(VIDIOC_QUERYCTRL, &query) == 0) {
        const std::uint32_t id = query.id;
        const bool shown = !(query.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY));
        DeviceControl control;
        control.id = id;
        control.name = text(query.name, sizeof query.name);
        control.minimum = query.minimum;
        control.maximum = query.maximum;
        // A step below 1 is raised to 1, so users of the list can divide by it or count with it.
        control.step = std::max(1, query.step);
        control.defaultValue = query.default_value;
        bool known = true;
        switch (query.type) {
        case V4L2_CTRL_TYPE_INTEGER: control.kind = DeviceControl::Kind::Integer; break;
        case V4L2_CTRL_TYPE_BOOLEAN: control.kind = DeviceControl::Kind::Boolean; break;
        case V4L2_CTRL_TYPE_MENU:
        case V4L2_CTRL_TYPE_INTEGER_MENU:
            control.kind = DeviceControl::Kind::Menu;
            // The menu is filled from 0 so that a position in it equals the control's value.
            // Values below the minimum and those the driver skips become empty entries: a minimum
            // of 1 and a maximum of 3 give four entries, the first empty.
            for (int i = 0; i <= query.maximum; ++i) {
                v4l2_querymenu item{};
                item.id = id;
                item.index = std::uint32_t(i);
                if (i < query.minimum || call(VIDIOC_QUERYMENU, &item) != 0)
                    control.menu << QString();
                else if (query.type == V4L2_CTRL_TYPE_MENU)
                    control.menu << text(item.name, sizeof item.name);
                else
                    control.menu << QString::number(item.value);
            }
            break;
        case V4L2_CTRL_TYPE_BUTTON: control.kind = DeviceControl::Kind::Button; break;
        default: known = false; break;
        }
        if (shown && known) {
            v4l2_control value{id, 0};
            // A button has no value to read and keeps 0. Any other control whose value cannot be
            // read is left out of the list.
            if (control.kind == DeviceControl::Kind::Button || call(VIDIOC_G_CTRL, &value) == 0) {
                control.value = value.value;
                controls.push_back(control);
            }
        }
        // The driver has overwritten the structure, including the id, so it is cleared and the
        // flag set again. Without the flag the next call would ask for this same control forever.
        // This runs for skipped controls too, or the walk would stop advancing.
        query = {};
        query.id = id | V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return controls;
}

// Depending on the driver, a value outside the control's range is either refused or moved to the
// nearest limit with success reported.
bool VideoDevice::setControl(std::uint32_t id, int value, TranslatedText &error)
{
    v4l2_control control{id, value};
    if (call(VIDIOC_S_CTRL, &control) != 0) {
        error = describeError(errno);
        return false;
    }
    return true;
}

} // namespace vorlinex
