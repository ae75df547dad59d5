// The station with simulated video devices in real windows: a capture from
// the moving test pattern, the live view that keeps running after a stop,
// stored device and format indexes the devices do not have, the Settings
// dialog's device change with its dialog and lists, and a live view that
// draws nothing while nobody can see it.

#include "gui/picture_view.h"
#include "gui/settings_dialog.h"
#include "image/picture_file.h"
#include "sources/simulated_video.h"
#include "sources/test_pattern.h"
#include "support/desktop_session.h"
#include "support/pattern_compare.h"
#include "support/running_station_test.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <cstring>
#include <functional>
#include <linux/videodev2.h>

using namespace vorlinex;
using namespace vorlinex::test;

namespace {

// Joins the lines with CR LF and ends the last one the same way. Latin-1 stores the "ä" of "Gerät"
// as a single byte, and the test that reads the file back decodes it as Latin-1 too.
QByteArray iniText(const QStringList &lines)
{
    return lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
}

// Each test sets VORLINEX_SIMULATED_VIDEO and writes the settings before it calls startStation, so
// that both are in place when the station comes up. The variable's value is the number of
// simulated devices as text.
class VideoStationTest : public RunningStationTest {
protected:
    // A window that a test has already closed or hidden is left alone. The variable belongs to the
    // whole process, so it is removed here; otherwise the device count of one test would carry
    // over into the next.
    void TearDown() override
    {
        if (window && window->isVisible())
            window->close();
        qunsetenv("VORLINEX_SIMULATED_VIDEO");
    }
    void writeSettings(const QStringList &lines) { station.write(QStringLiteral("vorlinex.ini"), iniText(lines)); }
    // The number of the moving pattern in the saved picture, compared with the frame the device sent.
    std::optional<std::uint32_t> checkedPicture(const QString &path)
    {
        // A picture that cannot be read gives an empty result without a failure, so that a caller
        // can poll a file the running station keeps replacing.
        const auto saved = readPictureFile(path, nullptr);
        if (!saved)
            return std::nullopt;
        // A readable picture without a number is a real failure, unlike an unreadable file, and is
        // recorded even when the caller goes on polling.
        const auto number = readPatternNumber(*saved);
        if (!number) {
            ADD_FAILURE() << "no pattern number in the saved picture";
            return std::nullopt;
        }
        // The expected frame is drawn anew from the number just read, so no reference picture is
        // stored. The size is fixed at 640x480, so callers must run the device's first format,
        // Format=0. A mismatch is recorded, but the number is still returned.
        EXPECT_LT(differingShare(*saved, patternImage(PatternKind::Moving, *number, 640, 480)), 0.001);
        return number;
    }
};

TEST_F(VideoStationTest, captures_the_moving_pattern_and_keeps_the_live_view_running_after_a_stop)
{
    qputenv("VORLINEX_SIMULATED_VIDEO", "2");
    writeSettings({"[Zeit]", "SecMin=1", "Wert=1", "[Program]", "Hide=0", "[Capture]", "Gerät=1", "[Video]", "Gerät=1",
                   "Format=0"});
    startStation({"START"});
    const QString picture = station.file(QStringLiteral("Vorlix.jpg"));

    EXPECT_EQ(window->statusText(StatusPanel::Source), QStringLiteral("Video-Cam Capture!"));
    EXPECT_EQ(window->settings().source, SourceKind::VideoDevice);
    VideoDeviceSource &video = window->videoSource();
    ASSERT_EQ(video.devices().size(), 2u);
    // Both are named alike: instance 0 of the name of entry 1 is the first of them.
    EXPECT_EQ(video.stream().entry().path, SimulatedVideo::path(0));

    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(picture); }, 15000))
        << window->statusText(StatusPanel::Activity).toStdString() << " | " << window->errorBoxText().toStdString();
    // The number is the base for the comparisons below, so the test ends here without it.
    const auto first = checkedPicture(picture);
    ASSERT_TRUE(first);
    std::optional<std::uint32_t> later;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Assigned through the capture, so the number that ended the wait is still there
            // afterwards. The wait accepts any different number; a pattern that ran backwards
            // would end it and then fail the check for a greater one, not run into the timeout.
            later = checkedPicture(picture);
            return later && *later != *first;
        },
        15000))
        << "the saved pictures change with the pattern";
    EXPECT_GT(*later, *first);

    // 25 frames a second show as " 26" once the average has settled.
    ASSERT_TRUE(waitUntil([&] { return window->frameRateText().trimmed().toInt() >= 20; }, 15000))
        << window->frameRateText().toStdString();
    // The display is read again here, after the wait has ensured at least 20. Text that is no
    // number converts to 0, so an empty display cannot pass that lower bound.
    EXPECT_LE(window->frameRateText().trimmed().toInt(), 26);

    captureBar().stopButton->click();
    EXPECT_TRUE(window->session().captureStopped());
    // Counted after the stop, so frames from before it do not help: with 200 frames here, the wait
    // ends at 211.
    const auto stoppedAt = video.stream().framesDelivered();
    const PictureView *live = window->controls().liveView;
    ASSERT_TRUE(waitUntil([&] { return video.stream().framesDelivered() > stoppedAt + 10; }, 10000))
        << "the live picture keeps running while no capture is active";
    EXPECT_TRUE(live->isVisible());
    // Read from the live sample, not from the file. A number above that of the last picture
    // checked shows that the stream brings new frames, not the same one again.
    const auto shown = readPatternNumber(video.sample());
    ASSERT_TRUE(shown);
    EXPECT_GT(*shown, *later);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(VideoStationTest, stored_indexes_beyond_the_lists_are_reported_and_kept)
{
    qputenv("VORLINEX_SIMULATED_VIDEO", "1");
    // With one simulated device the only valid index is 0, so 3 lies beyond the device list.
    writeSettings({"[Program]", "Hide=0", "[Capture]", "Gerät=1", "[Video]", "Gerät=3", "Format=5"});
    startStation();
    // The chosen source stays the video device although none could be connected.
    EXPECT_EQ(window->settings().source, SourceKind::VideoDevice);
    EXPECT_TRUE(window->errorBoxText().contains(QStringLiteral("Nr. 3"))) << window->errorBoxText().toStdString();
    EXPECT_FALSE(window->videoSource().isConnected());
    // The station goes on: a picture asked for now ends with the reason, nothing is written.
    window->savePictureNow(Sender::SaveButton);
    EXPECT_TRUE(window->errorBoxText().contains(QStringLiteral("Video-Gerät"))) << window->errorBoxText().toStdString();

    window->close();
    const QString ini = QString::fromLatin1(station.read(QStringLiteral("vorlinex.ini")));
    // [Capture] has a key "Gerät" as well, so the search is limited to the text from [Video] on.
    const auto video = ini.mid(ini.indexOf(QStringLiteral("[Video]")));
    EXPECT_TRUE(video.contains(QStringLiteral("Gerät=3"))) << video.toStdString();
    EXPECT_TRUE(video.contains(QStringLiteral("Format=5"))) << video.toStdString();
}

