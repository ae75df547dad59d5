// The upload job against a real FTP server on 127.0.0.1: what arrives on the
// server, in which commands, and what the station reports when it fails.

#include "base/ini_file.h"
#include "ftp/ftp_upload_job.h"
#include "support/ftp_job_probe.h"
#include "support/ftp_test_server.h"
#include "support/temp_station.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace vorlinex;
using vorlinex::test::FtpTestServer;
using vorlinex::test::RecordingView;
using vorlinex::test::SessionState;

namespace {

// Gives each test a running server, a station folder with one picture and a job set up to send it.
// Tests change settings or session between uploads and the job sees the change, because it works
// on these objects and not on copies.
class FtpUploadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes Google Test skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        station.write(QStringLiteral("Vorlix.jpg"), picture);
        settings.server = server.address();
        settings.user = QString::fromLatin1(FtpTestServer::kUser);
        // The field holds just a mask; the password for the login reaches the job through
        // setPassword. The field still must not be empty, or the job is refused before it
        // connects.
        settings.password = QStringLiteral("********");
        settings.directory = QStringLiteral("/");
        settings.fileName1 = station.file(QStringLiteral("Vorlix.jpg"));
        job.setPassword(QString::fromLatin1(FtpTestServer::kPassword));
    }

    QByteArray remote(const QString &name) const
    {
        QFile f(server.rootFile(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The commands of interest, in the order the server got them.
    QStringList commandsAmong(const QStringList &verbs) const { return test::commandsAmong(server.commands(), verbs); }

    FtpTestServer server;
    vorlinex::test::TempStation station;
    QByteArray picture = QByteArray(200 * 1024, 'p');
    FtpSettings settings;
    SessionState session;
    // Declared after settings, session and station because it is built from them and keeps using
    // the first two. Members are destroyed in reverse order, so the job goes before what it refers
    // to.
    FtpUploadJob job{settings, session, station.programPath()};
    RecordingView view{job};
};

// File 1 is sent under a name with X in front, then the old picture is deleted and the new one
// renamed. The old picture thus stays in place until the new one has arrived. On a fresh server
// the delete fails, which is logged but does not make the job fail.
TEST_F(FtpUploadTest, FirstUploadGoesThroughTheTemporaryNameAndLogsTheMissingOldPicture)
{
    EXPECT_TRUE(job.uploadInForeground()) << "a missing old picture is no failure";

    EXPECT_EQ(remote(QStringLiteral("Vorlix.jpg")), picture);
    EXPECT_FALSE(QFile::exists(server.rootFile(QStringLiteral("XVorlix.jpg"))));
    EXPECT_EQ(commandsAmong({"STOR", "DELE", "RNFR", "RNTO"}),
              QStringList({"STOR XVorlix.jpg", "DELE Vorlix.jpg", "RNFR XVorlix.jpg", "RNTO Vorlix.jpg"}));
    const QStringList types = commandsAmong({"TYPE", "STOR"});
    ASSERT_FALSE(types.isEmpty());
    EXPECT_EQ(types.first(), QStringLiteral("TYPE I")) << "binary before the first transfer";

    // The line in the list carries the session's stamp and picture count, here 3; the status text
    // carries the count alone.
    EXPECT_EQ(job.errorList(), QStringList{QStringLiteral("FTP delete error 16122026_095800 3 !")});
    EXPECT_EQ(view.statusTexts, QStringList{QStringLiteral("FTP delete error ! 3")});
    EXPECT_EQ(view.buttonCaption, QStringLiteral("Upload"));
    EXPECT_TRUE(view.buttonEnabled);
    EXPECT_FALSE(session.uploadRunning) << "the foreground variant clears the upload flag at its end";
}

// The connection stays open between jobs: two uploads show a single USER, a single CWD and no
// QUIT. File 2 is stored under its final name, without the detour over a temporary one.
TEST_F(FtpUploadTest, TwoJobsShareOneConnectionAndFileTwoGoesDirectly)
{
    ASSERT_TRUE(QDir(server.root()).mkdir(QStringLiteral("pics")));
    settings.directory = QStringLiteral("/pics");
    station.write(QStringLiteral("second.jpg"), "zwei");
    settings.fileName2 = station.file(QStringLiteral("second.jpg"));

    job.uploadInForeground();
    // Other content for the second job, so that the comparison below fails if the first picture is
    // still on the server.
    picture = QByteArray(1000, 'n');
    station.write(QStringLiteral("Vorlix.jpg"), picture);
    job.uploadInForeground();

    EXPECT_EQ(server.commandsNamed(QStringLiteral("CWD")), QStringList{QStringLiteral("CWD /pics")});
    EXPECT_EQ(server.commandsNamed(QStringLiteral("USER")).size(), 1);
    EXPECT_TRUE(server.commandsNamed(QStringLiteral("QUIT")).isEmpty());
    EXPECT_EQ(remote(QStringLiteral("pics/Vorlix.jpg")), picture);
    EXPECT_EQ(remote(QStringLiteral("pics/second.jpg")), QByteArray("zwei"));
    EXPECT_EQ(server.commandsNamed(QStringLiteral("STOR")),
              QStringList({"STOR XVorlix.jpg", "STOR second.jpg", "STOR XVorlix.jpg", "STOR second.jpg"}));
    EXPECT_EQ(job.errorList().size(), 1) << "only the first job misses an old picture to delete";
    EXPECT_TRUE(job.isConnected());
}

TEST_F(FtpUploadTest, FileTwoFailsSilentlyAndAnEmptyFileOneUploadsOnlyFileTwo)
{
    settings.fileName2 = station.file(QStringLiteral("fehlt.jpg"));
    // The file named here was not written to the station, so file 2 cannot be sent; neither the
    // result nor the error list shows it.
    EXPECT_TRUE(job.uploadInForeground()) << "file 2 is of no concern";
    EXPECT_EQ(job.errorList().size(), 1) << "the delete line only, nothing for file 2";

    station.write(QStringLiteral("zwei.jpg"), "2");
    settings.fileName1.clear();
    settings.fileName2 = station.file(QStringLiteral("zwei.jpg"));
    job.uploadInForeground();
    EXPECT_EQ(remote(QStringLiteral("zwei.jpg")), QByteArray("2"));
    EXPECT_EQ(server.commandsNamed(QStringLiteral("STOR")).last(), QStringLiteral("STOR zwei.jpg"));
    // The one DELE stems from the first job. Sending file 2 deletes nothing beforehand.
    EXPECT_EQ(server.commandsNamed(QStringLiteral("DELE")).size(), 1);
}

// With autoQuit the connection is not reused, so two jobs log in twice and log off twice.
TEST_F(FtpUploadTest, AutoQuitLogsOffAfterEveryJob)
{
    settings.autoQuit = true;
    job.uploadInForeground();
    EXPECT_FALSE(job.isConnected());
    job.uploadInForeground();
    EXPECT_EQ(server.commandsNamed(QStringLiteral("QUIT")).size(), 2);
    EXPECT_EQ(server.commandsNamed(QStringLiteral("USER")).size(), 2);
    EXPECT_EQ(remote(QStringLiteral("Vorlix.jpg")), picture);
}

TEST_F(FtpUploadTest, PassiveAndActiveModeOpenTheirDataConnections)
{
    struct Case {
        bool passive;
        const char *used;
        const char *unused;
    };
    for (const Case c : {Case{true, "PASV", "PORT"}, Case{false, "PORT", "PASV"}}) {
        SCOPED_TRACE(c.used);
        FtpTestServer own;
        ASSERT_TRUE(own.start());
        settings.server = own.address();
        settings.passive = c.passive;
        // An open connection would be reused, and the second round would then not reach its own
        // server. In the first round there is nothing to close yet.
        job.closeConnection();
        job.uploadInForeground();
        EXPECT_FALSE(own.commandsNamed(QString::fromLatin1(c.used)).isEmpty());
        EXPECT_TRUE(own.commandsNamed(QString::fromLatin1(c.unused)).isEmpty());
        QFile arrived(own.rootFile(QStringLiteral("Vorlix.jpg")));
        ASSERT_TRUE(arrived.open(QIODevice::ReadOnly));
        EXPECT_EQ(arrived.readAll(), picture);
    }
}

// upload() picks the variant from settings.thread. Both log the same line, but only the foreground
// variant adds the picture count to the status text. The checks follow directly, so the job has to
// be over when upload() returns in either variant.
TEST_F(FtpUploadTest, RefusedLoginIsAConnectionErrorWhoseStatusTextDependsOnTheVariant)
{
    struct Case {
        bool thread;
        const char *status;
    };
    for (const Case c : {Case{false, "FTP connection error ! 3"}, Case{true, "FTP connection error !"}}) {
        SCOPED_TRACE(c.status);
        // Empties the list from the round before, so that the comparison below sees one line.
        job.clearErrorList();
        settings.thread = c.thread;
        job.setPassword(QStringLiteral("falsch"));
        EXPECT_FALSE(job.upload());
        EXPECT_EQ(view.statusTexts.last(), QString::fromLatin1(c.status));
        EXPECT_EQ(job.errorList(), QStringList{QStringLiteral("FTP connection error 16122026_095800 3 !")});
        EXPECT_EQ(view.buttonCaption, QStringLiteral("Upload"));
        EXPECT_TRUE(view.buttonEnabled);
        EXPECT_FALSE(job.isConnected());
    }
    EXPECT_TRUE(server.commandsNamed(QStringLiteral("STOR")).isEmpty());
}

TEST_F(FtpUploadTest, ServerGoneBetweenJobsGivesOneConnectionErrorThenTheNextJobStartsClean)
{
    job.uploadInForeground();
    const quint16 port = server.port();
    server.stop();
    // With an empty stamp and a count of 0 the log line has two spaces in a row, where the stamp
    // would stand between them. As first() returns this line, the newest error is at the front.
    session.stamp.clear();
    session.count = 0;
    job.uploadInForeground();
    ASSERT_EQ(job.errorList().size(), 2);
    EXPECT_EQ(job.errorList().first(), QStringLiteral("FTP connection error  0 !"))
        << "no stamp before the first picture";

    // It takes over the old port because settings.server still holds the old address. Its folder
    // is new, so the delete of the old picture fails once more and makes the third error.
    FtpTestServer restarted;
    ASSERT_TRUE(restarted.start(FtpTestServer::Mode::Serve, port));
    job.uploadInForeground();
    EXPECT_EQ(job.errorList().size(), 3) << "the new server has no old picture to delete, nothing else fails";
    QFile arrived(restarted.rootFile(QStringLiteral("Vorlix.jpg")));
    ASSERT_TRUE(arrived.open(QIODevice::ReadOnly));
    EXPECT_EQ(arrived.readAll(), picture);
}

// The refusal comes before any contact with the server and adds nothing to the error list. Unlike
// a connection error, it shows the picture count in the status text in both variants.
TEST_F(FtpUploadTest, EmptyPasswordFieldRefusesTheJobWithTheBoxAndTheStatusText)
{
    settings.password.clear();
    for (const bool thread : {false, true}) {
        settings.thread = thread;
        // Set beforehand to show that a refused job leaves the flag alone, whereas a finished
        // foreground upload clears it.
        session.uploadRunning = true;
        EXPECT_FALSE(job.upload());
        EXPECT_TRUE(session.uploadRunning) << "left as the caller set it";
    }
    EXPECT_EQ(view.boxes, QStringList(2, QStringLiteral("Password Error!|It`s Emty !")));
    EXPECT_EQ(view.statusTexts, QStringList(2, QStringLiteral("FTP password error ! 3")));
    EXPECT_TRUE(server.commands().isEmpty());
    EXPECT_TRUE(job.errorList().isEmpty());
}

// The thread variant puts the missing slash in front of the folder, stores it in the settings and
// tells the view once. The foreground variant sends pics unchanged.
TEST_F(FtpUploadTest, ThreadVariantWritesTheLeadingSlashBackTheForegroundSendsTheFolderAsTyped)
{
    ASSERT_TRUE(QDir(server.root()).mkdir(QStringLiteral("pics")));
    settings.directory = QStringLiteral("pics");
    job.uploadInForeground();
    EXPECT_EQ(settings.directory, QStringLiteral("pics"));
    EXPECT_EQ(server.commandsNamed(QStringLiteral("CWD")), QStringList{QStringLiteral("CWD pics")});

    // The folder is not sent again on an open connection, so without a new login there would be no
    // second CWD to look at.
    job.closeConnection();
    settings.thread = true;
    job.upload();
    EXPECT_EQ(settings.directory, QStringLiteral("/pics"));
    EXPECT_EQ(view.directoryChanges, 1);
    EXPECT_EQ(server.commandsNamed(QStringLiteral("CWD")).last(), QStringLiteral("CWD /pics"));
}

TEST_F(FtpUploadTest, ErrorLogHoldsTheListNewestFirstInWindows1252WithCrLf)
{
    // The literal is split after \xdf because a hex escape takes in every hex digit that follows,
    // and the next letter, e, is one.
    station.write(QStringLiteral("FTP_Error.log"),
                  "FTP copy error Gr\xfc\xdf"
                  "e 1 !\r\n");
    job.loadErrorList();
    ASSERT_EQ(job.errorList(), QStringList{QStringLiteral("FTP copy error Grüße 1 !")});

    // This upload misses its old picture, and its line has to land in front of the loaded one. The
    // umlaut and the sharp s must go back to the file as the same single bytes.
    job.uploadInForeground();
    EXPECT_EQ(station.read(QStringLiteral("FTP_Error.log")),
              QByteArray("FTP delete error 16122026_095800 3 !\r\nFTP copy error Gr\xfc\xdf"
                         "e 1 !\r\n"));

    // Clearing changes the list in memory; the file is emptied by the save that follows.
    job.clearErrorList();
    EXPECT_FALSE(station.read(QStringLiteral("FTP_Error.log")).isEmpty()) << "the file follows at the next write";
    job.saveErrorList();
    EXPECT_TRUE(station.read(QStringLiteral("FTP_Error.log")).isEmpty());
}

TEST_F(FtpUploadTest, FullStopDisconnectsAndSavesOnlyWhenConnected)
{
    job.disconnectAndSaveErrors();
    EXPECT_FALSE(QFile::exists(job.errorLogPath())) << "not connected: nothing to do";

    job.uploadInForeground();
    // The upload has already written the log. Removing it makes its later existence proof that
    // disconnectAndSaveErrors wrote it.
    QFile::remove(job.errorLogPath());
    job.disconnectAndSaveErrors();
    EXPECT_EQ(server.commandsNamed(QStringLiteral("QUIT")).size(), 1);
    EXPECT_TRUE(QFile::exists(job.errorLogPath()));
    EXPECT_FALSE(job.isConnected());
}

// The same fixture under a suite name of its own, so that a test filter can pick or leave out the
// tests that wait for a time-out.
class StalledServerTest : public FtpUploadTest {};

TEST_F(StalledServerTest, SilentServerEndsTheJobAfterTheReplyTimeOutWhileEventsKeepRunning)
{
    FtpTestServer silent;
    ASSERT_TRUE(silent.start(FtpTestServer::Mode::Silent));
    settings.server = silent.address();
    int ticks = 0;
    // Fires only if events are handled while uploadInForeground waits. More than 10 ticks at 100
    // ms mean that the event loop ran for at least about a second.
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
    heartbeat.start(100);

    QElapsedTimer elapsed;
    elapsed.start();
    job.uploadInForeground();
    // The lower bound shows that the job waited for the reply and did not fail early; half a
    // second is allowed for timer inaccuracy.
    EXPECT_GE(elapsed.elapsed(), kFtpReplyTimeoutMs - 500);
    EXPECT_LT(elapsed.elapsed(), 3 * kFtpReplyTimeoutMs) << "the job must not hang";
    EXPECT_GT(ticks, 10) << "timers run while the job waits";
    EXPECT_EQ(job.errorList(), QStringList{QStringLiteral("FTP connection error 16122026_095800 3 !")});
}

TEST_F(StalledServerTest, ServerStallingInTheMiddleGivesACopyErrorAndAbortEndsItAtOnce)
{
    FtpTestServer stalling;
    // The server stops answering at PASV, after the login, so the failure counts as a copy error
    // and not as a connection error.
    ASSERT_TRUE(stalling.start(FtpTestServer::Mode::Stall, 0, QStringLiteral("PASV")));
    settings.server = stalling.address();
    EXPECT_FALSE(job.uploadInForeground());
    EXPECT_EQ(job.errorList(), QStringList{QStringLiteral("FTP copy error 16122026_095800 3 !")});
    EXPECT_EQ(view.statusTexts.last(), QStringLiteral("FTP copy error ! 3"));

    // Must be set up before the upload starts, because uploadInForeground does not return until
    // the job ends; the timer fires inside its wait. By then the button has turned into the abort
    // button.
    QTimer::singleShot(300, [&] {
        EXPECT_EQ(view.buttonCaption, QStringLiteral("Abort Upload"));
        EXPECT_TRUE(job.isTransferring());
        job.abortUpload();
    });
    QElapsedTimer elapsed;
    elapsed.start();
    job.uploadInForeground();
    EXPECT_LT(elapsed.elapsed(), kFtpReplyTimeoutMs - 1000) << "aborted, not timed out";
    // The aborted job leaves a line in the error list too, next to the one from the time-out.
    EXPECT_EQ(job.errorList().size(), 2);
    EXPECT_EQ(view.buttonCaption, QStringLiteral("Upload"));
}

// A listening socket whose queue of finished connections is full: the kernel
// leaves every further connection request on it unanswered.
class UnansweredPort {
public:
    // If a step of the setup fails, the port stays 0, which the test checks before it uses the
    // port. The address carries port 0 into bind, so the kernel picks a free one and getsockname
    // reads it back.
    UnansweredPort()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&address), length) != 0
            || ::listen(listener_, 0) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        // A backlog of 0 queues one finished connection; the next ones stay half-open.
        for (int i = 0; i < 2; ++i) {
            // Non-blocking, because the connect that finds the queue full would otherwise hold up
            // the constructor. Its result is of no interest; the request just has to be on its
            // way.
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(filler, reinterpret_cast<sockaddr *>(&address), length);
            // Kept open until the destructor so that the queue stays occupied for as long as the
            // object lives.
            fillers_.push_back(filler);
        }
    }
    ~UnansweredPort()
    {
        for (int fd : fillers_)
            ::close(fd);
        if (listener_ >= 0)
            ::close(listener_);
    }
    quint16 port() const { return port_; }

