// The source video, the capture video and motion control, driven headless:
// frames are handed in directly, the clip timer's seconds are called by the
// test, and the files are read back with FFmpeg's tools.

#include "capture/recording_control.h"
#include "image/file_stamp.h"
#include "support/avi_probe.h"
#include "support/recording_ports.h"
#include "support/test_clock.h"
#include "video/compressor_options.h"
#include "video/compressors.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <vector>

using namespace vorlinex;

namespace {

using test::decodeAvi;
using test::probeAvi;

const QSize kFrameSize(64, 48);

// All three channels get the same value, so the change between two such frames is easy to work
// out: from 40 to 91 it is 51 / 255, or 20 %.
QImage greyFrame(int value, QSize size = kFrameSize)
{
    QImage frame(size, QImage::Format_RGB888);
    frame.fill(QColor(value, value, value));
    return frame;
}

// A file that cannot be probed gives -1, which no expected count equals, so a missing file fails
// the comparison instead of passing for an empty one.
int frameCount(const QString &path)
{
    const auto stream = probeAvi(path);
    return stream ? stream->packets : -1;
}

// The control works on the fixture's settings themselves, so a test can change them before start()
// or in the middle of a recording. Each test begins with a 5-frame source video, a clip length of
// 0 and at least 3 seconds of recording after a trigger.
class RecordingControlTest : public ::testing::Test {
protected:
    RecordingControlTest()
    {
        settings.picture.videoName = dir.filePath(QStringLiteral("clip.avi"));
        settings.picture.captureVideoName = dir.filePath(QStringLiteral("capvideo.avi"));
        settings.source = SourceKind::VideoDevice;
        settings.video.recordSourceVideo = true;
        settings.video.framesPerSecond = 5;
        settings.video.clipMinutes = 0;
        settings.video.minSecondsAfterMotion = 3;
        // The control takes a stopped tick timer as a sign that a picture is being made and drops
        // frames meanwhile. It is therefore started here, with an interval long enough that it
        // does not fire during a test.
        recording.watchTickTimer(tickTimer);
        recording.setStationFolder(dir.path() + QLatin1Char('/'));
        tickTimer.start(60000);
        QObject::connect(&recording, &RecordingControl::changePercentShown,
                         [this](const QString &text) { edit1 = text; });
        QObject::connect(&recording, &RecordingControl::clipElapsedShown,
                         [this](const QString &text) { edit2 = text; });
        QObject::connect(&recording, &RecordingControl::recordSecondsLeftShown,
                         [this](const QString &text) { edit3 = text; });
    }

    // Made from the test clock, so it equals the stamp the control was given for as long as the
    // test has not moved the clock by a second or more.
    QString stamp() const { return makeStampText(clock.now(), QLocale::system()); }
    // startCapture() returns the error, if there is one, so an empty result means success. The
    // ASSERT leaves this helper only; the calling test runs on.
    void start() { ASSERT_FALSE(recording.startCapture(QString(), stamp())); }
    // The time wraps at midnight while the date stays, so tests keep well inside the day.
    void later(int ms) { clock.setTime(clock.now().time().addMSecs(ms)); }
    // A device frame, and the time until the next at the clip's rate.
    void frame(int grey)
    {
        // The frame is handed over by non-const reference because the control draws its text into
        // it, hence the named variable.
        QImage picture = greyFrame(grey);
        recording.deviceFrameArrived(picture);
        later(1000 / settings.video.framesPerSecond);
    }
    // Frames are still being written when stopCapture() returns. Without the wait a test could
    // probe a file that is not complete.
    void finish()
    {
        recording.stopCapture();
        recording.waitUntilWritten();
    }

