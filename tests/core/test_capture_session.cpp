// The capture session's start, tick and stop, driven headless with a clock
// the test sets and a host that records what the windows would show.

#include "capture/capture_session.h"
#include "support/recording_ports.h"
#include "support/test_clock.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <map>

using namespace vorlinex;

namespace {

// A fresh session with its ports recorded and the pictures it asks for listed.
struct RecordedSession {
    // Each test case can build its own session from this, with settings, clock and power requests
    // it owns; the constructor takes them all by reference, so they must outlive it.
    RecordedSession(StationSettings &settings, const FtpSettings &ftp, PowerRequests &power, const Clock &clock)
        : session(settings, ftp, power, ports.ports(), clock)
    {
        ports.watch(session);
        // The handler runs directly inside the session's emit, in the middle of a tick. The sender
        // is listed before the hook runs, so a hook that stops the session still leaves its
        // picture counted. The lambda holds this, so the object must stay where it was built.
        QObject::connect(&session, &CaptureSession::pictureRequested, [this](Sender sender) {
            pictures << sender;
            if (duringPicture)
                duringPicture(sender);
        });
    }

    // Stands before session because members are built in this order and session's initialiser
    // calls ports.ports(); it is also destroyed after the session that uses it.
    test::RecordingPorts ports;
    CaptureSession session;
    QList<Sender> pictures;
    // Empty unless a test sets it; once set, it runs for each picture until replaced, including
    // the one a start makes.
    std::function<void(Sender)> duringPicture;
};

// The session works on the fixture's own settings, so a test may change them after construction
// and the next start or tick sees the change.
class CaptureSessionTest : public ::testing::Test {
protected:
    CaptureSessionTest()
    {
        // This body runs after recorded has been built from settings. The values still count,
        // since the session reads them when it starts and not when it is constructed.
        settings.interval.inSeconds = true;
        settings.interval.value = 5;
        settings.interval.hideWhileCapturing = false;
    }

    // Acts as a person pressing the button. The sender matters: a failed start tells CaptureButton
    // through a message, but MainWindow through an error.
    void start() { session.captureButtonToggled(Sender::CaptureButton, true); }
    // Both ends belong to the window, to the second: 07:00:00 to 19:00:00 admits 07:00:00 and
    // 19:00:00 but not 06:59:59 or 19:00:01. from must be the earlier time of day, or nothing is
    // admitted.
    void useWindow(QTime from, QTime to)
    {
        settings.interval.useTimeWindow = true;
        settings.schedule.from = from;
        settings.schedule.to = to;
    }

