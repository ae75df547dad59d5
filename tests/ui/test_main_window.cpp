// The whole station in real windows on a real X server: start-up, capture of
// a page served from 127.0.0.1 and of the desktop, the files it writes, the
// close, and the one-shot restart.

#include "gui/ftp_window.h"
#include "gui/http_server_window.h"
#include "gui/picture_browser.h"
#include "image/picture_file.h"
#include "image/picture_folder_model.h"
#include "support/desktop_session.h"
#include "support/page_server.h"
#include "support/qt_printing.h"
#include "support/running_station_test.h"
#include "support/x_server.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>

#include <csignal>
#include <functional>
#include <optional>
#include <sys/resource.h>

using namespace vorlinex;
using namespace vorlinex::test;

namespace {

// The blue block covers x 0 to 199 and y 0 to 149 on red, so a picture's content and its position
// can both be checked from two pixels.
const QByteArray kRedPage = "<html><body style='margin:0;background:#ff0000'>"
                            "<div style='position:absolute;left:0;top:0;width:200px;height:150px;background:#0000ff'>"
                            "</div></body></html>";

// The tolerance applies to each channel by itself and leaves room for JPEG losses: (30, 20, 230)
// still passes for pure blue, with differences of 30, 20 and 25. Alpha is not compared.
bool near(QRgb pixel, QColor expected, int tolerance = 40)
{
    return std::abs(qRed(pixel) - expected.red()) <= tolerance
        && std::abs(qGreen(pixel) - expected.green()) <= tolerance
        && std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

QByteArray iniText(const QStringList &lines)
{
    // Latin-1 turns the ä of "Gerät" into the single byte E4, the form the tests look for when
    // they read the file back. The last line gets its CRLF too.
    return lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
}

class StationWindowTest : public RunningStationTest {
protected:
    // Has to come before startStation(), since the settings are read during the start.
    void writeSettings(const QStringList &lines) { station.write(QStringLiteral("vorlinex.ini"), iniText(lines)); }
};

TEST_F(StationWindowTest, CapturesTheServedPageFirstTickShowsLaterTicksSave)
{
    PageServer page(kRedPage);
    writeSettings({"[Zeit]", "SecMin=1", "Wert=1", "[Program]", "Hide=0", "[Kamera]", "Addr=" + page.url()});
    startStation({"START"});
    const QString picture = station.file(QStringLiteral("Vorlix.jpg"));

    EXPECT_EQ(window->statusText(StatusPanel::Source), QStringLiteral("IP/WEB-Cam Capture!"));
    EXPECT_EQ(window->settings().cameraAddress, page.url());
    EXPECT_TRUE(window->session().tickTimer().isActive());
    // startStation() returns with the first tick already done, so the missing file can be checked
    // before a second tick has had a chance to run.
    EXPECT_EQ(window->session().captureCount(), 1);
    EXPECT_FALSE(QFileInfo::exists(picture)) << "the first tick shows a picture and saves none";

    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(picture); }, 15000))
        << window->statusText(StatusPanel::Activity).toStdString() << " | " << window->errorBoxText().toStdString();
    const auto saved = readPictureFile(picture, nullptr);
    ASSERT_TRUE(saved.has_value());
    // With the picture as large as the view, page coordinates serve as picture coordinates: (100,
    // 75) is the middle of the 200 by 150 block.
    EXPECT_EQ(saved->size(), window->controls().webView->size());
    EXPECT_TRUE(near(saved->pixel(100, 75), Qt::blue)) << "the blue square of the page";
    EXPECT_TRUE(near(saved->pixel(saved->width() - 20, saved->height() - 20), Qt::red)) << "the page's background";
    // The unsaved first tick counts as well: one picture shown and one saved make 2.
    EXPECT_EQ(window->statusText(StatusPanel::Count), QStringLiteral("Capture-Count: 2"));
    EXPECT_EQ(window->lampColor(Lamp::Capture), LampColor::Green);

    // Esc stops quickly, the timer off, and says so.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(window->session().captureStopped());
    EXPECT_FALSE(window->session().tickTimer().isActive());
    EXPECT_FALSE(captureBar().captureButton->isChecked());
    EXPECT_EQ(window->statusText(StatusPanel::Activity),
              QStringLiteral("Capture gestoppt, z.Zt. keine Ausgabe von Bildern !"));

    // This stop meets a session that Esc has already stopped. The message must stay as it was, and
    // no box may come up.
    captureBar().stopButton->click();
    EXPECT_EQ(window->statusText(StatusPanel::Activity),
              QStringLiteral("Capture gestoppt, z.Zt. keine Ausgabe von Bildern !"));
    EXPECT_EQ(window->lampColor(Lamp::Capture), LampColor::Grey);
    EXPECT_FALSE(window->session().tickTimer().isActive());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(StationWindowTest, DesktopCaptureWritesTheMonitorWithoutTheStationAndCleansUpAtClose)
{
    // The desktop chosen at the last run, on a computer without a video device.
    writeSettings({"[Zeit]", "SecMin=1", "Wert=1", "[Program]", "Hide=0", "[Kamera]", "Addr=about:blank", "[Bild]",
                   "Name=desk.png", "[Capture]", "Gerät=2"});
    startStation();
    ASSERT_EQ(window->settings().source, SourceKind::Desktop) << "the stored choice survives the start";
    EXPECT_EQ(window->statusText(StatusPanel::Source), QStringLiteral("Desktop Capture!"));

    // A window of the test's own, left of where the station stands.
    QWidget marker;
    // Without a frame, the geometry set below is exactly the coloured area, and the filled
    // background makes the palette colour visible.
    marker.setWindowFlag(Qt::FramelessWindowHint);
    marker.setAutoFillBackground(true);
    QPalette magenta;
    magenta.setColor(QPalette::Window, QColor(255, 0, 255));
    marker.setPalette(magenta);
    marker.setGeometry(10, 900, 120, 120);
    marker.show();
    // The marker ends at x 129, so a station that starts at x 600 cannot cover it.
    window->move(600, 100);
    ASSERT_TRUE(waitUntil([&] { return marker.isVisible(); }, 5000));
    QCoreApplication::processEvents();

    captureBar().captureButton->click();
    // The first tick writes no file, so the picture is there for certain only from the second one
    // on.
    ASSERT_TRUE(waitUntil([&] { return window->session().captureCount() >= 2; }, 15000));
    QCoreApplication::processEvents();

    const QString picture = station.file(QStringLiteral("desk.png"));
    const auto saved = readPictureFile(picture, nullptr);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->size(), QGuiApplication::primaryScreen()->size());
    // (70, 960) is the middle of the marker: 10 + 60 across and 900 + 60 down.
    EXPECT_TRUE(near(saved->pixel(70, 960), QColor(255, 0, 255))) << "the test's window is in the picture";
    EXPECT_TRUE(QFileInfo::exists(station.file(QStringLiteral("Vorlixtmp.jpg"))));
    EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull()) << "every grab is also on the clipboard";
    EXPECT_TRUE(window->isVisible()) << "shown again after the grab while not in background mode";

    // The close removes the temporary picture and writes the settings, so the ini file is read
    // after it.
    window->close();
    EXPECT_FALSE(QFileInfo::exists(station.file(QStringLiteral("Vorlixtmp.jpg"))));
    const QByteArray ini = station.read(QStringLiteral("vorlinex.ini"));
    EXPECT_TRUE(ini.contains("[WindowState]\r\nStatus=1\r\n"));
    EXPECT_TRUE(ini.contains("Name=desk.png\r\n"));
    // The escape ends before the t, which is no hex digit, so this compares the bytes G, e, r, E4,
    // t.
    EXPECT_TRUE(ini.contains("[Capture]\r\nGer\xE4t=2\r\n")) << "the desktop stays chosen for the next run";
    EXPECT_TRUE(QFileInfo::exists(station.file(QStringLiteral("Taskbar.ini"))));
    // An ordinary close must not ask for a reboot or any other power action.
    EXPECT_TRUE(power.calls.isEmpty());
}

