/*
 * Plays V4L2 capture devices inside the process, down to the errno values. No thread makes frames:
 * a stream only remembers when its next frame is due, poll() waits for that moment, and
 * VIDIOC_DQBUF draws the picture into the oldest queued buffer. A caller opens a path, picks a
 * format, requests and maps buffers, queues them and starts the stream. mutex_ guards the devices
 * and handles, and changed_ wakes a waiting poll() when their state may have changed.
 */
#include "sources/simulated_video.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <turbojpeg.h>
#include <unistd.h>

namespace vorlinex {

namespace {

// Whole microseconds: a rate that does not divide a million is rounded down, so 30 frames a second
// would give 33333.
constexpr auto kFramePeriod = std::chrono::microseconds(1000000 / kPatternFramesPerSecond);
// With eight buffers the highest mapping offset is 7 * 2^26 = 469762048, which still fits the
// 32-bit m.offset of v4l2_buffer.
constexpr std::uint32_t kMaxBuffers = 8;
// Each buffer's mapping offset is a multiple of this, so that the offset names the buffer.
constexpr off_t kOffsetStride = off_t(1) << 26;
constexpr int kJpegQuality = 90;
const char *const kPathPrefix = "simulated:video";

struct ControlInfo {
    std::uint32_t id;
    std::uint32_t type;
    const char *name;
    std::int32_t minimum;
    std::int32_t maximum;
    std::int32_t defaultValue;
};

// Device::controls keeps its values in this order, so an index found here also picks the device's
// value. The entries need not be sorted by id.
constexpr std::array<ControlInfo, 4> kControls{{
    {V4L2_CID_BRIGHTNESS, V4L2_CTRL_TYPE_INTEGER, "Brightness", 0, 255, 128},
    {V4L2_CID_CONTRAST, V4L2_CTRL_TYPE_INTEGER, "Contrast", 0, 63, 32},
    {SimulatedVideo::kBooleanControl, V4L2_CTRL_TYPE_BOOLEAN, "White Balance, Automatic", 0, 1, 1},
    {SimulatedVideo::kMenuControl, V4L2_CTRL_TYPE_MENU, "Power Line Frequency", 0, 2, 1},
}};
// The header's ids must equal the kernel's; a mismatch stops the build.
static_assert(SimulatedVideo::kBooleanControl == V4L2_CID_AUTO_WHITE_BALANCE);
static_assert(SimulatedVideo::kMenuControl == V4L2_CID_POWER_LINE_FREQUENCY);
// The position is the menu value, so the entries must cover the control's range of 0 to 2.
constexpr std::array<const char *, 3> kPowerLineMenu{"Disabled", "50 Hz", "60 Hz"};
// sendFrame() relies on this order: input 0 moves, input 1 stands still.
constexpr std::array<const char *, 2> kInputs{"Testbild bewegt", "Testbild still"};

// Cuts a long name to size - 1 bytes, so a 32-byte field keeps 31 and a final zero. strncpy does
// not terminate a string it cuts, hence the explicit last byte; `size` must be at least 1.
void copyName(std::uint8_t *target, std::size_t size, const char *name)
{
    std::strncpy(reinterpret_cast<char *>(target), name, size - 1);
    target[size - 1] = 0;
}

// White gives y = (220 * 255 + 128) / 256 + 16 = 235 with u = v = 128; pure red gives 82, 91 and
// 240.
std::array<std::uint8_t, 3> toYuv(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // BT.601 in the limited range, as cameras send YUYV.
    const int y = (66 * r + 129 * g + 25 * b + 128) / 256 + 16;
    const int u = (-38 * r - 74 * g + 112 * b + 128) / 256 + 128;
    const int v = (112 * r - 94 * g - 18 * b + 128) / 256 + 128;
    auto clamp = [](int value) { return std::uint8_t(std::clamp(value, 0, 255)); };
    return {clamp(y), clamp(u), clamp(v)};
}

// Clips the rectangle to the frame and rounds both edges down to even columns, because four bytes
// Y U Y V describe two pixels with one shared colour. x = 5 with width 4 paints columns 4 to 7; x
// = 4 with width 1 paints nothing. Rows follow each other without padding, width * 2 bytes each.
void fillYuyv(std::uint8_t *frame, int width, int height, const PatternRect &r)
{
    const int left = std::clamp(r.x, 0, width) & ~1;
    const int right = std::clamp(r.x + r.width, 0, width) & ~1;
    const int top = std::clamp(r.y, 0, height);
    const int bottom = std::clamp(r.y + r.height, 0, height);
    const auto yuv = toYuv(r.red, r.green, r.blue);
    const std::uint8_t pair[4] = {yuv[0], yuv[1], yuv[0], yuv[2]};
    for (int y = top; y < bottom; ++y) {
        std::uint8_t *p = frame + (std::size_t(y) * std::size_t(width) + std::size_t(left)) * 2;
        for (int x = left; x < right; x += 2, p += 4)
            std::memcpy(p, pair, 4);
    }
}

// Puts the bars back where a rectangle was drawn over them.
void restoreYuyv(std::uint8_t *frame, const std::uint8_t *background, int width, int height, const PatternRect &r)
{
    // The edges must be rounded exactly as in fillYuyv(), or a strip of the old rectangle would
    // stay behind.
    const int left = std::clamp(r.x, 0, width) & ~1;
    const int right = std::clamp(r.x + r.width, 0, width) & ~1;
    const int top = std::clamp(r.y, 0, height);
    const int bottom = std::clamp(r.y + r.height, 0, height);
    for (int y = top; y < bottom; ++y) {
        const std::size_t at = (std::size_t(y) * std::size_t(width) + std::size_t(left)) * 2;
        std::memcpy(frame + at, background + at, std::size_t(right - left) * 2);
    }
}

} // namespace

// The state of one device, shared by all handles opened on it. bytesUsed, sequence, flags and
// drawn run parallel to buffers, and VIDIOC_REQBUFS sizes them together.
struct SimulatedVideo::Device {
    // While false, open() gives ENOENT, ioctl() and mmap() give ENODEV and poll() reports POLLERR.
    // Handles stay open and work again once it is true.
    bool present = true;
    // VIDIOC_DQBUF fails with EIO before it takes a buffer, while poll() still reports due frames
    // as ready.
    bool readError = false;
    // No frame comes due, so poll() runs into its timeout. nextFrame stands still meanwhile, so
    // the frame number jumps over the missed periods afterwards.
    bool stalled = false;
    // Refuses VIDIOC_S_FMT and VIDIOC_REQBUFS with EBUSY, even to the owner; a running stream goes
    // on.
    bool busy = false;
    std::size_t format = 0;
    int input = 0;
    std::array<std::int32_t, kControls.size()> controls{};

