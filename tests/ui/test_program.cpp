// The real program as a service manager runs it: started with a station
// folder, ended with SIGTERM.

#include "support/private_bus.h"
#include "support/qt_printing.h"
#include "support/temp_station.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vorlinex::test;

namespace {

// Runs the program on a station folder until it ends by itself; its standard error is returned.
QByteArray runUntilItEnds(const TempStation &station, const QStringList &arguments, const QString &systemBus,
                          int &exitCode)
{
    // Points the program at the given system bus, so the restart or power-off it asks for goes to
    // the test's own bus and not to the machine. exitCode becomes -1 when the program did not
    // start, ran longer than 60 seconds or did not exit normally.
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus);
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VORLINEX_PROGRAM),
                  QStringList{QStringLiteral("--station"), station.path()} + arguments);
    if (!program.waitForStarted(10000) || !program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished();
        exitCode = -1;
        return program.readAllStandardError();
    }
    exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    return program.readAllStandardError();
}

// Starts the program on a station folder and reads its standard error until
// the station reports itself ready or the program ends.
QByteArray startUntilReady(QProcess &program, const TempStation &station)
{
    program.start(QStringLiteral(VORLINEX_PROGRAM), {QStringLiteral("--station"), station.path()});
    QByteArray log;
    if (!program.waitForStarted(10000))
        return log;
    // The German line is searched for because it stays the same when the station runs in English.
    // The state is checked too, so a program that dies at the start does not hold the loop.
    while (!log.contains("Station bereit") && program.state() == QProcess::Running) {
        // This waits on standard output, the default read channel, while the log comes on standard
        // error; the limit of one second makes the loop look there again.
        program.waitForReadyRead(1000);
        log += program.readAllStandardError();
    }
    // Also returned when the program ended early or did not start, so callers have to look for the
    // ready line themselves.
    return log;
}

TEST(Program, HelpVersionAndMistakesAreAnsweredWithoutADisplay)
{
    struct Case {
        QStringList arguments;
        int exitCode;
        const char *stdoutStart;
        const char *stderrStart;
    };
    // A station folder whose stored choice is English; the help looks at it and makes nothing.
    const TempStation english;
    english.write(QStringLiteral("vorlinex.ini"), "[Program]\r\nLanguage=en\r\n");
    // Named but not created: with no stored choice to find there, the help has to come in German,
    // and the folder must still be missing at the end.
    const QString unmade = english.path() + QStringLiteral("/unmade");
    const Case cases[] = {
        {{"--help"}, 0, "Aufruf: vorlinex", ""},
        {{"--version"}, 0, "vorlinex " VORLINEX_VERSION "\n", ""},
        {{"--bogus"}, 2, "", "vorlinex: unbekannte Option '--bogus'\n\nAufruf: vorlinex"},
        {{"--station"}, 2, "", "vorlinex: --station braucht einen Ordner\n"},
        // In English when the option or the stored choice says so, the option first.
        {{"--help", "--language", "en"}, 0, "Usage: vorlinex", ""},
        {{"--language=en", "--bogus"}, 2, "", "vorlinex: unknown option '--bogus'\n\nUsage: vorlinex"},
        {{"--station", english.path(), "-h"}, 0, "Usage: vorlinex", ""},
        {{"--station", english.path(), "--language", "de", "-h"}, 0, "Aufruf: vorlinex", ""},
        {{"--station", unmade, "--help"}, 0, "Aufruf: vorlinex", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Any window would fail here: there is no display to open it on.
        environment.remove(QStringLiteral("DISPLAY"));
        // Overrides a platform such as offscreen that the test run itself may have set, under
        // which a window would open without a display and go unnoticed.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(VORLINEX_PROGRAM), c.arguments);
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.exitCode);
        const QByteArray out = program.readAllStandardOutput();
        const QByteArray err = program.readAllStandardError();
        EXPECT_TRUE(out.startsWith(c.stdoutStart)) << out.toStdString();
        EXPECT_TRUE(err.startsWith(c.stderrStart)) << err.toStdString();
        // startsWith is true for an empty beginning, so this check does the work there: --help
        // expects nothing on standard error, and the mistakes expect nothing on standard output.
        EXPECT_EQ(out.isEmpty(), *c.stdoutStart == 0);
        EXPECT_EQ(err.isEmpty(), *c.stderrStart == 0);
    }
    EXPECT_FALSE(QFileInfo::exists(unmade)) << "a help makes no station folder";
}

