#pragma once

// The station's main loop: start, tick and stop of a capture session. The
// session alone changes its flags and timers; the other parts read them
// through the accessors below and reach the session through its operations.

#include "base/clock.h"
#include "capture/recording_control.h"
#include "capture/session_ports.h"
#include "schedule/power_actions.h"
#include "schedule/time_window.h"
#include "settings/station_settings.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <optional>

namespace vorlinex {

class CaptureSession : public QObject {
    Q_OBJECT
public:
    CaptureSession(StationSettings &settings, const FtpSettings &ftp, PowerRequests &power, SessionPorts ports,
                   const Clock &clock, QObject *parent = nullptr);

    // Capture button pressed down (start) or released (quick stop).
    void Capture_AdvGlowButtonClick(Sender caller, bool buttonDown);
    void Capture_TimerTimer(Sender caller);
    // Quick stop when the caller is the main window itself, full stop for every other caller.
    void Stop_AdvGlowButtonClick(Sender caller);

    // The capture timer's period follows the interval and its unit.
    void applyCaptureInterval();
    // Limit_Timer: a start outside the time window waits for it to open.
    void Limit_TimerTimer();
    // Reboot_Timer: the periodic restart, some minutes after the last start.
    void Reboot_TimerTimer();
    // The restart minutes of the Settings dialog, as the reboot timer's period.
    void applyRebootMinutes();
    // The file-name stamp rebuilt from the clock, as every saving request needs it.
    QString refreshStampText();

    // A picture now, unless the session has been stopped.
    void requestPicture(Sender sender);
    // A picture asked for outside the tick (Save, Preview, a region tool, the
    // Settings dialog): it is made even while the session is stopped.
    void requestPictureNow(Sender sender);
    // The capture timer paused until the next start or tick re-arms it (the
    // Settings dialog opened, the capture-region tool closed, the first activation).
    void pauseCaptureTimer();
    // The first activation: no recording frame is taken before a start.
    void disarmRecording();
    // The clip length, taken again after the settings changed.
    void applyClipLength();
    // An upload the FTP window started by hand holds the next tick while it runs.
    void setUploadRunning(bool running);

    bool captureStopped() const { return CaptureStopped; }
    bool recordingArmed() const { return recording_.RecordingArmed; }
    bool frameWriting() const { return recording_.FrameWriting; }
    bool ftpBusy() const { return FtpBusy; }
    std::int32_t captureCount() const { return CaptureCount; }
    const TimeTexts &timeTexts() const { return timeTexts_; }
    const QString &capVideoFile() const { return CapVideoFile; }
    int clipSeconds() const { return recording_.clipSeconds(); }
    // The source video, the capture video and the motion control.
    RecordingControl &recording() { return recording_; }
    const QTimer &captureTimer() const { return Capture_Timer; }
    const QTimer &limitTimer() const { return Limit_Timer; }
    const QTimer &rebootTimer() const { return Reboot_Timer; }
    QString trayToolTip() const;

signals:
    // One picture is to be made now; picture production answers it before
    // the emit returns, so a tick goes on with the picture made.
    void pictureRequested(Sender sender);

private:
    void start(Sender caller);
    // Why a start cannot begin (a missing file name), or nothing.
    std::optional<QString> refusal() const;
    void takeTimeTexts();
    bool outsideTimeWindow() const;

    StationSettings &settings_;
    const FtpSettings &ftp_;
    PowerRequests &power_;
    SessionPorts ports_;
    const Clock &clock_;

    bool CaptureStopped = true;
    bool FtpBusy = false;
    std::int32_t CaptureCount = 0;
    TimeTexts timeTexts_;
    QString CapVideoFile;

    QTimer Capture_Timer;
    QTimer Motion_Timer;
    QTimer Limit_Timer;
    QTimer Reboot_Timer;
    QTimer AVI_Timer;
    // Built from the settings, status display and clock above.
    RecordingControl recording_;
};

} // namespace vorlinex
