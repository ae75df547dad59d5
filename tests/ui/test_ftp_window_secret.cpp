// The FTP window with a desktop secret store: a kept password lives there,
// not in the settings file; and what closing the window does to a password
// by where it came from.

#include "app/station.h"
#include "ftp/secret_store.h"
#include "gui/ftp_window.h"
#include "settings/settings_file.h"
#include "support/qt_printing.h"
#include "support/recording_power_actions.h"
#include "support/secret_service.h"
#include "support/temp_station.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using namespace vorlinex;

namespace {

// Checks where a password ends up when the FTP window closes: in the secret store, the settings
// file, the field or the job. One secret service runs for the whole suite and is emptied before
// each test, so tests share the store but no password. Each test builds its own Station and
// FtpWindow on a temporary folder. A password meant to come from the store or the environment has
// to be there before the Station is made.
class FtpWindowSecretStoreTest : public ::testing::Test {
protected:
    // GLib keeps the first session bus it finds: one store serves the whole suite.
    static void SetUpTestSuite()
    {
        qunsetenv("VORLINEX_FTP_PASSWORD");
        qunsetenv("VORLINEX_FTP_PASSWORD_FILE");
        service_ = std::make_unique<vorlinex::test::SecretService>();
        // Only remembered here; SetUp() asserts it, so that each test reports the reason when the
        // service did not start.
        started_ = service_->start();
    }
    // Ended here and not left to the destruction of statics, which would come after main() has
    // returned.
    static void TearDownTestSuite() { service_.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(started_) << service_->errorString().toStdString();
        // The store outlives a test, and a password left in it would be loaded by the next
        // station.
        ASSERT_TRUE(clearFtpPassword());
    }

    QString ini() const { return settingsFilePath(station.programPath()); }
    QString storedInFile() const
    {
        FtpSettings stored;
        EXPECT_TRUE(QFile::exists(ini())) << "the settings file was never written";
        EXPECT_EQ(readSettingsFile(stored, ini()), std::nullopt);
        return stored.password;
    }
    // setText() alone emits neither signal, and the window would not learn of an edit.
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->setText(text);
        emit edit->textEdited(text);
        emit edit->editingFinished();
    }

    vorlinex::test::TempStation station;
    vorlinex::test::RecordingPowerActions power;
    SystemClock clock;

private:
    static inline std::unique_ptr<vorlinex::test::SecretService> service_;
    static inline bool started_ = false;
};

TEST_F(FtpWindowSecretStoreTest, KeptPasswordGoesToTheStoreAndLeavesItWhenNoLongerKept)
{
    {
        // The block ends the first station before the second starts, which leaves the store as the
        // only way for the password to get across.
        Station first(station.programPath(), {}, power, clock);
        FtpWindow window(first.ftpSettings(), first.ftpStore(), first.ftpJob());
        const FtpWindow::Controls &ui = window.controls();
        ui.keepPasswordCheck->click();
        ui.passwordEdit->setText(QStringLiteral("geheim"));
        // editingFinished is left out on purpose of the check: the close itself has to take over a
        // text whose field was never left.
        emit ui.passwordEdit->textEdited(ui.passwordEdit->text());
        ui.okButton->click();
    }
    EXPECT_TRUE(storedInFile().isEmpty());
    EXPECT_EQ(lookupFtpPassword().password, std::optional<QString>(QStringLiteral("geheim")));

    Station again(station.programPath(), {}, power, clock);
    FtpWindow restarted(again.ftpSettings(), again.ftpStore(), again.ftpJob());
    EXPECT_EQ(restarted.controls().passwordEdit->text(), QStringLiteral("geheim"));
    EXPECT_EQ(again.ftpJob().password(), QStringLiteral("geheim"));

    // The box was restored as ticked, so this click switches keeping off.
    restarted.controls().keepPasswordCheck->click();
    restarted.controls().okButton->click();
    // No entry at all, which is different from an entry with an empty password.
    EXPECT_EQ(lookupFtpPassword().password, std::nullopt);
    EXPECT_TRUE(storedInFile().isEmpty());
}