    // The control is declared after everything it is given, so the settings, the status ports, the
    // clock and the timer are built before it and destroyed after it.
    QTemporaryDir dir;
    StationSettings settings;
    test::RecordingPorts host;
    test::TestClock clock{QDateTime(QDate(2026, 12, 16), QTime(12, 0, 0))};
    QTimer tickTimer;
    RecordingControl recording{settings, host.stationStatus, clock};
    // The texts last shown: the change in percent, the counted seconds of the clip and the seconds
    // left to record.
    QString edit1, edit2, edit3;
};

TEST(MotionSettings, SwitchAndThresholdKeepEachOtherInStep)
{
    struct Case {
        const char *what;
        bool motionBefore;
        double thresholdBefore;
        bool switchTo;       // used when setThreshold < 0
        double setThreshold; // < 0: the switch is set instead
        bool motionAfter;
        double thresholdAfter;
    };
    // A threshold of 0 and motion being off go together, so switching on has to supply a value
    // when none is set: 0 becomes 0.5, while 7.5 stays. Switching off keeps the threshold, which
    // is then there for the next time.
    const Case cases[] = {
        {"switching on at 0 makes the threshold 0.5", false, 0.0, true, -1, true, 0.5},
        {"switching on keeps a threshold set", false, 7.5, true, -1, true, 7.5},
        {"switching off keeps the threshold", true, 7.5, false, -1, false, 7.5},
        {"a threshold of 0 switches motion off", true, 7.5, false, 0.0, false, 0.0},
        {"any other threshold switches it on", false, 0.0, false, 3.0, true, 3.0},
    };
    for (const Case &c : cases) {
        IntervalSettings interval;
        interval.motion = c.motionBefore;
        interval.motionTolerance = c.thresholdBefore;
        if (c.setThreshold < 0)
            setMotionSwitch(interval, c.switchTo);
        else
            setMotionThreshold(interval, c.setThreshold);
        EXPECT_EQ(interval.motion, c.motionAfter) << c.what;
        EXPECT_EQ(interval.motionTolerance, c.thresholdAfter) << c.what;
    }
}

TEST(MotionSettings, ChangeIsShownWithTheLocalesSeparator)
{
    // One decimal is shown for whole numbers too, so 100.0 becomes "100,0%". Later tests compare
    // with these texts.
    EXPECT_EQ(changePercentText(12.5), QStringLiteral("12,5%"));
    EXPECT_EQ(changePercentText(100.0), QStringLiteral("100,0%"));
}

TEST(MotionSettings, CompressorPositionsOffTheListRecordUncompressed)
{
    // Position 0 is the uncompressed entry itself. The other two lie just outside the list, one
    // before its start and one past its last slot, and fall back to the same code.
    EXPECT_EQ(compressorCodeAt(0), kUncompressedCode);
    EXPECT_EQ(compressorCodeAt(-1), kUncompressedCode);
    EXPECT_EQ(compressorCodeAt(kCompressorSlots), kUncompressedCode);
}

TEST_F(RecordingControlTest, ClipLengthZeroRecordsEveryFrameIntoVideoNameItself)
{
    // Motion is on with a high threshold, to show that neither counts when the clip length is 0.
    settings.interval.motion = true;
    settings.interval.motionTolerance = 90;
    // A file of the same name is already there. It must be replaced: the probe below finds a valid
    // AVI with just the seven new frames.
    QFile old(settings.picture.videoName);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older recording");
    old.close();

    start();
    EXPECT_EQ(recording.videoFile(), settings.picture.videoName);
    for (int i = 0; i < 7; ++i)
        frame(40); // still: no motion, and still every frame is written
    EXPECT_EQ(recording.videoLamp(), LampColor::Red);
    finish();

    const auto stream = probeAvi(settings.picture.videoName);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->packets, 7);
    EXPECT_EQ(stream->frameRate, QStringLiteral("5/1"));
    EXPECT_EQ(stream->width, kFrameSize.width());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "no stamped file beside it";
    EXPECT_EQ(recording.videoLamp(), LampColor::Grey);
}

// Follows one clip through trigger, countdown, pause and second trigger. Frames are measured at
// intervals of four, counted from the first, and the ones between keep the last value.
TEST_F(RecordingControlTest, MotionTriggersRecordForTheMinimumLengthAndWaitForTheNextTrigger)
{
    settings.video.clipMinutes = 5;
    settings.interval.motion = true;
    settings.interval.motionTolerance = 5;
    start();
    // The clock has not moved since start(), so this stamp is the one in the clip's name. With a
    // clip length above 0 the stamp goes into the name.
    const QString clip = insertStamp(settings.picture.videoName, stamp());
    EXPECT_EQ(recording.videoFile(), clip);

    // The first measurement compares with no picture at all: 100 %, a trigger.
    frame(40);
    EXPECT_EQ(edit1, QStringLiteral("100,0%"));
    EXPECT_EQ(recording.recordSecondsLeft(), 3);
    EXPECT_TRUE(recording.clipTimer().isActive());
    // These are written because seconds are left, not because anything moved. With the first frame
    // the clip now holds four.
    for (int i = 0; i < 3; ++i)
        frame(40);

    // Three counted seconds, then the clip timer pauses.
    for (int second = 1; second <= 3; ++second) {
        recording.clipTimerTick();
        EXPECT_EQ(edit2, QString::number(second) + QLatin1Char('s'));
        EXPECT_EQ(edit3, QString::number(3 - second));
    }
    // The third tick brought the seconds left to 0; the fourth finds them at 0 and pauses. The
    // counter goes back to -1, so that the next frame is number 0 and is measured at once.
    recording.clipTimerTick();
    EXPECT_EQ(recording.videoLamp(), LampColor::Green);
    EXPECT_FALSE(recording.clipTimer().isActive());
    EXPECT_EQ(recording.frameCounter(), -1);

    // Still frames now: watched (yellow) but not written.
    for (int i = 0; i < 8; ++i)
        frame(40);
    EXPECT_EQ(recording.videoLamp(), LampColor::Yellow);
    EXPECT_EQ(edit1, QStringLiteral("0,0%"));

    // A change of 20 % at the next measurement triggers again.
    frame(91);
    // From 40 to 91 is 51 of 255, or 20 %, above the threshold of 5. The eight still frames were
    // numbers 0 to 7 after the pause, so this one is number 8 and is measured.
    EXPECT_EQ(recording.recordSecondsLeft(), 3);
    EXPECT_EQ(recording.videoLamp(), LampColor::Red);
    finish();
    const auto stream = probeAvi(clip);
    ASSERT_TRUE(stream);
    // Four frames before the pause and the one that triggered again: 5 frames at 5 a second make
    // 1.0 second.
    EXPECT_EQ(stream->packets, 5);
    EXPECT_DOUBLE_EQ(stream->duration, 1.0) << "the wait for motion is left out of the clip";
}