TEST(Program, SigtermClosesInOrderWritingSettingsAndRemovingTheDesktopPicture)
{
    TempStation station;
    station.write(QStringLiteral("vorlinex.ini"), "[Kamera]\r\nAddr=about:blank\r\n");
    // Put there beforehand, so that its absence at the end shows a removal and not just that no
    // picture was made.
    station.write(QStringLiteral("Vorlixtmp.jpg"), "left from an earlier run");

    QProcess program;
    program.setProcessChannelMode(QProcess::SeparateChannels);
    // As a service manager starts it: no runtime folder named, no logging asked for.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    program.setProcessEnvironment(environment);
    QByteArray log = startUntilReady(program, station);
    ASSERT_TRUE(log.contains("Station bereit")) << log.toStdString();

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(20000));
    log += program.readAllStandardError();
    // SIGTERM's default action would count as a crash for QProcess; a normal exit with code 0
    // shows that the program handled the signal itself.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(log.contains("Station beendet")) << log.toStdString();
    EXPECT_FALSE(log.contains("qt.webenginecontext")) << "the engine's start-up report is not the station's";
    EXPECT_FALSE(log.contains("XDG_RUNTIME_DIR"));
    EXPECT_FALSE(QFileInfo::exists(station.file(QStringLiteral("Vorlixtmp.jpg"))));
    const QByteArray ini = station.read(QStringLiteral("vorlinex.ini"));
    // The file written by the test had no [WindowState], so the program must have added it; the
    // next check shows that the address survived the writing.
    EXPECT_TRUE(ini.contains("[WindowState]\r\nStatus=1\r\n")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("Addr=about:blank\r\n"));
}

// In English a person reads English, while the log keeps its German lines for
// the scripts that read it.
TEST(Program, InEnglishTheLogKeepsItsGermanLines)
{
    TempStation station;
    // A stored video device the one simulated camera is not, and a malformed
    // value: errors shown and logged at the start, by the main window and by
    // the layers below it.
    station.write(QStringLiteral("vorlinex.ini"),
                  "[Kamera]\r\nAddr=about:blank\r\n[Program]\r\nLanguage=en\r\n"
                  "[Capture]\r\nGer\xE4t=1\r\n[Video]\r\nGer\xE4t=5\r\n[Bild]\r\nGammawidth=1.5\r\n");
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With one simulated camera the stored number 5 points at nothing on any machine, and the
    // count of 1 in the messages is fixed.
    environment.insert(QStringLiteral("VORLINEX_SIMULATED_VIDEO"), QStringLiteral("1"));
    program.setProcessEnvironment(environment);
    QByteArray log = startUntilReady(program, station);
    ASSERT_TRUE(log.contains("Station bereit")) << log.toStdString();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(20000));
    log += program.readAllStandardError();
    // The settings hold the umlaut as the Latin-1 byte E4, the log as the UTF-8 pair C3 A4, hence
    // the two spellings. The English column is a piece of the translation that must not appear in
    // the log.
    const struct {
        const char *german;
        const char *english;
    } messages[] = {
        {"Fehler: Das gespeicherte Video-Ger\xC3\xA4t Nr. 5 ist nicht vorhanden (1 Ger\xC3\xA4te gefunden).",
         "stored video device"},
        {"Fehler: Das Video-Ger\xC3\xA4t Nr. 5 ist nicht vorhanden (1 Ger\xC3\xA4te gefunden).",
         "The video device no. 5"},
        {"Fehler: '1.5' ist kein g\xC3\xBCltiger Gleitkommawert (Bild, Gammawidth)", "decimal number"},
    };
    for (const auto &message : messages) {
        EXPECT_TRUE(log.contains(message.german)) << message.german << "\n" << log.toStdString();
        EXPECT_FALSE(log.contains(message.english)) << message.english << "\n" << log.toStdString();
    }
}

TEST(Program, SigtermEndsTheStationEvenWhenItsSettingsCannotBeWritten)
{
    TempStation station;
    const QByteArray settings = "[Kamera]\r\nAddr=about:blank\r\n";
    station.write(QStringLiteral("vorlinex.ini"), settings);

    QProcess program;
    // A full disk, as the kernel reports it to a process over its file size limit.
    program.setChildProcessModifier([] {
        ::signal(SIGXFSZ, SIG_IGN);
        // This runs in the child before the program is loaded; limits and ignored signals survive
        // exec. Soft and hard limit are both 200 bytes, and the 28 bytes of settings above stay
        // under them. With SIGXFSZ ignored, a write past the limit fails with an error instead of
        // ending the process. Standard error is a pipe, which the limit does not touch.
        const rlimit tight{200, 200};
        ::setrlimit(RLIMIT_FSIZE, &tight);
    });
    QByteArray log = startUntilReady(program, station);
    ASSERT_TRUE(log.contains("Station bereit")) << log.toStdString();

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    const bool ended = program.waitForFinished(10000);
    if (!ended)
        program.kill();
    ASSERT_TRUE(ended) << "no message box may hold a close that a signal asked for";
    log += program.readAllStandardError();
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(log.contains("kann nicht geschrieben werden")) << log.toStdString();
    EXPECT_EQ(station.read(QStringLiteral("vorlinex.ini")), settings) << "the settings file stays intact";
}

