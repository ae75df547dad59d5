// The Settings dialog with real widget events: its paired controls, the
// time-window and power options, the key each control stands for, and what
// OK and the close box do.

#include "app/station_window.h"
#include "gui/capture_toolbar.h"
#include "gui/settings_dialog.h"
#include "settings/settings_file.h"
#include "support/qt_printing.h"
#include "support/recording_power_actions.h"
#include "support/temp_station.h"
#include "support/wait_until.h"
#include "video/compressor_options.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>
#include <QWindow>

#include <functional>
#include <tuple>
#include <utility>
#include <vector>

using namespace vorlinex;
using namespace vorlinex::test;

namespace {

// Runs the dialog on bare settings, without a main window. Two callbacks stand in for the station:
// one records the period handed to the reboot timer, the other collects the warnings. The tests
// compare the widgets with the settings object, which the dialog changes as soon as a control
// changes.
class SettingsDialogPowerTest : public ::testing::Test {
protected:
    StationSettings settings;
    // The period the reboot timer was last given, in minutes.
    int rebootTimerMinutes = 0;
    QStringList messages;
    // The settings must be declared before the dialog, which is constructed with them. The first
    // callback reads rebootMinutes at the moment it is called, so a test sees the new period only
    // if the dialog stored it before calling.
    SettingsDialog dialog{settings, [this] { rebootTimerMinutes = settings.schedule.rebootMinutes; },
                          [this](const TranslatedText &text) { messages << text.shown; }};
};

// The steps build on each other. Shutdown is switched on first, standby then replaces it and frees
// the restart option, and finally shutdown takes standby's place again and must clear that option
// as well.
TEST_F(SettingsDialogPowerTest, ShutdownAndStandbyExcludeEachOtherAndStandbyGuardsTheRestartAfterStart)
{
    dialog.controls().autoShutdownCheck->click();
    EXPECT_TRUE(settings.schedule.autoShutdown);
    EXPECT_FALSE(dialog.controls().rebootAfterStartCheck->isEnabled());

    dialog.controls().autoStandbyCheck->click();
    EXPECT_TRUE(settings.schedule.autoStandby);
    EXPECT_FALSE(settings.schedule.autoShutdown) << "standby unchecks shutdown";
    EXPECT_FALSE(dialog.controls().autoShutdownCheck->isChecked());
    EXPECT_TRUE(dialog.controls().rebootAfterStartCheck->isEnabled());

    // Possible only while standby is on. It sets up the last step, where the option has to be
    // cleared along with standby.
    dialog.controls().rebootAfterStartCheck->click();
    EXPECT_TRUE(settings.schedule.autoRebootStart);

    dialog.controls().autoShutdownCheck->click();
    EXPECT_TRUE(settings.schedule.autoShutdown);
    EXPECT_FALSE(settings.schedule.autoStandby) << "shutdown unchecks standby";
    EXPECT_FALSE(settings.schedule.autoRebootStart) << "through standby's rule, the restart after start goes too";
    EXPECT_FALSE(dialog.controls().rebootAfterStartCheck->isEnabled());
}

TEST_F(SettingsDialogPowerTest, PeriodicRestartWarnsWithItsMinutesAndSetsTheTimer)
{
    // The minutes are set first because the warning quotes them: 90 here gives "alle 90 Min." in
    // the message below.
    dialog.controls().rebootMinutesSpin->setValue(90);
    EXPECT_EQ(rebootTimerMinutes, 90);
    EXPECT_EQ(settings.schedule.rebootMinutes, 90);

    dialog.controls().periodicRebootCheck->click();
    EXPECT_EQ(
        messages,
        QStringList{QStringLiteral("Achtung, damit wird dieser Rechner nach Capture Start alle 90 Min. rebootet !!!")});
    // The second click unchecks the box again. The count stays at the one message from the first
    // click, and the stored option goes back to false.
    dialog.controls().periodicRebootCheck->click();
    EXPECT_EQ(messages.size(), 1) << "unchecking shows nothing";
    EXPECT_FALSE(settings.schedule.autoReboot);
}

// The pickers start disabled and become usable with the switch. Their times reach the settings at
// once, without OK being pressed.
TEST_F(SettingsDialogPowerTest, TimeWindowSwitchEnablesThePickersWhichSetTheWindow)
{
    EXPECT_FALSE(dialog.controls().windowStartEdit->isEnabled());
    dialog.controls().timeWindowCheck->click();
    EXPECT_TRUE(settings.interval.useTimeWindow);
    EXPECT_TRUE(dialog.controls().windowStartEdit->isEnabled());
    EXPECT_TRUE(dialog.controls().windowEndEdit->isEnabled());
    dialog.controls().windowStartEdit->setTime(QTime(6, 30, 0));
    dialog.controls().windowEndEdit->setTime(QTime(20, 15, 5));
    EXPECT_EQ(settings.schedule.from, QTime(6, 30, 0));
    EXPECT_EQ(settings.schedule.to, QTime(20, 15, 5));
}

TEST_F(SettingsDialogPowerTest, LoadingFromTheSettingsRunsNoRules)
{
    // Each value would set off a rule if it were entered by hand: the restart option shows a
    // warning, and a motion threshold of 0 switches motion off. Loading has to show the values
    // without these side effects.
    settings.schedule.autoShutdown = true;
    settings.schedule.autoReboot = true;
    settings.schedule.rebootMinutes = 180;
    // Cleared so that the 180 expected below can only come from loadFromSettings().
    rebootTimerMinutes = 0;
    settings.interval.motionTolerance = 0;
    settings.interval.motion = true;
    dialog.loadFromSettings();
    EXPECT_TRUE(dialog.controls().autoShutdownCheck->isChecked());
    EXPECT_TRUE(dialog.controls().periodicRebootCheck->isChecked());
    EXPECT_TRUE(messages.isEmpty()) << "no warning for a stored restart option";
    EXPECT_EQ(rebootTimerMinutes, 180) << "the reboot timer follows the stored minutes";
    EXPECT_TRUE(settings.interval.motion) << "stored values are not changed by the dialog's rules";
}

class SettingsDialogLayoutTest : public ::testing::Test {
protected:
    // The tests send keys to the focused widget and ask for visibility, so the dialog has to be
    // shown and active first. A failed ASSERT in SetUp() keeps the test body from running.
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
        // Some widget must have the focus before this is called. The focus is asked for again
        // after the key, as the key press has moved it by then.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget();
    }

