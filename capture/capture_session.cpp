#include "capture/capture_session.h"

#include "base/event_pump.h"
#include "base/locale_formats.h"
#include "image/file_stamp.h"
#include "schedule/time_window.h"

#include <QLocale>

namespace vorlinex {

namespace {
constexpr int kCaptureTimerInitialMs = 5000;
constexpr int kMotionTimerMs = 500;
constexpr int kLimitTimerMs = 6000;
constexpr int kRebootTimerInitialMs = 1080000;
constexpr int kVideoTimersMs = 1000;
constexpr int kMaxPicturesPerCaptureVideo = 600;
constexpr int kHiddenRepaintWaitMs = 250;

const QString kStatusStopped = QStringLiteral("Capture gestoppt, z.Zt. keine Ausgabe von Bildern !");
const QString kStatusActive = QStringLiteral("Capture aktiv !");
} // namespace

CaptureSession::CaptureSession(StationSettings &settings, const FtpSettings &ftp, PowerRequests &power,
                               SessionPorts ports, const Clock &clock, QObject *parent)
    : QObject(parent), settings_(settings), ftp_(ftp), power_(power), ports_(ports), clock_(clock),
      recording_(settings, ports.status, clock)
{
    Capture_Timer.setInterval(kCaptureTimerInitialMs);
    Motion_Timer.setInterval(kMotionTimerMs);
    Limit_Timer.setInterval(kLimitTimerMs);
    Reboot_Timer.setInterval(kRebootTimerInitialMs);
    AVI_Timer.setInterval(kVideoTimersMs);
    connect(&Capture_Timer, &QTimer::timeout, this, [this] { Capture_TimerTimer(Sender::CaptureTimer); });
    connect(&Limit_Timer, &QTimer::timeout, this, &CaptureSession::Limit_TimerTimer);
    connect(&Reboot_Timer, &QTimer::timeout, this, &CaptureSession::Reboot_TimerTimer);
    connect(&Motion_Timer, &QTimer::timeout, &recording_, &RecordingControl::Motion_TimerTimer);
    recording_.watchCaptureTimer(Capture_Timer);
}

void CaptureSession::applyCaptureInterval()
{
    Capture_Timer.setInterval(settings_.captureIntervalMs());
}

void CaptureSession::applyRebootMinutes()
{
    Reboot_Timer.setInterval(settings_.schedule.rebootMinutes * 60000);
}

void CaptureSession::pauseCaptureTimer()
{
    Capture_Timer.stop();
}

void CaptureSession::disarmRecording()
{
    recording_.RecordingArmed = false;
}

void CaptureSession::applyClipLength()
{
    recording_.applyClipLength();
}

void CaptureSession::setUploadRunning(bool running)
{
    FtpBusy = running;
}

void CaptureSession::requestPictureNow(Sender sender)
{
    CaptureStopped = false;
    requestPicture(sender);
}

void CaptureSession::requestPicture(Sender sender)
{
    // A stop that came during the tick's waits ends the request before it begins.
    if (CaptureStopped)
        return;
    // Picture production switches the timer off; the tick or a start arms it again.
    Capture_Timer.stop();
    emit pictureRequested(sender);
}

QString CaptureSession::trayToolTip() const
{
    return QStringLiteral("WebCam aktiv, Int.") + QString::number(settings_.interval.value)
        + (settings_.interval.inSeconds ? QStringLiteral("sec.") : QStringLiteral("min."));
}

void CaptureSession::takeTimeTexts()
{
    const QLocale locale = QLocale::system();
    timeTexts_.nowText = timeOfDayText(clock_.now().time(), locale);
    timeTexts_.fromText = timeOfDayText(settings_.schedule.from, locale);
    timeTexts_.toText = timeOfDayText(settings_.schedule.to, locale);
}

bool CaptureSession::outsideTimeWindow() const
{
    // Times of day are compared directly rather than as texts: the same
    // result for zero-padded times, and right in every locale.
    return settings_.interval.useTimeWindow
        && !insideTimeWindow(clock_.now().time(), settings_.schedule.from, settings_.schedule.to);
}

QString CaptureSession::refreshStampText()
{
    timeTexts_.stampText = makeStampText(clock_.now(), QLocale::system());
    return timeTexts_.stampText;
}

void CaptureSession::Capture_AdvGlowButtonClick(Sender caller, bool buttonDown)
{
    if (buttonDown)
        start(caller);
    else
        Stop_AdvGlowButtonClick(Sender::MainWindow);
}

std::optional<QString> CaptureSession::refusal() const
{
    if (settings_.picture.pictureName.isEmpty())
        return QStringLiteral("Speicherort für CaptureBild fehlt, kein Capture möglich !");
    if (settings_.recordCaptureVideo && settings_.picture.captureVideoName.isEmpty())
        return QStringLiteral("Speicherort für CapVideo fehlt, kein Capture möglich !");
    if (settings_.video.recordSourceVideo && settings_.picture.videoName.isEmpty())
        return QStringLiteral("Speicherort für Video fehlt, kein Capture möglich !");
    return std::nullopt;
}

void CaptureSession::start(Sender caller)
{
    // Every reason to refuse is known before anything is switched on: the
    // message box waits for a person, and no tick may run behind it.
    if (const std::optional<QString> refused = refusal()) {
        Stop_AdvGlowButtonClick(caller);
        ports_.status.showMessage(*refused);
        return;
    }
    // Releasing the capture-region tool begins with a stop of the start's own kind.
    Stop_AdvGlowButtonClick(caller);
    Capture_Timer.stop();
    ports_.regions.closeRegionTool();

    if (settings_.schedule.autoReboot) {
        applyRebootMinutes();
        Reboot_Timer.start();
    }

    ports_.window.setCaptureButtonDown(true);
    CaptureCount = 0;
    FtpBusy = false;
    applyClipLength();

    takeTimeTexts();
    if (outsideTimeWindow()) {
        Stop_AdvGlowButtonClick(caller);
        ports_.status.setStatus(0, QStringLiteral("Zeitlimit prüfen, z.Zt. keine Ausgabe möglich !"));
        Limit_Timer.start();
        ports_.status.setLamp(Lamp::Capture, LampColor::Yellow);
        return;
    }

    if (settings_.interval.hideWhileCapturing)
        ports_.window.hideMainWindow();

    recording_.resetFrameCounter();
    ports_.status.setLamp(Lamp::Capture, LampColor::Green);
    ports_.window.addTrayIcon(trayToolTip());
    ports_.status.setStatus(0, kStatusActive);
    ports_.window.setStayOnTop(true);
    CaptureStopped = false;
    // The window repaints hidden or on top; a stop clicked now is seen by the tick's CaptureStopped checks.
    processPendingMessages();

    ports_.views.prepareSourceForCapture(settings_.source);
    if (settings_.source == SourceKind::WebPage) {
        Capture_Timer.start();
        Motion_Timer.start();
    }
    ports_.regions.loadMotionRegionIntoLiveView();

    ports_.window.setSaveButtonEnabled(false);
    // Only repaints and clicks: the capture timer's first tick is run directly below, not by the timer.
    processPendingMessages();
    ports_.window.hidePreview();

    refreshStampText();

    if (settings_.recordCaptureVideo)
        CapVideoFile = capVideoFileName(settings_.picture.captureVideoName, timeTexts_.stampText);

    // A file that cannot be created ends the start here; the timers already running go on.
    if (const std::optional<QString> failed = recording_.startCapture(CapVideoFile, timeTexts_.stampText)) {
        ports_.status.showMessage(*failed);
        return;
    }

    if (settings_.http.activateByStart && !ports_.http.httpServerRunning())
        ports_.http.switchHttpServer(true);

    applyCaptureInterval();
    Capture_Timer.start();
    Capture_TimerTimer(Sender::MainWindow);
}

void CaptureSession::Capture_TimerTimer(Sender caller)
{
    Capture_Timer.stop();
    ports_.status.setStatus(0, QStringLiteral("Capture läuft !"));
    recording_.RecordingArmed = false;
    // The capture timer is off, so no second tick can start; a stop is caught before the picture.
    processPendingMessages();

    takeTimeTexts();
    if (outsideTimeWindow()) {
        if (!ftp_.autoUpload && ftp_.lastPicUpload)
            ports_.uploads.upload();
        Stop_AdvGlowButtonClick(caller);
        ports_.status.setStatus(0, QStringLiteral("Zur Zeit keine Ausgabe von Bildern, da nicht im Zeitlimit !"));
        // The stop above has switched every timer off: only repaints and clicks run.
        processPendingMessages();
        if (settings_.schedule.autoShutdown) {
            power_.ShutdownOnClose = true;
            ports_.window.closeMainWindow();
        } else if (settings_.schedule.autoStandby) {
            power_.StandbyOnClose = true;
            ports_.window.closeMainWindow();
        }
        return;
    }

    const bool webOrDevice = settings_.source != SourceKind::Desktop;
    if (settings_.interval.hideWhileCapturing && webOrDevice) {
        // The hidden window and the source repaint before the grab; a stop ends the request before it begins.
        processPendingMessages();
        waitProcessing(kHiddenRepaintWaitMs);
    }

    // A recording frame or a hand-started upload finishes first; a stop clears both flags and so ends the waits.
    waitWhile([this] { return recording_.FrameWriting; });
    waitWhile([this] { return FtpBusy; });

    const bool device = settings_.source == SourceKind::VideoDevice;
    if (device)
        ports_.views.pauseLiveSource(true);
    requestPicture(caller);
    if (device)
        ports_.views.pauseLiveSource(false);

    ++CaptureCount;
    ports_.status.setStatus(1, QStringLiteral("Capture-Count: ") + QString::number(CaptureCount));

    if (settings_.recordCaptureVideo && CaptureCount > kMaxPicturesPerCaptureVideo) {
        if (auto next = recording_.rollOverCaptureVideo(refreshStampText()))
            CapVideoFile = *next;
        CaptureCount = 0;
    }

    if (CaptureStopped) {
        ports_.status.setStatus(0, kStatusStopped);
        return;
    }

    recording_.resetFrameCounter();
    if (settings_.interval.hideWhileCapturing)
        ports_.window.hideMainWindow();

    if (ftp_.autoUpload && ports_.uploads.readyForUpload()) {
        ports_.status.setLamp(Lamp::Ftp, LampColor::Red);
        ports_.status.setStatus(0, ports_.uploads.firstUploadName() + QStringLiteral(" -> FTP-Transfer läuft!"));
        // Shows the status before the transfer; the capture timer is still off.
        processPendingMessages();
        FtpBusy = true;
        ports_.uploads.upload();
        ports_.status.setStatus(1, QStringLiteral("FTP-Count: ") + QString::number(CaptureCount));
        FtpBusy = false;
        ports_.status.setLamp(Lamp::Ftp, LampColor::Green);
    }

    // A stop that came while the picture was made or uploaded, or during this last look, ends the session here.
    processPendingMessages();
    if (CaptureStopped) {
        ports_.status.setStatus(0, kStatusStopped);
        return;
    }
    if (settings_.video.recordSourceVideo && webOrDevice)
        recording_.RecordingArmed = true;

    Capture_Timer.start();
    ports_.status.setStatus(0, kStatusActive);
}

void CaptureSession::Stop_AdvGlowButtonClick(Sender caller)
{
    CaptureStopped = true;
    recording_.RecordingArmed = false;
    recording_.FrameWriting = false;
    FtpBusy = false;

    const bool quick = caller == Sender::MainWindow;
    if (!quick && ports_.http.httpServerRunning())
        ports_.http.switchHttpServer(false);

    Motion_Timer.stop();
    Reboot_Timer.stop();
    ports_.window.hidePreview();
    Capture_Timer.stop();
    ports_.status.setLamp(Lamp::Capture, LampColor::Grey);
    ports_.window.resetButtonsAfterStop();
    // Both videos closed, the clip timer off, LED2 grey.
    recording_.stopCapture();
    AVI_Timer.stop();
    ports_.uploads.stopReadinessCheck();
    // Every timer of the session is off now: a click or a close may run, no tick can.
    processPendingMessages();
    if (quick)
        return;

    ports_.uploads.disconnect();
    ports_.regions.releaseRegionTools(caller);
    if (caller != Sender::CaptureButton)
        ports_.status.setStatus(0, kStatusStopped);
    ports_.window.setStayOnTop(false);
    // Repaints of the changed window while every timer of the session is off.
    processPendingMessages();
    ports_.views.arrangeViewsAfterStop(settings_.source);
    ports_.window.removeTrayIcon();
    processPendingMessages();
}

void CaptureSession::Reboot_TimerTimer()
{
    Stop_AdvGlowButtonClick(Sender::RebootTimer);
    ports_.status.setStatus(0, QStringLiteral("Stop und Reboot !"));
    power_.RebootOnClose = true;
    ports_.window.closeMainWindow();
}

void CaptureSession::Limit_TimerTimer()
{
    takeTimeTexts();
    if (!settings_.interval.useTimeWindow || outsideTimeWindow())
        return;
    Limit_Timer.stop();
    ports_.window.setCaptureButtonDown(true);
    // The limit timer is off now, so the start below runs once.
    processPendingMessages();
    start(Sender::MainWindow);
    ports_.status.setStatus(0, QStringLiteral("Ausgabe von Bildern im Zeitlimit !"));
}

} // namespace vorlinex