    // -1 while there are no buffers. Other handles can still use controls and inputs but get EBUSY
    // from the buffer and stream requests.
    int owner = -1; // the handle that holds the buffers
    bool streaming = false;
    std::vector<std::vector<std::uint8_t>> buffers;
    std::vector<std::uint32_t> bytesUsed;
    std::vector<std::uint32_t> sequence;
    // V4L2_BUF_FLAG_QUEUED or 0 for each buffer.
    std::vector<std::uint32_t> flags;
    // What each YUYV buffer holds over the bars, so that the next frame in it
    // only repaints those places; nothing while it holds no bars yet.
    std::vector<std::optional<std::vector<PatternRect>>> drawn;
    std::deque<std::uint32_t> queued; // waiting for a frame
    std::deque<std::uint32_t> done;   // filled, waiting to be dequeued
    // Set when a stream starts, then moved on by whole periods, so late callers do not shift the
    // rhythm.
    Clock::time_point nextFrame;
    std::uint32_t number = 0; // the next frame's number; it goes on across streams
    // Counts the pictures drawn, while `number` also counts the dropped ones.
    std::uint32_t sent = 0;

    std::vector<std::uint8_t> background; // the YUYV bars of the current format
    tjhandle compressor = nullptr;

    Device()
    {
        for (std::size_t i = 0; i < kControls.size(); ++i)
            controls[i] = kControls[i].defaultValue;
    }
    ~Device()
    {
        if (compressor)
            tjDestroy(compressor);
    }
};

std::vector<SimulatedFormat> SimulatedVideo::defaultFormats()
{
    return {{V4L2_PIX_FMT_YUYV, 640, 480}, {V4L2_PIX_FMT_MJPEG, 1280, 720}};
}

// `formats` must not be empty: each device starts with entry 0, which VIDIOC_G_FMT reads without a
// check. The devices share this one list.
SimulatedVideo::SimulatedVideo(int deviceCount, std::vector<SimulatedFormat> formats) : formats_(std::move(formats))
{
    for (int i = 0; i < deviceCount; ++i)
        devices_.push_back(std::make_unique<Device>());
}

// Closes the descriptors callers left open. Buffer memory goes with the devices, so mapped
// addresses must not be used after this.
SimulatedVideo::~SimulatedVideo()
{
    for (const Handle &handle : handles_)
        ::close(handle.fd);
}

QString SimulatedVideo::path(int index)
{
    return QString::fromLatin1(kPathPrefix) + QString::number(index);
}

// Unset or not a number means no devices; -3 gives 0 and 100 gives 64.
int SimulatedVideo::countFromEnvironment()
{
    bool number = false;
    const int count = qEnvironmentVariableIntValue("VORLINEX_SIMULATED_VIDEO", &number);
    return number ? std::clamp(count, 0, 64) : 0;
}

// The member pointer picks the switch. at() throws std::out_of_range for an unknown index. The
// notify lets a waiting poll() notice a removed device or an ended stall before its timeout.
void SimulatedVideo::setFault(int index, bool Device::*fault, bool on)
{
    const std::lock_guard lock(mutex_);
    devices_.at(std::size_t(index)).get()->*fault = on;
    changed_.notify_all();
}

void SimulatedVideo::setPresent(int index, bool present)
{
    setFault(index, &Device::present, present);
}

void SimulatedVideo::setReadError(int index, bool on)
{
    setFault(index, &Device::readError, on);
}

void SimulatedVideo::setStalled(int index, bool on)
{
    setFault(index, &Device::stalled, on);
}

void SimulatedVideo::setBusy(int index, bool on)
{
    setFault(index, &Device::busy, on);
}

std::uint32_t SimulatedVideo::framesSent(int index) const
{
    const std::lock_guard lock(mutex_);
    return devices_.at(std::size_t(index))->sent;
}

int SimulatedVideo::currentInput(int index) const
{
    const std::lock_guard lock(mutex_);
    return devices_.at(std::size_t(index))->input;
}

// An unknown id gives 0, the same as a control that is set to 0.
std::int32_t SimulatedVideo::controlValue(int index, std::uint32_t id) const
{
    const std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        if (kControls[i].id == id)
            return devices_.at(std::size_t(index))->controls[i];
    }
    return 0;
}