TEST_F(StationWindowTest, OnAManagedDesktopWithATrayTheDesktopPictureHoldsNoStationAndTheWindowComesBack)
{
    // As users run it: a window manager that pulls windows onto the screen, a
    // tray, and "Programm im Hintergrund" on (the default).
    DesktopSession desktop;
    // The window manager and the tray are running before the station starts, so it finds both from
    // the beginning.
    ASSERT_TRUE(desktop.start()) << "openbox and trayer";
    writeSettings({"[Zeit]", "SecMin=1", "Wert=1", "[Kamera]", "Addr=about:blank", "[Bild]", "Name=desk.png",
                   "[Capture]", "Gerät=2"});
    startStation();
    // Hide is left out of the settings on purpose of the default. The rest of the test depends on
    // that default, so it is checked first.
    ASSERT_TRUE(window->settings().interval.hideWhileCapturing);

    // A plain blue corner of the desktop.
    QWidget corner(nullptr, Qt::FramelessWindowHint);
    corner.setAutoFillBackground(true);
    QPalette blue;
    blue.setColor(QPalette::Window, QColor(0, 0, 255));
    corner.setPalette(blue);
    corner.setGeometry(0, 0, 300, 200);
    corner.show();
    ASSERT_TRUE(waitUntil([&] { return corner.isVisible(); }, 5000));
    QCoreApplication::processEvents();
    // Where the parked browser view showed, and the corner's far end.
    const auto expectPlainCorner = [](const QImage &picture) {
        // The four points lie inside the 300 by 200 blue corner. Any other colour there means that
        // something of the station was in front when the picture was taken.
        for (const QPoint at : {QPoint(1, 1), QPoint(40, 20), QPoint(87, 45), QPoint(290, 190)})
            EXPECT_TRUE(near(picture.pixel(at), Qt::blue)) << "no part of the station at " << at.x() << "," << at.y();
    };

    // Save while idle: one desktop picture under a stamped name, no capture
    // running, so no tray icon.
    ASSERT_TRUE(captureBar().saveButton->isEnabled());
    captureBar().saveButton->click();
    // The time stamp is not known beforehand, hence the pattern. No capture has run yet, so a
    // match can only be the picture saved by hand.
    const auto written = [&] { return QDir(station.path()).entryList({QStringLiteral("desk*.png")}); };
    ASSERT_TRUE(waitUntil([&] { return !written().isEmpty(); }, 15000)) << window->errorBoxText().toStdString();
    const auto saved = readPictureFile(station.file(written().constFirst()), nullptr);
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(window->statusText(StatusPanel::Activity).contains(written().constFirst()))
        << "the message names the file written: " << window->statusText(StatusPanel::Activity).toStdString();
    expectPlainCorner(*saved);

    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }, 5000))
        << "without a tray icon nothing else could bring the window back";

    // A capture in the background: the window goes to the tray, its browser
    // view parked off the screens, and stays there between the pictures.
    const QString picture = station.file(QStringLiteral("desk.png"));
    captureBar().captureButton->click();
    // The capture writes the plain name, which the stamped file from before does not have, so its
    // existence proves a new picture.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(picture); }, 15000)) << window->errorBoxText().toStdString();
    const auto captured = readPictureFile(picture, nullptr);
    ASSERT_TRUE(captured.has_value());
    expectPlainCorner(*captured);
    ASSERT_FALSE(window->isVisible()) << "the tray icon calls the window back";

    // A double click on the icon, as the tray host hands it on: the first
    // press must not open a menu that takes the second.
    QWidget *icon = nullptr;
    // Qt keeps the icon's widget class to itself, so it is found by its class name among the
    // top-level widgets.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->inherits("QSystemTrayIconSys") && widget->isVisible())
            icon = widget;
    ASSERT_NE(icon, nullptr) << "the tray icon is shown while the capture runs";
    // The click goes to the native window, and Qt passes it on to the widget as it does with real
    // input.
    QTest::mouseDClick(icon->windowHandle(), Qt::LeftButton, {}, icon->rect().center());
    EXPECT_TRUE(waitUntil([&] { return window->isVisible(); }, 5000));
    EXPECT_TRUE(window->session().captureStopped());
    EXPECT_EQ(window->statusText(StatusPanel::Activity),
              QStringLiteral("Capture gestoppt, z.Zt. keine Ausgabe von Bildern !"));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no menu left open";
}

