// The Settings dialog with real widget events: its paired controls, the
// time-window and power options, and what OK and the close box do.

#include "app/station_window.h"
#include "gui/capture_toolbar.h"
#include "gui/settings_dialog.h"
#include "support/qt_printing.h"
#include "support/recording_power_actions.h"
#include "support/temp_station.h"
#include "support/wait_until.h"
#include "video/compressor_options.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>
#include <QWindow>

using namespace vorlinex;
using namespace vorlinex::test;

namespace {

class SettingsDialogPowerTest : public ::testing::Test {
protected:
    StationSettings settings;
    // The period the reboot timer was last given, in minutes.
    int rebootTimerMinutes = 0;
    QStringList messages;
    SettingsDialog dialog{settings, [this] { rebootTimerMinutes = settings.schedule.rebootMinutes; },
                          [this](const QString &text) { messages << text; }};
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
    EXPECT_EQ(rebootTimerMinutes, 90);
    EXPECT_EQ(settings.schedule.rebootMinutes, 90);

    dialog.AutoReboot_AdvCheckBox->click();
    EXPECT_EQ(
        messages,
        QStringList{QStringLiteral("Achtung, damit wird dieser Rechner nach Capture Start alle 90 Min. rebootet !!!")});
    dialog.AutoReboot_AdvCheckBox->click();
    EXPECT_EQ(messages.size(), 1) << "unchecking shows nothing";
    EXPECT_FALSE(settings.schedule.autoReboot);
}

TEST_F(SettingsDialogPowerTest, TimeWindowSwitchEnablesThePickersWhichSetTheWindow)
{
    EXPECT_FALSE(dialog.Von_TimePicker->isEnabled());
    dialog.Limit_AdvCheckBox->click();
    EXPECT_TRUE(settings.interval.useTimeWindow);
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
    rebootTimerMinutes = 0;
    settings.interval.motionTolerance = 0;
    settings.interval.motion = true;
    dialog.loadFromSettings();
    EXPECT_TRUE(dialog.AutoShutDown_AdvCheckBox->isChecked());
    EXPECT_TRUE(dialog.AutoReboot_AdvCheckBox->isChecked());
    EXPECT_TRUE(messages.isEmpty()) << "no warning for a stored restart option";
    EXPECT_EQ(rebootTimerMinutes, 180) << "the reboot timer follows the stored minutes";
    EXPECT_TRUE(settings.interval.motion) << "stored values are not changed by the dialog's rules";
}

class SettingsDialogLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialog.show();
        // No window manager runs under Xvfb to activate it.
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    // Presses Tab as a person does: the key goes to the control that has the focus.
    static QWidget *tab()
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget();
    }

    StationSettings settings;
    SettingsDialog dialog{settings, [] {}, [](const QString &) {}};
};

TEST_F(SettingsDialogLayoutTest, TabGoesDownThePageGroupByGroupAndEndsOnOk)
{
    dialog.mintime_AdvSpinEdit->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == dialog.mintime_AdvSpinEdit; }, 2000));
    EXPECT_EQ(tab(), dialog.OK_AdvGlassButton) << "from the last field of the page";

    auto *first = dialog.findChild<QRadioButton *>(QStringLiteral("Capture_AdvRadiobutton0"));
    first->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == first; }, 2000));
    QList<QWidget *> visited{first};
    while (visited.size() < 100 && visited.last() != dialog.OK_AdvGlassButton)
        visited << tab();
    ASSERT_EQ(visited.last(), dialog.OK_AdvGlassButton) << "OK is never reached";
    for (const QWidget *control : visited)
        EXPECT_EQ(qobject_cast<const QTabBar *>(control), nullptr) << "the tab header comes before OK";
    for (QAbstractSpinBox *field : dialog.findChildren<QAbstractSpinBox *>()) {
        if (field->isEnabled()) {
            EXPECT_TRUE(visited.contains(field)) << field->objectName().toStdString() << " is skipped";
        }
    }
    // One field of each group, in the order the groups are seen.
    const QList<QWidget *> groups{dialog.Reboot_advspinedit, dialog.Intervall_AdvSpinEdit, dialog.Sharpen_AdvSpinEdit,
                                  dialog.Videosize_AdvSpinEdit, dialog.mintime_AdvSpinEdit};
    for (qsizetype i = 1; i < groups.size(); ++i)
        EXPECT_LT(visited.indexOf(groups.at(i - 1)), visited.indexOf(groups.at(i)))
            << groups.at(i)->objectName().toStdString();
}