    StationSettings settings;
    // The callbacks do nothing, since these tests look at focus, visibility and widths.
    SettingsDialog dialog{settings, [] {}, [](const TranslatedText &) {}};
};

// Checks the tab order in two parts: the step from the page's last field to OK, and then the whole
// way from the first source button. The walk is recorded in a list, and positions in that list
// give the order of the groups.
TEST_F(SettingsDialogLayoutTest, TabGoesDownThePageGroupByGroupAndEndsOnOk)
{
    dialog.controls().minSecondsAfterMotionSpin->setFocus();
    // The focus change is waited for, since the first tab() sends its key to whatever has the
    // focus at that moment.
    ASSERT_TRUE(
        waitUntil([&] { return QApplication::focusWidget() == dialog.controls().minSecondsAfterMotionSpin; }, 2000));
    EXPECT_EQ(tab(), dialog.controls().okButton) << "from the last field of the page";

    QAbstractButton *first = dialog.controls().sourceGroup->button(0);
    first->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == first; }, 2000));
    QList<QWidget *> visited{first};
    // The limit of 100 ends the walk if the focus runs in a circle that leaves OK out. The ASSERT
    // after the loop then reports it.
    while (visited.size() < 100 && visited.last() != dialog.controls().okButton)
        visited << tab();
    ASSERT_EQ(visited.last(), dialog.controls().okButton) << "OK is never reached";
    for (const QWidget *control : visited)
        EXPECT_EQ(qobject_cast<const QTabBar *>(control), nullptr) << "the tab header comes before OK";
    // QAbstractSpinBox covers the whole-number, decimal and time fields alike. Disabled fields are
    // left out because Tab passes over them.
    for (QAbstractSpinBox *field : dialog.findChildren<QAbstractSpinBox *>()) {
        if (field->isEnabled()) {
            EXPECT_TRUE(visited.contains(field)) << field->toolTip().toStdString() << " is skipped";
        }
    }
    // One field of each group, in the order the groups are seen.
    const QList<QWidget *> groups{dialog.controls().rebootMinutesSpin, dialog.controls().intervalSpin,
                                  dialog.controls().sharpenStrengthSpin, dialog.controls().clipMinutesSpin,
                                  dialog.controls().minSecondsAfterMotionSpin};
    // Compares each group's field with the one before it, so the five fields must have been
    // visited in exactly this order, though other controls may lie between them.
    for (qsizetype i = 1; i < groups.size(); ++i)
        EXPECT_LT(visited.indexOf(groups.at(i - 1)), visited.indexOf(groups.at(i)))
            << groups.at(i)->toolTip().toStdString();
}

// The note beside the compressor list shows while either video's name is
// recorded as H.264, whether typed or loaded from the settings.
TEST_F(SettingsDialogLayoutTest, TheH264NoteShowsWhileAVideosNameEndsInMp4OrMkv)
{
    const SettingsDialog::Controls &ui = dialog.controls();
    EXPECT_EQ(ui.h264NoteLabel->text(),
              QStringLiteral("Für .mp4 und .mkv wird H.264 geschrieben; die Kompressor-Wahl gilt nur für AVI."));
    struct Case {
        const char *clip;
        const char *captureVideo;
        bool typed; // else loaded from the settings
        bool shown;
    };
    // The last extension decides, in any mix of capitals: "zeitraffer.MKV" shows the note, while
    // "clip.mp4.avi" does not. One matching name out of the two is enough. The final row loads two
    // AVI names after a row that showed the note, so loading must also be able to hide it.
    const Case cases[] = {
        {"cap.avi", "capvideo.avi", true, false},  {"clip.mp4", "capvideo.avi", true, true},
        {"cap.avi", "zeitraffer.MKV", true, true}, {"clip.mp4.avi", "clip.mkv.jpg", true, false},
        {"clip.Mp4", "clip.mkv", true, true},      {"cap.avi", "capvideo.mkv", false, true},
        {"cap.avi", "capvideo.avi", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.clip) + " " + c.captureVideo);
        // Both recordings are switched on in every case, so that the names alone make the
        // difference. The switches reach the dialog through loadFromSettings() in either branch.
        settings.video.recordSourceVideo = true;
        settings.recordCaptureVideo = true;
        if (c.typed) {
            dialog.loadFromSettings();
            for (auto [field, name] :
                 {std::pair(ui.videoNameEdit, c.clip), std::pair(ui.captureVideoNameEdit, c.captureVideo)}) {
                // Selecting the old text makes the first key replace it. The rest of the name
                // arrives key by key, as when a person types it, so the note has to follow each
                // change.
                field->edit()->selectAll();
                QTest::keyClicks(field->edit(), QString::fromLatin1(name));
                EXPECT_EQ(field->text(), QString::fromLatin1(name));
            }
        } else {
            settings.picture.videoName = QString::fromLatin1(c.clip);
            settings.picture.captureVideoName = QString::fromLatin1(c.captureVideo);
            dialog.loadFromSettings();
        }
        // isVisible() is true only while the parents are visible too, which is why the dialog was
        // shown in SetUp().
        EXPECT_EQ(ui.h264NoteLabel->isVisible(), c.shown);
    }
}