TEST_F(StationWindowTest, OneShotRestartClosesAtStartWritesTheFlagBackAndRestartsOnce)
{
    writeSettings({"[Video]", "Gerät=3", "[Text]", "Position=1", "Date=1", "[RebootbyStart1]", "Auto=1"});
    startStation();

    // The whole run, from reading the flag to closing, takes place inside startStation().
    EXPECT_TRUE(closed());
    EXPECT_EQ(power.calls, QStringList{QStringLiteral("reboot")});
    const QByteArray ini = station.read(QStringLiteral("vorlinex.ini"));
    // The flag has to be back at 0 before the computer goes down; left at 1, the next start would
    // reboot again, and so on without end.
    EXPECT_TRUE(ini.contains("[RebootbyStart1]\r\nAuto=0\r\n"));
    EXPECT_TRUE(ini.contains("Ger\xe4t=3\r\n")) << "the device index as read, not the unapplied list";
    // The station closed before it was ready for use, yet the values it had read must go back into
    // the file unchanged.
    EXPECT_TRUE(ini.contains("Position=1\r\n"));
    EXPECT_TRUE(ini.contains("Date=1\r\n"));
}

TEST_F(StationWindowTest, TheTypedAddressLoadsAtEnterAtLeavingTheFieldAndAtRefresh)
{
    PageServer page(kRedPage);
    writeSettings({"[Program]", "Hide=0", "[Kamera]", "Addr=about:blank"});
    startStation();
    window->activateWindow();
    // Focus changes reach the controls only in an active window, and the second case depends on
    // the address field losing the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QLineEdit *address = webBar().cameraAddressEdit;
    const QWebEngineView *view = window->controls().webView;

    struct Case {
        const char *how;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"Enter", [&] { QTest::keyClick(address, Qt::Key_Return); }},
        {"the focus to another control", [&] { webBar().grabDelaySpin->setFocus(Qt::TabFocusReason); }},
        {"the refresh button", [&] { webBar().refreshButton->click(); }},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        // The query ?1, ?2 or ?3 makes each address new, so the view can match only if this very
        // case loaded it and not the one before.
        const QString typed = page.url() + QStringLiteral("?%1").arg(++number);
        address->setFocus(Qt::TabFocusReason);
        address->setText(typed);
        // The setting follows the text at once, while the page is loaded only by the action after
        // it.
        EXPECT_EQ(window->settings().cameraAddress, typed);
        c.act();
        EXPECT_TRUE(waitUntil([&] { return view->url() == QUrl(typed); }, 10000))
            << view->url().toString().toStdString();
    }
}

