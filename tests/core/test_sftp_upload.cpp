// Uploads over SFTP against a real sshd on 127.0.0.1: what arrives and in
// which steps, which host keys the station accepts, and the ways a login
// fails. The server logs in the user running the test with a test key; that
// user's password is the system's, so a password login is only tried wrong.

#include "ftp/ftp_client.h"
#include "ftp/ftp_upload_job.h"
#include "support/ftp_job_probe.h"
#include "support/sftp_test_server.h"
#include "support/temp_station.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <functional>

using namespace vorlinex;
using vorlinex::test::RecordingView;
using vorlinex::test::SessionState;
using vorlinex::test::SftpTestServer;
using vorlinex::test::TestSshKey;

namespace {

// Tests compare this line whole, time stamp included, so they hold only while the job reports this
// same time at every run.
const QString kConnectionErrorLine = QStringLiteral("FTP connection error 16122026_095800 3 !");

// Gives each test its own server, key pairs, station folder and job. The job is built on the
// fixture's settings before SetUp fills them, and tests go on changing them afterwards, so the job
// has to see such changes without being rebuilt. Tests that check one login in detail go past the
// job and drive an FtpClient directly with login().
class SftpUploadTest : public ::testing::Test {
protected:
    // The order matters: both keys must exist before one is authorized for the login and the other
    // is handed to the server as its host key. An empty fingerprint means that no key could be
    // made. A failed ASSERT here keeps the test body from running, so a broken set-up shows as
    // such and not as a failed upload. The host key is not pinned here; each test does that itself
    // if it wants the server accepted.
    void SetUp() override
    {
        hostKey = server.makeKey(QStringLiteral("host"));
        clientKey = server.makeKey(QStringLiteral("station"));
        ASSERT_FALSE(hostKey.fingerprint.isEmpty()) << server.errorString().toStdString();
        ASSERT_FALSE(clientKey.fingerprint.isEmpty()) << server.errorString().toStdString();
        ASSERT_TRUE(server.authorize(clientKey));
        ASSERT_TRUE(server.start(hostKey)) << server.errorString().toStdString();
        station.write(QStringLiteral("Vorlix.jpg"), picture);
        settings.protocol = FtpProtocol::Sftp;
        settings.server = server.address();
        settings.user = SftpTestServer::user();
        // The key logs in; no password is needed beside it.
        settings.password.clear();
        settings.keyFile = clientKey.privateKeyPath;
        settings.directory = server.uploadFolder();
        settings.fileName1 = station.file(QStringLiteral("Vorlix.jpg"));
    }

