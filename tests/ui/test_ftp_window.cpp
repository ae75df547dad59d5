// The FTP window's own rules: the order of its close steps, where the
// password goes (or does not go) when it closes, the "Clear" question, and
// an upload clicked straight out of an edited field.

#include "app/station.h"
#include "gui/ftp_window.h"
#include "settings/settings_file.h"
#include "support/ftp_test_server.h"
#include "support/ftps_test_server.h"
#include "support/recording_power_actions.h"
#include "support/sftp_test_server.h"
#include "support/temp_station.h"
#include "support/wait_until.h"
#include "support/x_server.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace vorlinex;
using vorlinex::test::FtpTestServer;

namespace {

// Drives an FtpWindow with its Station and upload job against test servers, then checks what
// reached the servers, the job and the settings file. openWindow() builds the station from the
// temporary folder, so a test that needs settings on disk writes them first, and a second call
// stands for a restart of the program. Message boxes and questions go to callbacks that record
// them and reply with answer, so no dialog blocks a test. A test closes the window by clicking
// okButton and then reads the file back through storedSettings().
class FtpWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No secret store: a kept password goes into the settings file.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vorlinex-bus");
        // A password inherited from the shell that runs the tests would otherwise take the place
        // of the one a test types or stores.
        qunsetenv("VORLINEX_FTP_PASSWORD");
        qunsetenv("VORLINEX_FTP_PASSWORD_FILE");
    }

    // A station started afresh, which reads the FTP section, with its FTP window.
    FtpWindow *openWindow()
    {
        // The old window goes before the station it was built from, which the next assignment
        // destroys.
        window.reset();
        running = std::make_unique<Station>(station.programPath(), QStringList{}, power, clock);
        window = std::make_unique<FtpWindow>(running->ftpSettings(), running->ftpStore(), running->ftpJob());
        // Caption and text are joined by a bar, so that one comparison covers both, as in
        // "Password Error!|It`s Emty !".
        window->setMessageBox([this](const QString &text, const QString &caption) { boxes << caption + u'|' + text; });
        window->setQuestion([this](const QString &text) {
            questions << text;
            // Read when the question is asked, not when the window is built, so a test can change
            // the reply between two clicks.
            return answer;
        });
        // The fixture keeps ownership: the pointer is dead after the next openWindow().
        return window.get();
    }
    // Needs an earlier openWindow(), since running is null until then; each restart brings another
    // job.
    FtpUploadJob &job() { return running->ftpJob(); }
    QString ini() const { return settingsFilePath(station.programPath()); }
    // What a close wrote; a file never written fails the test rather than read as defaults.
    FtpSettings storedSettings() const
    {
        FtpSettings stored;
        // EXPECT and not ASSERT, because a fatal gtest assertion needs a function that returns
        // void. After a failure the caller goes on with whatever stored holds.
        EXPECT_TRUE(QFile::exists(ini())) << "the settings file was never written";
        EXPECT_EQ(readSettingsFile(stored, ini()), std::nullopt);
        return stored;
    }
    // setText() emits neither textEdited nor editingFinished, so both are emitted by hand, in the
    // order in which typing and then leaving the field would bring them.
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->setText(text);
        emit edit->textEdited(text);
        emit edit->editingFinished();
    }

    // The order of the members matters, as they are destroyed from the last to the first: the
    // window, then its station, then the clock and power actions given to that station, and the
    // folder at the very end.
    vorlinex::test::TempStation station;
    // What a test writes into the settings file before the station starts.
    FtpSettings ftp;
    vorlinex::test::RecordingPowerActions power;
    SystemClock clock;
    std::unique_ptr<Station> running;
    std::unique_ptr<FtpWindow> window;
    QStringList boxes;
    QStringList questions;
    // No by default, so that a certificate or host key is accepted only where a test asks for it.
    bool answer = false;
};