TEST_F(StationWindowTest, AMalformedSettingIsShownAndTheStationStillBecomesReady)
{
    writeSettings({"[Bild]", "Gammawidth=1.5", "[Kamera]", "Addr=about:blank", "[HTTP]", "Port=8099"});
    startStation();

    EXPECT_TRUE(window->preparationDone()) << "the first activation goes on past the warning";
    // The text names the refused value, then its section and key, so the user can find the line in
    // the file.
    EXPECT_EQ(window->errorBoxText(), QStringLiteral("'1.5' ist kein gültiger Gleitkommawert (Bild, Gammawidth)"));
    EXPECT_TRUE(messages.isEmpty()) << "no box waits for a click before the station is ready";
    EXPECT_EQ(window->settings().http.port, QStringLiteral("8099")) << "a key read after the malformed one";
    // The refused value is not used in part: the factor stands at 1.0, not at 1.5.
    EXPECT_DOUBLE_EQ(window->settings().picture.gammaFactor, 1.0);
}

TEST_F(StationWindowTest, CommandLineStartWaitsTheGivenMinutes)
{
    struct Case {
        QStringList arguments;
        qint64 waitSeconds;
    };
    // The word counts in any mix of capitals. No second argument means no wait, "2" means 2 × 60 =
    // 120 seconds, and "x", which is no number, gives one minute.
    for (const Case &c : {Case{{"start"}, 0}, Case{{"START", "2"}, 120}, Case{{"Start", "x"}, 60}}) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        // Declared before the station, the folder is removed after it, so the station has its
        // files until its end.
        TempStation here;
        QDir::setCurrent(here.path());
        here.write(QStringLiteral("vorlinex.ini"),
                   iniText({"[Zeit]", "SecMin=1", "Wert=60", "[Program]", "Hide=0", "[Kamera]", "Addr=about:blank"}));
        TestClock steer;
        StationWindow started(here.programPath(), c.arguments, power, steer);
        MainWindow &station = started.window;
        station.setMessagePresenter([](const QString &) {});
        started.createOtherWindows();

        // The wait runs inside the first activation, so the clock is moved on from a timer.
        bool waitSeen = false;
        bool startedEarly = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!station.statusText(StatusPanel::Activity).startsWith(QStringLiteral("Capture startet")))
                return;
            // The first beat that sees the countdown moves the clock to 5 seconds before its end,
            // 115 of 120. The next beat checks that the capture is still stopped and then moves
            // the clock well past the end.
            if (!waitSeen) {
                waitSeen = true;
                steer.moveOnBy(c.waitSeconds - 5);
                return;
            }
            startedEarly = startedEarly || !station.session().captureStopped();
            steer.moveOnBy(c.waitSeconds);
        });
        // This timer runs on real time, so it goes on firing while the station waits on the
        // steered clock.
        watch.start(200);
        station.show();
        ASSERT_TRUE(waitUntil([&] { return station.preparationDone(); }, 30000));
        // Without a wait the countdown text must not appear at all, which keeps the first case
        // from passing through a very short wait.
        EXPECT_EQ(waitSeen, c.waitSeconds > 0);
        EXPECT_FALSE(startedEarly);
        EXPECT_EQ(station.session().captureCount(), 1);
        EXPECT_FALSE(station.session().captureStopped());
        station.session().stop(StopMode::Full, Sender::StopButton);
    }
}

