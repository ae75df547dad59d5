// The capture session's start, tick and stop, driven headless with a clock
// the test sets and a host that records what the windows would show.

#include "capture/capture_session.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <map>

using namespace vorlinex;

namespace {

class FixedClock final : public Clock {
public:
    QDateTime now() const override { return now_; }
    void setTime(const QTime &time) { now_ = QDateTime(QDate(2026, 12, 16), time); }

private:
    QDateTime now_{QDate(2026, 12, 16), QTime(12, 0, 0)};
};

class RecordingHost final : public SessionHost {
public:
    std::map<int, QString> status;
    std::map<Lamp, LampColor> lamps;
    QStringList messages;
    QList<Sender> pictures;
    QStringList calls;
    bool captureButtonDown = false;
    bool trayIcon = false;
    QString trayTip;
    bool httpRunning = false;
    bool ftpReady = true;
    int uploads = 0;
    std::function<void(Sender)> duringPicture;

    void setStatus(int panel, const QString &text) override { status[panel] = text; }
    void setLamp(Lamp lamp, LampColor color) override { lamps[lamp] = color; }
    void showMessage(const QString &text) override { messages << text; }
    void setCaptureButtonDown(bool down) override { captureButtonDown = down; }
    void resetButtonsAfterStop() override { captureButtonDown = false; }
    void releaseRegionTools(Sender) override { calls << QStringLiteral("releaseRegionTools"); }
    void closeRegionTool() override {}
    void setSaveButtonEnabled(bool) override {}
    void hidePreview() override {}
    void showMainWindow() override { calls << QStringLiteral("show"); }
    void closeMainWindow() override { calls << QStringLiteral("close"); }
    void hideMainWindow() override { calls << QStringLiteral("hide"); }
    void setStayOnTop(bool) override {}
    void addTrayIcon(const QString &tooltip) override
    {
        trayIcon = true;
        trayTip = tooltip;
    }
    void removeTrayIcon() override { trayIcon = false; }
    void prepareSourceForCapture(SourceKind) override {}
    void arrangeViewsAfterStop(SourceKind) override {}
    void loadMotionRegionIntoLiveView() override {}
    bool httpServerRunning() const override { return httpRunning; }
    void switchHttpServer(bool on) override { httpRunning = on; }
    bool ftpReadyForUpload() override { return ftpReady; }
    void runFtpUpload() override { ++uploads; }
    QString ftpFirstUploadName() const override { return QStringLiteral("/srv/cam/Vorlix.jpg"); }
    void disconnectFtp() override { calls << QStringLiteral("disconnectFtp"); }
    void createPicture(Sender sender) override
    {
        pictures << sender;
        if (duringPicture)
            duringPicture(sender);
    }
    void setBusyCursor(bool) override {}
    void showLivePicture(const QImage &) override {}
    void showPreviewPicture(const QImage &) override {}
    bool maskToolDown() const override { return false; }
    void reportError(const QString &text) override { messages << text; }
};

class CaptureSessionTest : public ::testing::Test {
protected:
    CaptureSessionTest()
    {
        settings.interval.seconds = true;
        settings.interval.value = 5;
        settings.interval.hideWhileCapturing = false;
    }

    void start() { session.Capture_AdvGlowButtonClick(Sender::CaptureButton, true); }
    void useWindow(QTime from, QTime to)
    {
        settings.interval.limit = true;
        settings.schedule.from = from;
        settings.schedule.to = to;
    }