TEST_F(FtpWindowTest, ClosingLogsOffBeforeTheSettingsAreWritten)
{
    // The stand-in never answers "QUIT": the settings must still be the old
    // ones while it is kept waiting, and written after it gave up.
    FtpTestServer server;
    ASSERT_TRUE(server.start(FtpTestServer::Mode::Stall, 0, QStringLiteral("QUIT")));
    // The folder is fresh and opening the window writes no settings file, so the mere existence of
    // the file later tells whether the close has written it.
    FtpWindow *window = openWindow();
    type(window->controls().serverEdit, server.address());
    type(window->controls().passwordEdit, QStringLiteral("geheim"));
    job().upload(); // both file fields empty: connects and stays
    ASSERT_TRUE(job().isConnected());

    // Empty until the server has seen "QUIT", then whether the file existed at that moment. This
    // keeps "never logged off" apart from "logged off too late".
    std::optional<bool> writtenAtQuit;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Only the first sighting counts: a later tick could come after the settings were written
        // and turn the result to true.
        if (!writtenAtQuit && !server.commandsNamed(QStringLiteral("QUIT")).isEmpty())
            writtenAtQuit = QFile::exists(ini());
    });
    // click() returns only when the close is over, so the look at the file has to happen inside
    // it. The timer can fire there because events are still processed while the log-off waits for
    // its answer.
    watch.start(20);
    window->controls().okButton->click();

    ASSERT_TRUE(writtenAtQuit.has_value()) << "QUIT was sent while closing";
    EXPECT_FALSE(*writtenAtQuit) << "nothing written yet when QUIT went out";
    EXPECT_EQ(storedSettings().server, server.address());
}

TEST_F(FtpWindowTest, AnUploadClickedStraightOutOfAnEditedFieldRunsItsJobAfterTheLogOff)
{
    using Controls = FtpWindow::Controls;
    struct Case {
        const char *field;
        // A pointer to member, because each case opens a new window and the field can only be
        // picked once its controls exist.
        QLineEdit *Controls::*edit;
        // Whether the edit changes the target: only the server case types a new value, the others
        // type their old text again.
        bool toOtherServer;
    };
    const Case cases[] = {
        {"server", &Controls::serverEdit, true},           {"user", &Controls::userEdit, false},
        {"password", &Controls::passwordEdit, false},      {"remote folder", &Controls::remoteFolderEdit, false},
        {"file 1", &Controls::firstUploadNameEdit, false},
    };
    station.write(QStringLiteral("Vorlix.jpg"), "Bild");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        FtpTestServer before;
        FtpTestServer other;
        ASSERT_TRUE(before.start()) << before.errorString().toStdString();
        ASSERT_TRUE(other.start()) << other.errorString().toStdString();
        FtpWindow *window = openWindow();
        const Controls &ui = window->controls();
        type(ui.serverEdit, before.address());
        type(ui.userEdit, QString::fromLatin1(FtpTestServer::kUser));
        type(ui.passwordEdit, QString::fromLatin1(FtpTestServer::kPassword));
        type(ui.firstUploadNameEdit, station.file(QStringLiteral("Vorlix.jpg")));
        window->show();
        // A field gets the keyboard focus only in an active window; without this wait the focus
        // checks below could fail by timing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QLineEdit *edit = ui.*c.edit;
        // The focus is set before the first upload because click(), unlike a mouse press, does not
        // move it. The field is thus still being edited, and not yet left, when the connection
        // stands.
        edit->setFocus();
        // The first job keeps its connection; the focus stays in the field.
        ui.uploadButton->click();
        // Without a live connection there would be nothing to log off from, and the "QUIT" count
        // below would prove nothing.
        ASSERT_TRUE(job().isConnected());
        ASSERT_TRUE(edit->hasFocus());

        // Typing the same text again still counts as an edit, so the log-off is expected even
        // where the value ends up unchanged.
        const QString text = c.toOtherServer ? other.address() : edit->text();
        // The selection makes the typed keys replace the old text; otherwise the new address would
        // be added to the old one. The key events edit the field without finishing the edit, which
        // is left to the click.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        // The press takes the focus from the field, which logs off while the release waits.
        vorlinex::test::clickThroughXServer(ui.uploadButton);

        // The picture is in place once it has its name ("RNTO").
        const FtpTestServer &target = c.toOtherServer ? other : before;
        // The first job always ran at the first server. A changed server therefore sees only the
        // second job, 1, while an unchanged one sees both, 1 + 1 = 2.
        const qsizetype jobsThere = c.toOtherServer ? 1 : 2;
        // The click is only queued at the X server so far. The loop run here delivers it and lets
        // the log-off and the second job proceed, for at most ten seconds.
        EXPECT_TRUE(vorlinex::test::waitUntil(
            [&] { return target.commandsNamed(QStringLiteral("RNTO")).size() == jobsThere; }, 10000))
            << "the click's job never ran";
        // The "QUIT" goes to the server of the first job even when the field now names another.
        // Exactly one also means that the second job keeps its connection.
        EXPECT_EQ(before.commandsNamed(QStringLiteral("QUIT")).size(), 1) << "leaving the field logged off";
        EXPECT_EQ(target.commandsNamed(QStringLiteral("USER")).size(), jobsThere) << "and the job logged in anew";
        EXPECT_TRUE(QFile::exists(target.rootFile(QStringLiteral("Vorlix.jpg"))));
        EXPECT_EQ(ui.uploadButton->text(), QStringLiteral("Upload"));
        EXPECT_TRUE(ui.uploadButton->isEnabled());
    }
}