private:
    int listener_ = -1;
    quint16 port_ = 0;
    std::vector<int> fillers_;
};

TEST_F(FtpUploadTest, AServerThatNeverAnswersTheConnectionEndsTheJobWithinTheReplyTime)
{
    UnansweredPort unanswered;
    ASSERT_NE(unanswered.port(), 0);
    settings.server = QStringLiteral("127.0.0.1:%1").arg(unanswered.port());
    QElapsedTimer elapsed;
    elapsed.start();
    job.uploadInForeground();
    // A refused connection would fail at once and give the same log line, so the elapsed time is
    // what tells the two apart.
    EXPECT_GE(elapsed.elapsed(), kFtpReplyTimeoutMs - 500) << "the connection was refused, not left unanswered";
    EXPECT_LT(elapsed.elapsed(), kFtpReplyTimeoutMs + 3000);
    EXPECT_EQ(job.errorList(), QStringList{QStringLiteral("FTP connection error 16122026_095800 3 !")});
    EXPECT_EQ(view.statusTexts.last(), QStringLiteral("FTP connection error ! 3"));
}

// Ready means that the window is closed and that the internet check is off or finds the computer
// online. The lamp turns yellow without the check and green with a passed one; when the job is not
// ready, no lamp is set.
TEST(FtpReadinessTest, ReadyDependsOnTheInternetCheckAndTheOpenWindow)
{
    struct Case {
        bool check;
        bool online;
        bool windowVisible;
        bool ready;
        std::optional<LampColor> lamp;
    };
    const Case cases[] = {
        {false, false, false, true, LampColor::Yellow},
        {true, true, false, true, LampColor::Green},
        {true, false, false, false, std::nullopt},
        {false, true, true, false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.check << c.online << c.windowVisible);
        vorlinex::test::TempStation station;
        FtpSettings settings;
        settings.internetCheck = c.check;
        SessionState session;
        FtpUploadJob job{settings, session, station.programPath()};
        RecordingView view{job};
        job.setInternetOnline([&] { return c.online; });
        job.startReadinessCheck();
        // A reference to the job's own timer, so the later lines read its current state. The
        // interval goes from 1000 ms at the start to 10000 after a check and 3000 after a restart.
        const QTimer &timer = job.readinessTimer();
        EXPECT_EQ(timer.interval(), 1000);

        job.setWindowOpen(c.windowVisible);
        EXPECT_EQ(job.checkReadiness(), c.ready);
        EXPECT_EQ(timer.interval(), 10000);
        EXPECT_EQ(timer.isActive(), !c.ready) << "stops after the first success";
        if (c.lamp)
            EXPECT_EQ(view.lamps, std::vector<LampColor>{*c.lamp});
        else
            EXPECT_TRUE(view.lamps.empty());

        // A restart turns the lamp grey and sets the timer going again, also in the rows where the
        // first success had stopped it.
        job.restartReadinessCheck();
        EXPECT_EQ(view.lamps.back(), LampColor::Grey);
        EXPECT_EQ(timer.interval(), 3000);
        EXPECT_TRUE(timer.isActive());
    }
}

} // namespace
