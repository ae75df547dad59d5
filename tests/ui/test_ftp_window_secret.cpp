// The FTP window with a desktop secret store: a kept password lives there,
// not in the settings file.

#include "app/station.h"
#include "ftp/secret_store.h"
#include "gui/ftp_window.h"
#include "settings/settings_file.h"
#include "support/recording_power_actions.h"
#include "support/secret_service.h"
#include "support/temp_station.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

using namespace vorlinex;

namespace {

TEST(FtpWindowSecretStoreTest, KeptPasswordGoesToTheStoreAndLeavesItWhenNoLongerKept)
{
    qunsetenv("VORLINEX_FTP_PASSWORD");
    qunsetenv("VORLINEX_FTP_PASSWORD_FILE");
    vorlinex::test::SecretService service;
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    vorlinex::test::TempStation station;
    const QString ini = settingsFilePath(station.programPath());
    vorlinex::test::RecordingPowerActions power;
    SystemClock clock;
    auto storedInFile = [&] {
        FtpSettings stored;
        EXPECT_TRUE(QFile::exists(ini)) << "the settings file was never written";
        EXPECT_EQ(readSettingsFile(stored, ini), std::nullopt);
        return stored.password;
    };

    {
        Station first(station.programPath(), {}, power, clock);
        FtpWindow window(first.ftpSettings(), first.ftpStore(), first.ftpJob());
        const FtpWindow::Controls &ui = window.controls();
        ui.keepPasswordCheck->click();
        ui.passwordEdit->setText(QStringLiteral("geheim"));
        emit ui.passwordEdit->textEdited(ui.passwordEdit->text());
        ui.okButton->click();
    }
    EXPECT_TRUE(storedInFile().isEmpty());
    EXPECT_EQ(lookupFtpPassword().password, std::optional<QString>(QStringLiteral("geheim")));

    Station again(station.programPath(), {}, power, clock);
    FtpWindow restarted(again.ftpSettings(), again.ftpStore(), again.ftpJob());
    EXPECT_EQ(restarted.controls().passwordEdit->text(), QStringLiteral("geheim"));
    EXPECT_EQ(again.ftpJob().password(), QStringLiteral("geheim"));

    restarted.controls().keepPasswordCheck->click();
    restarted.controls().okButton->click();
    EXPECT_EQ(lookupFtpPassword().password, std::nullopt);
    EXPECT_TRUE(storedInFile().isEmpty());
}

} // namespace