TEST_F(StationWindowTest, AnUploadWithoutAPasswordIsReportedAsFailedWithoutHoldingTheSession)
{
    PageServer page(kRedPage);
    // Uploading is switched on with no password given, so an upload is refused before any server
    // is needed.
    writeSettings(
        {"[Zeit]", "SecMin=1", "Wert=1", "[Program]", "Hide=0", "[Kamera]", "Addr=" + page.url(), "[FTP]", "Upload=1"});
    // On a bare X server, and on a desktop as users have it, whose window manager stacks the windows.
    for (const bool managed : {false, true}) {
        SCOPED_TRACE(managed ? "window manager" : "bare X server");
        // Declared outside the if, so that the desktop lives through the whole round and not just
        // through its start.
        std::optional<DesktopSession> desktop;
        if (managed) {
            desktop.emplace();
            ASSERT_TRUE(desktop->start()) << "openbox and trayer";
        }
        messages.clear();
        startStation({"START"});
        const int firstCount = window->session().captureCount();
        // Two further pictures after the first show that the refused upload did not stop the
        // ticks.
        ASSERT_TRUE(waitUntil([&] { return window->session().captureCount() >= firstCount + 2; }, 20000))
            << "a box that waits for an answer would hold the session at its first upload";
        // The spelling is the station's own and has to be matched letter by letter.
        EXPECT_TRUE(window->errorBoxText().startsWith(QStringLiteral("It`s Emty !\n\n(")))
            << window->errorBoxText().toStdString();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();

        // Between two ticks: the refused upload looks like a failed one, and the count is of pictures, as ever.
        const QString count = QString::number(window->session().captureCount());
        EXPECT_EQ(window->lampColor(Lamp::Ftp), LampColor::Grey);
        // The count was read once, and no events are handled between these checks, so the texts
        // must agree. With 3 pictures they read "FTP password error ! 3" and "FTP-Count: 3".
        EXPECT_EQ(window->statusText(StatusPanel::Source), QStringLiteral("FTP password error ! ") + count);
        EXPECT_EQ(window->statusText(StatusPanel::Count), QStringLiteral("FTP-Count: ") + count);

        // The error box as a person meets it: it comes to the front with each new text.
        window->setMessagePresenter({});
        // With the presenter taken away, the station shows its own box, which is found by its
        // object name.
        auto *box = window->findChild<QMessageBox *>(QStringLiteral("errorBox"));
        ASSERT_NE(box, nullptr);
        // Being active does not prove that the box is on top, so the stacking is asked for
        // separately.
        const auto inFront = [&] {
            return box->isVisible() && QApplication::activeWindow() == box && stackedAbove(box, window);
        };
        ASSERT_TRUE(waitUntil(inFront, 10000)) << "the next refused upload shows the box";
        // Closing the FTP window puts the stay-on-top main window back on top.
        auto *ftpWindow = window->findChild<FtpWindow *>();
        ASSERT_NE(ftpWindow, nullptr);
        // The click on the FTP button comes back only when that window has closed, so the click on
        // its OK button has to be arranged beforehand.
        QTimer::singleShot(500, ftpWindow, [ftpWindow] { ftpWindow->controls().okButton->click(); });
        captureBar().ftpButton->click();
        ASSERT_FALSE(ftpWindow->isVisible());
        EXPECT_TRUE(waitUntil(inFront, 10000)) << "the next refused upload finds the box in front again";
        EXPECT_TRUE(box->text().startsWith(QStringLiteral("It`s Emty !"))) << box->text().toStdString();
        // The station ends before its desktop does.
        running.reset();
    }
}