TEST_F(VideoStationTest, a_device_change_shows_its_controls_then_refills_the_lists)
{
    qputenv("VORLINEX_SIMULATED_VIDEO", "2");
    writeSettings({"[Program]", "Hide=0", "[Capture]", "Gerät=1", "[Video]", "Gerät=0", "Format=1"});
    startStation();
    // The width tells the two formats apart: entry 0 is 640 wide, entry 1 is 1280.
    ASSERT_TRUE(waitUntil([&] { return window->videoSource().sample().width() == 1280; }, 10000))
        << "the stored format runs: MJPG 1280x720";

    auto *dialog = window->findChild<SettingsDialog *>();
    ASSERT_TRUE(dialog);
    QComboBox *devices = dialog->controls().videoDeviceCombo;
    QListWidget *formats = dialog->controls().formatList;
    QComboBox *inputs = dialog->controls().inputCombo;
    ASSERT_EQ(devices->count(), 2);
    EXPECT_EQ(formats->count(), 2);
    EXPECT_EQ(formats->item(0)->text(), QStringLiteral("YUY2 640x480"));
    EXPECT_EQ(formats->item(1)->text(), QStringLiteral("MJPG 1280x720"));
    EXPECT_EQ(formats->currentRow(), 1);
    EXPECT_EQ(inputs->count(), 2);
    EXPECT_EQ(inputs->itemText(0), QStringLiteral("Testbild bewegt"));

    // The second device by its instance number; its controls dialog comes first.
    dialog->controls().deviceInstanceEdit->setText(QStringLiteral("1"));
    QStringList opened;
    QTimer closer;
    // The device change opens a modal dialog and does not return until it is closed, so a timer
    // has to close it from within the dialog's own event loop. Each dialog closed adds its name,
    // so a second one would show up in the list.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            opened << modal->objectName();
            modal->reject();
        }
    });
    closer.start(50);
    // Format and codec are both moved away from 0 first, so that the zeros found after the change
    // can only come from the change itself.
    window->settings().video.format = 1;
    QComboBox *compressors = dialog->controls().compressorCombo;
    // Index 2 is selected next, which needs at least three entries.
    ASSERT_GE(compressors->count(), 3);
    compressors->setCurrentIndex(2);
    // Confirms that the selection reached the settings; without that, the later check for 0 would
    // prove nothing.
    ASSERT_EQ(window->settings().video.codec, 2);
    dialog->chooseVideoDevice(1);
    closer.stop();
    EXPECT_EQ(opened, QStringList{QStringLiteral("VideoDialog")});
    EXPECT_EQ(window->settings().savedVideoDevice, 1);
    EXPECT_EQ(formats->currentRow(), 0) << "the lists describe the new device from their first entry";
    EXPECT_EQ(window->settings().video.format, 0);
    EXPECT_EQ(compressors->currentText(), QStringLiteral("keine Kompression")) << "each device starts uncompressed";
    EXPECT_EQ(window->settings().video.codec, 0);
    EXPECT_EQ(window->videoSource().selectedInstance(), 1);
    EXPECT_FALSE(window->videoSource().isConnected()) << "the lists are read with the device disconnected after";
}