TEST_F(RecordingControlTest, ThresholdEqualToTheChangeTriggersAndBelowItDoesNot)
{
    struct Case {
        int grey; // against black: the change in percent is grey / 255 x 100
        double threshold;
        bool triggers;
    };
    // 51 / 255 is exactly 20 %, and equality triggers; 50 / 255 is 19.6 % and stays below. 128
    // gives about 50 %, far over 0.5, and an unchanged black frame gives 0 %, which even the
    // smallest threshold used here does not accept.
    const Case cases[] = {{51, 20.0, true}, {50, 20.0, false}, {128, 0.5, true}, {0, 0.5, false}};
    for (const Case &c : cases) {
        // A control of its own each time: its first measurement compares with nothing.
        RecordingControl fresh{settings, host.stationStatus, clock};
        fresh.watchTickTimer(tickTimer);
        settings.video.clipMinutes = 5;
        settings.interval.motion = true;
        // Neither the first measurement (100 % against nothing) nor the frames
        // after it, which keep that value, may trigger.
        settings.interval.motionTolerance = 100.5;
        ASSERT_FALSE(fresh.startCapture(QString(), stamp()));
        // Frames 0 to 3: the first is measured, the next three keep its 100 %. The clock stands
        // still here, since measuring goes by the number of frames and not by time.
        for (int i = 0; i < 4; ++i) {
            QImage black = greyFrame(0);
            fresh.deviceFrameArrived(black);
        }
        // If a trigger had slipped through, the seconds left would be above 0 whatever the case,
        // and the check below would say nothing about the threshold.
        ASSERT_EQ(fresh.recordSecondsLeft(), 0);
        settings.interval.motionTolerance = c.threshold;
        QImage measured = greyFrame(c.grey); // the 4th frame after the first is measured
        fresh.deviceFrameArrived(measured);
        // From here on the name means the fresh control and hides the fixture's own, which was
        // never started in this test.
        const auto &recording = fresh;
        EXPECT_EQ(recording.recordSecondsLeft() > 0, c.triggers) << c.grey << " against " << c.threshold;
        fresh.stopCapture();
    }
}

TEST_F(RecordingControlTest, MoreThanASecondLeftBlocksNewTriggers)
{
    settings.video.clipMinutes = 5;
    settings.video.minSecondsAfterMotion = 5;
    settings.interval.motion = true;
    settings.interval.motionTolerance = 5;
    start();
    frame(0);
    ASSERT_EQ(recording.recordSecondsLeft(), 5);
    // Two ticks bring the 5 seconds down to 3, still more than the one second at which a new
    // trigger is accepted.
    recording.clipTimerTick();
    recording.clipTimerTick();
    for (int i = 0; i < 4; ++i)
        frame(i % 2 ? 255 : 0); // strong motion at the measured frame
    // The last of the four frames is the measured one, and it is white after black. A trigger
    // would have put the value back to 5.
    EXPECT_EQ(recording.recordSecondsLeft(), 3) << "no trigger while more than a second is left";
    EXPECT_NE(recording.videoLamp(), LampColor::Yellow);
    finish();
}

TEST_F(RecordingControlTest, DeviceMotionIsMeasuredInsideTheMotionRegionOnly)
{
    settings.video.clipMinutes = 5;
    settings.interval.motion = true;
    settings.interval.motionTolerance = 5;
    // The selection is the 16 x 16 square at the top left, a twelfth of the frame's area.
    Region region(kFrameSize);
    region.selectRect(QRect(0, 0, 16, 16));
    recording.setMotionRegion(region, qRgb(192, 192, 192));
    start();
    frame(0); // the first measurement: 100 % against nothing, a trigger
    frame(0); // more than a second left: the kept change is set to 0
    // Three ticks use up the 3 seconds of the first trigger. Otherwise the time left would block
    // the trigger expected at the end, and a missing one would prove nothing.
    recording.clipTimerTick();
    recording.clipTimerTick();
    recording.clipTimerTick();
    ASSERT_EQ(recording.recordSecondsLeft(), 0);

    // White everywhere except in the region, which stays black. The format has three bytes for a
    // pixel, so 16 * 3 bytes blacken the first 16 pixels of a row.
    QImage outside = greyFrame(0);
    outside.fill(Qt::white);
    for (int y = 0; y < 16; ++y)
        std::fill_n(outside.scanLine(y), 16 * 3, 0);
    // Four frames in a row are sure to include a measured one, wherever the counter stands.
    for (int i = 0; i < 4; ++i) {
        QImage copy = outside;
        recording.deviceFrameArrived(copy);
    }
    EXPECT_EQ(edit1, QStringLiteral("0,0%")) << "a change outside the region is not seen";
    EXPECT_EQ(recording.recordSecondsLeft(), 0);

    // Now the region turns white as well. It is compared by itself, so the change is the full 100
    // %.
    for (int i = 0; i < 4; ++i)
        frame(255);
    EXPECT_EQ(edit1, QStringLiteral("100,0%"));
    EXPECT_EQ(recording.recordSecondsLeft(), 3);
    finish();
}