TEST_F(FtpWindowSecretStoreTest, ClosingEmptiesOnlyATypedPasswordNotKeptAndSaysOnceThatUploadsStop)
{
    enum class Origin { Typed, Environment, SecretStore };
    struct Case {
        const char *name;
        Origin origin;
        bool autoUpload;
        // An SFTP login with a key file, which the password only unlocks.
        bool keyLogin;
        // A person closes the window; else it is closed unseen and the station shows what it says.
        bool shown;
        // Whether the password is still in the field, the settings and the job after closing.
        bool passwordStays;
        bool saysUploadsStop;
    };
    // Read across, "typed, closed unseen" means: automatic upload on, no key login, window hidden,
    // password emptied, warning given. The warning is due only where an emptied password really
    // stops automatic uploads, so not with a key file or with these uploads off.
    const Case cases[] = {
        {"typed", Origin::Typed, true, false, true, false, true},
        {"typed, closed unseen", Origin::Typed, true, false, false, false, true},
        {"typed, no automatic upload", Origin::Typed, false, false, true, false, false},
        {"typed, SFTP with a key file", Origin::Typed, true, true, true, false, false},
        {"environment", Origin::Environment, true, false, true, true, false},
        {"secret store, no longer kept", Origin::SecretStore, true, false, true, true, false},
    };
    const QString warning =
        QStringLiteral("Das Passwort wird nicht gespeichert: ohne Passwort finden keine automatischen Uploads statt.");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so that the settings one case writes on closing do not reach the
        // next.
        const vorlinex::test::TempStation folder;
        FtpSettings ftp;
        ftp.autoUpload = c.autoUpload;
        // Only the store case starts with keeping on, as its password has to be loaded first and
        // then given up.
        ftp.keepPassword = c.origin == Origin::SecretStore;
        if (c.keyLogin) {
            ftp.protocol = FtpProtocol::Sftp;
            // The path only has to be set: the test uploads nothing, and no key is created there.
            ftp.keyFile = folder.file(QStringLiteral("id_ed25519"));
        }
        ASSERT_EQ(writeSettingsFile(ftp, settingsFilePath(folder.programPath())), std::nullopt);
        QString password = QStringLiteral("getippt");
        if (c.origin == Origin::Environment) {
            password = QStringLiteral("vom Dienst");
            qputenv("VORLINEX_FTP_PASSWORD", password.toUtf8());
        } else if (c.origin == Origin::SecretStore) {
            password = QStringLiteral("aus dem Schlüsselbund");
            ASSERT_TRUE(storeFtpPassword(password));
        }

        Station running(folder.programPath(), {}, power, clock);
        FtpWindow window(running.ftpSettings(), running.ftpStore(), running.ftpJob());
        QStringList boxes;
        window.setMessageBox([&](const QString &text, const QString &caption) { boxes << caption + u'|' + text; });
        QStringList unattended;
        QObject::connect(&window, &FtpWindow::unattendedMessage,
                         [&](const QString &text, const QString &caption) { unattended << caption + u'|' + text; });
        const FtpWindow::Controls &ui = window.controls();
        // A password from the environment needs no step here: the station has already put it into
        // the field.
        if (c.origin == Origin::Typed)
            type(ui.passwordEdit, password);
        else if (c.origin == Origin::SecretStore)
            ui.keepPasswordCheck->click();
        // From here the cases stand alike, with a password in the field and keeping off, and
        // differ only in where it came from.
        ASSERT_EQ(ui.passwordEdit->text(), password);
        ASSERT_FALSE(ui.keepPasswordCheck->isChecked());

        // Twice: the second close finds nothing left to empty, or the same password, and says nothing.
        for (int close = 0; close < 2; ++close) {
            // Set again for each round, because the click before has closed the window.
            window.setVisible(c.shown);
            ui.okButton->click();
        }
        const QString left = c.passwordStays ? password : QString();
        EXPECT_EQ(ui.passwordEdit->text(), left);
        EXPECT_EQ(running.ftpSettings().password, left);
        EXPECT_EQ(running.ftpJob().password(), left);
        // One warning for two closes, or an empty list: the count 0 makes a list without entries.
        const QStringList said(c.saysUploadsStop ? 1 : 0, QStringLiteral("FTP-Transfer|") + warning);
        // The warning takes exactly one way, the box for a shown window and the signal for a
        // hidden one.
        EXPECT_EQ(boxes, c.shown ? said : QStringList{});
        EXPECT_EQ(unattended, c.shown ? QStringList{} : said);
        // Both sources are emptied for the next case, whose station would otherwise load this
        // password.
        qunsetenv("VORLINEX_FTP_PASSWORD");
        ASSERT_TRUE(clearFtpPassword());
    }
}

} // namespace