// The texts a field shows at the ends of its range.
QStringList extremeTexts(QAbstractSpinBox *field)
{
    // Setting the extremes would otherwise run the dialog's rules and change its settings. With
    // signals blocked and the old value put back at the end of each branch, the field is left as
    // it was found.
    const QSignalBlocker block(field);
    QStringList texts;
    // The common base class has no value or range of its own, so each kind of field is handled
    // through its own type. A whole-number field from 1 to 100, for example, gives the texts for 1
    // and for 100.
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
    // A field of another kind gives an empty list, which the caller's check for two texts reports.
    return texts;
}

// Holds the fields between two limits: at most 130 pixels wide, so that they do not stretch with
// the row, yet wide enough for the text at either end of their range.
TEST_F(SettingsDialogLayoutTest, NumberFieldsAreNoWiderThanNeededAndShowTheirLongestValueWhole)
{
    const QList<QAbstractSpinBox *> fields = dialog.findChildren<QAbstractSpinBox *>();
    // Makes sure that the search really found the dialog's fields. With an empty list the loop
    // would check nothing.
    ASSERT_GE(fields.size(), 15);
    for (QAbstractSpinBox *field : fields) {
        SCOPED_TRACE(field->toolTip().toStdString());
        EXPECT_LE(field->width(), 130) << "stretched across its row";
        // A spin box draws its text in an inner line edit. The room for the text is measured
        // there, without the frame and the arrow buttons.
        const auto *edit = field->findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr);
        const QStringList texts = extremeTexts(field);
        ASSERT_EQ(texts.size(), 2);
        // Both ends are measured because the smallest value can have the longer text, as -100 does
        // beside 100. A text 40 pixels wide needs 44 pixels of room in the line edit.
        for (const QString &text : texts)
            // QLineEdit keeps two pixels free on either side of its text.
            EXPECT_LE(edit->fontMetrics().horizontalAdvance(text) + 4, edit->contentsRect().width())
                << "\"" << text.toStdString() << "\" does not fit";
    }
}

// The dialog against the settings file, the keys named as the file has them:
// each control stands for its own key, and each number field offers the range
// its key is clamped to when the file is read.
class SettingsDialogKeysTest : public ::testing::Test {
protected:
    // The settings written from scratch to a file of that name.
    QByteArray written(const QString &name)
    {
        const QString path = station.file(name);
        // Without a file to start from, each call writes the same keys on the same lines, which
        // changedKeys() depends on.
        QFile::remove(path);
        // An empty optional means that the file was written; otherwise it holds the error.
        EXPECT_EQ(writeSettingsFile(settings, path), std::nullopt);
        return station.read(name);
    }

    // The order matters: the dialog is constructed with the settings, and ui refers to the
    // dialog's own controls.
    TempStation station;
    StationSettings settings;
    SettingsDialog dialog{settings, [] {}, [](const TranslatedText &) {}};
    const SettingsDialog::Controls &ui = dialog.controls();
};

// "Section/Key=value" for every line of `after` that differs from `before`;
// files written from scratch hold the same keys on the same lines.
QStringList changedKeys(const QByteArray &before, const QByteArray &after)
{
    const QList<QByteArray> old = before.split('\n');
    const QList<QByteArray> now = after.split('\n');
    // Line-by-line comparison makes sense only for files of equal length. The text returned here
    // matches no expected key, so the calling test fails and shows it.
    if (old.size() != now.size())
        return {QStringLiteral("a different number of lines")};
    QStringList changed;
    QString section;
    for (qsizetype i = 0; i < now.size(); ++i) {
        // The text is decoded as Latin-1, which the ä in "Gerät" needs. trimmed() takes off the
        // carriage return that splitting at the line feed leaves behind.
        const QString line = QString::fromLatin1(now.at(i)).trimmed();
        // Section lines are remembered and not compared. "[Bild]" has six characters, so mid(1, 4)
        // gives "Bild", and a changed line "Sharp=1" below it is reported as "Bild/Sharp=1".
        if (line.startsWith(QLatin1Char('[')))
            section = line.mid(1, line.size() - 2);
        else if (now.at(i) != old.at(i))
            changed << section + QLatin1Char('/') + line;
    }
    return changed;
}

