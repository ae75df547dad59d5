// The FTP window with a desktop secret store: a kept password lives there,
// not in the settings file.

#include "gui/ftp_window.h"
#include "settings/settings_file.h"
#include "ftp/secret_store.h"
#include "support/secret_service.h"
#include "support/temp_station.h"

#include "support/recording_host.h"
#include <gtest/gtest.h>

#include <QCheckBox>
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
    StationSettings settings;
    PowerRequests power;
    vorlinex::test::RecordingHost host;
    SystemClock clock;
    FtpSettings ftp;
    CaptureSession session{settings, ftp, power, host, clock};
    auto storedInFile = [&] {
        FtpSettings stored;
        RW_Ini(stored, ini, true);
        return stored.password;
    };

    {
        TFtp_Form window(ftp, ini, session, host);
        window.PW_AdvCheckBox->click();
        window.Password_AdvEdit->setText(QStringLiteral("geheim"));
        emit window.Password_AdvEdit->textEdited(window.Password_AdvEdit->text());
        window.AdvGlassButton1->click();
    }
    EXPECT_TRUE(storedInFile().isEmpty());
    EXPECT_EQ(lookupFtpPassword().password, std::optional<QString>(QStringLiteral("geheim")));

    ftp = FtpSettings{};
    TFtp_Form restarted(ftp, ini, session, host);
    EXPECT_EQ(restarted.Password_AdvEdit->text(), QStringLiteral("geheim"));
    EXPECT_EQ(restarted.job().FtpPassword, QStringLiteral("geheim"));

    restarted.PW_AdvCheckBox->click();
    restarted.AdvGlassButton1->click();
    EXPECT_EQ(lookupFtpPassword().password, std::nullopt);
    EXPECT_TRUE(storedInFile().isEmpty());
}

} // namespace