// Runs `work` on the next modal dialog that opens while `action` runs, then closes it.
QString onModalDialog(const std::function<void()> &action, const std::function<void(QDialog &)> &work)
{
    // Stays empty when no dialog opens, so the caller's comparison with the expected name fails.
    QString opened;
    QTimer watcher;
    // The action blocks while its dialog is open; the timer still fires because the dialog runs an
    // event loop of its own.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!modal || !opened.isEmpty())
            return;
        // The name is stored before the work starts and marks it as done, so later ticks, even
        // ones during the work, do not run it again. This needs a dialog with a non-empty object
        // name.
        opened = modal->objectName();
        work(*modal);
        // The work may have closed the dialog itself, as the click on OK in the format dialog
        // does; only one still open is rejected.
        if (modal->isVisible())
            modal->reject();
    });
    watcher.start(50);
    action();
    return opened;
}

TEST_F(VideoStationTest, the_three_device_dialogs_act_on_the_device)
{
    qputenv("VORLINEX_SIMULATED_VIDEO", "1");
    writeSettings({"[Program]", "Hide=0", "[Capture]", "Gerät=1", "[Video]", "Gerät=0", "Format=0"});
    startStation();
    auto *dialog = window->findChild<SettingsDialog *>();
    // The checks ask the simulated device itself, so they show what arrived there and not just
    // what the dialogs display.
    SimulatedVideo &simulated = *window->videoSource().simulated();

    EXPECT_EQ(
        onModalDialog(
            [&] { dialog->controls().deviceControlsButton->click(); },
            [](QDialog &controls) {
                // The widgets are named after the control's V4L2 id in hexadecimal:
                // V4L2_CID_BRIGHTNESS is 0x980900, and V4L2_CID_AUTO_WHITE_BALANCE, twelve further
                // on, is 0x98090c.
                controls.findChild<QWidget *>(QStringLiteral("control_980900"))->findChild<QSlider *>()->setValue(40);
                controls.findChild<QCheckBox *>(QStringLiteral("control_98090c"))->setChecked(false);
            }),
        QStringLiteral("VideoDialog"));
    // The dialog was closed by reject, yet the values hold: the controls act on the device at once
    // and are not taken back.
    EXPECT_EQ(simulated.controlValue(0, V4L2_CID_BRIGHTNESS), 40);
    EXPECT_EQ(simulated.controlValue(0, V4L2_CID_AUTO_WHITE_BALANCE), 0);

    EXPECT_EQ(onModalDialog([&] { dialog->controls().deviceInputButton->click(); },
                            [](QDialog &inputs) {
                                auto *list = inputs.findChild<QComboBox *>(QStringLiteral("input"));
                                EXPECT_EQ(list->count(), 2);
                                EXPECT_FALSE(inputs.findChild<QComboBox *>(QStringLiteral("standard")))
                                    << "a camera has no video standard";
                                list->setCurrentIndex(1);
                                // Qt emits activated only for a choice made by the user, not for
                                // setCurrentIndex, so the test sends the signal itself.
                                emit list->activated(1);
                            }),
              QStringLiteral("VideoInOutDialog"));
    EXPECT_EQ(simulated.currentInput(0), 1);

    EXPECT_EQ(onModalDialog([&] { dialog->controls().deviceFormatButton->click(); },
                            [](QDialog &format) {
                                auto *formats = format.findChild<QComboBox *>(QStringLiteral("format"));
                                formats->setCurrentIndex(formats->findText(QStringLiteral("MJPG")));
                                // Choosing the pixel format also brings up a size that belongs to
                                // it, without a further selection.
                                EXPECT_EQ(format.findChild<QComboBox *>(QStringLiteral("size"))->currentText(),
                                          QStringLiteral("1280x720"));
                                format.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
                            }),
              QStringLiteral("VideoFormatDialog"));
    EXPECT_FALSE(window->videoSource().isConnected()) << "each button disconnects when its dialog closes";
    EXPECT_EQ(window->videoSource().streamRequest().width, 1280);
    EXPECT_EQ(dialog->controls().formatList->currentItem()->text(), QStringLiteral("MJPG 1280x720"))
        << "the list's entry is what OK, a start and the settings file keep";
    // The station started with format 0; MJPG 1280x720 is the second entry, hence 1.
    EXPECT_EQ(window->settings().video.format, 1);
    TranslatedText error;
    ASSERT_TRUE(window->videoSource().connectDevice(error)) << error.german.toStdString();
    ASSERT_TRUE(waitUntil([&] { return window->videoSource().sample().width() == 1280; }, 10000))
        << "the chosen format runs at the next connect";
    // Input 1, chosen in the second dialog, carries no pattern number. That none can be read shows
    // that the choice outlasted the disconnect and the new connect.
    EXPECT_FALSE(readPatternNumber(window->videoSource().sample())) << "the still input is routed";
}