// The texts a field shows at the ends of its range.
QStringList extremeTexts(QAbstractSpinBox *field)
{
    const QSignalBlocker block(field);
    QStringList texts;
    if (auto *whole = qobject_cast<QSpinBox *>(field)) {
        const int kept = whole->value();
        for (int value : {whole->minimum(), whole->maximum()}) {
            whole->setValue(value);
            texts << whole->text();
        }
        whole->setValue(kept);
    } else if (auto *decimal = qobject_cast<QDoubleSpinBox *>(field)) {
        const double kept = decimal->value();
        for (double value : {decimal->minimum(), decimal->maximum()}) {
            decimal->setValue(value);
            texts << decimal->text();
        }
        decimal->setValue(kept);
    } else if (auto *time = qobject_cast<QTimeEdit *>(field)) {
        const QTime kept = time->time();
        for (QTime value : {time->minimumTime(), time->maximumTime()}) {
            time->setTime(value);
            texts << time->text();
        }
        time->setTime(kept);
    }
    return texts;
}

TEST_F(SettingsDialogLayoutTest, NumberFieldsAreNoWiderThanNeededAndShowTheirLongestValueWhole)
{
    const QList<QAbstractSpinBox *> fields = dialog.findChildren<QAbstractSpinBox *>();
    ASSERT_GE(fields.size(), 15);
    for (QAbstractSpinBox *field : fields) {
        SCOPED_TRACE(field->objectName().toStdString());
        EXPECT_LE(field->width(), 130) << "stretched across its row";
        const auto *edit = field->findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr);
        const QStringList texts = extremeTexts(field);
        ASSERT_EQ(texts.size(), 2);
        for (const QString &text : texts)
            // QLineEdit keeps two pixels free on either side of its text.
            EXPECT_LE(edit->fontMetrics().horizontalAdvance(text) + 4, edit->contentsRect().width())
                << "\"" << text.toStdString() << "\" does not fit";
    }
}

TEST(FileFilters, StationFiltersInQtForm)
{
    EXPECT_EQ(qtFileFilter(kCaptureVideoFileFilter), QStringLiteral("AVI Video (*.avi);;Alle(*.* (*.*)"));
    EXPECT_EQ(qtFileFilter(kVideoFileFilter), QStringLiteral("AVI File (*.avi)"));
    EXPECT_TRUE(
        qtFileFilter(kPictureFileFilter).startsWith(QStringLiteral("JPEG Bitmap (*.jpg);;GIF Bitmap (*.gif);;")));
}

// The dialog as the main window opens it.
class SettingsDialogInStationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir::setCurrent(station.path());
        station.write(QStringLiteral("vorlinex.ini"), "[Kamera]\r\nAddr=about:blank\r\n[Zeit]\r\nWert=5\r\n");
        window.setMessagePresenter([](const QString &) {});
        running.createOtherWindows();
        window.show();
        ASSERT_TRUE(waitUntil([this] { return window.preparationDone(); }, 30000)) << "the main window never got ready";
        dialog = window.findChild<SettingsDialog *>();
        ASSERT_NE(dialog, nullptr);
        button = window.controls().captureToolbar->controls().settingsButton;
    }

    // Opens the dialog as the main window's button does and runs `act` inside
    // it; fails when the dialog never opened, so `act` never ran.
    ::testing::AssertionResult withDialogOpen(const std::function<void()> &act)
    {
        // The button runs pending events before the dialog opens: wait until it is up.
        bool ran = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!dialog->isVisible())
                return;
            poll.stop();
            act();
            ran = true;
            if (dialog->isVisible())
                dialog->reject();
        });
        poll.start(20);
        button->click();
        if (!ran)
            return ::testing::AssertionFailure() << "the settings dialog never opened";
        return ::testing::AssertionSuccess();
    }

    TempStation station;
    RecordingPowerActions power;
    SystemClock clock;
    StationWindow running{station.programPath(), {}, power, clock};
    MainWindow &window = running.window;
    SettingsDialog *dialog = nullptr;
    QToolButton *button = nullptr;
};