TEST_F(RecordingControlTest, NoFrameIsWrittenWhileAPictureIsMadeOrRecordingIsDisarmed)
{
    // Three frames, each with its own grey, so that the one that survives can be told from its
    // value: 10 comes during a tick, 20 while disarmed, and 30 with neither in the way.
    start();
    tickTimer.stop(); // a tick is running
    frame(10);
    recording.setRecordingArmed(false);
    // Started without an argument, the timer keeps the interval it was given in the fixture.
    tickTimer.start();
    frame(20);
    recording.setRecordingArmed(true);
    frame(30);
    EXPECT_FALSE(recording.frameWriting());
    finish();
    const std::vector<QImage> frames = decodeAvi(settings.picture.videoName);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(qRed(frames[0].pixel(10, 10)), 30);
}

TEST_F(RecordingControlTest, AClipIsClosedByTheFirstFrameAfterItsCountedSeconds)
{
    settings.video.clipMinutes = 1;
    // Longer than the 60 ticks below, so the seconds left do not run out and the clip timer does
    // not pause before the clip is full.
    settings.video.minSecondsAfterMotion = 100;
    start(); // motion off: every frame triggers
    const QString first = recording.videoFile();
    frame(10);
    for (int second = 0; second < 60; ++second)
        recording.clipTimerTick();
    // The clip is full by its count, yet the file is the same. Ticks only count; the change of
    // files waits for a frame.
    EXPECT_EQ(recording.clipElapsed(), 60.0);
    EXPECT_EQ(recording.videoFile(), first);

    // The new clip takes its name from the clock, so the time must differ from the first clip's or
    // both would have the same file name.
    clock.setTime(QTime(12, 1, 5));
    frame(20); // written into the first clip, then the clip rolls over
    const QString second = recording.videoFile();
    // frame() has moved the clock on by 200 ms, which does not show in a stamp that goes down to
    // seconds.
    EXPECT_EQ(second, insertStamp(settings.picture.videoName, stamp()));
    EXPECT_NE(second, first);
    EXPECT_EQ(recording.clipElapsed(), 0.0);
    // The roll-over begins a fresh count: 0 seconds elapsed and the full 100 left, where the first
    // clip had used up 60.
    EXPECT_EQ(recording.recordSecondsLeft(), settings.video.minSecondsAfterMotion);
    EXPECT_TRUE(recording.recordingArmed());
    frame(30);
    finish();
    // Frames 10 and 20 are in the first clip, 30 in the second: none is lost or written twice at
    // the change.
    EXPECT_EQ(frameCount(first), 2);
    EXPECT_EQ(frameCount(second), 1);
}

TEST_F(RecordingControlTest, DeviceTextFollowsTheFourLayouts)
{
    struct Case {
        bool atBottom;
        bool twoLines;
        int lines;
    };
    // The number of lines expected follows twoLines alone; atBottom only decides in which half
    // they lie.
    const Case cases[] = {{false, false, 1}, {false, true, 2}, {true, false, 1}, {true, true, 2}};
    settings.text.on = true;
    settings.text.text = QStringLiteral("Station");
    settings.text.size = QStringLiteral("10");
    settings.text.color = rgbToStoredColor(qRgb(0, 0, 0));
    // Larger than the usual test frame, so that two lines of text fit into one half of it.
    const QSize size(320, 120);
    for (const Case &c : cases) {
        settings.text.atBottom = c.atBottom;
        settings.text.twoLines = c.twoLines;
        // With a clip length of 0 each pass writes the same file again, so the frame read back
        // below belongs to this layout.
        start();
        QImage picture(size, QImage::Format_RGB888);
        picture.fill(Qt::white);
        recording.deviceFrameArrived(picture);
        finish();

        // The rows with ink, and in how many separate bands they lie.
        int top = size.height(), bottom = -1, bands = 0;
        bool inBand = false;
        // A row has ink as soon as one pixel is dark, and a band begins where a row with ink
        // follows one without. Two lines with a blank row between them count as 2. The gap under
        // the dot of an i does not split a line, because taller letters beside it fill those rows.
        for (int y = 0; y < size.height(); ++y) {
            bool ink = false;
            for (int x = 0; x < size.width() && !ink; ++x)
                ink = qRed(picture.pixel(x, y)) < 128;
            if (ink) {
                top = std::min(top, y);
                bottom = y;
            }
            bands += ink && !inBand;
            inBand = ink;
        }
        const QString what = QStringLiteral("bottom %1, two lines %2").arg(c.atBottom).arg(c.twoLines);
        EXPECT_EQ(bands, c.lines) << qPrintable(what);
        if (c.atBottom)
            EXPECT_GT(top, size.height() / 2) << qPrintable(what);
        else
            EXPECT_LT(bottom, size.height() / 2) << qPrintable(what);
        // Even at the top some rows stay free above the text.
        EXPECT_GE(top, 4) << qPrintable(what);

        const std::vector<QImage> frames = decodeAvi(settings.picture.videoName);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0], picture) << "the file holds the frame with its text";
    }
}

