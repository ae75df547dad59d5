// The HTTP server window's own rules: the port field, the index field moving
// the root, the fields locked while the server runs, the lamp, closing versus
// OK, and ending a session from the list. The server itself is tested in
// tests/core/test_http_server.cpp.

#include "gui/http_server_window.h"
#include "http/http_server_control.h"
#include "support/recording_ports.h"
#include "support/temp_station.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <atomic>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace vorlinex;
using vorlinex::test::waitUntil;

namespace {

// The status of a GET of the document on its own connection.
int statusOf(quint16 port, const QByteArray &document)
{
    // The blocking waits below do not run this thread's event loop, so the answer has to come from
    // a server that works without it.
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!client.waitForConnected(3000))
        return 0;
    client.write("GET " + document + " HTTP/1.1\r\nHost: x\r\n\r\n");
    client.waitForDisconnected(3000);
    // "HTTP/1.1 404 Not Found" split at the spaces has "404" at index 1. A failed connection or an
    // empty reply gives 0, which no test here takes for a status.
    return client.readAll().split(' ').value(1).toInt();
}

// One request on its own connection, read until the server closes it.
void visit(quint16 port)
{
    // Plain system calls need no Qt event loop, so this can run on the std::thread of the flood
    // test.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A refused connection is passed over in silence. It shows up later as a session missing from
    // the count the flood test waits for.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof server) == 0) {
        // The length sent leaves out the literal's closing NUL. MSG_NOSIGNAL turns a connection
        // closed early into an error return; a SIGPIPE would end the whole test program.
        static const char request[] = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
        ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
        char buffer[4096];
        while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
    }
    ::close(fd);
}

QStringList texts(const QListWidget *list)
{
    // Kept in row order, so comparing with the server's own list checks the order as well as the
    // contents.
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items.append(list->item(i)->text());
    return items;
}

// Members are built from top to bottom and destroyed in reverse. The server therefore finds its
// settings, station and clock ready, and the window goes before the server and the status it was
// given.
class HttpWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick a free port, so tests ask listeningPort() for the real one.
        // The server member already exists here; its settings are filled in after it was built.
        settings.port = QStringLiteral("0");
        settings.root = station.programPath();
        // A fixed answer given at once stands in for the echo request, so no test depends on the
        // network or waits out the timeout.
        server.setEchoRequest([](const QString &, std::chrono::milliseconds) { return QStringLiteral("0.0.0.0"); });
        // The main window shows the server's lamp.
        QObject::connect(&server, &HttpServerControl::lampChanged,
                         [this](LampColor color) { host.stationStatus.setLamp(Lamp::Http, color); });
        // Built last, once the port and root of the test are in the settings it is given.
        window = std::make_unique<HttpServerWindow>(settings, server, station.programPath(), host.stationStatus);
        window->show();
    }
    const HttpServerWindow::Controls &ui() const { return window->controls(); }

    test::TempStation station;
    HttpSettings settings;
    vorlinex::test::RecordingPorts host;
    SystemClock clock;
    HttpServerControl server{settings, station.programPath(), clock};
    std::unique_ptr<HttpServerWindow> window;
};

TEST_F(HttpWindowTest, PortTakesDigitsOnlyAndFallsBackToEighty)
{
    QLineEdit *port = ui().portEdit;
    port->clear();
    port->setFocus();
    // The letters and the minus are dropped key by key: 8, 0, 8, 0 remain. The setting holds the
    // new text before the editing is finished.
    QTest::keyClicks(port, QStringLiteral("8a0-8x0"));
    EXPECT_EQ(port->text(), QStringLiteral("8080"));
    EXPECT_EQ(settings.port, QStringLiteral("8080"));
    // setText does not raise editingFinished, so the signal is sent by hand. An empty port is
    // allowed while typing and becomes 80 when the field is left.
    port->setText(QStringLiteral(""));
    emit port->editingFinished();
    EXPECT_EQ(port->text(), QStringLiteral("80"));
    EXPECT_EQ(settings.port, QStringLiteral("80"));
}

TEST_F(HttpWindowTest, PickingAnIndexFileElsewhereMovesTheRoot)
{
    QLineEdit *index = ui().indexEdit;
    EXPECT_EQ(index->text(), QStringLiteral("index.html"));
    // The path is split after its last slash: "/srv/web/" becomes the root, slash included, and
    // "start.htm" stays in the field and goes to the server.
    index->setText(QStringLiteral("/srv/web/start.htm"));
    EXPECT_EQ(index->text(), QStringLiteral("start.htm"));
    EXPECT_EQ(ui().rootFolderEdit->text(), QStringLiteral("/srv/web/"));
    EXPECT_EQ(settings.root, QStringLiteral("/srv/web/"));
    EXPECT_EQ(server.index(), QStringLiteral("start.htm"));
}