TEST_F(FtpWindowTest, ProtocolChoiceAndACertificateTrustedAtTheOpenWindowAreStoredOnClose)
{
    vorlinex::test::FtpsTestServer server;
    const vorlinex::test::TestCertificate certificate = server.makeCertificate(QStringLiteral("window-server"));
    // An empty fingerprint is how a failed certificate shows; going on would make the question
    // check below pass or fail for the wrong reason.
    ASSERT_FALSE(certificate.fingerprint.isEmpty()) << server.errorString().toStdString();
    ASSERT_TRUE(server.start(certificate)) << server.errorString().toStdString();
    station.write(QStringLiteral("Vorlix.jpg"), "Bild");

    FtpWindow *window = openWindow();
    const FtpWindow::Controls &ui = window->controls();
    // The tests choose protocols by position, 1 for TLS and 2 for SFTP, so the order of the
    // entries is pinned here.
    ASSERT_EQ(ui.protocolCombo->count(), 3);
    EXPECT_EQ(ui.protocolCombo->itemText(0), QStringLiteral("FTP"));
    EXPECT_EQ(ui.protocolCombo->itemText(1), QStringLiteral("FTP mit TLS (explizit)"));
    EXPECT_EQ(ui.protocolCombo->itemText(2), QStringLiteral("SFTP"));
    EXPECT_EQ(ui.protocolCombo->currentIndex(), 0) << "a settings file without the key uploads as before";
    ui.protocolCombo->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated, which Qt keeps for a choice made by the user, so
    // it is emitted by hand.
    emit ui.protocolCombo->activated(1);
    type(ui.serverEdit, server.address());
    type(ui.userEdit, QString::fromLatin1(vorlinex::test::FtpsTestServer::kUser));
    type(ui.passwordEdit, QString::fromLatin1(vorlinex::test::FtpsTestServer::kPassword));
    type(ui.remoteFolderEdit, QString::fromLatin1(vorlinex::test::FtpsTestServer::kFolder));
    type(ui.firstUploadNameEdit, station.file(QStringLiteral("Vorlix.jpg")));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Set before the click, because the question comes while the upload is running inside it.
    answer = true;
    ui.uploadButton->click();

    // The upload is over when click() returns, so question and file can be checked at once without
    // a wait.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.front().contains(certificate.fingerprint)) << questions.front().toStdString();
    EXPECT_TRUE(questions.front().contains(QStringLiteral("window-server"))) << "the subject";
    QFile arrived(server.uploadedFile(QStringLiteral("Vorlix.jpg")));
    ASSERT_TRUE(arrived.open(QIODevice::ReadOnly)) << "the trusted certificate let the same job go on";
    EXPECT_EQ(arrived.readAll(), QByteArray("Bild"));
    window->controls().okButton->click();

    const FtpSettings stored = storedSettings();
    EXPECT_EQ(stored.protocol, FtpProtocol::FtpsExplicit);
    EXPECT_EQ(stored.fingerprint, certificate.fingerprint);
    // A second station reads the file just written, which shows that the stored choice also finds
    // its way back into the window.
    EXPECT_EQ(openWindow()->controls().protocolCombo->currentIndex(), 1);
}