TEST_F(RecordingControlTest, WebTicksRecordGrabsWithDateAndTimeAtTheirTopLeft)
{
    struct Case {
        bool dateTime;
        bool inked;
    };
    // The same white page with and without the date and time. The second pass shows that the ink
    // found in the first comes from the stamp and not from the grab or the encoding.
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        settings.source = SourceKind::WebPage;
        settings.video.framesPerSecond = 2; // a frame time for each grab
        settings.video.dateTimeInVideo = c.dateTime;
        settings.text.color = rgbToStoredColor(qRgb(0, 0, 0));
        int grabs = 0;
        // Set again in each pass, because the grabber refers to that pass's own counter.
        recording.setWebFrameGrabber([&grabs] {
            ++grabs;
            QImage grab(160, 60, QImage::Format_ARGB32);
            grab.fill(Qt::white);
            return grab;
        });
        start();
        for (int i = 0; i < 3; ++i) {
            recording.webMotionTick();
            // At 2 frames a second a frame time lasts 500 ms, so the three grabs fall on three
            // frame times and none is dropped or held.
            later(500);
        }
        finish();
        // One grab for each tick: measuring and writing share the same picture.
        EXPECT_EQ(grabs, 3);
        const std::vector<QImage> frames = decodeAvi(settings.picture.videoName);
        ASSERT_EQ(frames.size(), 3u);
        // The text starts 5 pixels from the left and the top. The rows above must be pure white,
        // and one dark pixel in the area below is enough to show that text is there.
        bool inked = false;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 160; ++x)
                EXPECT_EQ(frames[0].pixel(x, y), qRgb(255, 255, 255)) << "nothing above y = 5";
        for (int y = 5; y < 30; ++y)
            for (int x = 5; x < 160; ++x)
                inked = inked || qRed(frames[0].pixel(x, y)) < 128;
        EXPECT_EQ(inked, c.inked);
    }
}

TEST_F(RecordingControlTest, WebTicksMeasureEveryTenthTickAndOnlyForTheWebSourceWhileArmed)
{
    settings.source = SourceKind::WebPage;
    settings.video.clipMinutes = 5;
    settings.interval.motion = true;
    // Above the highest possible change, so that ticks 0 to 9 are measured or kept without
    // starting a recording.
    settings.interval.motionTolerance = 100.5;
    int value = 0;
    recording.setWebFrameGrabber([&value] { return greyFrame(value); });
    start();
    recording.webMotionTick(); // tick 0: measured against nothing
    EXPECT_EQ(edit1, QStringLiteral("100,0%"));
    // The page turns white right after tick 0, but ticks 1 to 9 do not look for a change.
    value = 255;
    for (int tick = 1; tick < 10; ++tick)
        recording.webMotionTick();
    EXPECT_EQ(edit1, QStringLiteral("100,0%")) << "kept until the next measurement";
    // Lowered just before tick 10, so that its 100 % triggers and this grab becomes the first one
    // written.
    settings.interval.motionTolerance = 50;
    recording.webMotionTick(); // tick 10: black against white
    EXPECT_EQ(edit1, QStringLiteral("100,0%"));
    EXPECT_EQ(recording.recordSecondsLeft(), 3);

    recording.setRecordingArmed(false);
    // Emptied so that any new text would show. If it stays empty, the tick ended before it
    // measured anything.
    edit1.clear();
    recording.webMotionTick();
    EXPECT_TRUE(edit1.isEmpty()) << "no grab while disarmed";
    recording.setRecordingArmed(true);
    settings.source = SourceKind::VideoDevice;
    recording.webMotionTick();
    EXPECT_TRUE(edit1.isEmpty()) << "the device source has no web ticks";
    finish();
    // The one frame is that of tick 10: the earlier ticks had no trigger, and the later two were
    // turned away.
    EXPECT_EQ(frameCount(recording.videoFile()), 1);
}