// The titles of the X server's top-level windows, bottom first, as it stacks them.
QStringList stackingOrder()
{
    QProcess tree;
    tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    // If the tool is missing or too slow, the list comes out empty or short, and the callers try
    // again until their time is up.
    tree.waitForFinished(5000);
    QStringList order;
    // Takes the quoted title after the window's hex number. Windows without a title have no quotes
    // there and are left out.
    const QRegularExpression child(QStringLiteral("^\\s+0x[0-9a-f]+ \"([^\"]*)\""));
    // xwininfo names the topmost window first. Putting each title in front of the last turns that
    // round, so a higher index means nearer to the viewer.
    for (const QString &line : QString::fromLocal8Bit(tree.readAllStandardOutput()).split(u'\n'))
        if (const QRegularExpressionMatch m = child.match(line); m.hasMatch())
            order.prepend(m.captured(1));
    return order;
}

TEST_F(StationWindowTest, TheHttpWindowComesAboveTheCapturingMainWindowAtItsButton)
{
    PageServer page(kRedPage);
    // The long interval keeps further ticks, which could change the stacking, out of the test.
    writeSettings({"[Zeit]", "SecMin=1", "Wert=60", "[Program]", "Hide=0", "[Kamera]", "Addr=" + page.url()});
    startStation();
    auto *httpWindow = window->findChild<HttpServerWindow *>();
    ASSERT_NE(httpWindow, nullptr);
    const auto above = [&] {
        const QStringList order = stackingOrder();
        // A title not found has index -1, and a listed HTTP window would then count as above a
        // main window that is not there. The first condition rules that out.
        return order.contains(window->windowTitle())
            && order.indexOf(httpWindow->windowTitle()) > order.indexOf(window->windowTitle());
    };

    captureBar().httpButton->click();
    ASSERT_TRUE(waitUntil([&] { return httpWindow->isVisible() && above(); }, 5000));
    // A start puts the main window on top of everything.
    captureBar().captureButton->click();
    // If the main window did not come on top here, the last check would pass without the button
    // having done anything.
    ASSERT_TRUE(waitUntil([&] { return !above(); }, 5000)) << "the start no longer covers the HTTP window";
    captureBar().httpButton->click();
    EXPECT_TRUE(waitUntil(above, 5000)) << "its button brings the HTTP window up again";
}

