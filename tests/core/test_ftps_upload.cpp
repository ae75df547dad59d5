// Uploads over FTP with explicit TLS against a real vsftpd on 127.0.0.1: what
// arrives, which certificates the station accepts, and that nothing goes over
// a connection TLS does not protect.

#include "ftp/ftp_client.h"
#include "ftp/ftp_upload_job.h"
#include "support/ftp_job_probe.h"
#include "support/ftp_test_server.h"
#include "support/ftps_test_server.h"
#include "support/temp_station.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace vorlinex;
using vorlinex::test::FtpsTestServer;
using vorlinex::test::FtpTestServer;
using vorlinex::test::RecordingView;
using vorlinex::test::SessionState;
using vorlinex::test::TestCertificate;

namespace {

// Drives the upload job and the bare FTP client against local servers, then judges them by three
// traces: the file the server stored, the commands it logged, and the error and status texts kept
// on the client side. The fixture starts a TLS server with a fresh certificate and builds a job
// that shares its settings object, so a test changes the pinned fingerprint there before it
// uploads. Tests of whole uploads go through the job; tests of the failure reason or the
// connection mode use a client of their own. The last two tests need a server without TLS and do
// without the fixture.
const QString kConnectionErrorLine = QStringLiteral("FTP connection error 16122026_095800 3 !");

class FtpsUploadTest : public ::testing::Test {
protected:
    // Runs before each test, so every one has its own server, certificate and command log, and
    // counts of logged commands start from zero. A fatal assertion here keeps the test body from
    // running against a server that never started. No fingerprint is pinned yet: a test that
    // expects an upload to succeed must pin one or answer the trust question.
    void SetUp() override
    {
        certificate = server.makeCertificate(QStringLiteral("station-server"));
        ASSERT_FALSE(certificate.fingerprint.isEmpty()) << server.errorString().toStdString();
        ASSERT_TRUE(server.start(certificate)) << server.errorString().toStdString();
        station.write(QStringLiteral("Vorlix.jpg"), picture);
        settings.protocol = FtpProtocol::FtpsExplicit;
        settings.server = server.address();
        settings.user = QString::fromLatin1(FtpsTestServer::kUser);
        settings.password = QStringLiteral("********");
        settings.directory = QString::fromLatin1(FtpsTestServer::kFolder);
        settings.fileName1 = station.file(QStringLiteral("Vorlix.jpg"));
        // The job logs in with the password handed over here; the wrong password test replaces it
        // through the same call.
        job.setPassword(QString::fromLatin1(FtpsTestServer::kPassword));
    }