    StationSettings settings;
    FtpSettings ftp;
    PowerRequests power;
    // Stands still until a test sets it, so repeated ticks all happen at the same second.
    test::TestClock clock{QDateTime(QDate(2026, 12, 16), QTime(12, 0, 0))};
    // Takes references to the four members above and must be declared after them; the shorthands
    // below refer into it and must follow it.
    RecordedSession recorded{settings, ftp, power, clock};
    test::RecordingPorts &host = recorded.ports;
    CaptureSession &session = recorded.session;
    QList<Sender> &pictures = recorded.pictures;
};

// What the activity panel shows after a stop with no reason of its own, quick or full. A closed
// time window and a periodic restart put their own texts there.
const QString kStopped = QStringLiteral("Capture gestoppt, z.Zt. keine Ausgabe von Bildern !");

TEST_F(CaptureSessionTest, StartShowsTheFirstPictureWithoutSavingAndArmsTheTimer)
{
    start();

    // The start makes its first tick itself and names MainWindow as sender, although the button
    // started it; ticks from the timer carry CaptureTimer.
    ASSERT_EQ(pictures, QList<Sender>{Sender::MainWindow});
    EXPECT_EQ(session.captureCount(), 1);
    EXPECT_FALSE(session.captureStopped());
    EXPECT_TRUE(session.tickTimer().isActive());
    // 5 seconds as milliseconds: 5 * 1000.
    EXPECT_EQ(session.tickTimer().interval(), 5000);
    EXPECT_EQ(host.status[StatusPanel::Activity], QStringLiteral("Capture aktiv !"));
    EXPECT_EQ(host.status[StatusPanel::Count], QStringLiteral("Capture-Count: 1"));
    EXPECT_EQ(host.lamps[Lamp::Capture], LampColor::Green);
    EXPECT_TRUE(host.trayIcon);
    EXPECT_EQ(host.trayTip, QStringLiteral("WebCam aktiv, Int.5sec."));
    EXPECT_TRUE(host.captureButtonDown);

    // Called directly in place of the timer's timeout, so no test has to wait for the real
    // interval.
    session.tick(Sender::CaptureTimer);
    EXPECT_EQ(pictures.last(), Sender::CaptureTimer);
    EXPECT_EQ(session.captureCount(), 2);
    EXPECT_TRUE(session.tickTimer().isActive());
}

TEST_F(CaptureSessionTest, OnlyTheVideoDeviceIsHeldStillWhileATickMakesItsPicture)
{
    for (const SourceKind source : {SourceKind::VideoDevice, SourceKind::WebPage, SourceKind::Desktop}) {
        settings.source = source;
        host.calls.clear();
        // The hook writes into the same list as the host's pause and run, which is what makes
        // their order against the picture visible.
        recorded.duringPicture = [this](Sender) { host.calls << QStringLiteral("picture"); };
        start();
        // A start logs other host calls as well; only the three whose order matters are kept.
        host.calls.removeIf([](const QString &call) { return call != "pause" && call != "run" && call != "picture"; });
        const QStringList expected =
            source == SourceKind::VideoDevice ? QStringList{"pause", "picture", "run"} : QStringList{"picture"};
        EXPECT_EQ(host.calls, expected) << int(source);
        session.stop(StopMode::Full, Sender::StopButton);
    }
}

TEST_F(CaptureSessionTest, IntervalUnitSetsTheTimerPeriodAndTheTrayText)
{
    settings.interval.inSeconds = false;
    settings.interval.value = 7;
    start();
    // 7 minutes give 420000 ms; the same value in seconds would give 7000.
    EXPECT_EQ(session.tickTimer().interval(), 7 * 60000);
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
             s.recordCaptureVideo = true;
             s.picture.captureVideoName.clear();
         },
         QStringLiteral("Speicherort für CapVideo fehlt, kein Capture möglich !")},
        {"AVI video",
         [](StationSettings &s) {
             s.video.recordSourceVideo = true;
             s.picture.videoName.clear();
         },
         QStringLiteral("Speicherort für Video fehlt, kein Capture möglich !")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh defaults for each case, so the only name missing is the one the case clears and
        // exactly one message can be expected.
        StationSettings s;
        c.change(s);
        RecordedSession r(s, ftp, power, clock);
        // The box waits for a person: nothing of the start may run behind it.
        bool startedBehindTheBox = true;
        // Looks at the session while the message is up. The flag begins as true, so a message that
        // never comes fails the test as well.
        r.ports.duringMessage = [&] {
            startedBehindTheBox = r.session.tickTimer().isActive() || !r.session.captureStopped() || r.ports.trayIcon
                || r.ports.lamps[Lamp::Capture] == LampColor::Green;
        };
        r.session.captureButtonToggled(Sender::CaptureButton, true);
        EXPECT_EQ(r.ports.messages, QStringList{c.message});
        EXPECT_FALSE(startedBehindTheBox);
        EXPECT_TRUE(r.pictures.isEmpty());
        EXPECT_TRUE(r.session.captureStopped());
        EXPECT_FALSE(r.session.tickTimer().isActive());
        // The button was pressed to start, so a refused start has to release it again.
        EXPECT_FALSE(r.ports.captureButtonDown);
    }
}

