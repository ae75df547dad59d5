#pragma once

// The station's main loop: start, tick and stop of a capture session. The
// session alone changes its flags and timers; the other parts read them
// through the accessors below, follow its steps through its signals, and
// reach the session through its operations.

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
    void captureButtonToggled(Sender caller, bool buttonDown);
    void tick(Sender caller);
    // A full stop leaves the region tool of its caller alone.
    void stop(StopMode mode, Sender caller = Sender::MainWindow);
    // Esc and the tray's "Capture beenden": a quick stop that says so in the status bar.
    void stopAtUsersRequest();
    // The stop made on a caller's behalf: quick for the window's own
    // starts, previews and reloads, full for the buttons' and timers'.
    static StopMode stopModeOf(Sender caller);

    // The capture timer's period follows the interval and its unit.
    void applyCaptureInterval();
    // timeWindowTimer_: a start outside the time window waits for it to open.
    void checkTimeWindowOpened();
    // rebootTimer_: the periodic restart, some minutes after the last start.
    void periodicReboot();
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

    bool captureStopped() const { return captureStopped_; }
    bool recordingArmed() const { return recording_.recordingArmed(); }
    bool frameWriting() const { return recording_.frameWriting(); }
    bool uploadBusy() const { return uploadBusy_; }
    std::int32_t captureCount() const { return captureCount_; }
    const TimeTexts &timeTexts() const { return timeTexts_; }
    const QString &captureVideoFile() const { return captureVideoFile_; }
    int clipSeconds() const { return recording_.clipSeconds(); }
    // The source video, the capture video and the motion control.
    RecordingControl &recording() { return recording_; }
    const QTimer &tickTimer() const { return tickTimer_; }
    const QTimer &timeWindowTimer() const { return timeWindowTimer_; }
    const QTimer &rebootTimer() const { return rebootTimer_; }
    QString trayToolTip() const;

signals:
    // One picture is to be made now; picture production answers it before
    // the emit returns, so a tick goes on with the picture made.
    void pictureRequested(Sender sender);

    // What the windows show of the session. Each is emitted at the point of
    // a start, tick or stop where the window must change, and the slots run
    // before the session goes on (direct connections on the one thread).
    void captureButtonDownChanged(bool down);
    // Stop: the Capture and Mask buttons released, Save enabled, the views' mouse work ended.
    void buttonsReleased();
    void saveAllowedChanged(bool allowed);
    void previewHidden();
    void mainWindowHideRequested();
    // The station closes its main window itself (time window end with a power request, reboot).
    void mainWindowCloseRequested();
    void stayOnTopChanged(bool onTop);
    void trayIconShown(const QString &toolTip);
    void trayIconHidden();
    // Every region tool released but the one of the caller that stopped the session.
    void regionToolsReleased(Sender except);
    // The capture-region tool closed by a start: outline hidden, live view hidden for the web page.
    void regionToolClosed();
    // The motion region into the live view at capture start; the whole picture when there is none.
    void motionRegionWanted();
    // The views and the source arranged for a capture of this kind.
    void sourcePreparationWanted(SourceKind source);
    // The views after a full stop: the live view hidden for the web page, shown otherwise.
    void viewsArrangedAfterStop(SourceKind source);
    // The video device's stream held still while a tick makes its picture, and run again after it.
    void liveSourcePaused(bool paused);

private:
    void start(Sender caller);
    // Why a start cannot begin (a missing file name) as its German source text, or nullptr.
    const char *refusal() const;
    // A box for the one who clicked, the error box and the log otherwise;
    // the person reads text, the log keeps germanText.
    void reportStartFailure(Sender caller, const TranslatedText &text);
    void takeTimeTexts();
    bool outsideTimeWindow() const;

    StationSettings &settings_;
    const FtpSettings &ftp_;
    PowerRequests &power_;
    SessionPorts ports_;
    const Clock &clock_;

    bool captureStopped_ = true;
    bool uploadBusy_ = false;
    std::int32_t captureCount_ = 0;
    TimeTexts timeTexts_;
    QString captureVideoFile_;

    QTimer tickTimer_;
    QTimer webMotionTimer_;
    QTimer timeWindowTimer_;
    QTimer rebootTimer_;
    // Built from the settings, the station status and the clock above.
    RecordingControl recording_;
};

} // namespace vorlinex