// The service manager's end of the notification socket.
class NotifySocket {
public:
    // Binds a datagram socket to the path, which creates the socket file there. A failure throws
    // nothing; bound() tells, so a test has to ask it before it starts the program.
    explicit NotifySocket(const QString &path) : path_(path)
    {
        // Datagrams keep message borders, so one recv gives one notification. SOCK_CLOEXEC keeps
        // the started program from inheriting this end.
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // At most one byte less than the field is copied; the address was zeroed, so the name
        // stays terminated.
        std::memcpy(address.sun_path, name.constData(), std::min<size_t>(name.size(), sizeof address.sun_path - 1));
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~NotifySocket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool bound() const { return bound_; }
    // The messages that arrive within the time, in their order.
    QList<QByteArray> receive(int milliseconds)
    {
        QList<QByteArray> messages;
        QDeadlineTimer deadline(milliseconds);
        pollfd wait{fd_, POLLIN, 0};
        // The remaining time shrinks as messages arrive, so the call lasts the full time however
        // many come, and a test can use it as a pause too. After the deadline poll gets 0 and
        // takes just what is already queued.
        while (::poll(&wait, 1, static_cast<int>(deadline.remainingTime())) > 0) {
            char buffer[4096];
            const ssize_t size = ::recv(fd_, buffer, sizeof buffer, 0);
            if (size > 0)
                messages << QByteArray(buffer, size);
        }
        return messages;
    }
    // Waits up to the time for a message that contains the text.
    bool await(const QByteArray &text, int milliseconds, QByteArray *found = nullptr)
    {
        QDeadlineTimer deadline(milliseconds);
        while (!deadline.hasExpired()) {
            // Reads in slices of 100 ms and drops the messages that do not match, along with those
            // behind the match in the same slice. A later call therefore sees newer messages only,
            // and success can come up to 100 ms late.
            for (const QByteArray &message : receive(100))
                if (message.contains(text)) {
                    if (found)
                        *found = message;
                    return true;
                }
        }
        return false;
    }

private:
    QString path_;
    int fd_ = -1;
    bool bound_ = false;
};

TEST(ProgramService, TellsTheServiceManagerReadyAliveAndStoppingAndFallsSilentWhenItHangs)
{
    for (const bool hang : {false, true}) {
        SCOPED_TRACE(hang ? "hung" : "healthy");
        TempStation station;
        station.write(QStringLiteral("vorlinex.ini"), "[Kamera]\r\nAddr=about:blank\r\n");
        NotifySocket manager(station.file(QStringLiteral("notify")));
        ASSERT_TRUE(manager.bound());

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("NOTIFY_SOCKET"), station.file(QStringLiteral("notify")));
        // In microseconds: 400 ms, of which the heartbeat is due at half, every 200 ms.
        environment.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("400000"));
        if (hang)
            environment.insert(QStringLiteral("VORLINEX_TEST_HANG_AFTER_READY_MS"), QStringLiteral("300"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(VORLINEX_PROGRAM), {QStringLiteral("--station"), station.path()});
        ASSERT_TRUE(program.waitForStarted(10000));

        QByteArray ready;
        EXPECT_TRUE(manager.await("READY=1", 30000, &ready));
        EXPECT_TRUE(ready.contains("STATUS=Stationsordner " + QFile::encodeName(station.programPath())))
            << ready.constData();
        if (!hang) {
            // Counts the messages that are exactly WATCHDOG=1. In 1000 ms about five are due at
            // 200 ms each; asking for three leaves room for a slow machine.
            EXPECT_GE(manager.receive(1000).count("WATCHDOG=1"), 3) << "a heartbeat every 200 ms while healthy";
            ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
            EXPECT_TRUE(manager.await("STOPPING=1", 10000));
            EXPECT_TRUE(program.waitForFinished(10000));
        } else {
            // The hang is set for 300 ms after ready, so beats sent before it are still expected.
            // These 600 ms take them in unchecked; the second after that must bring nothing,
            // though five beats would be due.
            manager.receive(600);
            EXPECT_TRUE(manager.receive(1000).isEmpty()) << "a hung user-interface thread beats no more";
            program.kill();
            program.waitForFinished(10000);
        }
    }
}