TEST_F(CaptureSessionTest, StartOutsideTheWindowWaitsAndLimitTimerStartsItWhenItOpens)
{
    useWindow(QTime(7, 0, 0), QTime(19, 0, 0));
    // One second before the window opens.
    clock.setTime(QTime(6, 59, 59));
    start();

    EXPECT_TRUE(pictures.isEmpty());
    EXPECT_EQ(host.status[StatusPanel::Activity], QStringLiteral("Zeitlimit prüfen, z.Zt. keine Ausgabe möglich !"));
    EXPECT_EQ(host.lamps[Lamp::Capture], LampColor::Yellow);
    EXPECT_TRUE(session.timeWindowTimer().isActive());
    // A waiting start shows the button released: only the yellow lamp and the running window timer
    // tell that it is pending.
    EXPECT_FALSE(host.captureButtonDown);

    // A check that finds the window still closed must leave its timer running, or the start would
    // never come.
    session.checkTimeWindowOpened(); // still 06:59:59
    EXPECT_TRUE(pictures.isEmpty());
    EXPECT_TRUE(session.timeWindowTimer().isActive());

    clock.setTime(QTime(7, 0, 0));
    session.checkTimeWindowOpened();
    // From here the waiting start goes the same way as an immediate one, first picture from
    // MainWindow included.
    EXPECT_EQ(pictures, QList<Sender>{Sender::MainWindow});
    EXPECT_FALSE(session.timeWindowTimer().isActive());
    EXPECT_TRUE(session.tickTimer().isActive());
    EXPECT_EQ(host.status[StatusPanel::Activity], QStringLiteral("Ausgabe von Bildern im Zeitlimit !"));
}

TEST_F(CaptureSessionTest, TickAtTheWindowEndCapturesOneSecondLaterStopsForGood)
{
    useWindow(QTime(7, 0, 0), QTime(19, 0, 0));
    // Inside the window, so the start makes picture 1; the tick at 19:00:00 makes picture 2 and
    // the one at 19:00:01 none.
    clock.setTime(QTime(18, 59, 0));
    start();

    clock.setTime(QTime(19, 0, 0));
    session.tick(Sender::CaptureTimer);
    EXPECT_EQ(pictures.size(), 2);
    EXPECT_TRUE(session.tickTimer().isActive());

    clock.setTime(QTime(19, 0, 1));
    session.tick(Sender::CaptureTimer);
    EXPECT_EQ(pictures.size(), 2);
    EXPECT_TRUE(session.captureStopped());
    EXPECT_FALSE(session.tickTimer().isActive());
    // The window timer stays off too: unlike a start outside the window, a running capture that
    // meets its end does not wait for the next opening.
    EXPECT_FALSE(session.timeWindowTimer().isActive());
    EXPECT_EQ(host.status[StatusPanel::Activity],
              QStringLiteral("Zur Zeit keine Ausgabe von Bildern, da nicht im Zeitlimit !"));
    EXPECT_FALSE(host.trayIcon) << "a tick from the timer stops fully";
    EXPECT_FALSE(host.calls.contains(QStringLiteral("close")));
}

TEST_F(CaptureSessionTest, WindowAcrossMidnightNeverAdmitsACapture)
{
    // The time must be at or after from and at or before to. 23:00 passes the first test but not
    // the second, 03:00 the second but not the first, so no time passes both.
    useWindow(QTime(22, 0, 0), QTime(6, 0, 0));
    for (QTime t : {QTime(23, 0, 0), QTime(3, 0, 0), QTime(22, 0, 0)}) {
        clock.setTime(t);
        start();
    }
    EXPECT_TRUE(pictures.isEmpty());
}

