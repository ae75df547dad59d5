#include "capture/capture_session.h"

#include "base/locale_formats.h"
#include "base/event_pump.h"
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
constexpr int kFtpCheckFirstMs = 1000;
constexpr int kMaxPicturesPerCaptureVideo = 600;
constexpr int kHiddenRepaintWaitMs = 250;

const QString kStatusStopped = QStringLiteral("Capture gestoppt, z.Zt. keine Ausgabe von Bildern !");
const QString kStatusActive = QStringLiteral("Capture aktiv !");
} // namespace

CaptureSession::CaptureSession(StationSettings &settings, const FtpSettings &ftp, PowerRequests &power,
                               SessionHost &host, const Clock &clock, QObject *parent)
    : QObject(parent), settings_(settings), ftp_(ftp), power_(power), host_(host), clock_(clock)
{
    Capture_Timer.setInterval(kCaptureTimerInitialMs);
    Motion_Timer.setInterval(kMotionTimerMs);
    Limit_Timer.setInterval(kLimitTimerMs);
    Reboot_Timer.setInterval(kRebootTimerInitialMs);
    VideoTime_Timer.setInterval(kVideoTimersMs);
    AVI_Timer.setInterval(kVideoTimersMs);
    FtpOK_Timer.setInterval(kFtpCheckFirstMs);
    connect(&Capture_Timer, &QTimer::timeout, this, [this] { Capture_TimerTimer(Sender::CaptureTimer); });
    connect(&Limit_Timer, &QTimer::timeout, this, &CaptureSession::Limit_TimerTimer);
    connect(&Reboot_Timer, &QTimer::timeout, this, &CaptureSession::Reboot_TimerTimer);
}

void CaptureSession::applyCaptureInterval()
{
    Capture_Timer.setInterval(settings_.captureIntervalMs());
}

QString CaptureSession::trayToolTip() const
{
    return QStringLiteral("WebCam aktiv, Int.") + QString::number(settings_.interval.value)
        + (settings_.interval.seconds ? QStringLiteral("sec.") : QStringLiteral("min."));
}

void CaptureSession::takeTimeTexts()
{
    const QLocale locale = QLocale::system();
    timeTexts.nowText = timeOfDayText(clock_.now().time(), locale);
    timeTexts.fromText = timeOfDayText(settings_.schedule.from, locale);
    timeTexts.toText = timeOfDayText(settings_.schedule.to, locale);
}

bool CaptureSession::outsideTimeWindow() const
{
    // Times of day are compared directly rather than as texts: the same
    // result for zero-padded times, and right in every locale.
    return settings_.interval.limit
        && !insideTimeWindow(clock_.now().time(), settings_.schedule.from, settings_.schedule.to);
}

QString CaptureSession::refreshStampText()
{
    timeTexts.stampText = makeStampText(clock_.now(), QLocale::system());
    return timeTexts.stampText;
}

void CaptureSession::Capture_AdvGlowButtonClick(Sender caller, bool buttonDown)
{
    if (buttonDown)
        start(caller);
    else
        Stop_AdvGlowButtonClick(Sender::MainWindow);
}

void CaptureSession::start(Sender caller)
{
    if (settings_.picture.pictureName.isEmpty()) {
        host_.showMessage(QStringLiteral("Speicherort für CaptureBild fehlt, kein Capture möglich !"));
        Stop_AdvGlowButtonClick(caller);
        return;
    }
    // Releasing the capture-region tool begins with a stop of the start's own kind.
    Stop_AdvGlowButtonClick(caller);
    Capture_Timer.stop();
    host_.closeRegionTool();

    if (settings_.schedule.autoReboot) {
        Reboot_Timer.setInterval(settings_.schedule.rebootMinutes * 60000);
        Reboot_Timer.start();
    }

    host_.setCaptureButtonDown(true);
    CaptureCount = 0;
    FtpBusy = false;
    ClipSeconds = settings_.video.clipMinutes * 60;

    takeTimeTexts();
    if (outsideTimeWindow()) {
        Stop_AdvGlowButtonClick(caller);
        host_.setStatus(0, QStringLiteral("Zeitlimit prüfen, z.Zt. keine Ausgabe möglich !"));
        Limit_Timer.start();
        host_.setLamp(Lamp::Capture, LampColor::Gelb);
        return;
    }

    if (settings_.interval.hideWhileCapturing)
        host_.hideMainWindow();

    motionFrameCounter = -1;
    host_.setLamp(Lamp::Capture, LampColor::Gruen);
    host_.addTrayIcon(trayToolTip());
    host_.setStatus(0, kStatusActive);
    host_.setStayOnTop(true);
    CaptureStopped = false;
    processPendingMessages();

    host_.prepareSourceForCapture(settings_.source);
    if (settings_.source == SourceKind::WebPage) {
        Capture_Timer.start();
        Motion_Timer.start();
    }
    host_.loadMotionRegionIntoLiveView();

    host_.setSaveButtonEnabled(false);
    processPendingMessages();
    host_.hidePreview();

    refreshStampText();

    if (settings_.capVideo) {
        if (settings_.picture.capVideoName.isEmpty()) {
            host_.showMessage(QStringLiteral("Speicherort für CapVideo fehlt, kein Capture möglich !"));
            Stop_AdvGlowButtonClick(caller);
            return;
        }
        CapVideoFile = capVideoFileName(settings_.picture.capVideoName, timeTexts.stampText);
    }

    if (settings_.video.avi) {
        if (settings_.picture.videoName.isEmpty()) {
            host_.showMessage(QStringLiteral("Speicherort für Video fehlt, kein Capture möglich !"));
            Stop_AdvGlowButtonClick(caller);
            return;
        }
        if (settings_.source != SourceKind::Desktop) {
            RecordingArmed = true;
            FrameWriting = false;
            VideoTime_Timer.start();
        }
    }

    if (settings_.http.activateByStart && !host_.httpServerRunning())
        host_.switchHttpServer(true);

    applyCaptureInterval();
    Capture_Timer.start();
    Capture_TimerTimer(Sender::MainWindow);
}