TEST_F(VideoStationTest, a_vanished_device_is_reported_keeps_the_picture_and_comes_back_by_itself)
{
    qputenv("VORLINEX_SIMULATED_VIDEO", "1");
    writeSettings({"[Zeit]", "SecMin=1", "Wert=1", "[Program]", "Hide=0", "[Capture]", "Gerät=1", "[Video]", "Gerät=0",
                   "Format=0"});
    startStation({"START"});
    const QString picture = station.file(QStringLiteral("Vorlix.jpg"));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(picture); }, 15000)) << window->errorBoxText().toStdString();
    SimulatedVideo &simulated = *window->videoSource().simulated();
    QStringList lost;
    int back = 0;
    // Connected only after the first picture is on disk, so the counts cover just the removal and
    // the return below.
    QObject::connect(&window->videoSource(), &VideoDeviceSource::deviceLost,
                     [&](const TranslatedText &message) { lost << message.german; });
    QObject::connect(&window->videoSource(), &VideoDeviceSource::deviceBack, [&] { ++back; });

    simulated.setPresent(0, false);
    ASSERT_TRUE(waitUntil([&] { return !lost.isEmpty(); }, 5000));
    EXPECT_TRUE(lost.first().contains(QStringLiteral("nicht vorhanden"))) << lost.first().toStdString();
    // The ticks go on and say why no picture comes; the last good one stays on disk.
    ASSERT_TRUE(waitUntil([&] { return window->errorBoxText().contains(QStringLiteral("nicht verfügbar")); }, 5000))
        << window->errorBoxText().toStdString();
    // Read once the error is on display, so the ticks are already failing and no good picture
    // should replace this one.
    const QByteArray lastGood = station.read(QStringLiteral("Vorlix.jpg"));
    // The condition is never true, so this simply lets the station run for 2.5 seconds; the result
    // is of no interest.
    waitUntil([] { return false; }, 2500);
    EXPECT_EQ(station.read(QStringLiteral("Vorlix.jpg")), lastGood);
    EXPECT_FALSE(window->session().captureStopped());
    EXPECT_EQ(lost.size(), 1) << "said once, however many ticks fail";

    simulated.setPresent(0, true);
    ASSERT_TRUE(waitUntil([&] { return back == 1; }, 10000));
    // Compares bytes, since the file has existed all along and its presence would say nothing.
    ASSERT_TRUE(waitUntil([&] { return station.read(QStringLiteral("Vorlix.jpg")) != lastGood; }, 10000))
        << "the pictures resume by themselves";
    EXPECT_TRUE(checkedPicture(picture));
}

// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
    // Qt drops an event filter when the filter object is destroyed, so the counter may go before
    // the widget does.
    explicit PaintCounter(QWidget &widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // The base class returns false, so the event goes on to the widget and counting does not
        // suppress the paint.
        return QObject::eventFilter(watched, event);
    }
};

// Each live frame costs a paint only where it can be seen: a station left
// minimised or in the tray for weeks draws nothing. The window manager is
// what makes a minimised window unseen.
TEST_F(VideoStationTest, the_live_view_paints_each_new_frame_and_nothing_while_the_station_is_out_of_sight)
{
    // Started before the station, so that its window comes up under a window manager that can
    // minimise it.
    DesktopSession desktop;
    ASSERT_TRUE(desktop.start());
    qputenv("VORLINEX_SIMULATED_VIDEO", "1");
    writeSettings({"[Program]", "Hide=0", "[Capture]", "Gerät=1", "[Video]", "Gerät=0", "Format=0"});
    startStation();
    VideoStream &stream = window->videoSource().stream();
    PaintCounter paints(*window->controls().liveView);
    // Measures over delivered frames, not over time: from 100, a call with 25 waits for frame 125.
    // A count of zero therefore means that frames came and were not drawn. If the frames stay
    // away, the failure is recorded and the count so far returned.
    const auto paintsOver = [&](int frames) {
        paints.count = 0;
        const auto from = stream.framesDelivered();
        EXPECT_TRUE(waitUntil([&] { return stream.framesDelivered() >= from + frames; }, 10000));
        return paints.count;
    };

    const int seen = paintsOver(25);
    // The lower bound is well under 25 because Qt may merge several update requests into one
    // paint.
    EXPECT_GE(seen, 10) << "the live view follows the device";
    // A few spare for the frame-rate display, which sits on the view.
    EXPECT_LE(seen, 25 + 3) << "no more than one paint per new frame";

    window->showMinimized();
    ASSERT_TRUE(waitUntil([&] { return window->isMinimized(); }, 5000));
    // The result is dropped on purpose: three frames let paints left over from the change of state
    // pass before the strict count of zero.
    paintsOver(3);
    EXPECT_EQ(paintsOver(25), 0) << "minimised";

    window->hide();
    EXPECT_EQ(paintsOver(25), 0) << "hidden, as in the tray";

    window->showNormal();
    ASSERT_TRUE(waitUntil([&] { return window->isVisible() && !window->isMinimized(); }, 5000));
    // Again a short run to settle, so that paints caused by showing the window do not count as
    // live frames.
    paintsOver(3);
    EXPECT_GE(paintsOver(25), 10) << "drawn again once shown";
}

} // namespace