TEST_F(CaptureSessionTest, WindowEndRequestsPowerActionAndUploadsTheLastPicture)
{
    struct Case {
        const char *what;
        // The first four are the settings of the case, the rest what the session must ask for when
        // the window ends.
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
        s.interval.useTimeWindow = true;
        s.interval.hideWhileCapturing = false;
        s.schedule.autoShutdown = c.shutdown;
        s.schedule.autoStandby = c.standby;
        FtpSettings f;
        f.autoUpload = c.autoUpload;
        f.lastPicUpload = c.lastPic;
        PowerRequests p;
        test::TestClock clk{QDateTime(QDate(2026, 12, 16), QTime(18, 0, 0))};
        RecordedSession r(s, f, p, clk);
        // Keeps automatic uploads out of the count, which would otherwise include the start's own.
        // The upload of the last picture is expected even so: it does not depend on this check.
        r.ports.ftpReady = false;
        r.session.captureButtonToggled(Sender::CaptureButton, true);
        // The window's ends keep their defaults here; the case relies on the window being closed
        // by this time.
        clk.setTime(QTime(20, 0, 0));
        r.session.tick(Sender::CaptureTimer);

        EXPECT_EQ(p.shutdownOnClose, c.expectShutdown);
        EXPECT_EQ(p.standbyOnClose, c.expectStandby);
        EXPECT_FALSE(p.rebootOnClose);
        // The session only marks the power action and asks the host to close; without an action to
        // carry out, the end of the window leaves the program open.
        EXPECT_EQ(r.ports.calls.contains(QStringLiteral("close")), c.expectShutdown || c.expectStandby);
        EXPECT_EQ(r.ports.uploadCount, c.expectUploads);
    }
}

TEST_F(CaptureSessionTest, QuickStopKeepsTrayServerAndFtpFullStopEndsThem)
{
    host.httpRunning = true;
    // Without this the full stop at the beginning of the start would switch the server off before
    // the quick stop is tried.
    settings.http.activateByStart = true;
    start();
    ASSERT_TRUE(host.trayIcon);
    // Drops what the start logged, its opening full stop included, so a disconnectFtp found below
    // can only come from the stop under test.
    host.calls.clear();

    session.stop(StopMode::Quick);
    EXPECT_TRUE(session.captureStopped());
    EXPECT_FALSE(session.tickTimer().isActive());
    EXPECT_EQ(host.lamps[Lamp::Capture], LampColor::Grey);
    EXPECT_TRUE(host.trayIcon);
    EXPECT_TRUE(host.httpRunning);
    EXPECT_FALSE(host.calls.contains(QStringLiteral("disconnectFtp")));

    // Capture has already stopped here; a full stop must still end what the quick one left
    // running.
    session.stop(StopMode::Full, Sender::StopButton);
    EXPECT_FALSE(host.trayIcon);
    EXPECT_FALSE(host.httpRunning);
    EXPECT_TRUE(host.calls.contains(QStringLiteral("disconnectFtp")));
    EXPECT_EQ(host.status[StatusPanel::Activity], kStopped);
}

TEST_F(CaptureSessionTest, StartBeginsWithAFullStopSoARunningServerGoesOffUnlessStartedWithCapture)
{
    host.httpRunning = true;
    settings.http.activateByStart = false;
    start();
    EXPECT_FALSE(host.httpRunning);

    // The server is off by now. The second start stops fully as well and then switches it on, so
    // it ends up running whatever its state before.
    settings.http.activateByStart = true;
    start();
    EXPECT_TRUE(host.httpRunning);
}

TEST_F(CaptureSessionTest, StopDuringThePictureEndsTheTickWithoutRearming)
{
    start();
    // Stops from within the picture signal, so the stop finishes before the tick goes on. The tick
    // must then notice it, or it would arm the timer again and leave a stopped session capturing.
    recorded.duringPicture = [this](Sender) { session.stop(StopMode::Quick); };
    session.tick(Sender::CaptureTimer);
    EXPECT_FALSE(session.tickTimer().isActive());
    EXPECT_EQ(host.status[StatusPanel::Activity], kStopped);
    EXPECT_EQ(host.uploadCount, 0);
}

