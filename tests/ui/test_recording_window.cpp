// The recordings in the running station: the web page recorded with "Video
// on", the capture video of the saved pictures, the read-outs and the motion
// controls of the capture tool bar, all read back with FFmpeg's tools.

#include "gui/picture_view.h"
#include "gui/settings_dialog.h"
#include "image/region.h"
#include "image/selection_file.h"
#include "support/avi_probe.h"
#include "support/helper_process.h"
#include "support/page_server.h"
#include "support/running_station_test.h"
#include "video/compressors.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QThread>
#include <QToolButton>
#include <QWebEngineView>

#include <csignal>

using namespace vorlinex;
using namespace vorlinex::test;

namespace {

const QByteArray kPage = "<html><body style='margin:0;background:#20a040'></body></html>";

class RecordingWindowTest : public RunningStationTest {
protected:
    void writeSettings(const QStringList &lines)
    {
        station.write(QStringLiteral("vorlinex.ini"), lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
    }
};

TEST_F(RecordingWindowTest, WebPageAndSavedPicturesAreRecordedWhileCapturing)
{
    PageServer page(kPage);
    writeSettings({"[Zeit]", "SecMin=1", "Wert=2", "[Program]", "Hide=0", "[Kamera]", "Addr=" + page.url(), "[Bild]",
                   "Video=web.avi", "CapVideo=saved.avi", "[Capture]", "Video=1", "[Video]", "AVI=1", "Size=0",
                   "Frames=2"});
    startStation({"START"});
    EXPECT_TRUE(QFileInfo::exists(station.file(QStringLiteral("cap.avi")))) << "left at the first activation";
    RecordingControl &recording = window->session().recording();
    const QString captureVideo = recording.captureVideoFile();
    EXPECT_TRUE(QFileInfo(captureVideo).fileName().startsWith(QStringLiteral("saved")));

    // Some seconds of web ticks every 500 ms, and at least two saved pictures.
    // A tick's own waits run the event loop, so a second may pass unseen here.
    ASSERT_TRUE(waitUntil([&] { return captureBar().clipSecondsField->text().chopped(1).toInt() >= 3; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return window->session().captureCount() >= 3; }, 20000));
    // Each tick restarts the count, so every first web tick after it measures: the still page, 0 %.
    EXPECT_EQ(captureBar().changePercentField->text(), QStringLiteral("0,0%"));
    EXPECT_TRUE(captureBar().clipSecondsField->text().endsWith(QLatin1Char('s')));
    EXPECT_EQ(window->lampColor(Lamp::Video), LampColor::Red);

    captureBar().stopButton->click();
    const int saved = window->session().captureCount() - 1; // the first tick saves nothing
    EXPECT_EQ(window->lampColor(Lamp::Video), LampColor::Grey);
    recording.waitUntilWritten();

    const auto web = probeAvi(station.file(QStringLiteral("web.avi")));
    ASSERT_TRUE(web);
    EXPECT_GE(web->packets, 3);
    EXPECT_EQ(web->frameRate, QStringLiteral("2/1"));
    EXPECT_EQ(QSize(web->width, web->height), window->controls().webView->size());

    const auto pictures = probeAvi(captureVideo);
    ASSERT_TRUE(pictures);
    EXPECT_EQ(pictures->packets, saved);
    EXPECT_EQ(pictures->frameRate, QStringLiteral("1/1"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(RecordingWindowTest, DeviceFramesAreMeasuredAndRecordedIntoOneFileWithClipLengthZero)
{
    qputenv("VORLINEX_SIMULATED_VIDEO", "1");
    writeSettings({"[Zeit]", "SecMin=1", "Wert=2", "[Program]", "Hide=0", "[Capture]", "Gerät=1", "[Video]", "Gerät=0",
                   "Format=0", "AVI=1", "Size=0", "Frames=5", "[Bild]", "Video=device.avi"});
    QElapsedTimer running;
    running.start();
    startStation({"START"});
    qunsetenv("VORLINEX_SIMULATED_VIDEO");
    ASSERT_EQ(window->settings().source, SourceKind::VideoDevice);

    // The pattern moves, so the change measured every fourth frame leaves 0 behind.
    const auto changeShown = [&] {
        const QString text = captureBar().changePercentField->text();
        return text.endsWith(QLatin1Char('%')) && QLocale::system().toDouble(text.chopped(1)) > 0;
    };
    ASSERT_TRUE(waitUntil(changeShown, 20000)) << captureBar().changePercentField->text().toStdString();
    ASSERT_TRUE(waitUntil([&] { return window->session().captureCount() >= 3; }, 20000));
    EXPECT_EQ(window->lampColor(Lamp::Video), LampColor::Red);
    captureBar().stopButton->click();
    window->session().recording().waitUntilWritten();

    const auto clip = probeAvi(station.file(QStringLiteral("device.avi")));
    ASSERT_TRUE(clip) << "clip length 0: one file under the video name itself";
    EXPECT_EQ(QSize(clip->width, clip->height), QSize(640, 480));
    EXPECT_EQ(clip->frameRate, QStringLiteral("5/1"));
    // Two tick intervals at least, of which the clip takes 5 of the device's 25 frames a second.
    EXPECT_GE(clip->packets, 10);
    EXPECT_LE(clip->duration, running.elapsed() / 1000.0 + 0.5) << "the clip plays no longer than it was recorded";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(RecordingWindowTest, MotionControlRecordsOnlyTheTriggersSecondsOfTheStillInput)
{
    // The moving pattern changes well under 1 % between measurements, the switch
    // to the still input by about 4 %: a threshold of 2 lets the switch alone trigger.
    qputenv("VORLINEX_SIMULATED_VIDEO", "1");
    writeSettings({"[Zeit]", "SecMin=1", "Wert=2", "Motion=1", "Motiontoleranz=2", "[Program]", "Hide=0", "[Capture]",
                   "Gerät=1", "[Video]", "Gerät=0", "Format=0", "AVI=1", "Size=1", "minSize=1", "Frames=25", "[Bild]",
                   "Video=motion.avi"});
    startStation({"START"});
    qunsetenv("VORLINEX_SIMULATED_VIDEO");
    ASSERT_TRUE(waitUntil([&] { return window->session().captureCount() >= 1; }, 20000));
    // Armed, but nothing moved enough: yellow, and no frame is written.
    ASSERT_TRUE(waitUntil([&] { return window->lampColor(Lamp::Video) == LampColor::Yellow; }, 5000));

    TranslatedText error;
    ASSERT_TRUE(window->videoSource().routeInput(1, error)) << error.german.toStdString();
    ASSERT_TRUE(waitUntil([&] { return window->lampColor(Lamp::Video) == LampColor::Red; }, 5000))
        << "the switch triggers; change " << captureBar().changePercentField->text().toStdString();
    ASSERT_TRUE(waitUntil([&] { return window->lampColor(Lamp::Video) == LampColor::Yellow; }, 5000))
        << "the trigger's seconds end";
    // The frames around the switch may trigger once more; after them the picture stands still.
    waitUntil([] { return false; }, 1500);
    bool stayedYellow = true;
    waitUntil(
        [&] {
            stayedYellow = stayedYellow && window->lampColor(Lamp::Video) == LampColor::Yellow;
            return false;
        },
        3000);
    EXPECT_TRUE(stayedYellow) << "the still picture triggers nothing";

    const QString clip = window->session().recording().videoFile();
    captureBar().stopButton->click();
    window->session().recording().waitUntilWritten();
    const auto recorded = probeAvi(clip);
    ASSERT_TRUE(recorded);
    // A second or two of the device's 25 frames a second, not the many seconds the capture ran.
    EXPECT_GE(recorded->packets, 10);
    EXPECT_LE(recorded->packets, 75);
}

TEST_F(RecordingWindowTest, MotionSwitchAndThresholdFollowEachOther)
{
    Region stored(QSize(640, 480));
    stored.addRect(QRect(100, 80, 200, 150));
    ASSERT_EQ(saveSelectionFile(stored, station.file(QStringLiteral("VorlixMotion.sel"))), std::nullopt);
    startStation();
    auto *motion = captureBar().motionCheck;
    auto *threshold = captureBar().motionThresholdSpin;
    auto *live = window->controls().liveView;
    threshold->setValue(0.0);
    ASSERT_FALSE(motion->isChecked());
    live->setPicture(QImage(640, 480, QImage::Format_RGB888));
    live->removeRegion();

    motion->setChecked(true);
    EXPECT_EQ(threshold->value(), 0.5) << "motion switched on at 0";
    EXPECT_EQ(window->settings().interval.motionTolerance, 0.5);
    // The stored motion region is shown in blue, for looking only.
    EXPECT_FALSE(live->region().isEmpty()) << "VorlixMotion.sel loaded";
    EXPECT_TRUE(live->outlineVisible());
    EXPECT_TRUE(live->regionLook().readOnly);
    EXPECT_EQ(live->regionLook().outline, QColor(Qt::blue));
    threshold->setValue(0.0);
    EXPECT_FALSE(motion->isChecked()) << "a threshold of 0 switches motion off";
    EXPECT_FALSE(window->settings().interval.motion);
    EXPECT_FALSE(live->outlineVisible());
    threshold->setValue(7.5);
    EXPECT_TRUE(motion->isChecked());

    auto *video = captureBar().videoCheck;
    video->setChecked(true);
    EXPECT_EQ(window->lampColor(Lamp::Video), LampColor::Green);
    video->setChecked(false);
    EXPECT_EQ(window->lampColor(Lamp::Video), LampColor::Grey);
}

TEST_F(RecordingWindowTest, TheSettingsDialogListsTheCompressorsAndShowsTheChosenOne)
{
    writeSettings({"[Video]", "Codec=1"});
    startStation();
    auto *dialog = window->findChild<SettingsDialog *>();
    ASSERT_NE(dialog, nullptr);
    QComboBox *codecs = dialog->controls().compressorCombo;
    const CompressorList list = compressorList(installedCompressorNames());
    ASSERT_EQ(codecs->count(), list.names.size());
    EXPECT_EQ(codecs->itemText(0), QStringLiteral("keine Kompression"));
    dialog->show();
    EXPECT_EQ(codecs->currentIndex(), std::min(1, codecs->count() - 1));
    codecs->setCurrentIndex(0);
    EXPECT_EQ(window->settings().video.codec, 0);
    dialog->hide();
}

// The real program killed while it records, in each container: the clip and
// the capture video hold every frame an outside reader saw before the kill.
TEST(RecordingProgram, RecordingsCutOffBySigkillStayReadableUpToTheirLastSecond)
{
    struct Case {
        const char *what;
        const char *settings; // lines of the settings file
        bool simulatedDevice;
        const char *clip;
        const char *captureVideo; // a pattern for the stamped name; none when empty
        const char *codec;
    };
    const Case cases[] = {
        {"the web page in AVI",
         "[Zeit]\nSecMin=1\nWert=2\n[Program]\nHide=0\n[Kamera]\nAddr=about:blank\n[Bild]\nVideo=web.avi\n"
         "[Video]\nAVI=1\nSize=0\nFrames=2\n",
         false, "web.avi", "", "rawvideo"},
        // A picture a second into the capture video; a compressor chosen, which H.264 leaves aside.
        {"the simulated device and the saved pictures in MP4",
         "[Zeit]\nSecMin=1\nWert=1\n[Program]\nHide=0\n[Capture]\nGerät=1\nVideo=1\n[Bild]\nVideo=device.mp4\n"
         "CapVideo=saved.mp4\n[Video]\nGerät=0\nFormat=0\nAVI=1\nSize=0\nFrames=5\nCodec=1\n",
         true, "device.mp4", "saved*.mp4", "h264"},
        // At this rate the encoder looks ahead and holds frames back, which no reader has seen yet.
        {"the simulated device at full rate in Matroska",
         "[Zeit]\nSecMin=1\nWert=1\n[Program]\nHide=0\n[Capture]\nGerät=1\n[Bild]\nVideo=device.mkv\n"
         "[Video]\nGerät=0\nFormat=0\nAVI=1\nSize=0\nFrames=25\n",
         true, "device.mkv", "", "h264"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempStation station;
        station.write(QStringLiteral("vorlinex.ini"),
                      QString::fromUtf8(c.settings).replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toLatin1());
        HelperProcess program;
        if (c.simulatedDevice) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("VORLINEX_SIMULATED_VIDEO"), QStringLiteral("1"));
            program.setProcessEnvironment(environment);
        }
        program.start(QStringLiteral(VORLINEX_PROGRAM),
                      {QStringLiteral("--station"), station.path(), QStringLiteral("START")});
        ASSERT_TRUE(program.waitForStarted(10000));

        // The program writes on; the test looks at the files as an outside reader would.
        const QString clip = station.file(QString::fromLatin1(c.clip));
        const auto captureVideo = [&] {
            const QStringList found =
                QDir(station.path()).entryList({QString::fromLatin1(c.captureVideo)}, QDir::Files, QDir::Name);
            return found.isEmpty() ? QString() : station.file(found.first());
        };
        const auto packets = [](const QString &path) {
            const auto stream = path.isEmpty() ? std::nullopt : probeAvi(path);
            return stream ? stream->packets : 0;
        };
        int readable = 0;
        int pictures = 0;
        for (QDeadlineTimer deadline(60000);
             (readable < 3 || (*c.captureVideo && pictures < 2)) && !deadline.hasExpired(); QThread::msleep(300)) {
            readable = packets(clip);
            if (*c.captureVideo)
                pictures = packets(captureVideo());
        }
        ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
        ASSERT_TRUE(program.waitForFinished(10000));
        ASSERT_GE(readable, 3) << "the clip never showed three frames";

        const auto stream = probeAvi(clip);
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->codec, QString::fromLatin1(c.codec));
        EXPECT_GE(static_cast<int>(decodeAvi(clip).size()), readable)
            << "every frame seen before the kill is still there";
        if (*c.captureVideo) {
            ASSERT_GE(pictures, 2) << "the capture video never showed two pictures";
            const auto saved = probeAvi(captureVideo());
            ASSERT_TRUE(saved);
            EXPECT_EQ(saved->codec, QString::fromLatin1(c.codec));
            EXPECT_EQ(saved->frameRate, QStringLiteral("1/1"));
            EXPECT_GE(saved->packets, pictures);
        }
    }
}

} // namespace