TEST(ProgramPower, OneShotRestartWritesTheSettingsFirstThenAsksLogindOnce)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.start()) << bus.errorString().toStdString();
    TempStation station;
    // The fake logind is given the settings file so that it can record the switch as the file
    // holds it when the call comes. A 0 there shows that the settings were written before the
    // restart was asked for.
    ASSERT_TRUE(bus.startFakeLogind({QStringLiteral("--settings"), station.file(QStringLiteral("vorlinex.ini"))}))
        << bus.errorString().toStdString();
    station.write(QStringLiteral("vorlinex.ini"), "[Kamera]\r\nAddr=about:blank\r\n[RebootbyStart1]\r\nAuto=1\r\n");

    int exitCode = 0;
    const QByteArray log = runUntilItEnds(station, {}, bus.address(), exitCode);
    EXPECT_EQ(exitCode, 0) << log.toStdString();
    EXPECT_EQ(bus.recordedCalls(),
              (QStringList{QStringLiteral("Reboot false"), QStringLiteral("settings RebootbyStart1=0")}));
}

TEST(ProgramPower, WindowEndWithShutdownAndStandbyPowersOffOnly)
{
    const QTime end = QTime::currentTime().addSecs(4);
    // addSecs wraps at midnight: 23:59:58 gives 00:00:02, an end that lies before the current
    // time. The test is skipped then, and also in the first 26 seconds of a day, when the end is
    // still below 00:00:30.
    if (end < QTime(0, 0, 30))
        GTEST_SKIP() << "the window would cross midnight";
    PrivateBus bus;
    ASSERT_TRUE(bus.start()) << bus.errorString().toStdString();
    TempStation station;
    ASSERT_TRUE(bus.startFakeLogind({QStringLiteral("--settings"), station.file(QStringLiteral("vorlinex.ini"))}))
        << bus.errorString().toStdString();
    station.write(QStringLiteral("vorlinex.ini"),
                  "[Zeit]\r\nSecMin=1\r\nWert=1\r\nLimit=1\r\n[Program]\r\nHide=0\r\n[Kamera]\r\nAddr=about:blank\r\n"
                  "[Time]\r\nvon=00:00:00\r\nbis="
                      + end.toString(QStringLiteral("HH:mm:ss")).toLatin1()
                      + "\r\n[ShutDown]\r\nAuto=1\r\n[Standby]\r\nAuto=1\r\n");

    int exitCode = 0;
    const QByteArray log = runUntilItEnds(station, {QStringLiteral("START")}, bus.address(), exitCode);
    EXPECT_EQ(exitCode, 0) << log.toStdString();
    // Both switches are on, but the list holds PowerOff alone: no call for standby may stand
    // beside it.
    EXPECT_EQ(bus.recordedCalls(),
              (QStringList{QStringLiteral("PowerOff false"), QStringLiteral("settings RebootbyStart1=0")}))
        << "the settings file, which had no such key, is written before the computer is powered off";
}

TEST(ProgramPower, WithoutLogindTheProgramStillEndsNormally)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.start()) << bus.errorString().toStdString();
    TempStation station;
    station.write(QStringLiteral("vorlinex.ini"), "[Kamera]\r\nAddr=about:blank\r\n[RebootbyStart1]\r\nAuto=1\r\n");

    int exitCode = 0;
    const QByteArray log = runUntilItEnds(station, {}, bus.address(), exitCode);
    EXPECT_EQ(exitCode, 0) << log.toStdString();
    // No one owns logind's name on this bus: the bus refuses the call.
    const QRegularExpression refused(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} Fehler: logind Reboot fehlgeschlagen: "
                       "The name org\\.freedesktop\\.login1 was not provided by any \\.service files "
                       "\\(org\\.freedesktop\\.DBus\\.Error\\.ServiceUnknown\\)$"),
        QRegularExpression::MultilineOption);
    // With MultilineOption ^ and $ match at line borders, so the message has to fill a whole log
    // line, time stamp included.
    EXPECT_TRUE(refused.match(QString::fromUtf8(log)).hasMatch())
        << "the refused restart is in the station's log: " << log.toStdString();
    // The switch is back at 0 although the restart was refused, so the next start does not find it
    // set again.
    EXPECT_TRUE(station.read(QStringLiteral("vorlinex.ini")).contains("[RebootbyStart1]\r\nAuto=0\r\n"));
}

} // namespace