TEST_F(HttpWindowTest, FieldsAreLockedWhileTheServerRunsAndTheLampFollows)
{
    QCheckBox *active = ui().activeCheck;
    const std::pair<const char *, QWidget *> fields[] = {{"port", ui().portEdit},
                                                         {"root", ui().rootFolderEdit},
                                                         {"authentication", ui().authenticationCheck},
                                                         {"log", ui().enableLogCheck},
                                                         {"sessions", ui().manageSessionsCheck},
                                                         {"https", ui().httpsCheck},
                                                         {"certificate", ui().certificateEdit},
                                                         {"key", ui().privateKeyEdit}};
    active->click();
    ASSERT_TRUE(server.isActive());
    EXPECT_TRUE(active->isChecked());
    EXPECT_TRUE(window->windowTitle().startsWith(QLatin1String("HTTP-Server active IP:")));
    for (const auto &[name, field] : fields)
        EXPECT_FALSE(field->isEnabled()) << name;
    // The lamp is given time to change, whereas the check box, title and fields must be right as
    // soon as the click returns.
    ASSERT_TRUE(waitUntil([this] { return host.lamps[Lamp::Http] == LampColor::Green; }, 5000));

    // Switched off from outside, as a full stop of the session does: the window follows.
    server.toggleActive();
    // The check box was not touched here, so its state and the fields can only have changed
    // through the server's own report.
    EXPECT_FALSE(active->isChecked());
    EXPECT_TRUE(window->windowTitle().startsWith(QLatin1String("HTTP-Server inactive IP:")));
    for (const auto &[name, field] : fields)
        EXPECT_TRUE(field->isEnabled()) << name;
    ASSERT_TRUE(waitUntil([this] { return host.lamps[Lamp::Http] == LampColor::Grey; }, 5000));
}

TEST_F(HttpWindowTest, TheHttpsSwitchStoresItsFilesAndShowsTheOwnCertificatesFingerprint)
{
    settings.https = true;
    settings.certificate = QStringLiteral("/etc/station/cert.pem");
    window->loadSettings();
    EXPECT_TRUE(ui().httpsCheck->isChecked());
    EXPECT_EQ(ui().certificateEdit->text(), QStringLiteral("/etc/station/cert.pem"));
    EXPECT_TRUE(ui().fingerprintEdit->text().isEmpty()) << "nothing served yet";

    // Emptied by the user: the station's own certificate, made at the switch-on.
    ui().certificateEdit->clear();
    // The box is checked at this point: the first click switches HTTPS off, the second on again.
    // The setting ends up true, having gone through the click handling both times.
    ui().httpsCheck->click();
    ui().httpsCheck->click();
    EXPECT_TRUE(settings.https);
    EXPECT_TRUE(settings.certificate.isEmpty());
    ui().activeCheck->click();
    ASSERT_TRUE(server.isActive());
    const QString fingerprint = ui().fingerprintEdit->text();
    // 31 pairs with a colon and one without make 32 bytes in capital hex, the length of a 256-bit
    // digest, 95 characters in all.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^([0-9A-F]{2}:){31}[0-9A-F]{2}$")).match(fingerprint).hasMatch())
        << fingerprint.toStdString();
    EXPECT_EQ(fingerprint, server.fingerprint());
    EXPECT_TRUE(QFile::exists(station.file(QStringLiteral("HttpsKey.pem"))));
    EXPECT_TRUE(ui().fingerprintEdit->isReadOnly());

    // Once off, the switch is free again and reaches the settings.
    ui().activeCheck->click();
    // A click on a disabled check box does nothing, so the changed setting also proves that the
    // lock is gone.
    ui().httpsCheck->click();
    EXPECT_FALSE(settings.https);
}