TEST_F(CaptureSessionTest, AutomaticUploadRunsAfterEveryPictureWhenTheCheckAllows)
{
    ftp.autoUpload = true;
    start();
    EXPECT_EQ(host.uploadCount, 1) << "the first tick uploads the files as they are on disk";
    EXPECT_EQ(host.status[StatusPanel::Count], QStringLiteral("FTP-Count: 1"));
    EXPECT_EQ(host.lamps[Lamp::Ftp], LampColor::Green);
    // The busy flag must fall after a successful and a failed upload alike, because a tick waits
    // while it is set.
    EXPECT_FALSE(session.uploadBusy());

    host.ftpReady = false;
    session.tick(Sender::CaptureTimer);
    EXPECT_EQ(host.uploadCount, 1);
    // Without an upload the panel goes back to the capture count, which has grown to 2.
    EXPECT_EQ(host.status[StatusPanel::Count], QStringLiteral("Capture-Count: 2"));

    // A failed upload leaves the lamp grey; the count is of pictures all the same.
    host.ftpReady = true;
    host.uploadSucceeds = false;
    session.tick(Sender::CaptureTimer);
    EXPECT_EQ(host.uploadCount, 2);
    EXPECT_EQ(host.status[StatusPanel::Count], QStringLiteral("FTP-Count: 3"));
    EXPECT_EQ(host.lamps[Lamp::Ftp], LampColor::Grey);
    EXPECT_FALSE(session.uploadBusy());
}

TEST_F(CaptureSessionTest, HideWhileCapturingHidesAtStartAndAfterEveryTick)
{
    settings.interval.hideWhileCapturing = true;
    start();
    // One from the start itself and one from the first tick it makes.
    EXPECT_EQ(host.calls.count(QStringLiteral("hide")), 2);
    session.tick(Sender::CaptureTimer);
    EXPECT_EQ(host.calls.count(QStringLiteral("hide")), 3);
}

TEST_F(CaptureSessionTest, CaptureVideoRollsOverAfter600Pictures)
{
    QTemporaryDir dir;
    settings.recordCaptureVideo = true;
    settings.picture.captureVideoName = dir.filePath(QStringLiteral("capvideo.avi"));
    start();
    const QString first = session.captureVideoFile();
    EXPECT_TRUE(first.endsWith(QStringLiteral(".avi")));
    EXPECT_TRUE(QFile::exists(first)) << "opened at the start";
    // The start has already made picture 1, so this takes 599 ticks.
    while (session.captureCount() < 600)
        session.tick(Sender::CaptureTimer);
    EXPECT_EQ(session.captureVideoFile(), first) << "picture 600 still goes into the first video";
    // The file name's stamp comes from the clock, which stands still; it is moved on so that the
    // next video gets a different name.
    clock.setTime(QTime(12, 30, 0));
    session.tick(Sender::CaptureTimer);
    // The tick after picture 600 begins the count anew at 0, not at 1.
    EXPECT_EQ(session.captureCount(), 0);
    EXPECT_NE(session.captureVideoFile(), first) << "the next video carries a new stamp";
    EXPECT_TRUE(QFile::exists(session.captureVideoFile())) << "and is opened at once";
}

TEST_F(CaptureSessionTest, AVideoThatCannotBeCreatedEndsTheStartAndAStopClosesTheOther)
{
    QTemporaryDir dir;
    settings.source = SourceKind::VideoDevice;
    settings.recordCaptureVideo = true;
    settings.picture.captureVideoName = dir.filePath(QStringLiteral("capvideo.avi"));
    settings.video.recordSourceVideo = true;
    // The folder does not exist, so this file cannot be created, while the capture video beside it
    // can.
    settings.picture.videoName = dir.filePath(QStringLiteral("missing/clip.avi"));
    start();
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].startsWith(QStringLiteral("unable to create AVI file: ")))
        << qPrintable(host.messages[0]);
    EXPECT_TRUE(pictures.isEmpty()) << "the start ended before its first tick";
    EXPECT_FALSE(session.recordingArmed());
    // The capture video is opened first, so a failure of the second file comes when the first
    // already exists.
    EXPECT_TRUE(QFile::exists(session.captureVideoFile())) << "the capture video opened before";

    // A start that broke off halfway leaves the session in a state that a stop must still be able
    // to clear up.
    session.stop(StopMode::Full, Sender::StopButton);
    EXPECT_EQ(host.lamps[Lamp::Video], LampColor::Grey);
    EXPECT_FALSE(session.recording().clipTimer().isActive());
}