    StationSettings settings;
    FtpSettings ftp;
    PowerRequests power;
    RecordingHost host;
    FixedClock clock;
    CaptureSession session{settings, ftp, power, host, clock};
};

const QString kStopped = QStringLiteral("Capture gestoppt, z.Zt. keine Ausgabe von Bildern !");

TEST_F(CaptureSessionTest, StartShowsTheFirstPictureWithoutSavingAndArmsTheTimer)
{
    start();

    ASSERT_EQ(host.pictures, QList<Sender>{Sender::MainWindow});
    EXPECT_EQ(session.CaptureCount, 1);
    EXPECT_FALSE(session.CaptureStopped);
    EXPECT_TRUE(session.Capture_Timer.isActive());
    EXPECT_EQ(session.Capture_Timer.interval(), 5000);
    EXPECT_EQ(host.status[0], QStringLiteral("Capture aktiv !"));
    EXPECT_EQ(host.status[1], QStringLiteral("Capture-Count: 1"));
    EXPECT_EQ(host.lamps[Lamp::Capture], LampColor::Gruen);
    EXPECT_TRUE(host.trayIcon);
    EXPECT_EQ(host.trayTip, QStringLiteral("WebCam aktiv, Int.5sec."));
    EXPECT_TRUE(host.captureButtonDown);

    session.Capture_TimerTimer(Sender::CaptureTimer);
    EXPECT_EQ(host.pictures.last(), Sender::CaptureTimer);
    EXPECT_EQ(session.CaptureCount, 2);
    EXPECT_TRUE(session.Capture_Timer.isActive());
}

TEST_F(CaptureSessionTest, IntervalUnitSetsTheTimerPeriodAndTheTrayText)
{
    settings.interval.seconds = false;
    settings.interval.value = 7;
    start();
    EXPECT_EQ(session.Capture_Timer.interval(), 7 * 60000);
    EXPECT_EQ(host.trayTip, QStringLiteral("WebCam aktiv, Int.7min."));
}

TEST_F(CaptureSessionTest, MissingNamesRefuseTheStartWithTheirMessages)
{
    struct Case {
        const char *what;
        std::function<void(StationSettings &)> change;
        QString message;
    };
    const std::vector<Case> cases{
        {"picture", [](StationSettings &s) { s.picture.pictureName.clear(); },
         QStringLiteral("Speicherort für CaptureBild fehlt, kein Capture möglich !")},
        {"capture video",
         [](StationSettings &s) {
             s.capVideo = true;
             s.picture.capVideoName.clear();
         },
         QStringLiteral("Speicherort für CapVideo fehlt, kein Capture möglich !")},
        {"AVI video",
         [](StationSettings &s) {
             s.video.avi = true;
             s.picture.videoName.clear();
         },
         QStringLiteral("Speicherort für Video fehlt, kein Capture möglich !")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StationSettings s;
        c.change(s);
        RecordingHost h;
        CaptureSession session(s, ftp, power, h, clock);
        session.Capture_AdvGlowButtonClick(Sender::CaptureButton, true);
        EXPECT_EQ(h.messages, QStringList{c.message});
        EXPECT_TRUE(h.pictures.isEmpty());
        EXPECT_TRUE(session.CaptureStopped);
        EXPECT_FALSE(session.Capture_Timer.isActive());
        EXPECT_FALSE(h.captureButtonDown);
    }
}

TEST_F(CaptureSessionTest, StartOutsideTheWindowWaitsAndLimitTimerStartsItWhenItOpens)
{
    useWindow(QTime(7, 0, 0), QTime(19, 0, 0));
    clock.setTime(QTime(6, 59, 59));
    start();

    EXPECT_TRUE(host.pictures.isEmpty());
    EXPECT_EQ(host.status[0], QStringLiteral("Zeitlimit prüfen, z.Zt. keine Ausgabe möglich !"));
    EXPECT_EQ(host.lamps[Lamp::Capture], LampColor::Gelb);
    EXPECT_TRUE(session.Limit_Timer.isActive());
    EXPECT_FALSE(host.captureButtonDown);

    session.Limit_TimerTimer();  // still 06:59:59
    EXPECT_TRUE(host.pictures.isEmpty());
    EXPECT_TRUE(session.Limit_Timer.isActive());

    clock.setTime(QTime(7, 0, 0));
    session.Limit_TimerTimer();
    EXPECT_EQ(host.pictures, QList<Sender>{Sender::MainWindow});
    EXPECT_FALSE(session.Limit_Timer.isActive());
    EXPECT_TRUE(session.Capture_Timer.isActive());
    EXPECT_EQ(host.status[0], QStringLiteral("Ausgabe von Bildern im Zeitlimit !"));
}

TEST_F(CaptureSessionTest, TickAtTheWindowEndCapturesOneSecondLaterStopsForGood)
{
    useWindow(QTime(7, 0, 0), QTime(19, 0, 0));
    clock.setTime(QTime(18, 59, 0));
    start();

    clock.setTime(QTime(19, 0, 0));
    session.Capture_TimerTimer(Sender::CaptureTimer);
    EXPECT_EQ(host.pictures.size(), 2);
    EXPECT_TRUE(session.Capture_Timer.isActive());

    clock.setTime(QTime(19, 0, 1));
    session.Capture_TimerTimer(Sender::CaptureTimer);
    EXPECT_EQ(host.pictures.size(), 2);
    EXPECT_TRUE(session.CaptureStopped);
    EXPECT_FALSE(session.Capture_Timer.isActive());
    EXPECT_FALSE(session.Limit_Timer.isActive());
    EXPECT_EQ(host.status[0], QStringLiteral("Zur Zeit keine Ausgabe von Bildern, da nicht im Zeitlimit !"));
    EXPECT_FALSE(host.trayIcon) << "a tick from the timer stops fully";
    EXPECT_FALSE(host.calls.contains(QStringLiteral("close")));
}

TEST_F(CaptureSessionTest, WindowAcrossMidnightNeverAdmitsACapture)
{
    useWindow(QTime(22, 0, 0), QTime(6, 0, 0));
    for (QTime t : {QTime(23, 0, 0), QTime(3, 0, 0), QTime(22, 0, 0)}) {
        clock.setTime(t);
        start();
    }
    EXPECT_TRUE(host.pictures.isEmpty());
}

TEST_F(CaptureSessionTest, WindowEndRequestsPowerActionAndUploadsTheLastPicture)
{
    struct Case {
        const char *what;
        bool shutdown, standby, autoUpload, lastPic;
        bool expectShutdown, expectStandby;
        int expectUploads;
    };
    const std::vector<Case> cases{
        {"shutdown", true, false, false, false, true, false, 0},
        {"standby", false, true, false, false, false, true, 0},
        {"shutdown wins over standby", true, true, false, false, true, false, 0},
        {"last picture uploaded", false, false, false, true, false, false, 1},
        {"no last upload with automatic upload", false, false, true, true, false, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StationSettings s;
        s.interval.limit = true;
        s.interval.hideWhileCapturing = false;
        s.schedule.autoShutdown = c.shutdown;
        s.schedule.autoStandby = c.standby;
        FtpSettings f;
        f.autoUpload = c.autoUpload;
        f.lastPicUpload = c.lastPic;
        PowerRequests p;
        RecordingHost h;
        h.ftpReady = false;
        FixedClock clk;
        clk.setTime(QTime(18, 0, 0));
        CaptureSession session(s, f, p, h, clk);
        session.Capture_AdvGlowButtonClick(Sender::CaptureButton, true);
        clk.setTime(QTime(20, 0, 0));
        session.Capture_TimerTimer(Sender::CaptureTimer);

        EXPECT_EQ(p.ShutdownOnClose, c.expectShutdown);
        EXPECT_EQ(p.StandbyOnClose, c.expectStandby);
        EXPECT_FALSE(p.RebootOnClose);
        EXPECT_EQ(h.calls.contains(QStringLiteral("close")), c.expectShutdown || c.expectStandby);
        EXPECT_EQ(h.uploads, c.expectUploads);
    }
}

TEST_F(CaptureSessionTest, QuickStopKeepsTrayServerAndFtpFullStopEndsThem)
{
    host.httpRunning = true;
    settings.http.activateByStart = true;
    start();
    ASSERT_TRUE(host.trayIcon);
    host.calls.clear();

    session.Stop_AdvGlowButtonClick(Sender::MainWindow);
    EXPECT_TRUE(session.CaptureStopped);
    EXPECT_FALSE(session.Capture_Timer.isActive());
    EXPECT_EQ(host.lamps[Lamp::Capture], LampColor::Grau);
    EXPECT_TRUE(host.trayIcon);
    EXPECT_TRUE(host.httpRunning);
    EXPECT_FALSE(host.calls.contains(QStringLiteral("disconnectFtp")));

    session.Stop_AdvGlowButtonClick(Sender::StopButton);
    EXPECT_FALSE(host.trayIcon);
    EXPECT_FALSE(host.httpRunning);
    EXPECT_TRUE(host.calls.contains(QStringLiteral("disconnectFtp")));
    EXPECT_EQ(host.status[0], kStopped);
}

TEST_F(CaptureSessionTest, StartBeginsWithAFullStopSoARunningServerGoesOffUnlessStartedWithCapture)
{
    host.httpRunning = true;
    settings.http.activateByStart = false;
    start();
    EXPECT_FALSE(host.httpRunning);

    settings.http.activateByStart = true;
    start();
    EXPECT_TRUE(host.httpRunning);
}

TEST_F(CaptureSessionTest, StopDuringThePictureEndsTheTickWithoutRearming)
{
    start();
    host.duringPicture = [this](Sender) { session.Stop_AdvGlowButtonClick(Sender::MainWindow); };
    session.Capture_TimerTimer(Sender::CaptureTimer);
    EXPECT_FALSE(session.Capture_Timer.isActive());
    EXPECT_EQ(host.status[0], kStopped);
    EXPECT_EQ(host.uploads, 0);
}

TEST_F(CaptureSessionTest, AutomaticUploadRunsAfterEveryPictureWhenTheCheckAllows)
{
    ftp.autoUpload = true;
    start();
    EXPECT_EQ(host.uploads, 1) << "the first tick uploads the files as they are on disk";
    EXPECT_EQ(host.status[1], QStringLiteral("FTP-Count: 1"));
    EXPECT_EQ(host.lamps[Lamp::Ftp], LampColor::Gruen);
    EXPECT_FALSE(session.FtpBusy);

    host.ftpReady = false;
    session.Capture_TimerTimer(Sender::CaptureTimer);
    EXPECT_EQ(host.uploads, 1);
    EXPECT_EQ(host.status[1], QStringLiteral("Capture-Count: 2"));
}

TEST_F(CaptureSessionTest, HideWhileCapturingHidesAtStartAndAfterEveryTick)
{
    settings.interval.hideWhileCapturing = true;
    start();
    EXPECT_EQ(host.calls.count(QStringLiteral("hide")), 2);
    session.Capture_TimerTimer(Sender::CaptureTimer);
    EXPECT_EQ(host.calls.count(QStringLiteral("hide")), 3);
}

TEST_F(CaptureSessionTest, CaptureVideoRollsOverAfter600Pictures)
{
    settings.capVideo = true;
    start();
    const QString first = session.CapVideoFile;
    EXPECT_TRUE(first.endsWith(QStringLiteral(".avi")));
    session.CaptureCount = 600;
    clock.setTime(QTime(12, 30, 0));
    session.Capture_TimerTimer(Sender::CaptureTimer);
    EXPECT_EQ(session.CaptureCount, 0);
    EXPECT_NE(session.CapVideoFile, first) << "the next video carries a new stamp";
}

TEST_F(CaptureSessionTest, PeriodicRestartIsArmedByEveryStartAndOffAfterEveryStop)
{
    settings.schedule.autoReboot = true;
    settings.schedule.rebootMinutes = 180;
    start();
    EXPECT_TRUE(session.Reboot_Timer.isActive());
    EXPECT_EQ(session.Reboot_Timer.interval(), 10800000);
    session.Stop_AdvGlowButtonClick(Sender::MainWindow);
    EXPECT_FALSE(session.Reboot_Timer.isActive());

    start();
    session.Reboot_TimerTimer();
    EXPECT_TRUE(session.CaptureStopped);
    EXPECT_FALSE(host.trayIcon) << "the restart stops fully";
    EXPECT_EQ(host.status[0], QStringLiteral("Stop und Reboot !"));
    EXPECT_TRUE(power.RebootOnClose);
    EXPECT_TRUE(host.calls.contains(QStringLiteral("close")));
}

TEST_F(CaptureSessionTest, TickWaitsForAnUploadInProgress)
{
    start();
    session.FtpBusy = true;
    QTimer::singleShot(100, [this] { session.FtpBusy = false; });
    session.Capture_TimerTimer(Sender::CaptureTimer);
    EXPECT_FALSE(session.FtpBusy);
    EXPECT_EQ(host.pictures.size(), 2);
}

} // namespace