    // A file that is missing or can't be opened gives an empty array, the same as an empty file.
    // Tests use this to check that nothing arrived, which works because the picture itself is
    // never empty.
    QByteArray uploaded(const QString &name) const
    {
        QFile f(server.uploadedFile(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList commandsAmong(const QStringList &verbs) const { return test::commandsAmong(server.commands(), verbs); }
    // Builds the login for tests that use a client without the job. Only the fingerprint varies;
    // an empty one pins nothing.
    FtpLogin login(const QString &fingerprint) const
    {
        return {server.address(),
                QString::fromLatin1(FtpsTestServer::kUser),
                QString::fromLatin1(FtpsTestServer::kPassword),
                true,
                FtpProtocol::FtpsExplicit,
                fingerprint,
                {}};
    }

    FtpsTestServer server;
    TestCertificate certificate;
    vorlinex::test::TempStation station;
    QByteArray picture = QByteArray(200 * 1024, 'p');
    FtpSettings settings;
    SessionState session;
    // Members are built in the order they are declared, so settings and session must stay above
    // the job that takes them, and the job above the view. The job is built before SetUp fills the
    // settings, and the tests rely on it seeing later changes to them.
    FtpUploadJob job{settings, session, station.programPath()};
    RecordingView view{job};
};

TEST_F(FtpsUploadTest, PinnedServerGetsThePictureUnderTheTemporaryNameThenRenamedOnOneKeptConnection)
{
    settings.fingerprint = certificate.fingerprint;
    // Several pictures: a connection closed the wrong way cuts one short now and then.
    constexpr int kJobs = 20;
    QStringList expected;
    for (int i = 0; i < kJobs; ++i) {
        // Each round sends different bytes, 'a' in the first and 't' in the twentieth, so a file
        // left from the round before can't pass for the new one.
        picture.fill(char('a' + i));
        station.write(QStringLiteral("Vorlix.jpg"), picture);
        EXPECT_TRUE(job.uploadInForeground()) << i;
        EXPECT_EQ(uploaded(QStringLiteral("Vorlix.jpg")), picture) << i;
        // Four commands a round, 80 in all, compared in order below. DELE is expected in the first
        // round too, where there is no old picture to delete; that failure is noted in the error
        // list but does not fail the upload.
        expected << QStringLiteral("STOR XVorlix.jpg") << QStringLiteral("DELE Vorlix.jpg")
                 << QStringLiteral("RNFR XVorlix.jpg") << QStringLiteral("RNTO Vorlix.jpg");
    }
    EXPECT_FALSE(QFile::exists(server.uploadedFile(QStringLiteral("XVorlix.jpg"))));
    EXPECT_EQ(commandsAmong({"STOR", "DELE", "RNFR", "RNTO"}), expected);
    EXPECT_EQ(server.commandsNamed(QStringLiteral("USER")).size(), 1) << "the second job uses the kept connection";
    EXPECT_EQ(server.commandsNamed(QStringLiteral("PASV")).size(), kJobs) << "passive, one data connection a picture";
    const QStringList security = commandsAmong({"AUTH", "USER", "PBSZ", "PROT"});
    // Stops here if the log is too short for the checks of order that follow.
    ASSERT_GE(security.size(), 4);
    EXPECT_EQ(security.mid(0, 2), QStringList({"AUTH TLS", "USER anonymous"})) << "no name before TLS";
    EXPECT_TRUE(security.contains(QStringLiteral("PROT P"))) << "the data connections are private too";
    EXPECT_EQ(job.errorList(), QStringList{QStringLiteral("FTP delete error 16122026_095800 3 !")})
        << "only the missing old picture of the very first job";
}

// Some libcurl versions leave an active data connection without TLS; then
// active mode is refused before anything is sent, never used in the clear.
TEST_F(FtpsUploadTest, ActiveModeIsEitherPrivateOrRefusedBeforeConnecting)
{
    FtpLogin active = login(certificate.fingerprint);
    active.passive = false;
    FtpClient client;
    client.setLogin(active);
    const std::optional<QString> failed = client.connectTo(QString::fromLatin1(FtpsTestServer::kFolder));
    // An empty result means connected, a text is the reason for the failure. Either outcome
    // passes, but each has its own proof: a refusal must leave the server's log empty, a
    // connection must deliver the picture with PORT and PROT P in the log.
    if (failed) {
        EXPECT_TRUE(failed->contains(QStringLiteral("passiv Mode"))) << failed->toStdString();
        EXPECT_TRUE(server.commands().isEmpty()) << server.commands().join(u',').toStdString();
        return;
    }
    EXPECT_EQ(client.upload(settings.fileName1, QStringLiteral("Vorlix.jpg")), std::nullopt);
    EXPECT_EQ(uploaded(QStringLiteral("Vorlix.jpg")), picture);
    EXPECT_FALSE(server.commandsNamed(QStringLiteral("PORT")).isEmpty());
    EXPECT_TRUE(server.commands().contains(QStringLiteral("PROT P")));
}

// The reason a step fails with names the certificate; the job's own error
// line and status text keep their form.
TEST_F(FtpsUploadTest, CertificateIsAcceptedOnlyWhenPinnedAndAChangedOneIsRefusedNamingBothFingerprints)
{
    const TestCertificate other = server.makeCertificate(QStringLiteral("other-server"));
    ASSERT_FALSE(other.fingerprint.isEmpty()) << server.errorString().toStdString();
    ASSERT_NE(other.fingerprint, certificate.fingerprint);
    QString spelledByHand = certificate.fingerprint.toUpper();
    // Puts a colon between the pairs of digits, working from the end so that an insertion doesn't
    // shift the places still to come. For "A1B2C3" it inserts at 4, then at 2, giving "A1:B2:C3";
    // stopping before 0 avoids a leading colon.
    for (qsizetype at = spelledByHand.size() - 2; at > 0; at -= 2)
        spelledByHand.insert(at, u':');

    struct Case {
        const char *name;
        QString pinned;
        bool accepted;
        QStringList reasonHolds;
    };
    const std::vector<Case> cases = {
        {"unknown issuer, nothing pinned", {}, false, {certificate.fingerprint, "nicht vertraut"}},
        {"pinned", certificate.fingerprint, true, {}},
        {"pinned as typed by hand", spelledByHand, true, {}},
        {"another certificate pinned",
         other.fingerprint,
         false,
         {"geändert", certificate.fingerprint, other.fingerprint}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each case, so no connection or refused certificate carries over from
        // the one before.
        FtpClient client;
        client.setLogin(login(c.pinned));
        const std::optional<QString> failed = client.connectTo(QString::fromLatin1(FtpsTestServer::kFolder));
        EXPECT_EQ(!failed, c.accepted) << failed.value_or(QString()).toStdString();
        EXPECT_EQ(client.isConnected(), c.accepted);
        for (const QString &part : c.reasonHolds)
            EXPECT_TRUE(failed.value_or(QString()).contains(part)) << failed.value_or(QString()).toStdString();
        EXPECT_EQ(client.refusedCertificate().has_value(), !c.accepted);
        if (!c.accepted) {
            // The refused certificate is the one the server showed, not the pinned one; in the
            // last case the two differ.
            EXPECT_EQ(client.refusedCertificate()->fingerprint, certificate.fingerprint);
            EXPECT_TRUE(client.refusedCertificate()->subject.contains(QStringLiteral("station-server")))
                << client.refusedCertificate()->subject.toStdString();
            EXPECT_LT(client.refusedCertificate()->validFrom, client.refusedCertificate()->validUntil);
        }
    }
    // Two of the four cases are accepted and log in once each; the two refused ones must add
    // nothing.
    EXPECT_TRUE(server.commandsNamed(QStringLiteral("USER")).size() == 2)
        << "a refused certificate sends no name: " << server.commands().join(u',').toStdString();

    settings.fingerprint = other.fingerprint;
    EXPECT_FALSE(job.uploadInForeground());
    EXPECT_EQ(job.errorList(), QStringList{kConnectionErrorLine});
    EXPECT_EQ(view.statusTexts, QStringList{QStringLiteral("FTP connection error ! 3")});
    EXPECT_TRUE(server.commandsNamed(QStringLiteral("STOR")).isEmpty());
}

// The question comes only while a person has the FTP window open; the
// answer yes pins the certificate and the same job goes on.
TEST_F(FtpsUploadTest, RefusedCertificateIsOfferedForTrustOnlyWhileTheWindowIsOpen)
{
    // Making another certificate does not change the one the running server shows, so pinning this
    // one looks like a server whose certificate has changed.
    const QString earlier = server.makeCertificate(QStringLiteral("earlier-server")).fingerprint;
    ASSERT_FALSE(earlier.isEmpty()) << server.errorString().toStdString();
    struct Case {
        const char *name;
        QString pinned;
        bool windowOpen;
        bool answer;
        bool asked;
        bool delivered;
    };
    // Both unattended cases carry the answer yes although nobody may be asked, so a job that took
    // the answer without an open window would deliver and fail the test.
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
        // The job keeps its connection after an upload. Left open, the one trusted in the first
        // case could carry the second case's upload without a new look at the certificate.
        job.closeConnection();
        job.clearErrorList();
        // Every case sends the same picture, so one left from an earlier case would look like a
        // delivery.
        QFile::remove(server.uploadedFile(QStringLiteral("Vorlix.jpg")));
        std::vector<std::pair<ServerCertificate, QString>> asked;
        job.setWindowOpen(c.windowOpen);
        // The question refers to this round's case and list, so it must be set again in each round
        // before the upload.
        job.setTrustQuestion([&](const ServerCertificate &offered, const QString &pinned) {
            asked.emplace_back(offered, pinned);
            return c.answer;
        });

        EXPECT_EQ(job.uploadInForeground(), c.delivered);

        // Fatal, since the checks below read the first entry of the list.
        ASSERT_EQ(asked.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(asked.front().first.fingerprint, certificate.fingerprint);
            EXPECT_EQ(asked.front().second, c.pinned) << "the question names the certificate trusted so far";
        }
        // A yes is written back to the shared settings; after a no, or without a question, the old
        // pin stays as it was.
        EXPECT_EQ(settings.fingerprint, c.delivered ? certificate.fingerprint : c.pinned);
        EXPECT_EQ(uploaded(QStringLiteral("Vorlix.jpg")), c.delivered ? picture : QByteArray());
        // Looks for the one line instead of comparing the whole list, because a delivered upload
        // also notes a delete error: the old picture was removed above.
        EXPECT_EQ(job.errorList().contains(kConnectionErrorLine), !c.delivered);
    }
}

TEST_F(FtpsUploadTest, WrongPasswordIsAConnectionErrorAndNothingArrives)
{
    // With the right certificate pinned, the password is the only thing left that can fail the
    // connection.
    settings.fingerprint = certificate.fingerprint;
    job.setPassword(QStringLiteral("falsch"));
    EXPECT_FALSE(job.uploadInForeground());
    EXPECT_EQ(job.errorList(), QStringList{kConnectionErrorLine});
    EXPECT_EQ(view.statusTexts, QStringList{QStringLiteral("FTP connection error ! 3")});
    EXPECT_FALSE(job.isConnected());
    EXPECT_TRUE(server.commandsNamed(QStringLiteral("STOR")).isEmpty());
    // Exactly one PASS also shows that the job does not try a rejected password again.
    EXPECT_EQ(server.commandsNamed(QStringLiteral("PASS")).size(), 1) << "the password was tried, over TLS";
}

// SFTP speaks SSH first; a plain FTP server on the other end never learns the name or password.
TEST(FtpsWithoutTls, SftpToAPlainFtpServerFailsWithoutSendingTheLogin)
{
    FtpTestServer plain;
    ASSERT_TRUE(plain.start()) << plain.errorString().toStdString();
    FtpClient client;
    client.setLogin({plain.address(),
                     QString::fromLatin1(FtpTestServer::kUser),
                     QString::fromLatin1(FtpTestServer::kPassword),
                     true,
                     FtpProtocol::Sftp,
                     {},
                     {}});
    EXPECT_TRUE(client.connectTo(QStringLiteral("/")).has_value());
    EXPECT_FALSE(client.isConnected());
    EXPECT_TRUE(plain.commandsNamed(QStringLiteral("USER")).isEmpty()) << plain.commands().join(u',').toStdString();
    EXPECT_TRUE(plain.commandsNamed(QStringLiteral("PASS")).isEmpty());
}

TEST(FtpsWithoutTls, ServerOfferingNoTlsIsRefusedBeforeTheNameOrPasswordIsSent)
{
    FtpTestServer plain;
    ASSERT_TRUE(plain.start()) << plain.errorString().toStdString();
    FtpClient client;
    client.setLogin({plain.address(),
                     QString::fromLatin1(FtpTestServer::kUser),
                     QString::fromLatin1(FtpTestServer::kPassword),
                     true,
                     FtpProtocol::FtpsExplicit,
                     {},
                     {}});
    const std::optional<QString> failed = client.connectTo(QStringLiteral("/"));
    // Fatal, because the next line reads the reason out of the result.
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->contains(QStringLiteral("kein TLS"))) << failed->toStdString();
    EXPECT_FALSE(client.isConnected());
    // AUTH in the log proves that the client reached the server and asked for TLS, so the missing
    // USER and PASS are not just the result of a failed connection.
    EXPECT_FALSE(plain.commandsNamed(QStringLiteral("AUTH")).isEmpty());
    EXPECT_TRUE(plain.commandsNamed(QStringLiteral("USER")).isEmpty()) << plain.commands().join(u',').toStdString();
    EXPECT_TRUE(plain.commandsNamed(QStringLiteral("PASS")).isEmpty());
}

} // namespace
