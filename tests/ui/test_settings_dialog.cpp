// The Settings dialog's time-window and power options: their chained rules
// and what they change in the settings model.

#include "ui/settings_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>

using namespace vorlinex;

namespace {

class SettingsDialogPowerTest : public ::testing::Test {
protected:
    StationSettings settings;
    QTimer rebootTimer;
    QStringList messages;
    TTool_Form dialog{settings, rebootTimer, [this](const QString &text) { messages << text; }};
};

TEST_F(SettingsDialogPowerTest, ShutdownAndStandbyExcludeEachOtherAndStandbyGuardsTheRestartAfterStart)
{
    dialog.AutoShutDown_AdvCheckBox->click();
    EXPECT_TRUE(settings.schedule.autoShutdown);
    EXPECT_FALSE(dialog.AutoRebootStart_AdvCheckBox->isEnabled());

    dialog.AutoStandby_AdvCheckBox->click();
    EXPECT_TRUE(settings.schedule.autoStandby);
    EXPECT_FALSE(settings.schedule.autoShutdown) << "standby unchecks shutdown";
    EXPECT_FALSE(dialog.AutoShutDown_AdvCheckBox->isChecked());
    EXPECT_TRUE(dialog.AutoRebootStart_AdvCheckBox->isEnabled());

    dialog.AutoRebootStart_AdvCheckBox->click();
    EXPECT_TRUE(settings.schedule.autoRebootStart);

    dialog.AutoShutDown_AdvCheckBox->click();
    EXPECT_TRUE(settings.schedule.autoShutdown);
    EXPECT_FALSE(settings.schedule.autoStandby) << "shutdown unchecks standby";
    EXPECT_FALSE(settings.schedule.autoRebootStart) << "through standby's rule, the restart after start goes too";
    EXPECT_FALSE(dialog.AutoRebootStart_AdvCheckBox->isEnabled());
}

TEST_F(SettingsDialogPowerTest, PeriodicRestartWarnsWithItsMinutesAndSetsTheTimer)
{
    dialog.Reboot_advspinedit->setValue(90);
    EXPECT_EQ(rebootTimer.interval(), 90 * 60000);
    EXPECT_EQ(settings.schedule.rebootMinutes, 90);

    dialog.AutoReboot_AdvCheckBox->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Achtung, damit wird dieser Rechner nach Capture Start alle 90 Min. rebootet !!!")});
    dialog.AutoReboot_AdvCheckBox->click();
    EXPECT_EQ(messages.size(), 1) << "unchecking shows nothing";
    EXPECT_FALSE(settings.schedule.autoReboot);
}

TEST_F(SettingsDialogPowerTest, TimeWindowSwitchEnablesThePickersWhichSetTheWindow)
{
    EXPECT_FALSE(dialog.Von_TimePicker->isEnabled());
    dialog.Limit_AdvCheckBox->click();
    EXPECT_TRUE(settings.interval.limit);
    EXPECT_TRUE(dialog.Von_TimePicker->isEnabled());
    EXPECT_TRUE(dialog.Bis_TimePicker->isEnabled());
    dialog.Von_TimePicker->setTime(QTime(6, 30, 0));
    dialog.Bis_TimePicker->setTime(QTime(20, 15, 5));
    EXPECT_EQ(settings.schedule.from, QTime(6, 30, 0));
    EXPECT_EQ(settings.schedule.to, QTime(20, 15, 5));
}

TEST_F(SettingsDialogPowerTest, LoadingFromTheSettingsRunsNoRules)
{
    settings.schedule.autoShutdown = true;
    settings.schedule.autoReboot = true;
    settings.schedule.rebootMinutes = 180;
    dialog.loadFromSettings();
    EXPECT_TRUE(dialog.AutoShutDown_AdvCheckBox->isChecked());
    EXPECT_TRUE(dialog.AutoReboot_AdvCheckBox->isChecked());
    EXPECT_TRUE(messages.isEmpty()) << "no warning for a stored restart option";
    EXPECT_EQ(rebootTimer.interval(), 10800000);
}

} // namespace