    // Gives an empty array for a file that is missing or cannot be opened, so tests can compare
    // with QByteArray() to say that nothing arrived. An uploaded file of zero bytes would look the
    // same, which is why the test picture is never empty.
    QByteArray uploaded(const QString &name) const
    {
        QFile f(server.uploadedFile(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Builds the login for tests that use FtpClient without the job. The password stays at its
    // default, so the key file is the one credential set here. An empty fingerprint stands for a
    // server whose key nobody has pinned yet.
    FtpLogin login(const QString &fingerprint, const QString &keyFile) const
    {
        FtpLogin l;
        l.server = server.address();
        l.user = SftpTestServer::user();
        l.protocol = FtpProtocol::Sftp;
        l.fingerprint = fingerprint;
        l.keyFile = keyFile;
        return l;
    }

    SftpTestServer server;
    TestSshKey hostKey;
    TestSshKey clientKey;
    vorlinex::test::TempStation station;
    QByteArray picture = QByteArray(200 * 1024, 'p');
    // Members are initialised in the order they are declared: settings, session and station have
    // to stand above the job that is built from them, and the job above the view that is built
    // from it. Destruction runs the other way, so the view goes first.
    FtpSettings settings;
    SessionState session;
    FtpUploadJob job{settings, session, station.programPath()};
    RecordingView view{job};
};

TEST_F(SftpUploadTest, PinnedServerGetsThePictureUnderTheTemporaryNameThenRenamedInOneSession)
{
    settings.fingerprint = hostKey.fingerprint;
    // Several pictures on the kept session: a step that leaves it unusable shows in the second.
    constexpr int kJobs = 10;
    // Collects the server's whole log over all jobs, four steps each and 40 in the end. Comparing
    // it as one list also catches an extra step or one out of order.
    QStringList expected;
    for (int i = 0; i < kJobs; ++i) {
        // Each job sends another letter, 'a' for the first and 'j' for the tenth, at the same
        // size. If the rename had not replaced the previous picture, the old letter would still be
        // found under the final name.
        picture.fill(char('a' + i));
        station.write(QStringLiteral("Vorlix.jpg"), picture);
        EXPECT_TRUE(job.uploadInForeground()) << i;
        EXPECT_EQ(uploaded(QStringLiteral("Vorlix.jpg")), picture) << i;
        // The old picture is removed only after the new one has been received completely, and the
        // rename follows at once. The first job logs a remove too, although there is nothing to
        // remove yet.
        expected << QStringLiteral("open XVorlix.jpg") << QStringLiteral("close XVorlix.jpg")
                 << QStringLiteral("remove Vorlix.jpg") << QStringLiteral("rename XVorlix.jpg Vorlix.jpg");
    }
    EXPECT_FALSE(QFile::exists(server.uploadedFile(QStringLiteral("XVorlix.jpg"))));
    EXPECT_EQ(server.operations(), expected);
    EXPECT_EQ(server.sessions(), 1) << "the later jobs use the kept session";
    // That failed delete must not fail the job: the upload above still has to return true, and the
    // rename still has to follow.
    EXPECT_EQ(job.errorList(), QStringList{QStringLiteral("FTP delete error 16122026_095800 3 !")})
        << "only the missing old picture of the very first job";
    EXPECT_TRUE(view.boxes.isEmpty()) << view.boxes.join(u',').toStdString();
}

// The folder is the remote path as given: absolute, or relative to where the
// session starts (the user's home), also for the thread variant, which puts
// a "/" in front of an FTP folder.
TEST_F(SftpUploadTest, FolderIsTakenAsGivenAbsoluteOrRelative)
{
    settings.fingerprint = hostKey.fingerprint;
    struct Case {
        const char *name;
        QString folder;
        bool thread;
    };
    // The relative folder comes twice because the thread variant treats folders differently. Were
    // a "/" put in front of it here as well, the path would start at the root and no longer at the
    // user's home.
    const Case cases[] = {
        {"absolute", server.uploadFolder(), false},
        {"relative", SftpTestServer::relativeUploadFolder(), false},
        {"relative, thread variant", SftpTestServer::relativeUploadFolder(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the session of the previous case, so that the new folder is met by a fresh login
        // and not by a session opened for another folder.
        job.closeConnection();
        // Every case sends the same bytes, so a picture left by the case before would hide an
        // upload that went to the wrong place.
        QFile::remove(server.uploadedFile(QStringLiteral("Vorlix.jpg")));
        settings.directory = c.folder;
        settings.thread = c.thread;
        // The checks follow directly, so the picture has to be on the server by the time upload()
        // returns, in the thread variant too.
        job.upload();
        EXPECT_EQ(uploaded(QStringLiteral("Vorlix.jpg")), picture);
        EXPECT_FALSE(QFile::exists(server.uploadedFile(QStringLiteral("XVorlix.jpg"))));
        // Whatever path the job makes for its own use, it must not write it back into the
        // settings, nor announce a changed folder to the view.
        EXPECT_EQ(settings.directory, c.folder);
    }
    EXPECT_EQ(view.directoryChanges, 0);
}

// The reason a step fails with names the key; the job's own error line and
// status text keep their form.
TEST_F(SftpUploadTest, HostKeyIsAcceptedOnlyWhenPinnedAndAChangedOneIsRefusedNamingBothFingerprints)
{
    // A real key of another type, so its fingerprint is well formed and is refused only because it
    // belongs to a different key.
    const TestSshKey other = server.makeKey(QStringLiteral("other-host"), QStringLiteral("ecdsa"));
    ASSERT_FALSE(other.fingerprint.isEmpty()) << server.errorString().toStdString();
    // Spells the fingerprint as a person might copy it, in capitals with a colon after every two
    // characters. Going from the end keeps the positions still to come from shifting: "a1b2c3"
    // becomes "A1B2:C3" at 4 and "A1:B2:C3" at 2. Stopping above 0 avoids a leading colon.
    QString spelledByHand = hostKey.fingerprint.toUpper();
    for (qsizetype at = spelledByHand.size() - 2; at > 0; at -= 2)
        spelledByHand.insert(at, u':');

    struct Case {
        const char *name;
        QString pinned;
        bool accepted;
        QStringList reasonHolds;
    };
    // The refused rows list what the reason has to contain: the offered fingerprint in both, with
    // the key type for an unknown server and with the pinned fingerprint for a changed one.
    // Accepted rows give no parts, as there is no reason to look into.
    const std::vector<Case> cases = {
        {"unknown, nothing pinned", {}, false, {hostKey.fingerprint, hostKey.type, "unbekannt"}},
        {"pinned", hostKey.fingerprint, true, {}},
        {"pinned as typed by hand", spelledByHand, true, {}},
        {"another key pinned", other.fingerprint, false, {"geändert", hostKey.fingerprint, other.fingerprint}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each case, so neither an open session nor a refused key is carried over
        // from the row before.
        FtpClient client;
        client.setLogin(login(c.pinned, clientKey.privateKeyPath));
        const std::optional<QString> failed = client.connectTo(server.uploadFolder());
        // connectTo() returns the reason for a failure and nothing on success, hence the negation.
        EXPECT_EQ(!failed, c.accepted) << failed.value_or(QString()).toStdString();
        EXPECT_EQ(client.isConnected(), c.accepted);
        for (const QString &part : c.reasonHolds)
            EXPECT_TRUE(failed.value_or(QString()).contains(part)) << failed.value_or(QString()).toStdString();
        // Has to be fatal, because the lines below read through the optional. The client reports
        // the key the server offered, not the one that was pinned, so a caller can offer it for
        // trust.
        ASSERT_EQ(client.refusedHostKey().has_value(), !c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(client.refusedHostKey()->fingerprint, hostKey.fingerprint);
            EXPECT_EQ(client.refusedHostKey()->type, hostKey.type);
        }
    }
    // Two of the four rows are accepted. The other two must break off before the login, so the
    // server never gets to count them.
    EXPECT_EQ(server.sessions(), 2) << "a refused key gets no login";

    // The same refusal through the job: both fingerprints are in the client's reason, but the
    // error line and the status text stay the general ones.
    settings.fingerprint = other.fingerprint;
    EXPECT_FALSE(job.uploadInForeground());
    EXPECT_EQ(job.errorList(), QStringList{kConnectionErrorLine});
    EXPECT_EQ(view.statusTexts, QStringList{QStringLiteral("FTP connection error ! 3")});
    EXPECT_FALSE(QFile::exists(server.uploadedFile(QStringLiteral("XVorlix.jpg"))));
}

// The question comes only while a person has the FTP window open; the
// answer yes pins the key and the same job goes on.
TEST_F(SftpUploadTest, RefusedHostKeyIsOfferedForTrustOnlyWhileTheWindowIsOpen)
{
    // Only the fingerprint is kept; it plays the key the server had before it changed. The running
    // server goes on offering hostKey.
    const QString earlier = server.makeKey(QStringLiteral("earlier-host")).fingerprint;
    ASSERT_FALSE(earlier.isEmpty()) << server.errorString().toStdString();
    struct Case {
        const char *name;
        QString pinned;
        bool windowOpen;
        bool answer;
        bool asked;
        bool delivered;
    };
    // The unattended rows would answer yes if they were asked. A question put by mistake would
    // therefore also deliver the picture and pin the key, and the row would fail in several
    // places.
    const Case cases[] = {
        {"unknown, window open, trusted", {}, true, true, true, true},
        {"unknown, window open, declined", {}, true, false, true, false},
        {"unknown, unattended", {}, false, true, false, false},
        {"changed, window open, trusted", earlier, true, true, true, true},
        {"changed, window open, declined", earlier, true, false, true, false},
        {"changed, unattended", earlier, false, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings.fingerprint = c.pinned;
        // A session kept from a delivered row would upload without looking at the host key again,
        // and the next row would test nothing.
        job.closeConnection();
        job.clearErrorList();
        QFile::remove(server.uploadedFile(QStringLiteral("Vorlix.jpg")));
        std::vector<std::pair<ServerHostKey, QString>> asked;
        job.setWindowOpen(c.windowOpen);
        // The question refers to this pass's variables, so it is set anew before each upload. It
        // records what it was shown, and its return value decides whether the key is trusted.
        job.setHostKeyQuestion([&](const ServerHostKey &offered, const QString &pinned) {
            asked.emplace_back(offered, pinned);
            return c.answer;
        });

        EXPECT_EQ(job.uploadInForeground(), c.delivered);

        // Fatal, because front() below needs an entry. It also proves that one job asks at most
        // once, even after a no.
        ASSERT_EQ(asked.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(asked.front().first.fingerprint, hostKey.fingerprint);
            EXPECT_EQ(asked.front().first.type, hostKey.type);
            EXPECT_EQ(asked.front().second, c.pinned) << "the question names the key trusted so far";
        }
        // A yes is written into the settings, so that later logins find the key pinned. After a
        // no, or with nobody asked, the earlier fingerprint stays as it was.
        EXPECT_EQ(settings.fingerprint, c.delivered ? hostKey.fingerprint : c.pinned);
        EXPECT_EQ(uploaded(QStringLiteral("Vorlix.jpg")), c.delivered ? picture : QByteArray());
        // Looks for the line and does not compare the whole list: a delivered picture finds no old
        // one to delete, as it was removed above, and that leaves a delete error of its own.
        EXPECT_EQ(job.errorList().contains(kConnectionErrorLine), !c.delivered);
    }
}

// An SFTP server that hangs after the login holds no step longer than the
// reply time-out, whichever step it hangs in, and "Abort Upload" (or a
// signal's stop) ends a hung step sooner.
TEST_F(SftpUploadTest, ServerFallingSilentEndsEachStepWithinTheReplyTimeOutOrAtAnAbort)
{
    struct Case {
        const char *name;
        std::function<std::optional<QString>(FtpClient &)> step;
        int abortAfterMs; // 0: no abort, the time-out ends the step
    };
    // Shared by the two upload rows, so that they differ in nothing but the abort.
    const auto upload = [&](FtpClient &c) { return c.upload(settings.fileName1, QStringLiteral("XVorlix.jpg")); };
    const Case cases[] = {
        {"delete", [](FtpClient &c) { return c.deleteFile(QStringLiteral("Vorlix.jpg")); }, 0},
        {"rename", [](FtpClient &c) { return c.rename(QStringLiteral("XVorlix.jpg"), QStringLiteral("Vorlix.jpg")); },
         0},
        {"upload", upload, 0},
        {"upload, aborted", upload, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FtpClient client;
        client.setLogin(login(hostKey.fingerprint, clientKey.privateKeyPath));
        // The login has to succeed before the server is frozen, since it is the steps after the
        // login that are tested.
        ASSERT_EQ(client.connectTo(server.uploadFolder()), std::nullopt);
        server.freezeSftpServers();
        // A single-shot timer fires only while this thread handles events, so the row also shows
        // that a hung upload keeps handling them. Without that the abort would never be called and
        // the time-out would end the step.
        if (c.abortAfterMs > 0)
            QTimer::singleShot(c.abortAfterMs, [&client] { client.abortTransfer(); });
        QElapsedTimer timer;
        timer.start();
        // A step returns the reason it failed with, so a value here means the hung step did not
        // pass for a finished one.
        EXPECT_TRUE(c.step(client).has_value());
        // Either way libcurl then gives the hung server a moment (about two
        // seconds) to take the log-off before it drops the connection.
        if (c.abortAfterMs > 0) {
            EXPECT_LT(timer.elapsed(), kFtpReplyTimeoutMs) << "sooner than the time-out would have ended it";
        } else {
            EXPECT_GE(timer.elapsed(), kFtpReplyTimeoutMs) << "ended by the time-out, not by another failure";
            // The upper limit leaves room for the log-off after the time-out and for a slow
            // machine, while a step that waited through a second time-out should stand out.
            EXPECT_LT(timer.elapsed(), kFtpReplyTimeoutMs + 4000);
        }
        // Taken apart from the step's own time, so that the limit below measures quit() alone.
        const qint64 stepEnded = timer.elapsed();
        client.quit();
        EXPECT_LT(timer.elapsed() - stepEnded, 3000) << "logging off a silent server does not wait for it";
        EXPECT_FALSE(client.isConnected());
    }
}

TEST_F(SftpUploadTest, WrongPasswordIsAConnectionErrorAndNothingArrives)
{
    settings.fingerprint = hostKey.fingerprint;
    // Without a key file the password is the only way in, so the key login set up for the fixture
    // cannot rescue the job.
    settings.keyFile.clear();
    settings.password = QStringLiteral("********");
    job.setPassword(QStringLiteral("falsch"));
    EXPECT_FALSE(job.uploadInForeground());
    EXPECT_EQ(job.errorList(), QStringList{kConnectionErrorLine});
    EXPECT_EQ(view.statusTexts, QStringList{QStringLiteral("FTP connection error ! 3")});
    EXPECT_FALSE(job.isConnected());
    // The host key is pinned and accepted, yet a login turned down for its password does not count
    // as a session.
    EXPECT_EQ(server.sessions(), 0);
    EXPECT_TRUE(QDir(server.uploadFolder()).isEmpty());
}

TEST_F(SftpUploadTest, KeyFileThatIsMissingUnreadableOrNoKeyIsAConnectionErrorNamingIt)
{
    settings.fingerprint = hostKey.fingerprint;
    // A readable file with ordinary text in it, so that reading succeeds and using it as a key
    // fails.
    station.write(QStringLiteral("kein-schluessel"), "Dies ist kein Schlüssel.\n");
    QDir(station.programPath()).mkdir(QStringLiteral("ordner"));
    struct Case {
        const char *name;
        QString keyFile;
        QStringList reasonHolds;
    };
    // Only the first two rows ask for the path in the reason, since those files cannot be read at
    // all. For text that is no key the row asks just that the connection fails.
    const Case cases[] = {
        {"missing", station.file(QStringLiteral("fehlt")), {"Schlüsseldatei", station.file(QStringLiteral("fehlt"))}},
        {"a folder",
         station.file(QStringLiteral("ordner")),
         {"Schlüsseldatei", station.file(QStringLiteral("ordner"))}},
        {"no key inside", station.file(QStringLiteral("kein-schluessel")), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FtpClient client;
        client.setLogin(login(hostKey.fingerprint, c.keyFile));
        const std::optional<QString> failed = client.connectTo(server.uploadFolder());
        ASSERT_TRUE(failed);
        EXPECT_FALSE(client.isConnected());
        for (const QString &part : c.reasonHolds)
            EXPECT_TRUE(failed->contains(part)) << failed->toStdString();

        // Each row expects exactly one error line and one status text, so what the row before left
        // has to go first.
        job.clearErrorList();
        view.statusTexts.clear();
        settings.keyFile = c.keyFile;
        EXPECT_FALSE(job.uploadInForeground());
        EXPECT_EQ(job.errorList(), QStringList{kConnectionErrorLine});
        EXPECT_EQ(view.statusTexts, QStringList{QStringLiteral("FTP connection error ! 3")});
    }
    // Covers the three client attempts and the three job attempts together: none of them may have
    // logged in.
    EXPECT_EQ(server.sessions(), 0);
    EXPECT_TRUE(QDir(server.uploadFolder()).isEmpty());
}

} // namespace