TEST_F(HttpWindowTest, TheLiveSwitchShowsItsSettingAndAppliesWhileTheServerRuns)
{
    settings.liveStream = false;
    window->loadSettings();
    QCheckBox *live = ui().liveStreamCheck;
    EXPECT_FALSE(live->isChecked());
    ui().activeCheck->click();
    ASSERT_TRUE(server.isActive());
    EXPECT_TRUE(live->isEnabled()) << "not locked while the server runs";
    // The two refusals tell the states apart without a camera: 404 while the switch is off, 503
    // when it is on and there is no picture.
    EXPECT_EQ(statusOf(server.listeningPort(), "/live.jpg"), 404);

    live->click();
    EXPECT_TRUE(settings.liveStream);
    // On, but with no source behind it here: no live picture to give.
    EXPECT_EQ(statusOf(server.listeningPort(), "/live.jpg"), 503);
    live->click();
    EXPECT_FALSE(settings.liveStream);
    EXPECT_EQ(statusOf(server.listeningPort(), "/live.jpg"), 404);
}

TEST_F(HttpWindowTest, OkKeepsTheServerRunningClosingSwitchesItOff)
{
    QSignalSpy ok(window.get(), &HttpServerWindow::settingsOkPressed);
    ui().activeCheck->click();
    ASSERT_TRUE(server.isActive());
    ui().okButton->click();
    EXPECT_EQ(ok.count(), 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(server.isActive());

    // OK has hidden the window but left the server on, so the stop seen below comes from the
    // close.
    window->show();
    window->close();
    EXPECT_FALSE(server.isActive());
}

TEST_F(HttpWindowTest, DoubleClicksSaveTheLogAndEndASession)
{
    // Both boxes are set before the start, since they are locked while the server runs.
    ui().enableLogCheck->setChecked(true);
    ui().manageSessionsCheck->setChecked(true);
    ui().activeCheck->click();
    ASSERT_TRUE(server.isActive());

    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), server.listeningPort());
    ASSERT_TRUE(client.waitForConnected(3000));
    client.write("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    client.waitForDisconnected(3000);

    QListWidget *sessions = ui().sessionList;
    ASSERT_TRUE(waitUntil([sessions] { return sessions->count() == 1; }, 5000)) << sessions->count();
    // The text is copied now because the item is gone from the list once the session has ended.
    const QString id = sessions->item(0)->text();
    // A real double click would make the row current first; the signal sent by hand does not.
    sessions->setCurrentRow(0);
    emit sessions->itemDoubleClicked(sessions->item(0));
    ASSERT_TRUE(waitUntil([sessions] { return sessions->count() == 0; }, 5000)) << sessions->count();

    QListWidget *log = ui().logList;
    ASSERT_TRUE(waitUntil(
        [log, &id] { return !log->findItems(QStringLiteral("Ending session ") + id, Qt::MatchStartsWith).isEmpty(); },
        5000));
    EXPECT_EQ(log->currentRow(), log->count() - 1);
    emit log->itemDoubleClicked(log->item(0));
    // The file name follows programPath() directly, so that path has to end in a separator.
    EXPECT_EQ(host.messages,
              QStringList{QStringLiteral("Logfile wird in ") + station.programPath()
                          + QStringLiteral("HttpLogs.txt gespeichert !")});
    // One CRLF for each line shown means that the last line is ended too.
    EXPECT_EQ(station.read(QStringLiteral("HttpLogs.txt")).count("\r\n"), log->count());
}

TEST_F(HttpWindowTest, AFloodShowsTheNewestLinesAndEverySession)
{
    constexpr int kVisitors = 300;
    ui().enableLogCheck->setChecked(true);
    ui().manageSessionsCheck->setChecked(true);
    ui().activeCheck->click();
    ASSERT_TRUE(server.isActive());
    std::atomic<bool> done{false};
    // The visits run on a second thread so that this one can keep handling events and fill the
    // lists. The port is read before the thread starts, which leaves the server object to this
    // thread.
    std::thread visitors([port = server.listeningPort(), &done] {
        for (int i = 0; i < kVisitors; ++i)
            visit(port);
        done = true;
    });
    QListWidget *sessions = ui().sessionList;
    // This must not be an ASSERT: returning before join() would destroy a running thread and end
    // the program. Both conditions are needed, as the list may lag behind the last visit.
    EXPECT_TRUE(waitUntil([&] { return done && sessions->count() == kVisitors; }, 60000)) << sessions->count();
    visitors.join();
    EXPECT_EQ(texts(sessions), server.sessionIds());

    QListWidget *log = ui().logList;
    // The log is cut to the limit while the session list keeps its 300 entries. Comparing with the
    // server's lines shows that the window dropped the same ones.
    EXPECT_EQ(log->count(), HttpServerControl::kMaxLogLines);
    EXPECT_EQ(texts(log), server.logLines());
    EXPECT_EQ(log->currentRow(), log->count() - 1);
}

} // namespace