int SimulatedVideo::fail(int error)
{
    errno = error;
    return -1;
}

// Needs mutex_ held by the caller. `handle` may be null; otherwise it receives a pointer into
// handles_, to be used only under that same lock. It is left untouched when the descriptor is
// unknown.
SimulatedVideo::Device *SimulatedVideo::deviceOf(int fd, Handle **handle)
{
    for (Handle &h : handles_) {
        if (h.fd == fd) {
            if (handle)
                *handle = &h;
            return devices_[std::size_t(h.device)].get();
        }
    }
    return nullptr;
}

// Accepts the prefix followed by a number and nothing else: "simulated:video1" opens device 1,
// while a bare prefix or "simulated:video1x" gives ENOENT. A device can be opened several times,
// and the flags are ignored.
int SimulatedVideo::open(const char *path, int)
{
    const std::lock_guard lock(mutex_);
    const std::size_t prefix = std::strlen(kPathPrefix);
    if (std::strncmp(path, kPathPrefix, prefix) != 0)
        return fail(ENOENT);
    char *end = nullptr;
    const long index = std::strtol(path + prefix, &end, 10);
    if (end == path + prefix || *end || index < 0 || index >= long(devices_.size())
        || !devices_[std::size_t(index)]->present)
        return fail(ENOENT);
    // A real descriptor, so that the number is the process's own and nothing else answers to it.
    const int fd = eventfd(0, EFD_CLOEXEC);
    // errno already holds the reason from eventfd().
    if (fd < 0)
        return -1;
    handles_.push_back({fd, int(index)});
    return fd;
}