// Goes through the controls one at a time: defaults are loaded, the file is written, one control
// is changed and the file is written again. The difference between the two files must be exactly
// the keys listed for that control.
TEST_F(SettingsDialogKeysTest, EachControlWritesItsOwnKeyAndNoOther)
{
    // The format and compressor cases select index 1, so both lists need at least two entries.
    ui.formatList->addItems({QStringLiteral("YUY2 640x480"), QStringLiteral("MJPG 1280x720")});
    ASSERT_GE(ui.compressorCombo->count(), 2);
    using Controls = SettingsDialog::Controls;
    struct Case {
        std::function<void(const Controls &)> change;
        QStringList keys;
    };
    // toggle() flips a box even while it is disabled, where click() would do nothing; the restart
    // after start depends on this, as it is enabled only with standby. An expected 0, as for
    // Program/Hide, means the option is on by default. The two motion cases list two keys because
    // switch and threshold move together: switching on raises the threshold to 0.5, and a
    // threshold of 7.5 switches motion on. The file writes decimals with a comma.
    const std::vector<Case> cases = {
        {[](const Controls &c) { c.sourceGroup->button(2)->click(); }, {QStringLiteral("Capture/Gerät=2")}},
        {[](const Controls &c) { c.hideWhileCapturingCheck->toggle(); }, {QStringLiteral("Program/Hide=0")}},
        {[](const Controls &c) { c.languageCombo->setCurrentIndex(1); }, {QStringLiteral("Program/Language=en")}},
        {[](const Controls &c) { c.languageCombo->setCurrentIndex(2); }, {QStringLiteral("Program/Language=system")}},
        {[](const Controls &c) { c.timeWindowCheck->toggle(); }, {QStringLiteral("Zeit/Limit=1")}},
        {[](const Controls &c) { c.windowStartEdit->setTime(QTime(6, 30, 0)); }, {QStringLiteral("Time/von=06:30:00")}},
        {[](const Controls &c) { c.windowEndEdit->setTime(QTime(20, 15, 5)); }, {QStringLiteral("Time/bis=20:15:05")}},
        {[](const Controls &c) { c.autoShutdownCheck->toggle(); }, {QStringLiteral("ShutDown/Auto=1")}},
        {[](const Controls &c) { c.autoStandbyCheck->toggle(); }, {QStringLiteral("Standby/Auto=1")}},
        {[](const Controls &c) { c.periodicRebootCheck->toggle(); }, {QStringLiteral("ReBoot/Auto=1")}},
        {[](const Controls &c) { c.rebootMinutesSpin->setValue(90); }, {QStringLiteral("ReBoot/Min=90")}},
        {[](const Controls &c) { c.rebootAfterStartCheck->toggle(); }, {QStringLiteral("RebootbyStart/Auto=1")}},
        {[](const Controls &c) { c.pictureNameEdit->edit()->setText(QStringLiteral("cam.jpg")); },
         {QStringLiteral("Bild/Name=cam.jpg")}},
        {[](const Controls &c) { c.stampedCopyNameEdit->edit()->setText(QStringLiteral("copy.jpg")); },
         {QStringLiteral("Bild/Name1=copy.jpg")}},
        {[](const Controls &c) { c.stampedCopyCheck->toggle(); }, {QStringLiteral("Bild/ZusCounter=1")}},
        {[](const Controls &c) { c.fileCounterCheck->toggle(); }, {QStringLiteral("Bild/Counter=1")}},
        {[](const Controls &c) { c.intervalSpin->setValue(30); }, {QStringLiteral("Zeit/Wert=30")}},
        {[](const Controls &c) { c.intervalInSecondsCheck->toggle(); }, {QStringLiteral("Zeit/SecMin=1")}},
        {[](const Controls &c) { c.jpegQualitySpin->setValue(55); }, {QStringLiteral("Bild/JPG_Quality=55")}},
        {[](const Controls &c) { c.recordCaptureVideoCheck->toggle(); }, {QStringLiteral("Capture/Video=1")}},
        {[](const Controls &c) { c.captureVideoNameEdit->edit()->setText(QStringLiteral("zeitraffer.avi")); },
         {QStringLiteral("Bild/CapVideo=zeitraffer.avi")}},
        {[](const Controls &c) { c.sharpenCheck->toggle(); }, {QStringLiteral("Bild/Sharp=1")}},
        {[](const Controls &c) { c.sharpenStrengthSpin->setValue(7); }, {QStringLiteral("Bild/Sharpwidth=7")}},
        {[](const Controls &c) { c.softFrameCheck->toggle(); }, {QStringLiteral("Bild/Softframe=1")}},
        {[](const Controls &c) { c.softFrameWidthSpin->setValue(12); }, {QStringLiteral("Bild/Softwidth=12")}},
        {[](const Controls &c) { c.softFrameInwardCheck->toggle(); }, {QStringLiteral("Bild/Inner=0")}},
        {[](const Controls &c) { c.softFrameOffsetXSpin->setValue(-3); }, {QStringLiteral("Bild/XSoftVers=-3")}},
        {[](const Controls &c) { c.softFrameOffsetYSpin->setValue(4); }, {QStringLiteral("Bild/YSoftVers=4")}},
        {[](const Controls &c) { c.maskCheck->toggle(); }, {QStringLiteral("Mask/Inuse=1")}},
        {[](const Controls &c) { c.maskBlurSpin->setValue(17); }, {QStringLiteral("Mask/Value=17")}},
        {[](const Controls &c) { c.gammaCheck->toggle(); }, {QStringLiteral("Bild/Gamma=1")}},
        {[](const Controls &c) { c.gammaFactorSpin->setValue(3.0); }, {QStringLiteral("Bild/Gammawidth=3")}},
        {[](const Controls &c) { c.autoWhiteBalanceCheck->toggle(); }, {QStringLiteral("Bild/AutoWhite=1")}},
        {[](const Controls &c) { c.twoLineStampCheck->toggle(); }, {QStringLiteral("Text/Zweiz=1")}},
        {[](const Controls &c) { c.formatList->setCurrentRow(1); }, {QStringLiteral("Video/Format=1")}},
        {[](const Controls &c) { c.compressorCombo->setCurrentIndex(1); }, {QStringLiteral("Video/Codec=1")}},
        {[](const Controls &c) { c.videoNameEdit->edit()->setText(QStringLiteral("clip.avi")); },
         {QStringLiteral("Bild/Video=clip.avi")}},
        {[](const Controls &c) { c.recordSourceVideoCheck->toggle(); }, {QStringLiteral("Video/AVI=1")}},
        {[](const Controls &c) { c.clipMinutesSpin->setValue(0); }, {QStringLiteral("Video/Size=0")}},
        {[](const Controls &c) { c.framesPerSecondSpin->setValue(25); }, {QStringLiteral("Video/Frames=25")}},
        {[](const Controls &c) { c.dateTimeInVideoCheck->toggle(); }, {QStringLiteral("DateTime/Video=0")}},
        {[](const Controls &c) { c.motionCheck->toggle(); },
         {QStringLiteral("Zeit/Motion=1"), QStringLiteral("Zeit/Motiontoleranz=0,5")}},
        {[](const Controls &c) { c.motionThresholdSpin->setValue(7.5); },
         {QStringLiteral("Zeit/Motion=1"), QStringLiteral("Zeit/Motiontoleranz=7,5")}},
        {[](const Controls &c) { c.minSecondsAfterMotionSpin->setValue(9); }, {QStringLiteral("Video/minSize=9")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys.join(QLatin1Char(' ')).toStdString());
        // The defaults are assigned into the existing object, because the dialog works on that
        // one. Loading then brings the widgets back, so no case inherits the change of the one
        // before.
        settings = StationSettings{};
        dialog.loadFromSettings();
        const QByteArray before = written(QStringLiteral("before.ini"));
        c.change(ui);
        // The whole list is compared, so a second key that changed by accident fails the case just
        // as a missing one does.
        EXPECT_EQ(changedKeys(before, written(QStringLiteral("after.ini"))), c.keys);
    }
}

// The stored language as the dialog shows it, under the names a person reads.
TEST_F(SettingsDialogKeysTest, LanguageListShowsTheStoredChoice)
{
    const std::pair<LanguageChoice, const char *> cases[] = {{LanguageChoice::German, "Deutsch"},
                                                             {LanguageChoice::English, "English"},
                                                             {LanguageChoice::System, "Systemsprache"}};
    for (const auto &[choice, shown] : cases) {
        SCOPED_TRACE(shown);
        settings.language = choice;
        dialog.loadFromSettings();
        EXPECT_EQ(ui.languageCombo->currentText(), QString::fromUtf8(shown));
        // Selecting the entry while loading must not write a different choice back to the
        // settings.
        EXPECT_EQ(settings.language, choice);
    }
}

// Stores a value far below and one far above the range of each key, reads the file and loads the
// dialog. The field must offer the listed range and show its nearer end.
TEST_F(SettingsDialogKeysTest, EachNumberFieldOffersTheRangeItsKeyIsClampedTo)
{
    struct Case {
        QAbstractSpinBox *field;
        const char *section;
        const char *key;
        double minimum;
        double maximum;
    };
    // The limits are doubles so that one table can serve the whole-number and the decimal fields.
    const std::vector<Case> cases = {
        {ui.rebootMinutesSpin, "ReBoot", "Min", 1, 1450},
        {ui.intervalSpin, "Zeit", "Wert", 1, 10000},
        {ui.jpegQualitySpin, "Bild", "JPG_Quality", 1, 100},
        {ui.sharpenStrengthSpin, "Bild", "Sharpwidth", 1, 100},
        {ui.softFrameWidthSpin, "Bild", "Softwidth", 2, 100},
        {ui.softFrameOffsetXSpin, "Bild", "XSoftVers", -100, 100},
        {ui.softFrameOffsetYSpin, "Bild", "YSoftVers", -100, 100},
        {ui.maskBlurSpin, "Mask", "Value", 1, 200},
        {ui.gammaFactorSpin, "Bild", "Gammawidth", 0.2, 5.0},
        {ui.clipMinutesSpin, "Video", "Size", 0, 150},
        {ui.framesPerSecondSpin, "Video", "Frames", 1, 25},
        {ui.motionThresholdSpin, "Zeit", "Motiontoleranz", 0, 90},
        {ui.minSecondsAfterMotionSpin, "Video", "minSize", 1, 600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // Both numbers lie outside every range in the table. For the reboot minutes, -99999 has to
        // come out as 1 and 99999 as 1450.
        for (const auto &[stored, shown] : {std::pair{"-99999", c.minimum}, std::pair{"99999", c.maximum}}) {
            // The file is written anew with this single key, so the other settings keep their
            // defaults.
            station.write(QStringLiteral("vorlinex.ini"),
                          QByteArray("[") + c.section + "]\r\n" + c.key + "=" + stored + "\r\n");
            // Reading starts from defaults, so nothing from the previous round is left in the
            // settings.
            settings = StationSettings{};
            ASSERT_EQ(readSettingsFile(settings, settingsFilePath(station.programPath()), station.programPath()),
                      std::nullopt);
            dialog.loadFromSettings();
            double minimum = 0, maximum = 0, value = 0;
            // The two kinds of field share no accessors for range and value, so each is read
            // through its own type into the same three doubles.
            if (auto *whole = qobject_cast<QSpinBox *>(c.field))
                std::tie(minimum, maximum, value) = std::tuple(whole->minimum(), whole->maximum(), whole->value());
            else if (auto *decimal = qobject_cast<QDoubleSpinBox *>(c.field))
                std::tie(minimum, maximum, value) =
                    std::tuple(decimal->minimum(), decimal->maximum(), decimal->value());
            EXPECT_DOUBLE_EQ(minimum, c.minimum);
            EXPECT_DOUBLE_EQ(maximum, c.maximum);
            EXPECT_DOUBLE_EQ(value, shown) << "stored " << stored;
        }
    }
}

// Qt expects the patterns in parentheses after each description and two semicolons between
// filters. The long picture filter is compared by its beginning only.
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
    // Writes the settings file, brings the main window up and then fetches the dialog that belongs
    // to it. The tests therefore act on the same dialog the toolbar button opens. The fatal checks
    // stop a test before it can use a null dialog.
    void SetUp() override
    {
        QDir::setCurrent(station.path());
        // The interval of 5 is the starting point for the timer checks. With no unit given it
        // counts in minutes.
        station.write(QStringLiteral("vorlinex.ini"), "[Kamera]\r\nAddr=about:blank\r\n[Zeit]\r\nWert=5\r\n");
        window.setMessagePresenter([](const QString &) {});
        running.createOtherWindows();
        window.show();
        ASSERT_TRUE(waitUntil([this] { return window.preparationDone(); }, 30000)) << "the main window never got ready";
        // The main window owns the dialog; the fixture merely keeps a pointer to it.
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
        // click() below does not return until the dialog has closed, so whatever should happen
        // inside it has to be arranged beforehand. The timer fires in the dialog's own event loop
        // and waits there until the dialog is visible.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!dialog->isVisible())
                return;
            // Stopped before act runs, because act may process events itself, as clickConfig()
            // does, and a further timeout would then start it a second time.
            poll.stop();
            act();
            ran = true;
            // Closes the dialog if act has left it open, since click() would otherwise not return.
            // This is also how the tests use the close box: an act that does not press OK ends in
            // reject().
            if (dialog->isVisible())
                dialog->reject();
        });
        poll.start(20);
        button->click();
        if (!ran)
            return ::testing::AssertionFailure() << "the settings dialog never opened";
        return ::testing::AssertionSuccess();
    }

    // The members are built in this order: the station window needs the path, the power actions
    // and the clock. The two pointers stay null until SetUp() fills them and own nothing.
    TempStation station;
    RecordingPowerActions power;
    SystemClock clock;
    StationWindow running{station.programPath(), {}, power, clock};
    MainWindow &window = running.window;
    SettingsDialog *dialog = nullptr;
    QToolButton *button = nullptr;
};