TEST_F(StationWindowTest, AFailingWriteIsReportedKeepsTheLastPictureAndTheSessionGoesOn)
{
    PageServer page(kRedPage);
    // BMP stores its pixels uncompressed, so at three bytes each about 1365 of them already reach
    // the 4096 byte limit set below.
    writeSettings({"[Zeit]", "SecMin=1", "Wert=1", "[Program]", "Hide=0", "[Kamera]", "Addr=" + page.url(), "[Bild]",
                   "Name=shot.bmp"});
    startStation({"START"});
    const QString picture = station.file(QStringLiteral("shot.bmp"));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(picture); }, 15000));
    // Kept for the comparison after the failed write. No tick can come in between, as no events
    // are handled until the next wait.
    const QByteArray good = station.read(QStringLiteral("shot.bmp"));

    // A full disk, as the kernel reports it to a process over its file size limit.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit returns an error the station can report; by
    // default the signal would end the process.
    rlimit original{};
    getrlimit(RLIMIT_FSIZE, &original);
    rlimit tight = original;
    // Lowering the soft limit alone leaves the hard one in place, so the old value can be set
    // again without special rights.
    tight.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &tight);
    const int before = window->session().captureCount();
    // The results are kept and checked later. An ASSERT here could leave the test with the limit
    // still in force for the whole process and the tests after it.
    const bool reported = waitUntil([&] { return !window->errorBoxText().isEmpty(); }, 15000);
    const bool goesOn = waitUntil([&] { return window->session().captureCount() >= before + 2; }, 15000);
    setrlimit(RLIMIT_FSIZE, &original);

    EXPECT_TRUE(reported);
    EXPECT_TRUE(window->errorBoxText().contains(QStringLiteral("shot.bmp")));
    EXPECT_TRUE(goesOn) << "the session keeps capturing after a failed write";
    // Equal bytes mean that the failed write did not even shorten the old file.
    EXPECT_EQ(station.read(QStringLiteral("shot.bmp")), good) << "the last good picture is untouched";
    // The session may be caught between two ticks, with its timer on, or in the middle of a
    // picture, which its message shows.
    EXPECT_TRUE(window->session().tickTimer().isActive()
                || window->statusText(StatusPanel::Activity).startsWith(QStringLiteral("Bild")));

    // The failed writes left the file alone, so this is still the time of the last good picture,
    // and a later time proves a new write.
    const QDateTime failedAt = QFileInfo(picture).lastModified();
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(picture).lastModified() > failedAt; }, 15000))
        << "the next capture writes again once the disk has room";
}

TEST_F(StationWindowTest, ThePictureButtonOpensTheBrowserAndAHandSavedPictureComesOnTop)
{
    PageServer page(kRedPage);
    // The browser's folder is the one the station saves into, so a picture saved by hand turns up
    // in the browser.
    writeSettings({"[Zeit]", "SecMin=1", "Wert=60", "[Program]", "Hide=0", "[Kamera]", "Addr=" + page.url(), "[Bild]",
                   "Name=Vorlix.jpg", "[Picture]", "Directory=" + station.path()});
    QImage older(64, 48, QImage::Format_RGB888);
    older.fill(Qt::gray);
    const QString olderPath = station.file(QStringLiteral("older.jpg"));
    // An empty result means that the file was written. It has to be there before the start, as it
    // is the picture the browser shows first.
    ASSERT_EQ(writePictureFile(older, olderPath, 80), std::nullopt);
    startStation();
    auto *browser = window->findChild<PictureBrowser *>();
    ASSERT_NE(browser, nullptr);

    webBar().picturesButton->click();
    ASSERT_TRUE(waitUntil([&] { return browser->isActiveWindow(); }, 5000));
    EXPECT_EQ(browser->windowTitle(), QStringLiteral("Picture Preview -> ") + olderPath);

    // The main window is brought to the front again, so the save happens with the browser behind
    // it.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // A picture saved by hand gets the time-stamped name.
    captureBar().saveButton->click();
    EXPECT_TRUE(waitUntil(
        [&] {
            // Row 0 holds the newest picture. It is older.jpg until the folder is read again, and
            // the plain name is refused because a picture saved by hand must carry the stamp.
            const QString newest = QFileInfo(browser->model().path(0)).fileName();
            return newest.startsWith(QStringLiteral("Vorlix")) && newest != QStringLiteral("Vorlix.jpg");
        },
        15000))
        << "the browser is brought up and reads its folder again";
    // The older picture and the saved one make 2. No capture was started, so no tick can have
    // added another.
    EXPECT_EQ(browser->model().rowCount(), 2);
}

} // namespace
