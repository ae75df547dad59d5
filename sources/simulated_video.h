#pragma once

// Video devices that exist only in this program: they answer the same ioctls
// as a capture driver (formats, inputs, controls, memory-mapped streaming) and
// fail on demand, so that the device code is driven and tested without a
// camera. The environment variable VORLINEX_SIMULATED_VIDEO=N adds N of them
// to the station's device list.

#include "sources/device_calls.h"
#include "sources/test_pattern.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vorlinex {

struct SimulatedFormat {
    std::uint32_t pixelFormat = 0; // V4L2 fourcc: YUYV or MJPG
    int width = 0;
    int height = 0;
};

class SimulatedVideo final : public DeviceCalls {
public:
    // YUYV 640x480 and MJPG 1280x720, unless the caller names others.
    static std::vector<SimulatedFormat> defaultFormats();
    static constexpr const char *kCardName = "Vorlinex Testbild";
    static constexpr std::uint32_t kBooleanControl = 0x00980900 + 12; // V4L2_CID_AUTO_WHITE_BALANCE
    static constexpr std::uint32_t kMenuControl = 0x00980900 + 24;    // V4L2_CID_POWER_LINE_FREQUENCY

    explicit SimulatedVideo(int deviceCount, std::vector<SimulatedFormat> formats = defaultFormats());
    ~SimulatedVideo() override;
    SimulatedVideo(const SimulatedVideo &) = delete;
    SimulatedVideo &operator=(const SimulatedVideo &) = delete;

    int deviceCount() const { return int(devices_.size()); }
    // The node name of device `index`; it never names a file.
    static QString path(int index);
    // The count from VORLINEX_SIMULATED_VIDEO, 0 without it or when it is no number.
    static int countFromEnvironment();

    // Faults on demand, each until it is taken back.
    void setPresent(int index, bool present); // unplugged: ENODEV on every call, the open fails
    void setReadError(int index, bool on);    // EIO on dequeue
    void setStalled(int index, bool on);      // streams, but no frame ever arrives
    void setBusy(int index, bool on);         // another program streams: EBUSY on format and buffers

    // The number of the latest frame sent, and how many were sent.
    std::uint32_t framesSent(int index) const;
    int currentInput(int index) const;
    std::int32_t controlValue(int index, std::uint32_t id) const;

    // DeviceCalls
    int open(const char *path, int flags) override;
    int close(int fd) override;
    int ioctl(int fd, unsigned long request, void *arg) override;
    void *mmap(std::size_t length, int prot, int flags, int fd, off_t offset) override;
    int munmap(void *address, std::size_t length) override;
    int poll(int fd, short events, short &returned, int timeoutMs) override;

private:
    struct Device;
    struct Handle {
        int fd = -1;
        int device = 0;
    };
    using Clock = std::chrono::steady_clock;

    Device *deviceOf(int fd, Handle **handle = nullptr);
    void setFault(int index, bool Device::*fault, bool on);
    int handleIoctl(Device &device, Handle &handle, unsigned long request, void *arg);
    int fail(int error);
    bool frameDue(const Device &device) const;
    void sendFrame(Device &device, std::uint32_t bufferIndex);

    std::vector<SimulatedFormat> formats_;
    std::vector<std::unique_ptr<Device>> devices_;
    std::vector<Handle> handles_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
};

} // namespace vorlinex