// One interval is seen in three places: the dialog's field, the main window's field and the tick
// timer. The test changes it from both windows and checks that the others follow.
TEST_F(SettingsDialogInStationTest, UnitSwitchChangesThePeriodAndTheMainWindowsField)
{
    QSpinBox *mainInterval = window.controls().captureToolbar->controls().intervalSpin;
    // The 5 from the settings file counts as minutes: 5 * 60000 = 300000 ms. Switching to seconds
    // keeps the number and makes it 5 * 1000 = 5000 ms.
    EXPECT_EQ(window.session().tickTimer().interval(), 300000);
    EXPECT_EQ(mainInterval->toolTip(), QStringLiteral("capture Intervall\rin Minuten"));
    ASSERT_TRUE(withDialogOpen([&] {
        QTest::mouseClick(dialog->controls().intervalInSecondsCheck, Qt::LeftButton);
        EXPECT_EQ(window.session().tickTimer().interval(), 5000);
        EXPECT_EQ(mainInterval->value(), 5);
        EXPECT_EQ(mainInterval->toolTip(), QStringLiteral("capture Intervall\rin Sekunden"));
        QTest::mouseClick(dialog->controls().intervalInSecondsCheck, Qt::LeftButton);
        EXPECT_EQ(window.session().tickTimer().interval(), 300000);
    }));
    // Now the change comes from the main window, with the dialog closed. When it is opened next,
    // the dialog has to show the 7.
    mainInterval->setValue(7);
    EXPECT_EQ(window.session().tickTimer().interval(), 7 * 60000);
    ASSERT_TRUE(withDialogOpen(
        [&] { EXPECT_EQ(dialog->controls().intervalSpin->value(), 7) << "both fields show one interval"; }));
}

