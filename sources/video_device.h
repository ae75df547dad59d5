#pragma once

// Video4Linux2 capture devices: the list of capture nodes, and one open device
// with its formats, inputs, standards and controls. Everything goes through
// DeviceCalls, so the same code drives a driver or the simulated device.

#include "base/translated_text.h"
#include "sources/device_calls.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vorlinex {

class SimulatedVideo;

struct VideoDeviceEntry {
    QString path; // "/dev/video0", or a simulated node
    QString card; // the name the list shows
    QString busInfo;
    DeviceCalls *calls = nullptr;
};

// Every /dev/video* node (in number order) that captures video, not metadata
// or output, followed by the simulated devices when there are any.
std::vector<VideoDeviceEntry> listVideoDevices(DeviceCalls &system, SimulatedVideo *simulated,
                                               const QString &deviceFolder = QStringLiteral("/dev"));

// The entry that device `index` and instance number `instance` choose: the
// instance-th device carrying the name of entry `index`.
std::optional<std::size_t> resolveDevice(const std::vector<VideoDeviceEntry> &devices, int index, int instance);

// The short name a pixel format is listed under; empty for a format the list does not know.
QString pixelFormatName(std::uint32_t fourcc);

struct StreamFormat {
    std::uint32_t pixelFormat = 0;
    QString name;
    int maxWidth = 0;
    int maxHeight = 0;
};

// "YUY2 640x480": the entry text of the format list.
QString formatListText(const StreamFormat &format);

struct DeviceControl {
    enum class Kind { Integer, Boolean, Menu, Button };
    std::uint32_t id = 0;
    Kind kind = Kind::Integer;
    QString name;
    int minimum = 0;
    int maximum = 0;
    int step = 1;
    int defaultValue = 0;
    int value = 0;
    // Menu entries by their value; empty texts stand for values the driver skips.
    QStringList menu;
};

struct FrameInterval {
    std::uint32_t numerator = 1;
    std::uint32_t denominator = 25;
};

class VideoDevice {
    Q_DECLARE_TR_FUNCTIONS(vorlinex::VideoDevice)
public:
    // Opened for queries and settings; nothing on failure, with the reason.
    static std::unique_ptr<VideoDevice> open(const VideoDeviceEntry &entry, TranslatedText &error);
    ~VideoDevice();
    VideoDevice(const VideoDevice &) = delete;
    VideoDevice &operator=(const VideoDevice &) = delete;

    const VideoDeviceEntry &entry() const { return entry_; }
    int fd() const { return fd_; }
    DeviceCalls &calls() const { return *entry_.calls; }

    std::vector<StreamFormat> formats() const;
    std::vector<std::pair<int, int>> frameSizes(std::uint32_t pixelFormat) const;
    std::vector<FrameInterval> frameIntervals(std::uint32_t pixelFormat, int width, int height) const;
    // The current pixel format and size; false when the device does not say.
    bool currentFormat(std::uint32_t &pixelFormat, int &width, int &height) const;
    // Sets the size, and the pixel format unless it is 0; the device may pick the nearest it has.
    bool setFormat(std::uint32_t pixelFormat, int width, int height, TranslatedText &error);
    std::optional<FrameInterval> frameInterval() const;
    bool setFrameInterval(FrameInterval interval, TranslatedText &error);

    QStringList inputs() const;
    int currentInput() const;
    bool setInput(int index, TranslatedText &error);

    // Analogue video standards (PAL, NTSC, ...): empty for a camera.
    QStringList standards() const;
    int currentStandard() const;
    bool setStandard(int index, TranslatedText &error);

    std::vector<DeviceControl> controls() const;
    bool setControl(std::uint32_t id, int value, TranslatedText &error);

    // The reason of the last failed call, in the station's words.
    TranslatedText describeError(int error) const;

private:
    VideoDevice(VideoDeviceEntry entry, int fd);
    int call(unsigned long request, void *arg) const;

    VideoDeviceEntry entry_;
    int fd_ = -1;
};

} // namespace vorlinex