TEST_F(FtpWindowTest, KeyFileAndAHostKeyTrustedAtTheOpenWindowAreStoredOnClose)
{
    vorlinex::test::SftpTestServer server;
    const vorlinex::test::TestSshKey hostKey = server.makeKey(QStringLiteral("host"));
    const vorlinex::test::TestSshKey clientKey = server.makeKey(QStringLiteral("station"));
    ASSERT_FALSE(hostKey.fingerprint.isEmpty()) << server.errorString().toStdString();
    ASSERT_FALSE(clientKey.fingerprint.isEmpty()) << server.errorString().toStdString();
    // The server has to know the client key before the upload, since no password is there to log
    // in with instead.
    ASSERT_TRUE(server.authorize(clientKey));
    ASSERT_TRUE(server.start(hostKey)) << server.errorString().toStdString();
    station.write(QStringLiteral("Vorlix.jpg"), "Bild");

    FtpWindow *window = openWindow();
    const FtpWindow::Controls &ui = window->controls();
    ui.protocolCombo->setCurrentIndex(2);
    emit ui.protocolCombo->activated(2);
    type(ui.serverEdit, server.address());
    type(ui.userEdit, vorlinex::test::SftpTestServer::user());
    // The key logs in; the password field stays empty.
    type(ui.keyFileEdit, clientKey.privateKeyPath);
    type(ui.remoteFolderEdit, server.uploadFolder());
    type(ui.firstUploadNameEdit, station.file(QStringLiteral("Vorlix.jpg")));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    answer = true;
    ui.uploadButton->click();

    // The recorded boxes are printed on failure, as an upload that stopped before the question may
    // have said why.
    ASSERT_EQ(questions.size(), 1) << boxes.join(u',').toStdString();
    EXPECT_TRUE(questions.front().contains(hostKey.fingerprint)) << questions.front().toStdString();
    EXPECT_TRUE(questions.front().contains(hostKey.type)) << questions.front().toStdString();
    // An empty password normally brings the "Password Error!" box; with a key file it must not.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u',').toStdString();
    QFile arrived(server.uploadedFile(QStringLiteral("Vorlix.jpg")));
    ASSERT_TRUE(arrived.open(QIODevice::ReadOnly)) << "the trusted key let the same job go on";
    EXPECT_EQ(arrived.readAll(), QByteArray("Bild"));
    window->controls().okButton->click();

    const FtpSettings stored = storedSettings();
    EXPECT_EQ(stored.protocol, FtpProtocol::Sftp);
    EXPECT_EQ(stored.fingerprint, hostKey.fingerprint);
    EXPECT_EQ(stored.keyFile, clientKey.privateKeyPath);
    EXPECT_EQ(openWindow()->controls().keyFileEdit->text(), clientKey.privateKeyPath);
}