// The rule works in both directions: a threshold above 0 checks the switch, and 0 unchecks it.
// Checking the switch while the threshold is 0 raises it to 0.5, so that motion is not on with a
// threshold of 0.
TEST_F(SettingsDialogInStationTest, MotionThresholdAndSwitchKeepEachOtherAndTheMainWindowInStep)
{
    QCheckBox *mainSwitch = window.controls().captureToolbar->controls().motionCheck;
    ASSERT_TRUE(withDialogOpen([&] {
        dialog->controls().motionThresholdSpin->setValue(3.0);
        EXPECT_TRUE(dialog->controls().motionCheck->isChecked());
        dialog->controls().motionThresholdSpin->setValue(0.0);
        EXPECT_FALSE(dialog->controls().motionCheck->isChecked()) << "threshold 0 unchecks motion";
        QTest::mouseClick(dialog->controls().motionCheck, Qt::LeftButton);
        EXPECT_DOUBLE_EQ(dialog->controls().motionThresholdSpin->value(), 0.5);
        EXPECT_TRUE(mainSwitch->isChecked());
    }));
    // Checked after the dialog was closed without OK: the change stays in the running settings.
    EXPECT_DOUBLE_EQ(window.settings().interval.motionTolerance, 0.5);
}

TEST_F(SettingsDialogInStationTest, PictureNameFillsAnEmptyUploadNameOnly)
{
    ASSERT_TRUE(withDialogOpen([&] {
        QLineEdit *field = dialog->controls().pictureNameEdit->edit();
        // The name is typed key by key. After the first letter the upload name is no longer empty,
        // yet it has to go on following until it reads "cam.jpg" in full.
        field->clear();
        QTest::keyClicks(field, QStringLiteral("cam.jpg"));
    }));
    EXPECT_EQ(window.settings().picture.pictureName, QStringLiteral("cam.jpg"));
    EXPECT_EQ(running.station.ftpSettings().fileName1, QStringLiteral("cam.jpg"))
        << "follows the name while it is typed";

    // An upload name of its own, different from the picture name, ends the following. The extra
    // letter typed below must leave it alone.
    running.station.ftpSettings().fileName1 = QStringLiteral("/srv/upload.jpg");
    ASSERT_TRUE(
        withDialogOpen([&] { QTest::keyClicks(dialog->controls().pictureNameEdit->edit(), QStringLiteral("x")); }));
    EXPECT_EQ(running.station.ftpSettings().fileName1, QStringLiteral("/srv/upload.jpg"));
}