int SimulatedVideo::close(int fd)
{
    const std::lock_guard lock(mutex_);
    const auto it = std::find_if(handles_.begin(), handles_.end(), [fd](const Handle &h) { return h.fd == fd; });
    if (it == handles_.end())
        return fail(EBADF);
    Device &device = *devices_[std::size_t(it->device)];
    // Only the owner's close stops the stream and frees the memory, after which its mapped
    // addresses are dangling. The close of another handle leaves the stream running.
    if (device.owner == fd) {
        device.owner = -1;
        device.streaming = false;
        device.buffers.clear();
        device.queued.clear();
        device.done.clear();
    }
    // The handle is forgotten before the descriptor is closed, so a poll() woken by the notify
    // finds nothing for this number and fails with EBADF.
    handles_.erase(it);
    changed_.notify_all();
    return ::close(fd);
}

// Hands out the buffer's own memory instead of a new mapping. The address stays valid until
// VIDIOC_REQBUFS or the owner's close frees the buffers.
void *SimulatedVideo::mmap(std::size_t length, int, int, int fd, off_t offset)
{
    const std::lock_guard lock(mutex_);
    Device *device = deviceOf(fd);
    if (!device) {
        errno = EBADF;
        return MAP_FAILED;
    }
    const auto index = std::size_t(offset / kOffsetStride);
    if (!device->present) {
        errno = ENODEV;
        return MAP_FAILED;
    }
    // Offset 2 * 2^26 = 134217728 names buffer 2; one byte more is refused. A length below the
    // buffer's size is accepted.
    if (device->owner != fd || offset % kOffsetStride || index >= device->buffers.size()
        || length > device->buffers[index].size()) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    return device->buffers[index].data();
}

int SimulatedVideo::munmap(void *address, std::size_t)
{
    const std::lock_guard lock(mutex_);
    // The memory belongs to the device until its buffers are freed; unmapping only forgets the address.
    for (const auto &device : devices_) {
        for (const auto &buffer : device->buffers) {
            if (buffer.data() == address)
                return 0;
        }
    }
    // Buffers freed with their handle's close were unmapped already in effect.
    return address ? 0 : fail(EINVAL);
}

// poll() and VIDIOC_DQBUF both ask here, so a frame that poll() announces can be dequeued unless
// the state changes in between. Needs mutex_ held.
bool SimulatedVideo::frameDue(const Device &device) const
{
    return device.streaming && !device.stalled && !device.queued.empty() && Clock::now() >= device.nextFrame;
}

// Draws the picture for device.number into the buffer and records its size and number. The caller
// chooses the buffer and advances the number afterwards.
void SimulatedVideo::sendFrame(Device &device, std::uint32_t index)
{
    const SimulatedFormat &format = formats_[device.format];
    const PatternKind kind = device.input == 0 ? PatternKind::Moving : PatternKind::Still;
    std::vector<std::uint8_t> &buffer = device.buffers[index];
    if (format.pixelFormat == V4L2_PIX_FMT_MJPEG) {
        // Created at the first JPEG frame and kept for the device's lifetime.
        if (!device.compressor)
            device.compressor = tjInitCompress();
        const QImage frame = patternImage(kind, device.number, format.width, format.height);
        unsigned char *out = buffer.data();
        // Goes in as the capacity and comes back as the length of the JPEG. TJFLAG_NOREALLOC keeps
        // the library writing into this buffer, which works because sizeimage is at least
        // tjBufSize(), the worst case.
        unsigned long size = buffer.size();
        tjCompress2(device.compressor, frame.constBits(), format.width, int(frame.bytesPerLine()), format.height,
                    TJPF_RGB, &out, &size, TJSAMP_422, kJpegQuality, TJFLAG_NOREALLOC | TJFLAG_FASTDCT);
        device.bytesUsed[index] = std::uint32_t(size);
    } else {
        const std::size_t size = std::size_t(format.width) * std::size_t(format.height) * 2;
        // Drawn at first use and shared by the device's buffers. A format change empties it,
        // because the size alone cannot tell 640x480 from 480x640.
        if (device.background.size() != size) {
            device.background.assign(size, 0);
            for (const PatternRect &r : patternBackground(format.width, format.height))
                fillYuyv(device.background.data(), format.width, format.height, r);
        }
        std::optional<std::vector<PatternRect>> &drawn = device.drawn[index];
        // A new buffer gets the whole background once; a reused one only has its last rectangles
        // covered again.
        if (!drawn) {
            std::memcpy(buffer.data(), device.background.data(), size);
        } else {
            // The old rectangles are all removed before a new one is drawn, since restoring later
            // would erase new ones where they overlap.
            for (const PatternRect &r : *drawn)
                restoreYuyv(buffer.data(), device.background.data(), format.width, format.height, r);
        }
        drawn = patternForeground(kind, device.number, format.width, format.height);
        for (const PatternRect &r : *drawn)
            fillYuyv(buffer.data(), format.width, format.height, r);
        device.bytesUsed[index] = std::uint32_t(size);
    }
    device.sequence[index] = device.number;
    ++device.sent;
}

