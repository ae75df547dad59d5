#include "capture/capture_session.h"

#include "base/event_pump.h"
#include "base/locale_formats.h"
#include "image/file_stamp.h"
#include "schedule/time_window.h"

#include <QLocale>

namespace vorlinex {

namespace {
constexpr int kTickTimerInitialMs = 5000;
constexpr int kWebMotionIntervalMs = 500;
constexpr int kTimeWindowPollMs = 6000;
constexpr int kRebootTimerInitialMs = 1080000;
constexpr int kMaxPicturesPerCaptureVideo = 600;
constexpr int kHiddenRepaintWaitMs = 250;

// Status texts in the interface's language, through tr() where they are shown.
const char *const kStatusStopped =
    QT_TRANSLATE_NOOP("vorlinex::CaptureSession", "Capture gestoppt, z.Zt. keine Ausgabe von Bildern !");
const char *const kStatusActive = QT_TRANSLATE_NOOP("vorlinex::CaptureSession", "Capture aktiv !");
} // namespace

CaptureSession::CaptureSession(StationSettings &settings, const FtpSettings &ftp, PowerRequests &power,
                               SessionPorts ports, const Clock &clock, QObject *parent)
    : QObject(parent), settings_(settings), ftp_(ftp), power_(power), ports_(ports), clock_(clock),
      recording_(settings, ports.status, clock)
{
    tickTimer_.setInterval(kTickTimerInitialMs);
    webMotionTimer_.setInterval(kWebMotionIntervalMs);
    timeWindowTimer_.setInterval(kTimeWindowPollMs);
    rebootTimer_.setInterval(kRebootTimerInitialMs);
    connect(&tickTimer_, &QTimer::timeout, this, [this] { tick(Sender::CaptureTimer); });
    connect(&timeWindowTimer_, &QTimer::timeout, this, &CaptureSession::checkTimeWindowOpened);
    connect(&rebootTimer_, &QTimer::timeout, this, &CaptureSession::periodicReboot);
    connect(&webMotionTimer_, &QTimer::timeout, &recording_, &RecordingControl::webMotionTick);
    recording_.watchTickTimer(tickTimer_);
}

void CaptureSession::applyCaptureInterval()
{
    tickTimer_.setInterval(settings_.captureIntervalMs());
}

void CaptureSession::applyRebootMinutes()
{
    rebootTimer_.setInterval(settings_.schedule.rebootMinutes * 60000);
}

void CaptureSession::pauseCaptureTimer()
{
    tickTimer_.stop();
}

void CaptureSession::disarmRecording()
{
    recording_.setRecordingArmed(false);
}

void CaptureSession::applyClipLength()
{
    recording_.applyClipLength();
}

void CaptureSession::setUploadRunning(bool running)
{
    uploadBusy_ = running;
}

void CaptureSession::requestPictureNow(Sender sender)
{
    captureStopped_ = false;
    requestPicture(sender);
}

void CaptureSession::requestPicture(Sender sender)
{
    // A stop that came during the tick's waits ends the request before it begins.
    if (captureStopped_)
        return;
    // Picture production switches the timer off; the tick or a start arms it again.
    tickTimer_.stop();
    emit pictureRequested(sender);
}

QString CaptureSession::trayToolTip() const
{
    return (settings_.interval.inSeconds ? tr("WebCam aktiv, Int.%1sec.") : tr("WebCam aktiv, Int.%1min."))
        .arg(settings_.interval.value);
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

void CaptureSession::captureButtonToggled(Sender caller, bool buttonDown)
{
    if (buttonDown)
        start(caller);
    else
        stop(StopMode::Quick);
}

StopMode CaptureSession::stopModeOf(Sender caller)
{
    return caller == Sender::MainWindow ? StopMode::Quick : StopMode::Full;
}

const char *CaptureSession::refusal() const
{
    if (settings_.picture.pictureName.isEmpty())
        return QT_TR_NOOP("Speicherort für CaptureBild fehlt, kein Capture möglich !");
    if (settings_.recordCaptureVideo && settings_.picture.captureVideoName.isEmpty())
        return QT_TR_NOOP("Speicherort für CapVideo fehlt, kein Capture möglich !");
    if (settings_.video.recordSourceVideo && settings_.picture.videoName.isEmpty())
        return QT_TR_NOOP("Speicherort für Video fehlt, kein Capture möglich !");
    return nullptr;
}

void CaptureSession::start(Sender caller)
{
    // Every reason to refuse is known before anything is switched on: the
    // message box waits for a person, and no tick may run behind it.
    if (const char *refused = refusal()) {
        stop(stopModeOf(caller), caller);
        reportStartFailure(caller, translatedText(tr, refused));
        return;
    }
    // Releasing the capture-region tool begins with a stop of the start's own kind.
    stop(stopModeOf(caller), caller);
    tickTimer_.stop();
    emit regionToolClosed();

    if (settings_.schedule.autoReboot) {
        applyRebootMinutes();
        rebootTimer_.start();
    }

    emit captureButtonDownChanged(true);
    captureCount_ = 0;
    uploadBusy_ = false;
    applyClipLength();

    takeTimeTexts();
    if (outsideTimeWindow()) {
        stop(stopModeOf(caller), caller);
        ports_.status.setText(StatusPanel::Activity, tr("Zeitlimit prüfen, z.Zt. keine Ausgabe möglich !"));
        timeWindowTimer_.start();
        ports_.status.setLamp(Lamp::Capture, LampColor::Yellow);
        return;
    }

    if (settings_.interval.hideWhileCapturing)
        emit mainWindowHideRequested();

    recording_.resetFrameCounter();
    ports_.status.setLamp(Lamp::Capture, LampColor::Green);
    emit trayIconShown(trayToolTip());
    ports_.status.setText(StatusPanel::Activity, tr(kStatusActive));
    emit stayOnTopChanged(true);
    captureStopped_ = false;
    // The window repaints hidden or on top; a stop clicked now is seen by the tick's captureStopped_ checks.
    processPendingMessages();

    emit sourcePreparationWanted(settings_.source);
    if (settings_.source == SourceKind::WebPage) {
        tickTimer_.start();
        webMotionTimer_.start();
    }
    emit motionRegionWanted();

    emit saveAllowedChanged(false);
    // Only repaints and clicks: the capture timer's first tick is run directly below, not by the timer.
    processPendingMessages();
    emit previewHidden();

    refreshStampText();

    if (settings_.recordCaptureVideo)
        captureVideoFile_ = captureVideoFileName(settings_.picture.captureVideoName, timeTexts_.stampText);

    // A file that cannot be created ends the start here; the timers already running go on.
    if (const std::optional<TranslatedText> failed = recording_.startCapture(captureVideoFile_, timeTexts_.stampText)) {
        reportStartFailure(caller, *failed);
        return;
    }

    if (settings_.http.activateByStart && !ports_.http.httpServerRunning())
        ports_.http.switchHttpServer(true);

    applyCaptureInterval();
    tickTimer_.start();
    tick(Sender::MainWindow);
}

void CaptureSession::reportStartFailure(Sender caller, const TranslatedText &text)
{
    // Mended: a start nobody clicked (the command line, the service, the time
    // window) has nobody at the screen, and a box that waits for an answer
    // would hold the station until someone came.
    if (caller == Sender::CaptureButton)
        ports_.status.showMessage(text);
    else
        ports_.status.reportError(text);
}

void CaptureSession::tick(Sender caller)
{
    tickTimer_.stop();
    ports_.status.setText(StatusPanel::Activity, tr("Capture läuft !"));
    recording_.setRecordingArmed(false);
    // The capture timer is off, so no second tick can start; a stop is caught before the picture.
    processPendingMessages();

    takeTimeTexts();
    if (outsideTimeWindow()) {
        if (!ftp_.autoUpload && ftp_.lastPicUpload)
            ports_.uploads.upload();
        stop(stopModeOf(caller), caller);
        ports_.status.setText(StatusPanel::Activity, tr("Zur Zeit keine Ausgabe von Bildern, da nicht im Zeitlimit !"));
        // The stop above has switched every timer off: only repaints and clicks run.
        processPendingMessages();
        if (settings_.schedule.autoShutdown) {
            power_.shutdownOnClose = true;
            emit mainWindowCloseRequested();
        } else if (settings_.schedule.autoStandby) {
            power_.standbyOnClose = true;
            emit mainWindowCloseRequested();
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
    waitWhile([this] { return recording_.frameWriting(); });
    waitWhile([this] { return uploadBusy_; });

    const bool device = settings_.source == SourceKind::VideoDevice;
    if (device)
        emit liveSourcePaused(true);
    requestPicture(caller);
    if (device)
        emit liveSourcePaused(false);

    ++captureCount_;
    ports_.status.setText(StatusPanel::Count, tr("Capture-Count: %1").arg(captureCount_));

    if (settings_.recordCaptureVideo && captureCount_ > kMaxPicturesPerCaptureVideo) {
        if (auto next = recording_.rollOverCaptureVideo(refreshStampText()))
            captureVideoFile_ = *next;
        captureCount_ = 0;
    }

    if (captureStopped_) {
        ports_.status.setText(StatusPanel::Activity, tr(kStatusStopped));
        return;
    }

    recording_.resetFrameCounter();
    if (settings_.interval.hideWhileCapturing)
        emit mainWindowHideRequested();

    if (ftp_.autoUpload && ports_.uploads.readyForUpload()) {
        ports_.status.setLamp(Lamp::Ftp, LampColor::Red);
        ports_.status.setText(StatusPanel::Activity,
                              tr("%1 -> FTP-Transfer läuft!").arg(ports_.uploads.firstUploadName()));
        // Shows the status before the transfer; the capture timer is still off.
        processPendingMessages();
        uploadBusy_ = true;
        const bool uploaded = ports_.uploads.upload();
        ports_.status.setText(StatusPanel::Count, tr("FTP-Count: %1").arg(captureCount_));
        uploadBusy_ = false;
        // A failed or refused upload must not look like one that went: grey is "kein FTP-Transfer möglich".
        ports_.status.setLamp(Lamp::Ftp, uploaded ? LampColor::Green : LampColor::Grey);
    }

    // A stop that came while the picture was made or uploaded, or during this last look, ends the session here.
    processPendingMessages();
    if (captureStopped_) {
        ports_.status.setText(StatusPanel::Activity, tr(kStatusStopped));
        return;
    }
    if (settings_.video.recordSourceVideo && webOrDevice)
        recording_.setRecordingArmed(true);

    tickTimer_.start();
    ports_.status.setText(StatusPanel::Activity, tr(kStatusActive));
}

void CaptureSession::stop(StopMode mode, Sender caller)
{
    captureStopped_ = true;
    recording_.setRecordingArmed(false);
    recording_.setFrameWriting(false);
    uploadBusy_ = false;

    const bool quick = mode == StopMode::Quick;
    if (!quick && ports_.http.httpServerRunning())
        ports_.http.switchHttpServer(false);

    webMotionTimer_.stop();
    rebootTimer_.stop();
    emit previewHidden();
    tickTimer_.stop();
    ports_.status.setLamp(Lamp::Capture, LampColor::Grey);
    emit buttonsReleased();
    // Both videos closed, the clip timer off, the video lamp grey.
    recording_.stopCapture();
    ports_.uploads.stopReadinessCheck();
    // Every timer of the session is off now: a click or a close may run, no tick can.
    processPendingMessages();
    if (quick)
        return;

    ports_.uploads.disconnect();
    emit regionToolsReleased(caller);
    if (caller != Sender::CaptureButton)
        ports_.status.setText(StatusPanel::Activity, tr(kStatusStopped));
    emit stayOnTopChanged(false);
    // Repaints of the changed window while every timer of the session is off.
    processPendingMessages();
    emit viewsArrangedAfterStop(settings_.source);
    emit trayIconHidden();
    processPendingMessages();
}

void CaptureSession::stopAtUsersRequest()
{
    stop(StopMode::Quick);
    // Mended: a quick stop leaves the status bar as it is, which after a
    // capture would go on saying that one runs.
    ports_.status.setText(StatusPanel::Activity, tr(kStatusStopped));
}

void CaptureSession::periodicReboot()
{
    stop(StopMode::Full, Sender::RebootTimer);
    ports_.status.setText(StatusPanel::Activity, tr("Stop und Reboot !"));
    power_.rebootOnClose = true;
    emit mainWindowCloseRequested();
}

void CaptureSession::checkTimeWindowOpened()
{
    takeTimeTexts();
    if (!settings_.interval.useTimeWindow || outsideTimeWindow())
        return;
    timeWindowTimer_.stop();
    emit captureButtonDownChanged(true);
    // The limit timer is off now, so the start below runs once.
    processPendingMessages();
    start(Sender::MainWindow);
    ports_.status.setText(StatusPanel::Activity, tr("Ausgabe von Bildern im Zeitlimit !"));
}

} // namespace vorlinex
