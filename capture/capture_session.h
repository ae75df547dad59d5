#pragma once

// The station's main loop: start, tick and stop of a capture session, with
// the flags the other parts of the station coordinate through.

#include "base/clock.h"
#include "settings/station_settings.h"
#include "capture/session_host.h"
#include "schedule/power_actions.h"
#include "schedule/time_window.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>

namespace vorlinex {

class CaptureSession : public QObject {
    Q_OBJECT
public:
    CaptureSession(StationSettings &settings, const FtpSettings &ftp, PowerRequests &power, SessionHost &host,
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
    // The file-name stamp rebuilt from the clock, as every saving request needs it.
    QString refreshStampText();

    bool CaptureStopped = true;
    bool RecordingArmed = false;
    bool FrameWriting = false;
    bool FtpBusy = false;
    std::int32_t CaptureCount = 0;
    TimeTexts timeTexts;
    QString CapVideoFile;
    int ClipSeconds = 300;
    // Paces motion sampling; -1 restarts the count.
    int motionFrameCounter = -1;

    QTimer Capture_Timer;
    QTimer Motion_Timer;
    QTimer Limit_Timer;
    QTimer Reboot_Timer;
    QTimer VideoTime_Timer;
    QTimer AVI_Timer;
    QTimer FtpOK_Timer;

    QString trayToolTip() const;

private:
    void start(Sender caller);
    void takeTimeTexts();
    bool outsideTimeWindow() const;

    StationSettings &settings_;
    const FtpSettings &ftp_;
    PowerRequests &power_;
    SessionHost &host_;
    const Clock &clock_;
};

} // namespace vorlinex