void CaptureSession::Capture_TimerTimer(Sender caller)
{
    Capture_Timer.stop();
    host_.setStatus(0, QStringLiteral("Capture läuft !"));
    RecordingArmed = false;
    processPendingMessages();

    takeTimeTexts();
    if (outsideTimeWindow()) {
        if (!ftp_.autoUpload && ftp_.lastPicUpload)
            host_.runFtpUpload();
        Stop_AdvGlowButtonClick(caller);
        host_.setStatus(0, QStringLiteral("Zur Zeit keine Ausgabe von Bildern, da nicht im Zeitlimit !"));
        processPendingMessages();
        if (settings_.schedule.autoShutdown) {
            power_.ShutdownOnClose = true;
            host_.closeMainWindow();
        } else if (settings_.schedule.autoStandby) {
            power_.StandbyOnClose = true;
            host_.closeMainWindow();
        }
        return;
    }

    const bool webOrDevice = settings_.source != SourceKind::Desktop;
    if (settings_.interval.hideWhileCapturing && webOrDevice) {
        processPendingMessages();
        waitProcessing(kHiddenRepaintWaitMs);
    }

    waitWhile([this] { return FrameWriting; });
    waitWhile([this] { return FtpBusy; });

    host_.createPicture(caller);

    ++CaptureCount;
    host_.setStatus(1, QStringLiteral("Capture-Count: ") + QString::number(CaptureCount));

    if (settings_.capVideo && CaptureCount > kMaxPicturesPerCaptureVideo) {
        refreshStampText();
        CapVideoFile = capVideoFileName(settings_.picture.capVideoName, timeTexts.stampText);
        CaptureCount = 0;
    }

    if (CaptureStopped) {
        host_.setStatus(0, kStatusStopped);
        return;
    }

    motionFrameCounter = -1;
    if (settings_.interval.hideWhileCapturing)
        host_.hideMainWindow();

    if (ftp_.autoUpload && host_.ftpReadyForUpload()) {
        host_.setLamp(Lamp::Ftp, LampColor::Rot);
        host_.setStatus(0, host_.ftpFirstUploadName() + QStringLiteral(" -> FTP-Transfer läuft!"));
        processPendingMessages();
        FtpBusy = true;
        host_.runFtpUpload();
        host_.setStatus(1, QStringLiteral("FTP-Count: ") + QString::number(CaptureCount));
        FtpBusy = false;
        host_.setLamp(Lamp::Ftp, LampColor::Gruen);
    }

    processPendingMessages();
    // A stop that came while the picture was made or uploaded ends the session here.
    if (CaptureStopped) {
        host_.setStatus(0, kStatusStopped);
        return;
    }
    if (settings_.video.avi && webOrDevice)
        RecordingArmed = true;

    Capture_Timer.start();
    host_.setStatus(0, kStatusActive);
}

void CaptureSession::Stop_AdvGlowButtonClick(Sender caller)
{
    CaptureStopped = true;
    RecordingArmed = false;
    FrameWriting = false;
    FtpBusy = false;

    const bool quick = caller == Sender::MainWindow;
    if (!quick && host_.httpServerRunning())
        host_.switchHttpServer(false);

    Motion_Timer.stop();
    Reboot_Timer.stop();
    host_.hidePreview();
    Capture_Timer.stop();
    host_.setLamp(Lamp::Capture, LampColor::Grau);
    host_.setLamp(Lamp::Video, LampColor::Grau);
    host_.resetButtonsAfterStop();
    VideoTime_Timer.stop();
    AVI_Timer.stop();
    FtpOK_Timer.stop();
    processPendingMessages();
    if (quick)
        return;

    host_.disconnectFtp();
    host_.releaseRegionTools(caller);
    if (caller != Sender::CaptureButton)
        host_.setStatus(0, kStatusStopped);
    host_.setStayOnTop(false);
    processPendingMessages();
    host_.arrangeViewsAfterStop(settings_.source);
    host_.removeTrayIcon();
    processPendingMessages();
}

void CaptureSession::Reboot_TimerTimer()
{
    Stop_AdvGlowButtonClick(Sender::RebootTimer);
    host_.setStatus(0, QStringLiteral("Stop und Reboot !"));
    power_.RebootOnClose = true;
    host_.closeMainWindow();
}

void CaptureSession::Limit_TimerTimer()
{
    takeTimeTexts();
    if (!settings_.interval.limit || outsideTimeWindow())
        return;
    Limit_Timer.stop();
    host_.setCaptureButtonDown(true);
    processPendingMessages();
    start(Sender::MainWindow);
    host_.setStatus(0, QStringLiteral("Ausgabe von Bildern im Zeitlimit !"));
}

} // namespace vorlinex