TEST_F(SettingsDialogInStationTest, SecondNameFieldFollowsItsSwitchButKeepsItsText)
{
    ASSERT_TRUE(withDialogOpen([&] {
        QTest::mouseClick(dialog->controls().stampedCopyCheck, Qt::LeftButton);
        EXPECT_TRUE(dialog->controls().stampedCopyNameEdit->isEnabled());
        QTest::keyClicks(dialog->controls().stampedCopyNameEdit->edit(), QStringLiteral("copy.jpg"));
        // The second click switches the copy off again. The field is disabled, but the typed name
        // stays for the next time it is switched on.
        QTest::mouseClick(dialog->controls().stampedCopyCheck, Qt::LeftButton);
        EXPECT_FALSE(dialog->controls().stampedCopyNameEdit->isEnabled());
        EXPECT_EQ(dialog->controls().stampedCopyNameEdit->text(), QStringLiteral("copy.jpg"));
    }));
}

TEST_F(SettingsDialogInStationTest, OkWritesTheSettingsTheCloseBoxDoesNot)
{
    // The state before any change: the file's bytes, the address shown and the source status. The
    // later checks compare against these.
    const QByteArray before = station.read(QStringLiteral("vorlinex.ini"));
    const auto *view = window.findChild<QWebEngineView *>();
    ASSERT_NE(view, nullptr);
    const QUrl page = view->url();
    const QString status = window.statusText(StatusPanel::Source);

    // The act leaves the dialog open, so withDialogOpen() rejects it as the close box would.
    ASSERT_TRUE(withDialogOpen([&] { dialog->controls().jpegQualitySpin->setValue(55); }));
    EXPECT_EQ(station.read(QStringLiteral("vorlinex.ini")), before) << "the close box keeps changes but writes nothing";
    EXPECT_EQ(window.settings().picture.jpegQuality, 55);

    // Nothing is changed in this round. OK writes the quality of 55 set earlier, because the close
    // box had left it in the settings.
    ASSERT_TRUE(withDialogOpen([&] { QTest::mouseClick(dialog->controls().okButton, Qt::LeftButton); }));
    EXPECT_TRUE(station.read(QStringLiteral("vorlinex.ini")).contains("JPG_Quality=55\r\n"));
    EXPECT_EQ(view->url(), page) << "the untouched web source is not reloaded";
    EXPECT_EQ(window.statusText(StatusPanel::Source), status);
}

// Clicks "Config" and, when the compressor's dialog opens, runs `act` in it;
// returns whether the dialog opened.
bool clickConfig(SettingsDialog &dialog, const std::function<void(QDialog &)> &act)
{
    // Works like withDialogOpen(), one level deeper: the timer is started before the click and
    // finds the compressor's dialog from inside that dialog's own event loop.
    bool opened = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *compressor = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // The Settings dialog can itself be the active modal widget while nothing has opened above
        // it, so it must not be taken for the compressor's dialog.
        if (!compressor || compressor == &dialog)
            return;
        poll.stop();
        // Set before act runs, so the result tells whether the dialog opened even if a failed
        // ASSERT leaves act early.
        opened = true;
        act(*compressor);
        // Cancels the dialog if act did not close it; a test that wants the change kept has to
        // press OK itself.
        if (compressor->isVisible())
            compressor->reject();
    });
    poll.start(20);
    QTest::mouseClick(dialog.controls().compressorConfigButton, Qt::LeftButton);
    // Runs events still pending after the click before the caller checks the outcome. The timer
    // ends with this function.
    QCoreApplication::processEvents();
    return opened;
}