TEST_F(SettingsDialogInStationTest, UnitSwitchChangesThePeriodAndTheMainWindowsField)
{
    QSpinBox *mainInterval = window.controls().captureToolbar->controls().intervalSpin;
    EXPECT_EQ(window.session().tickTimer().interval(), 300000);
    EXPECT_EQ(mainInterval->toolTip(), QStringLiteral("capture Intervall\rin Minuten"));
    ASSERT_TRUE(withDialogOpen([&] {
        QTest::mouseClick(dialog->SecMin_CheckBox, Qt::LeftButton);
        EXPECT_EQ(window.session().tickTimer().interval(), 5000);
        EXPECT_EQ(mainInterval->value(), 5);
        EXPECT_EQ(mainInterval->toolTip(), QStringLiteral("capture Intervall\rin Sekunden"));
        QTest::mouseClick(dialog->SecMin_CheckBox, Qt::LeftButton);
        EXPECT_EQ(window.session().tickTimer().interval(), 300000);
    }));
    mainInterval->setValue(7);
    EXPECT_EQ(window.session().tickTimer().interval(), 7 * 60000);
    ASSERT_TRUE(withDialogOpen(
        [&] { EXPECT_EQ(dialog->Intervall_AdvSpinEdit->value(), 7) << "both fields show one interval"; }));
}

TEST_F(SettingsDialogInStationTest, MotionThresholdAndSwitchKeepEachOtherAndTheMainWindowInStep)
{
    QCheckBox *mainSwitch = window.controls().captureToolbar->controls().motionCheck;
    ASSERT_TRUE(withDialogOpen([&] {
        dialog->Motion_AdvSpinEdit->setValue(3.0);
        EXPECT_TRUE(dialog->Motion_AdvCheckBox->isChecked());
        dialog->Motion_AdvSpinEdit->setValue(0.0);
        EXPECT_FALSE(dialog->Motion_AdvCheckBox->isChecked()) << "threshold 0 unchecks motion";
        QTest::mouseClick(dialog->Motion_AdvCheckBox, Qt::LeftButton);
        EXPECT_DOUBLE_EQ(dialog->Motion_AdvSpinEdit->value(), 0.5);
        EXPECT_TRUE(mainSwitch->isChecked());
    }));
    EXPECT_DOUBLE_EQ(window.settings().interval.motionTolerance, 0.5);
}

TEST_F(SettingsDialogInStationTest, PictureNameFillsAnEmptyUploadNameOnly)
{
    ASSERT_TRUE(withDialogOpen([&] {
        QLineEdit *field = dialog->AdvFileNameEdit1->edit();
        field->clear();
        QTest::keyClicks(field, QStringLiteral("cam.jpg"));
    }));
    EXPECT_EQ(window.settings().picture.pictureName, QStringLiteral("cam.jpg"));
    EXPECT_EQ(running.station.ftpSettings().fileName1, QStringLiteral("cam.jpg"))
        << "follows the name while it is typed";

    running.station.ftpSettings().fileName1 = QStringLiteral("/srv/upload.jpg");
    ASSERT_TRUE(withDialogOpen([&] { QTest::keyClicks(dialog->AdvFileNameEdit1->edit(), QStringLiteral("x")); }));
    EXPECT_EQ(running.station.ftpSettings().fileName1, QStringLiteral("/srv/upload.jpg"));
}

TEST_F(SettingsDialogInStationTest, SecondNameFieldFollowsItsSwitchButKeepsItsText)
{
    ASSERT_TRUE(withDialogOpen([&] {
        QTest::mouseClick(dialog->ZusCounter_CheckBox, Qt::LeftButton);
        EXPECT_TRUE(dialog->AdvFileNameEdit2->isEnabled());
        QTest::keyClicks(dialog->AdvFileNameEdit2->edit(), QStringLiteral("copy.jpg"));
        QTest::mouseClick(dialog->ZusCounter_CheckBox, Qt::LeftButton);
        EXPECT_FALSE(dialog->AdvFileNameEdit2->isEnabled());
        EXPECT_EQ(dialog->AdvFileNameEdit2->text(), QStringLiteral("copy.jpg"));
    }));
}

