#pragma once

// The video device as the station's source: the device list, the chosen
// device with its format and input lists, the live stream with its connect,
// run and pause, the frame count and the frame-rate display, and the grab of
// one frame for picture production. Widget-free: the windows show what it holds.

#include "sources/frame_source.h"
#include "sources/video_stream.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace vorlinex {

class SimulatedVideo;

// The average frame rate shown beside the live view. It changes once a second,
// when the frame's date-time text ("c" format) has grown since the last frame.
class FrameRateMeter {
public:
    // Counts one frame; the new display text when the second has changed.
    std::optional<QString> frame(const QString &frameTimeText);

    int framesThisSecond = 15;
    double averageRate = 15.0;
    QString lastFrameTimeText;
};

class VideoDeviceSource final : public QObject, public FrameSource {
    Q_OBJECT
public:
    VideoDeviceSource(DeviceCalls &system, std::unique_ptr<SimulatedVideo> simulated, QObject *parent = nullptr);
    ~VideoDeviceSource() override;

    // Fills the device list; it is kept from then on.
    void listDevices(const QString &deviceFolder = QStringLiteral("/dev"));
    const std::vector<VideoDeviceEntry> &devices() const { return devices_; }
    QStringList deviceNames() const;
    SimulatedVideo *simulated() const { return simulated_.get(); }

    // The device (list index) and instance among equal names the next connectDevice() takes.
    void selectDevice(int index, int instance);
    int selectedIndex() const { return selectedIndex_; }
    int selectedInstance() const { return selectedInstance_; }

    // connectDevice() does nothing while connected; false with the reason otherwise.
    bool connectDevice(TranslatedText &error);
    void disconnectDevice();
    bool isConnected() const { return stream_.isStarted(); }
    void run() { stream_.setPaused(false); }
    void pause() { stream_.setPaused(true); }
    bool isLost() const { return stream_.isLost(); }

    // The chosen device's stream formats and inputs, read again (ShowVideoFormats).
    void readLists();
    const std::vector<StreamFormat> &formats() const { return formats_; }
    const QStringList &inputs() const { return inputs_; }
    int currentInput() const { return currentInput_; }

    // The format list's entry `index`: its pixel format at its largest size,
    // on the live stream when it is connected, else at the next connect.
    bool applyFormat(int index, TranslatedText &error);
    // A pixel format, size and frame rate chosen in the format dialog, applied as applyFormat does.
    bool applyStreamRequest(const StreamRequest &wanted, TranslatedText &error);
    const StreamRequest &streamRequest() const { return request_; }
    // Routes input `index` of the connected device.
    bool routeInput(int index, TranslatedText &error);
    // The chosen device opened beside the stream, for the device dialogs.
    std::unique_ptr<VideoDevice> openChosen(TranslatedText &error) const;

    // The latest frame (GrabDeviceFrame's sample); null before the first.
    QImage sample() const { return stream_.latestFrame(); }
    QImage grabFrame(TranslatedText &error) override; // GrabDeviceFrame
    VideoStream &stream() { return stream_; }

    // Counts a frame shown by the new-frame handler; the rate text when it changed.
    std::optional<QString> countFrame(const QString &frameTimeText);
    FrameRateMeter rate;

signals:
    void newFrame();
    void deviceLost(const TranslatedText &message);
    void deviceBack();

private:
    const VideoDeviceEntry *chosen(TranslatedText &error) const;
    static TranslatedText notConnected();

    DeviceCalls &system_;
    std::unique_ptr<SimulatedVideo> simulated_;
    std::vector<VideoDeviceEntry> devices_;
    int selectedIndex_ = -1;
    int selectedInstance_ = 0;
    std::vector<StreamFormat> formats_;
    QStringList inputs_;
    int currentInput_ = -1;
    StreamRequest request_;
    VideoStream stream_;
};

} // namespace vorlinex