// A clip plays as long as it was recorded, whatever the pace of its source:
// a fast device gives more frames than the clip's rate takes, a web page
// grabbed every 500 ms fewer.
TEST_F(RecordingControlTest, ClipsPlayAsLongAsTheyWereRecorded)
{
    struct Case {
        const char *what;
        SourceKind source;
        int sourcePerSecond;
        int filePerSecond;
        int seconds;
    };
    // The rates run both ways. 25 a second for 15 s gives 375 frames for 150 frame times, so many
    // must go; 2 a second gives 30 grabs for the same 150, so each has to be held for five.
    const Case cases[] = {
        {"the simulated device's 25 frames into a 10-frame clip", SourceKind::VideoDevice, 25, 10, 15},
        {"web grabs every 500 ms into a 10-frame clip", SourceKind::WebPage, 2, 10, 15},
        {"a slow device into a 25-frame clip", SourceKind::VideoDevice, 5, 25, 8},
        {"25 frames into a 1-frame clip", SourceKind::VideoDevice, 25, 1, 20},
        {"a device at the clip's rate", SourceKind::VideoDevice, 10, 10, 6},
    };
    int grey = 0;
    recording.setWebFrameGrabber([&grey] { return greyFrame(grey); });
    // The name's ending chooses the container, and every case runs in all three.
    for (const char *name : {"clip.avi", "clip.mp4", "clip.mkv"}) {
        settings.picture.videoName = dir.filePath(QString::fromLatin1(name));
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.what);
            settings.source = c.source;
            settings.video.framesPerSecond = c.filePerSecond;
            // Back to noon for each case, since the clock gives the frames their place in the
            // clip.
            clock.setTime(QTime(12, 0));
            start();
            for (int i = 0; i < c.seconds * c.sourcePerSecond; ++i) {
                // Worked out from the frame's number, not added up step by step: at 25 a second,
                // frame 374 comes at 14.960 s.
                clock.setTime(QTime(12, 0).addMSecs(i * 1000 / c.sourcePerSecond));
                // Neighbouring frames differ, so a held frame is not the same as the next one from
                // the source.
                grey = i % 256;
                if (c.source == SourceKind::WebPage) {
                    recording.webMotionTick();
                } else {
                    QImage picture = greyFrame(grey);
                    recording.deviceFrameArrived(picture);
                }
                recording.waitUntilWritten(); // an encoder that keeps up: no frame dropped
            }
            finish();
            const auto stream = probeAvi(settings.picture.videoName);
            ASSERT_TRUE(stream);
            EXPECT_EQ(stream->frameRate, QStringLiteral("%1/1").arg(c.filePerSecond));
            // The limit is a share of the length: a 15 s clip may be off by 2.25 s. Frames written
            // one for one would miss it by far, as 375 frames at 10 a second would play for 37.5
            // s.
            EXPECT_NEAR(stream->duration, c.seconds, 0.15 * c.seconds);
            // H.264 holds a frame by encoding it again: one packet for every frame time.
            if (stream->codec == QLatin1String("h264")) {
                // For 15 s at 10 frames a second that means 150 packets, whether the source gave
                // 375 frames or 30. The 0.5 allows for rounding in the duration but not for a
                // missing frame.
                EXPECT_NEAR(stream->packets, stream->duration * c.filePerSecond, 0.5);
            }
        }
    }
}

TEST_F(RecordingControlTest, CaptureVideoTakesSavedPicturesAtOneFramePerSecondAndRollsOver)
{
    settings.video.recordSourceVideo = false;
    settings.recordCaptureVideo = true;
    const QString first = capVideoFileName(settings.picture.captureVideoName, stamp());
    // The first argument names the capture video. The source video is off here, so this is the one
    // file that is opened.
    ASSERT_FALSE(recording.startCapture(first, stamp()));
    for (int i = 0; i < 3; ++i)
        recording.appendCaptureVideoFrame(greyFrame(10 * i).convertToFormat(QImage::Format_ARGB32));

    // Moved on so that the next file gets a new stamp and does not overwrite the first.
    clock.setTime(QTime(12, 10, 0));
    // The result is the new file's name, or nothing if it could not be opened.
    const auto second = recording.rollOverCaptureVideo(stamp());
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, capVideoFileName(settings.picture.captureVideoName, stamp()));
    recording.appendCaptureVideoFrame(greyFrame(99));

    // A name cleared while recording: the fallback lies in the station folder.
    settings.picture.captureVideoName.clear();
    clock.setTime(QTime(12, 20, 0));
    const auto third = recording.rollOverCaptureVideo(stamp());
    ASSERT_TRUE(third);
    // The station folder was set in the fixture with a slash at its end, so the fallback name
    // follows it directly.
    EXPECT_EQ(*third, dir.path() + QStringLiteral("/capvideotmp") + stamp() + QStringLiteral(".avi"));
    recording.appendCaptureVideoFrame(greyFrame(99));
    finish();

    const auto stream = probeAvi(first);
    ASSERT_TRUE(stream);
    // The clock stood still while the three pictures were added, and still there are three frames:
    // a picture takes one second of the video, whenever it was saved.
    EXPECT_EQ(stream->packets, 3);
    EXPECT_EQ(stream->frameRate, QStringLiteral("1/1"));
    EXPECT_EQ(frameCount(*second), 1);
    EXPECT_EQ(frameCount(*third), 1);
    // The name from the settings is only a pattern. Without a stamp it is not used for a file.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("capvideo.avi"))));
}