// Only waits and reports; the frame itself is drawn by the VIDIOC_DQBUF that follows. A device
// that is gone or not streaming, or a handle that is not the owner, gets POLLERR at once with
// result 1.
int SimulatedVideo::poll(int fd, short events, short &returned, int timeoutMs)
{
    std::unique_lock lock(mutex_);
    // A negative timeout counts as 0, so the call looks once and returns.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    returned = 0;
    for (;;) {
        // Looked up again in each round, because the wait releases mutex_ and another thread may
        // close the handle meanwhile.
        Device *device = deviceOf(fd);
        if (!device)
            return fail(EBADF);
        if (!device->present || !device->streaming || device->owner != fd) {
            returned = POLLERR;
            return 1;
        }
        if (!device->done.empty() || frameDue(*device)) {
            returned = short(events & (POLLIN | POLLRDNORM));
            return 1;
        }
        const bool waiting = !device->stalled && !device->queued.empty();
        // With a buffer queued, the wait ends when the next frame is due, even if the deadline is
        // later. Stalled or without queued buffers there is no such time, and only a notify or the
        // deadline ends it.
        const Clock::time_point until = waiting ? std::min(deadline, device->nextFrame) : deadline;
        if (Clock::now() >= deadline)
            return 0;
        changed_.wait_until(lock, until);
    }
}

// Holds mutex_ for the whole request, including the drawing of a frame, so calls on the other
// devices wait as well.
int SimulatedVideo::ioctl(int fd, unsigned long request, void *arg)
{
    const std::lock_guard lock(mutex_);
    Handle *handle = nullptr;
    Device *device = deviceOf(fd, &handle);
    if (!device)
        return fail(EBADF);
    if (!device->present)
        return fail(ENODEV);
    const int result = handleIoctl(*device, *handle, request, arg);
    // Sent after failed requests too; a woken poll() simply checks again and goes back to waiting.
    changed_.notify_all();
    return result;
}