TEST_F(FtpWindowTest, PasswordOffEmptiesThePasswordEverywhereOnClose)
{
    FtpWindow *window = openWindow();
    // Without a settings file the password is not kept, so the box for keeping it needs no click
    // here.
    type(window->controls().passwordEdit, QStringLiteral("geheim"));
    EXPECT_EQ(job().password(), QStringLiteral("geheim")) << "taken when the field is left";
    window->controls().okButton->click();

    EXPECT_TRUE(window->controls().passwordEdit->text().isEmpty());
    EXPECT_TRUE(job().password().isEmpty());
    EXPECT_TRUE(storedSettings().password.isEmpty());

    // With nobody at the closed window (an upload after a picture), the message is handed on, not shown in a box.
    QSignalSpy unattended(window, &FtpWindow::unattendedMessage);
    job().upload();
    EXPECT_TRUE(boxes.isEmpty());
    ASSERT_EQ(unattended.count(), 1);
    // The signal carries the text first and the caption second, the reverse of the order in the
    // recorded boxes.
    EXPECT_EQ(unattended.at(0).at(0).toString(), QStringLiteral("It`s Emty !"));
    EXPECT_EQ(unattended.at(0).at(1).toString(), QStringLiteral("Password Error!"));

    // The person at the open window gets the box.
    window->show();
    window->controls().uploadButton->click();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Password Error!|It`s Emty !")});
    // Still the one message from before: the box replaces the signal and does not come on top of
    // it.
    EXPECT_EQ(unattended.count(), 1);
}

TEST_F(FtpWindowTest, PasswordOnSurvivesCloseAndRestartInAFileForItsOwnerOnly)
{
    {
        // The block ends the life of this pointer's name, as the openWindow() below destroys the
        // window it points to.
        FtpWindow *window = openWindow();
        window->controls().keepPasswordCheck->click();
        type(window->controls().passwordEdit, QStringLiteral("geheim"));
        window->controls().okButton->click();
        // The counterpart to the password that is not kept: here the close leaves it in the job
        // for later uploads.
        EXPECT_EQ(job().password(), QStringLiteral("geheim"));
    }
    // The file holds the password itself when there is no secret store, so neither group nor
    // others may read it.
    EXPECT_EQ(QFile::permissions(ini()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions{});
    FtpWindow *restarted = openWindow();
    EXPECT_EQ(restarted->controls().passwordEdit->text(), QStringLiteral("geheim"));
    EXPECT_EQ(job().password(), QStringLiteral("geheim"));
}

TEST_F(FtpWindowTest, PasswordFromTheEnvironmentIsUsedButNeverWritten)
{
    struct Case {
        const char *name;
        bool viaFile;
    };
    for (const Case c : {Case{"variable", false}, Case{"file", true}}) {
        SCOPED_TRACE(c.name);
        ftp = FtpSettings{};
        ftp.keepPassword = true;
        ftp.password = QStringLiteral("alt");
        // Written anew for each case, so that both start from a kept password "alt" that the
        // environment has to override.
        writeSettingsFile(ftp, ini());
        ftp = FtpSettings{};
        if (c.viaFile) {
            // The line break at the end must not become part of the password: the field is
            // expected to hold "vom Dienst" alone.
            station.write(QStringLiteral("credential"), "vom Dienst\n");
            qputenv("VORLINEX_FTP_PASSWORD_FILE", station.file(QStringLiteral("credential")).toUtf8());
        } else {
            qputenv("VORLINEX_FTP_PASSWORD", "vom Dienst");
        }
        FtpWindow *window = openWindow();
        EXPECT_EQ(window->controls().passwordEdit->text(), QStringLiteral("vom Dienst"));
        EXPECT_EQ(window->controls().passwordEdit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(job().password(), QStringLiteral("vom Dienst"));
        window->controls().okButton->click();
        // Keeping is switched on and another password was in use, yet the close leaves the old
        // stored one as it was.
        EXPECT_EQ(storedSettings().password, QStringLiteral("alt"));
        // Cleared inside the loop, so that the file case is not answered by the variable of the
        // case before.
        qunsetenv("VORLINEX_FTP_PASSWORD");
        qunsetenv("VORLINEX_FTP_PASSWORD_FILE");
    }
}

TEST_F(FtpWindowTest, ClearAsksFirstAndEmptiesTheListOnlyOnYes)
{
    station.write(QStringLiteral("FTP_Error.log"), "FTP copy error  0 !\r\n");
    FtpWindow *window = openWindow();
    // No settings file exists here, so this also shows that the list is loaded by default, and
    // without its line ending.
    ASSERT_EQ(window->controls().errorListView->toPlainText(), QStringLiteral("FTP copy error  0 !"));

    answer = false;
    window->controls().clearButton->click();
    EXPECT_EQ(job().errorList().size(), 1);
    answer = true;
    window->controls().clearButton->click();
    EXPECT_TRUE(job().errorList().isEmpty());
    EXPECT_TRUE(window->controls().errorListView->toPlainText().isEmpty());
    // Two entries: the declined click asked as well, and the yes was not remembered from one click
    // to the next.
    EXPECT_EQ(questions, QStringList(2, QStringLiteral("FTP-Error Liste jetzt löschen ?")));
    EXPECT_FALSE(station.read(QStringLiteral("FTP_Error.log")).isEmpty()) << "the file waits for the next write";
}

TEST_F(FtpWindowTest, ErrorListIsLoadedOnlyWithLastErrorLoad)
{
    station.write(QStringLiteral("FTP_Error.log"), "FTP copy error  0 !\r\n");
    ftp.errorLoad = false;
    // Has to come before openWindow(), as the station reads the setting when it starts.
    writeSettingsFile(ftp, ini());
    FtpWindow *window = openWindow();
    EXPECT_TRUE(job().errorList().isEmpty());
    window->controls().okButton->click();
    EXPECT_TRUE(station.read(QStringLiteral("FTP_Error.log")).isEmpty()) << "the close overwrites the file";
}

} // namespace