TEST(CaptureVideoName, KeepsAnMp4OrMatroskaEndingAndEndsInAviOtherwise)
{
    const QString stamp = QStringLiteral("130311_123208");
    struct Case {
        const char *name;
        const char *expected;
    };
    // The stamp goes before the ending. A known ending keeps its spelling, so MKV stays in
    // capitals, while .mov is replaced by .avi and a name without an ending gets it. An empty name
    // gives the fixed fallback.
    for (const Case &c :
         {Case{"/srv/cam/saved.mp4", "/srv/cam/saved130311_123208.mp4"},
          Case{"/srv/cam/saved.MKV", "/srv/cam/saved130311_123208.MKV"},
          Case{"/srv/cam/saved.avi", "/srv/cam/saved130311_123208.avi"},
          Case{"/srv/cam/saved.mov", "/srv/cam/saved130311_123208.avi"},
          Case{"/srv/cam/saved", "/srv/cam/saved130311_123208.avi"}, Case{"", "c:\\capvideotmp130311_123208.avi"}})
        EXPECT_EQ(captureVideoFileName(QString::fromLatin1(c.name), stamp), QString::fromLatin1(c.expected)) << c.name;
}

// Whatever the compressor list says, an MP4 or Matroska capture video is
// H.264 with one frame a second for each saved picture, and so is the next
// one after a roll-over.
TEST_F(RecordingControlTest, CaptureVideoNamedMp4OrMkvIsH264WithOneFramePerPicture)
{
    settings.video.recordSourceVideo = false;
    settings.recordCaptureVideo = true;
    settings.video.codec = 1;
    for (const char *name : {"saved.mp4", "saved.MKV"}) {
        SCOPED_TRACE(name);
        settings.picture.captureVideoName = dir.filePath(QString::fromLatin1(name));
        // Set for each name, because the pass before left the clock at the time of its roll-over.
        clock.setTime(QTime(13, 0, 0));
        const QString first = captureVideoFileName(settings.picture.captureVideoName, stamp());
        ASSERT_FALSE(recording.startCapture(first, stamp()));
        for (int i = 0; i < 4; ++i)
            recording.appendCaptureVideoFrame(greyFrame(40 * i));
        clock.setTime(QTime(13, 10, 0));
        const auto second = recording.rollOverCaptureVideo(stamp());
        ASSERT_TRUE(second);
        recording.appendCaptureVideoFrame(greyFrame(99));
        finish();

        // Four pictures went into the first file and one into the file after the roll-over, and
        // both must meet the same rules.
        for (const auto &[path, pictures] : {std::pair(first, 4), std::pair(*second, 1)}) {
            // mid(5) drops "saved" and leaves the ending, ".mp4" or ".MKV", which the stamped name
            // must still have.
            EXPECT_TRUE(path.endsWith(QString::fromLatin1(name).mid(5))) << qPrintable(path);
            const auto stream = probeAvi(path);
            ASSERT_TRUE(stream) << qPrintable(path);
            EXPECT_EQ(stream->codec, QStringLiteral("h264"));
            EXPECT_EQ(stream->frameRate, QStringLiteral("1/1"));
            EXPECT_EQ(stream->packets, pictures);
            EXPECT_NEAR(stream->duration, pictures, 1.0);
        }
    }
}

TEST_F(RecordingControlTest, BothVideosUseTheCompressorChosenInTheList)
{
    const CompressorList list = compressorList(installedCompressorNames());
    settings.recordCaptureVideo = true;
    // Goes through what is installed on the computer running the test, so the number of passes can
    // differ from one to the next.
    for (int position = 0; position < list.codes.size(); ++position) {
        settings.video.codec = position;
        // The capture video gets its own name in each pass, while the source video's file is
        // overwritten.
        const QString capVideo = dir.filePath(QStringLiteral("saved%1.avi").arg(position));
        ASSERT_FALSE(recording.startCapture(capVideo, stamp()));
        frame(30);
        recording.appendCaptureVideoFrame(greyFrame(60));
        finish();
        // An uncompressed stream is known by its codec name, the others by their four-character
        // tag. Upper and lower case are ignored, since a file may spell the tag differently from
        // the list.
        for (const QString &path : {settings.picture.videoName, capVideo}) {
            const auto stream = probeAvi(path);
            ASSERT_TRUE(stream) << qPrintable(path);
            if (list.codes[position] == kUncompressedCode)
                EXPECT_EQ(stream->codec, QStringLiteral("rawvideo"));
            else
                EXPECT_EQ(stream->tag.toLower(), list.codes[position].toLower()) << qPrintable(list.names[position]);
        }
    }
}