// Runs with mutex_ held by ioctl(), so it must call itself and not ioctl() for a nested request,
// which would lock the mutex a second time.
int SimulatedVideo::handleIoctl(Device &device, Handle &handle, unsigned long request, void *arg)
{
    switch (request) {
    case VIDIOC_QUERYCAP: {
        auto *cap = static_cast<v4l2_capability *>(arg);
        *cap = {};
        copyName(cap->driver, sizeof cap->driver, "vorlinex_sim");
        copyName(cap->card, sizeof cap->card, kCardName);
        const std::string bus = "platform:vorlinex-sim-" + std::to_string(handle.device);
        copyName(cap->bus_info, sizeof cap->bus_info, bus.c_str());
        cap->version = 0x050a00;
        cap->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        cap->capabilities = cap->device_caps | V4L2_CAP_DEVICE_CAPS;
        return 0;
    }
    case VIDIOC_ENUM_FMT: {
        auto *desc = static_cast<v4l2_fmtdesc *>(arg);
        if (desc->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || desc->index >= formats_.size())
            return fail(EINVAL);
        // Saved first, because clearing the structure wipes the caller's index.
        const std::uint32_t index = desc->index;
        *desc = {};
        desc->index = index;
        desc->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        desc->pixelformat = formats_[index].pixelFormat;
        const bool jpeg = desc->pixelformat == V4L2_PIX_FMT_MJPEG;
        desc->flags = jpeg ? V4L2_FMT_FLAG_COMPRESSED : 0;
        copyName(desc->description, sizeof desc->description, jpeg ? "Motion-JPEG" : "YUYV 4:2:2");
        return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
        auto *size = static_cast<v4l2_frmsizeenum *>(arg);
        // Finds the first entry with this pixel format, so a format offers one size, at index 0.
        const auto it = std::find_if(formats_.begin(), formats_.end(),
                                     [size](const SimulatedFormat &f) { return f.pixelFormat == size->pixel_format; });
        if (it == formats_.end() || size->index != 0)
            return fail(EINVAL);
        size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
        size->discrete = {std::uint32_t(it->width), std::uint32_t(it->height)};
        return 0;
    }
    case VIDIOC_ENUM_FRAMEINTERVALS: {
        auto *interval = static_cast<v4l2_frmivalenum *>(arg);
        const auto it = std::find_if(formats_.begin(), formats_.end(), [interval](const SimulatedFormat &f) {
            return f.pixelFormat == interval->pixel_format && std::uint32_t(f.width) == interval->width
                && std::uint32_t(f.height) == interval->height;
        });
        if (it == formats_.end() || interval->index != 0)
            return fail(EINVAL);
        interval->type = V4L2_FRMIVAL_TYPE_DISCRETE;
        interval->discrete = {1, kPatternFramesPerSecond};
        return 0;
    }
    case VIDIOC_G_FMT:
    case VIDIOC_S_FMT:
    case VIDIOC_TRY_FMT: {
        auto *format = static_cast<v4l2_format *>(arg);
        if (format->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return fail(EINVAL);
        std::size_t chosen = device.format;
        if (request != VIDIOC_G_FMT) {
            const auto it = std::find_if(formats_.begin(), formats_.end(), [format](const SimulatedFormat &f) {
                return f.pixelFormat == format->fmt.pix.pixelformat;
            });
            // Only the pixel format decides; the requested size is ignored and an unknown format
            // becomes entry 0 instead of an error. Callers must read back what they got.
            chosen = it == formats_.end() ? 0 : std::size_t(it - formats_.begin());
        }
        if (request == VIDIOC_S_FMT) {
            // Existing buffers were sized for the old format, so the format stays fixed until they
            // are released, even for their owner.
            if (device.busy || device.owner >= 0)
                return fail(EBUSY);
            if (device.format != chosen)
                device.background.clear();
            device.format = chosen;
        }
        const SimulatedFormat &f = formats_[chosen];
        format->fmt.pix = {};
        format->fmt.pix.width = std::uint32_t(f.width);
        format->fmt.pix.height = std::uint32_t(f.height);
        format->fmt.pix.pixelformat = f.pixelFormat;
        format->fmt.pix.field = V4L2_FIELD_NONE;
        const bool jpeg = f.pixelFormat == V4L2_PIX_FMT_MJPEG;
        format->fmt.pix.bytesperline = jpeg ? 0 : std::uint32_t(f.width * 2);
        // YUYV at 640x480 needs 640 * 480 * 2 = 614400 bytes. For JPEG this is an upper limit, and
        // bytesused later tells the real length.
        format->fmt.pix.sizeimage = std::uint32_t(
            jpeg ? std::max<unsigned long>(tjBufSize(f.width, f.height, TJSAMP_422), std::size_t(f.width) * f.height)
                 : std::size_t(f.width) * f.height * 2);
        format->fmt.pix.colorspace = jpeg ? V4L2_COLORSPACE_JPEG : V4L2_COLORSPACE_SMPTE170M;
        return 0;
    }
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: {
        auto *parm = static_cast<v4l2_streamparm *>(arg);
        if (parm->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return fail(EINVAL);
        // The rate is fixed: setting it succeeds, but the answer carries the device's own interval
        // whatever was asked.
        parm->parm.capture = {};
        parm->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
        parm->parm.capture.timeperframe = {1, kPatternFramesPerSecond};
        parm->parm.capture.readbuffers = 0;
        return 0;
    }
    case VIDIOC_ENUMINPUT: {
        auto *input = static_cast<v4l2_input *>(arg);
        if (input->index >= kInputs.size())
            return fail(EINVAL);
        const std::uint32_t index = input->index;
        *input = {};
        input->index = index;
        copyName(input->name, sizeof input->name, kInputs[index]);
        input->type = V4L2_INPUT_TYPE_CAMERA;
        return 0;
    }
    case VIDIOC_G_INPUT: *static_cast<int *>(arg) = device.input; return 0;
    case VIDIOC_S_INPUT: {
        const int input = *static_cast<int *>(arg);
        if (input < 0 || input >= int(kInputs.size()))
            return fail(EINVAL);
        device.input = input;
        return 0;
    }
    case VIDIOC_QUERYCTRL: {
        auto *query = static_cast<v4l2_queryctrl *>(arg);
        const bool next = query->id & V4L2_CTRL_FLAG_NEXT_CTRL;
        const std::uint32_t id = query->id & ~(V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
        const ControlInfo *found = nullptr;
        for (const ControlInfo &c : kControls) {
            // With the NEXT flag the search takes the smallest id above the given one. Starting
            // from 0 and passing each found id back walks through the controls in id order, and
            // the query after the last one gives EINVAL.
            if (next ? c.id > id && (!found || c.id < found->id) : c.id == id)
                found = &c;
        }
        if (!found)
            return fail(EINVAL);
        *query = {};
        query->id = found->id;
        query->type = found->type;
        copyName(query->name, sizeof query->name, found->name);
        query->minimum = found->minimum;
        query->maximum = found->maximum;
        query->step = 1;
        query->default_value = found->defaultValue;
        return 0;
    }
    case VIDIOC_QUERYMENU: {
        auto *menu = static_cast<v4l2_querymenu *>(arg);
        // Index 1 gives "50 Hz"; index 3 gives EINVAL, which ends an enumeration.
        if (menu->id != kMenuControl || menu->index >= kPowerLineMenu.size())
            return fail(EINVAL);
        copyName(menu->name, sizeof menu->name, kPowerLineMenu[menu->index]);
        return 0;
    }
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL: {
        auto *control = static_cast<v4l2_control *>(arg);
        for (std::size_t i = 0; i < kControls.size(); ++i) {
            if (kControls[i].id != control->id)
                continue;
            if (request == VIDIOC_G_CTRL) {
                control->value = device.controls[i];
                return 0;
            }
            // Brightness 256 gives ERANGE and the old value stays.
            if (control->value < kControls[i].minimum || control->value > kControls[i].maximum)
                return fail(ERANGE);
            device.controls[i] = control->value;
            return 0;
        }
        return fail(EINVAL);
    }
    case VIDIOC_REQBUFS: {
        // From here to the end of this case `request` is the caller's structure and hides the
        // ioctl number.
        auto *request = static_cast<v4l2_requestbuffers *>(arg);
        if (request->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || request->memory != V4L2_MEMORY_MMAP)
            return fail(EINVAL);
        if (device.busy || (device.owner >= 0 && device.owner != handle.fd))
            return fail(EBUSY);
        // The owner itself must stop the stream before it can replace or free its buffers.
        if (device.streaming)
            return fail(EBUSY);
        // Frees the memory, so addresses mapped from the previous buffers are dangling from here
        // on.
        device.buffers.clear();
        device.queued.clear();
        device.done.clear();
        if (request->count == 0) {
            device.owner = -1;
            return 0;
        }
        // A request for 1 becomes 2 and one for 20 becomes 8; the caller reads the granted count
        // back.
        request->count = std::clamp<std::uint32_t>(request->count, 2, kMaxBuffers);
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // Asks for the current format so that the buffers have exactly the size reported to
        // callers.
        handleIoctl(device, handle, VIDIOC_G_FMT, &format);
        device.buffers.assign(request->count, std::vector<std::uint8_t>(format.fmt.pix.sizeimage));
        device.bytesUsed.assign(request->count, 0);
        device.sequence.assign(request->count, 0);
        device.flags.assign(request->count, 0);
        // New memory holds no bars yet, so the first YUYV frame in each buffer copies the whole
        // background.
        device.drawn.assign(request->count, std::nullopt);
        device.owner = handle.fd;
        request->capabilities = V4L2_BUF_CAP_SUPPORTS_MMAP;
        return 0;
    }
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF:
    case VIDIOC_DQBUF: {
        auto *buffer = static_cast<v4l2_buffer *>(arg);
        if (buffer->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || buffer->memory != V4L2_MEMORY_MMAP)
            return fail(EINVAL);
        if (device.owner != handle.fd)
            return fail(EBUSY);
        std::uint32_t index = buffer->index;
        if (request == VIDIOC_DQBUF) {
            if (device.readError)
                return fail(EIO);
            if (!device.streaming)
                return fail(EINVAL);
            if (device.done.empty()) {
                // Dequeuing never waits, whatever flags open() was given; callers wait in poll().
                if (!frameDue(device))
                    return fail(EAGAIN);
                // Frames the program was too slow for are dropped, as a driver drops them.
                const auto late = Clock::now() - device.nextFrame;
                // When 2.5 periods late, missed is 2: the number skips two frames and nextFrame
                // moves on by three periods, half a period into the future. A backlog therefore
                // yields one frame, not a burst.
                const auto missed = std::uint32_t(late / kFramePeriod);
                device.number += missed;
                device.nextFrame += kFramePeriod * (missed + 1);
                const std::uint32_t next = device.queued.front();
                device.queued.pop_front();
                sendFrame(device, next);
                ++device.number;
                device.done.push_back(next);
            }
            index = device.done.front();
            device.done.pop_front();
            // The buffer belongs to the caller now and may be queued again.
            device.flags[index] = 0;
        } else if (index >= device.buffers.size()) {
            return fail(EINVAL);
        }
        if (request == VIDIOC_QBUF) {
            // A buffer queued twice would be filled again while the caller still reads it.
            if (device.flags[index] & V4L2_BUF_FLAG_QUEUED)
                return fail(EINVAL);
            device.flags[index] = V4L2_BUF_FLAG_QUEUED;
            device.queued.push_back(index);
        }
        *buffer = {};
        buffer->index = index;
        buffer->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer->memory = V4L2_MEMORY_MMAP;
        buffer->length = std::uint32_t(device.buffers[index].size());
        // The value to pass to mmap(), which divides it by the stride to get the index back.
        buffer->m.offset = std::uint32_t(off_t(index) * kOffsetStride);
        buffer->bytesused = request == VIDIOC_DQBUF ? device.bytesUsed[index] : 0;
        buffer->sequence = device.sequence[index];
        buffer->field = V4L2_FIELD_NONE;
        buffer->flags = device.flags[index] | V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
        return 0;
    }
    case VIDIOC_STREAMON:
    case VIDIOC_STREAMOFF: {
        if (*static_cast<int *>(arg) != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return fail(EINVAL);
        if (device.owner != handle.fd)
            return fail(EBUSY);
        if (request == VIDIOC_STREAMON) {
            if (device.buffers.empty())
                return fail(EINVAL);
            // Starting a running stream again succeeds without moving the time of its next frame.
            if (!device.streaming)
                device.nextFrame = Clock::now() + kFramePeriod;
            device.streaming = true;
            return 0;
        }
        device.streaming = false;
        // The queued buffers go back to the caller and must be queued again before the next stream
        // can deliver. Their memory and `drawn` stay, so a restarted stream still repaints only
        // the changed places.
        device.queued.clear();
        device.done.clear();
        std::fill(device.flags.begin(), device.flags.end(), 0);
        return 0;
    }
    default:
        // Standards, tuners, extended controls and the rest: a camera without them.
        return fail(ENOTTY);
    }
}

} // namespace vorlinex