TEST_F(SettingsDialogInStationTest, OkWritesTheSettingsTheCloseBoxDoesNot)
{
    const QByteArray before = station.read(QStringLiteral("vorlinex.ini"));
    const auto *view = window.findChild<QWebEngineView *>();
    ASSERT_NE(view, nullptr);
    const QUrl page = view->url();
    const QString status = window.statusText(2);

    ASSERT_TRUE(withDialogOpen([&] { dialog->Quality_AdvSpinEdit->setValue(55); }));
    EXPECT_EQ(station.read(QStringLiteral("vorlinex.ini")), before) << "the close box keeps changes but writes nothing";
    EXPECT_EQ(window.settings().picture.jpegQuality, 55);

    ASSERT_TRUE(withDialogOpen([&] { QTest::mouseClick(dialog->OK_AdvGlassButton, Qt::LeftButton); }));
    EXPECT_TRUE(station.read(QStringLiteral("vorlinex.ini")).contains("JPG_Quality=55\r\n"));
    EXPECT_EQ(view->url(), page) << "the untouched web source is not reloaded";
    EXPECT_EQ(window.statusText(2), status);
}

// Clicks "Config" and, when the compressor's dialog opens, runs `act` in it;
// returns whether the dialog opened.
bool clickConfig(SettingsDialog &dialog, const std::function<void(QDialog &)> &act)
{
    bool opened = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *compressor = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!compressor || compressor == &dialog)
            return;
        poll.stop();
        opened = true;
        act(*compressor);
        if (compressor->isVisible())
            compressor->reject();
    });
    poll.start(20);
    QTest::mouseClick(dialog.AdvGlassButton1, Qt::LeftButton);
    QCoreApplication::processEvents();
    return opened;
}

bool staysOnTop(const QWidget &widget)
{
    return widget.windowFlags().testFlag(Qt::WindowStaysOnTopHint)
        || (widget.windowHandle() && widget.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(SettingsDialogInStationTest, ConfigSetsTheChosenMpeg4CompressorsQualityAndNothingForOthers)
{
    const QString file = station.file(kCompressorOptionsFileName);
    const int xvid = dialog->controls().compressorCombo->findText(QStringLiteral("Xvid MPEG-4 Codec"));
    ASSERT_GT(xvid, 0);
    ASSERT_TRUE(withDialogOpen([&] {
        dialog->controls().compressorCombo->setCurrentIndex(0);
        EXPECT_TRUE(dialog->AdvGlassButton1->isEnabled());
        EXPECT_FALSE(clickConfig(*dialog, [](QDialog &) {})) << "\"keine Kompression\" has nothing to set";
        EXPECT_FALSE(QFileInfo::exists(file));

        dialog->controls().compressorCombo->setCurrentIndex(xvid);
        bool onTopWhileOpen = true;
        EXPECT_TRUE(clickConfig(*dialog, [&](QDialog &compressor) {
            onTopWhileOpen = staysOnTop(*dialog);
            EXPECT_EQ(compressor.windowTitle(), QStringLiteral("Kompressor einstellen"));
            auto *name = compressor.findChild<QLabel *>(QStringLiteral("Compressor_Label"));
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text(), QStringLiteral("Xvid MPEG-4 Codec"));
            auto *quality = compressor.findChild<QSpinBox *>(QStringLiteral("Quality_SpinEdit"));
            ASSERT_NE(quality, nullptr);
            EXPECT_EQ(quality->value(), kDefaultCompressorQuality);
            quality->setValue(12);
            auto *buttons = compressor.findChild<QDialogButtonBox *>();
            ASSERT_NE(buttons, nullptr);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        }));
        EXPECT_FALSE(onTopWhileOpen) << "the compressor's dialog must not open behind the Settings dialog";
        EXPECT_TRUE(staysOnTop(*dialog)) << "the stay-on-top order is restored";
        EXPECT_TRUE(dialog->isVisible()) << "the Settings dialog stays open";
        EXPECT_EQ(loadCompressorOptions(file, QStringLiteral("xvid")).quality, 12);

        // Opened again it shows the stored quality; a cancelled change is not kept.
        EXPECT_TRUE(clickConfig(*dialog, [&](QDialog &compressor) {
            auto *quality = compressor.findChild<QSpinBox *>(QStringLiteral("Quality_SpinEdit"));
            ASSERT_NE(quality, nullptr);
            EXPECT_EQ(quality->value(), 12);
            quality->setValue(30);
        }));
        EXPECT_EQ(loadCompressorOptions(file, QStringLiteral("xvid")).quality, 12);
    }));
    EXPECT_EQ(window.settings().video.codec, xvid) << "recordings go on using the list's compressor";
}

} // namespace