TEST_F(RecordingControlTest, BothVideosTakeTheCompressorsStoredQualityWhenTheyAreCreated)
{
    const int mp42 = compressorList(installedCompressorNames()).codes.indexOf(QStringLiteral("mp42"));
    // indexOf() gives -1 when the compressor is not installed, and 0 is the uncompressed entry,
    // which has no quality to set.
    ASSERT_GT(mp42, 0);
    settings.video.codec = mp42;
    settings.recordCaptureVideo = true;
    // Fine detail, which a coarse quality visibly gives up.
    QImage detailed(kFrameSize, QImage::Format_RGB888);
    // Neighbouring pixels differ strongly in all three channels. A flat grey frame would compress
    // to nearly the same size at any quality.
    for (int y = 0; y < detailed.height(); ++y)
        for (int x = 0; x < detailed.width(); ++x)
            detailed.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y * 7) % 256, (x ^ y) * 4 % 256));
    const QString capVideo = dir.filePath(QStringLiteral("saved.avi"));
    // Stores a quality, records one frame into each video and returns the two file sizes. The
    // options are saved before startCapture() because they are read when the files are created,
    // from the station folder.
    const auto record = [&](int quality) {
        EXPECT_EQ(saveCompressorOptions(dir.filePath(kCompressorOptionsFileName), QStringLiteral("mp42"), {quality}),
                  std::nullopt);
        EXPECT_FALSE(recording.startCapture(capVideo, stamp()));
        // A copy, so that nothing drawn into the device frame gets into the picture for the
        // capture video or into the second round.
        QImage picture = detailed;
        recording.deviceFrameArrived(picture);
        recording.appendCaptureVideoFrame(detailed);
        finish();
        return std::pair(QFileInfo(settings.picture.videoName).size(), QFileInfo(capVideo).size());
    };
    // Both rounds write the same two file names, so the sizes are taken inside record() before the
    // second round replaces the files.
    const auto finest = record(kBestCompressorQuality);
    const auto coarsest = record(kLowestCompressorQuality);
    EXPECT_GT(finest.first, coarsest.first) << "source video";
    EXPECT_GT(finest.second, coarsest.second) << "capture video";
}

TEST_F(RecordingControlTest, DesktopSourceRecordsNoSourceVideo)
{
    settings.source = SourceKind::Desktop;
    // Recording is switched on in the settings, but with this source the start neither arms it nor
    // opens a file, and it still counts as a success.
    start();
    EXPECT_FALSE(recording.recordingArmed());
    EXPECT_FALSE(recording.clipTimer().isActive());
    frame(10);
    finish();
    EXPECT_FALSE(QFile::exists(settings.picture.videoName));
}

TEST_F(RecordingControlTest, FilesThatCannotBeCreatedAreReported)
{
    // The folder does not exist, and the control does not create it. The start then returns the
    // error instead of an empty result.
    settings.picture.videoName = dir.filePath(QStringLiteral("missing/clip.avi"));
    const auto refused = recording.startCapture(QString(), stamp());
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->german.startsWith(QStringLiteral("unable to create AVI file: ")))
        << qPrintable(refused->german);

    // A clip that cannot be opened at its roll-over: the frame's error, recording disarmed.
    settings.picture.videoName = dir.filePath(QStringLiteral("clip.avi"));
    // A one-minute clip whose seconds left outlast the 60 ticks, so that the next frame after them
    // must roll over.
    settings.video.clipMinutes = 1;
    settings.video.minSecondsAfterMotion = 100;
    start();
    // The open clip is not affected by the new name; it is first used when the next clip is
    // created.
    settings.picture.videoName = dir.filePath(QStringLiteral("missing/clip.avi"));
    frame(5);
    for (int second = 0; second < 60; ++second)
        recording.clipTimerTick();
    // This frame starts the roll-over and meets the error. Nobody is waiting for a return value
    // here, so the error goes to the status panel and the error list.
    frame(10);
    EXPECT_EQ(host.status[StatusPanel::Activity], QStringLiteral("Error bei SaveToAVI !"));
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_TRUE(host.errors[0].startsWith(QStringLiteral("unable to create AVI file")));
    // Disarming keeps the frames that follow from trying to open the file again and reporting the
    // same error each time. The writing flag must be cleared on this path too, not just after a
    // frame that succeeded.
    EXPECT_FALSE(recording.recordingArmed());
    EXPECT_FALSE(recording.frameWriting());
    finish();
}

TEST_F(RecordingControlTest, VideoSwitchSetsTheLamp)
{
    // No capture is running, so the lamp shows the setting alone: grey for off, green for ready.
    // Red appears only while frames are recorded.
    recording.switchSourceVideo(false);
    EXPECT_FALSE(settings.video.recordSourceVideo);
    EXPECT_EQ(host.lamps[Lamp::Video], LampColor::Grey);
    recording.switchSourceVideo(true);
    EXPECT_TRUE(settings.video.recordSourceVideo);
    EXPECT_EQ(host.lamps[Lamp::Video], LampColor::Green);
}

TEST_F(RecordingControlTest, StartupFileIsAnEmptyUncompressedAvi)
{
    // A static call that needs no capture. It reports nothing back, so with a folder that does not
    // exist the test can only show that it returns without harm.
    const QString path = dir.filePath(QStringLiteral("cap.avi"));
    RecordingControl::createStartupFile(path);
    EXPECT_TRUE(QFile::exists(path));
    RecordingControl::createStartupFile(dir.filePath(QStringLiteral("missing/cap.avi"))); // ignored
}

} // namespace