TEST_F(CaptureSessionTest, AStartNobodyClickedReportsItsFailureWithoutABoxThatWaits)
{
    QTemporaryDir dir;
    struct Case {
        const char *what;
        std::function<void(StationSettings &)> change;
    };
    const std::vector<Case> failures{
        {"a name missing", [](StationSettings &s) { s.picture.pictureName.clear(); }},
        {"a video that cannot be created",
         [&dir](StationSettings &s) {
             s.recordCaptureVideo = true;
             s.picture.captureVideoName = dir.filePath(QStringLiteral("missing/capvideo.avi"));
         }},
    };
    for (const Case &failure : failures) {
        // Every failure is tried with both senders: CaptureButton is a person at the screen,
        // MainWindow a start that nobody is there to answer for.
        for (const Sender caller : {Sender::CaptureButton, Sender::MainWindow}) {
            SCOPED_TRACE(std::string(failure.what) + (caller == Sender::CaptureButton ? ", clicked" : ", unattended"));
            StationSettings s;
            s.interval.hideWhileCapturing = false;
            failure.change(s);
            RecordedSession r(s, ftp, power, clock);
            r.session.captureButtonToggled(caller, true);
            // The two lists swap roles with the sender, so one pair of checks covers both: exactly
            // one report where it belongs and none in the other list.
            const QStringList &told = caller == Sender::CaptureButton ? r.ports.messages : r.ports.errors;
            const QStringList &quiet = caller == Sender::CaptureButton ? r.ports.errors : r.ports.messages;
            EXPECT_EQ(told.size(), 1);
            EXPECT_TRUE(quiet.isEmpty()) << qPrintable(quiet.join(QLatin1Char('|')));
            EXPECT_TRUE(r.pictures.isEmpty()) << "the start ended";
        }
    }
}

TEST_F(CaptureSessionTest, PeriodicRestartIsArmedByEveryStartAndOffAfterEveryStop)
{
    settings.schedule.autoReboot = true;
    settings.schedule.rebootMinutes = 180;
    start();
    EXPECT_TRUE(session.rebootTimer().isActive());
    // 180 minutes as milliseconds: 180 * 60 * 1000.
    EXPECT_EQ(session.rebootTimer().interval(), 10800000);
    session.stop(StopMode::Quick);
    EXPECT_FALSE(session.rebootTimer().isActive());

    start();
    // Called directly in place of the three-hour timer. It stops fully, then sets the reboot
    // request and asks the host to close, and its own text replaces the usual one for a stop.
    session.periodicReboot();
    EXPECT_TRUE(session.captureStopped());
    EXPECT_FALSE(host.trayIcon) << "the restart stops fully";
    EXPECT_EQ(host.status[StatusPanel::Activity], QStringLiteral("Stop und Reboot !"));
    EXPECT_TRUE(power.rebootOnClose);
    EXPECT_TRUE(host.calls.contains(QStringLiteral("close")));
}

TEST_F(CaptureSessionTest, TickWaitsForAnUploadInProgress)
{
    start();
    session.setUploadRunning(true);
    // Fires on this same thread, so it can only run if the waiting tick lets events through; a
    // tick that merely blocked would never return.
    QTimer::singleShot(100, [this] { session.setUploadRunning(false); });
    session.tick(Sender::CaptureTimer);
    EXPECT_FALSE(session.uploadBusy());
    // One picture from the start and one from the tick, which was delayed by the upload and not
    // dropped.
    EXPECT_EQ(pictures.size(), 2);
}

} // namespace