bool staysOnTop(const QWidget &widget)
{
    // The flag can sit in the widget's flags or just on its native window, as changing the QWindow
    // directly does not update the widget. Either one counts. The native window does not exist
    // before the widget has been created on screen, hence the null check.
    return widget.windowFlags().testFlag(Qt::WindowStaysOnTopHint)
        || (widget.windowHandle() && widget.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

// Goes through the Config button in one open Settings dialog: an entry with nothing to set, a
// change confirmed with OK and a change that is cancelled. The options file shows after each step
// what was kept.
TEST_F(SettingsDialogInStationTest, ConfigSetsTheChosenMpeg4CompressorsQualityAndNothingForOthers)
{
    const QString file = station.file(kCompressorOptionsFileName);
    const int xvid = dialog->controls().compressorCombo->findText(QStringLiteral("Xvid MPEG-4 Codec"));
    // findText() gives -1 for a missing entry, and index 0 is the entry without compression, so a
    // usable result is above 0.
    ASSERT_GT(xvid, 0);
    ASSERT_TRUE(withDialogOpen([&] {
        dialog->controls().compressorCombo->setCurrentIndex(0);
        EXPECT_TRUE(dialog->controls().compressorConfigButton->isEnabled());
        EXPECT_FALSE(clickConfig(*dialog, [](QDialog &) {})) << "\"keine Kompression\" has nothing to set";
        // Pressing the button for an entry without options must not create the options file.
        EXPECT_FALSE(QFileInfo::exists(file));

        dialog->controls().compressorCombo->setCurrentIndex(xvid);
        // Starts as true so that the check for false further down can pass only if the value was
        // really taken while the compressor's dialog was open.
        bool onTopWhileOpen = true;
        EXPECT_TRUE(clickConfig(*dialog, [&](QDialog &compressor) {
            onTopWhileOpen = staysOnTop(*dialog);
            EXPECT_EQ(compressor.windowTitle(), QStringLiteral("Kompressor einstellen"));
            auto *name = compressor.findChild<QLabel *>(QStringLiteral("compressorName"));
            // Inside the lambda a failed ASSERT leaves just the lambda. clickConfig() then cancels
            // the dialog, so the test does not hang.
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text(), QStringLiteral("Xvid MPEG-4 Codec"));
            auto *quality = compressor.findChild<QSpinBox *>(QStringLiteral("qualitySpin"));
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
            auto *quality = compressor.findChild<QSpinBox *>(QStringLiteral("qualitySpin"));
            ASSERT_NE(quality, nullptr);
            EXPECT_EQ(quality->value(), 12);
            // OK is not pressed, so clickConfig() cancels the dialog. The stored quality must
            // still be 12 afterwards, not 30.
            quality->setValue(30);
        }));
        EXPECT_EQ(loadCompressorOptions(file, QStringLiteral("xvid")).quality, 12);
    }));
    EXPECT_EQ(window.settings().video.codec, xvid) << "recordings go on using the list's compressor";
}

// While a video's name is recorded as H.264, "Config" sets the H.264 rate
// factor instead of the chosen compressor's quality, which it leaves alone.
TEST_F(SettingsDialogInStationTest, ConfigSetsTheH264RateFactorWhileAVideoIsRecordedAsH264)
{
    const QString file = station.file(kCompressorOptionsFileName);
    const int xvid = dialog->controls().compressorCombo->findText(QStringLiteral("Xvid MPEG-4 Codec"));
    ASSERT_GT(xvid, 0);
    // What the compressor's dialog showed: its name, the range and the value of its field.
    struct Shown {
        QString name;
        // -1 lies outside both ranges, so a dialog that never opened cannot pass for one that
        // showed valid numbers.
        int minimum = -1;
        int maximum = -1;
        int value = -1;
    };
    // Presses Config, notes what the dialog offers, enters the new value and confirms with OK.
    const auto configure = [&](int newValue) {
        Shown shown;
        EXPECT_TRUE(clickConfig(*dialog, [&](QDialog &compressor) {
            auto *name = compressor.findChild<QLabel *>(QStringLiteral("compressorName"));
            auto *field = compressor.findChild<QSpinBox *>(QStringLiteral("qualitySpin"));
            ASSERT_NE(name, nullptr);
            ASSERT_NE(field, nullptr);
            // Read before the new value is entered, so it holds what the dialog showed on opening.
            shown = Shown{name->text(), field->minimum(), field->maximum(), field->value()};
            field->setValue(newValue);
            auto *buttons = compressor.findChild<QDialogButtonBox *>();
            ASSERT_NE(buttons, nullptr);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        }));
        return shown;
    };
    ASSERT_TRUE(withDialogOpen([&] {
        dialog->controls().compressorCombo->setCurrentIndex(xvid);
        for (FileNameEdit *name : {dialog->controls().videoNameEdit, dialog->controls().captureVideoNameEdit}) {
            SCOPED_TRACE(name->text().toStdString());
            // The name is put back at the end of each round. The second round therefore has H.264
            // from the capture video's name alone, which shows that either name is enough.
            const QString kept = name->text();
            name->edit()->setText(QStringLiteral("aufnahme.mp4"));
            const Shown h264 = configure(30);
            EXPECT_EQ(h264.name, QStringLiteral("H.264"));
            EXPECT_EQ(h264.minimum, 0);
            EXPECT_EQ(h264.maximum, 51);
            // The first round finds the default. The second finds the 30 stored by the first,
            // because both videos share one rate factor.
            EXPECT_EQ(h264.value, name == dialog->controls().videoNameEdit ? kDefaultH264Crf : 30);
            EXPECT_EQ(loadCompressorOptions(file, QStringLiteral("xvid")),
                      (CompressorOptions{kDefaultCompressorQuality, 30}))
                << "the rate factor is stored, the compressor's quality untouched";
            name->edit()->setText(kept);
        }
        // With both old names back, Config is about the chosen compressor again. It still shows
        // its default quality, although 30 was entered twice for H.264.
        const Shown avi = configure(12);
        EXPECT_EQ(avi.name, QStringLiteral("Xvid MPEG-4 Codec"));
        EXPECT_EQ(avi.minimum, kBestCompressorQuality);
        EXPECT_EQ(avi.maximum, kLowestCompressorQuality);
        EXPECT_EQ(avi.value, kDefaultCompressorQuality);
    }));
    // Storing the quality of 12 must keep the rate factor of 30 from before.
    EXPECT_EQ(loadCompressorOptions(file, QStringLiteral("xvid")), (CompressorOptions{12, 30}));
}

} // namespace
