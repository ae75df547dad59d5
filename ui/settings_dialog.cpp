/*
 * Builds the settings window and ties each control to a field of the shared settings, so a change
 * by the user lands there at once and no apply step follows. Toggling a box runs a handler that
 * stores the value and may switch other boxes, whose own handlers then run in turn; this chain
 * keeps shutdown and standby from both being on. Loading goes the other way, from settings to
 * controls, with the signals held back. The restart minutes also set the interval of a timer that
 * belongs to the caller.
 */
#include "ui/settings_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace vorlinex {

namespace {
// The parent owns the returned box and deletes it, so callers keep a plain pointer.
QCheckBox *makeCheckBox(QWidget *parent, const QString &name, const QString &caption, const QString &hint)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setToolTip(hint);
    return box;
}

// Seconds are part of the format because QTimeEdit lets the user edit only the sections it
// displays.
QTimeEdit *makeTimePicker(QWidget *parent, const QString &name)
{
    auto *picker = new QTimeEdit(parent);
    picker->setObjectName(name);
    picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return picker;
}
} // namespace

// The settings and the timer are held by reference and must outlive the dialog. showMessage must
// hold a callable, since it is called without a check when auto reboot is ticked.
TTool_Form::TTool_Form(StationSettings &settings, QTimer &rebootTimer, std::function<void(const QString &)> showMessage,
                       QWidget *parent)
    : QDialog(parent), settings_(settings), rebootTimer_(rebootTimer), showMessage_(std::move(showMessage))
{
    setObjectName(QStringLiteral("Tool_Form"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    // This replaces the whole set of window flags, so the title bar and close button have to be
    // named again here.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *device = new QGroupBox(QStringLiteral("Capturegerät"), this);
    auto *grid = new QGridLayout(device);

    Limit_AdvCheckBox = makeCheckBox(device, QStringLiteral("Limit_AdvCheckBox"), QStringLiteral("Capture mit Zeitlimit"),
                                     QStringLiteral("Zeitlimit für Capture benutzen"));
    grid->addWidget(Limit_AdvCheckBox, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Zeitlimit    von                 bis"), device), 1, 0, 1, 3);
    Von_TimePicker = makeTimePicker(device, QStringLiteral("Von_TimePicker"));
    Bis_TimePicker = makeTimePicker(device, QStringLiteral("Bis_TimePicker"));
    grid->addWidget(Von_TimePicker, 2, 0);
    grid->addWidget(Bis_TimePicker, 2, 1);

    AutoShutDown_AdvCheckBox = makeCheckBox(
        device, QStringLiteral("AutoShutDown_AdvCheckBox"), QStringLiteral("auto Shutdown"),
        QStringLiteral("Rechner wird bei erreichen des Zeitlimits\nautomatisch runtergefahren !"));
    AutoStandby_AdvCheckBox = makeCheckBox(
        device, QStringLiteral("AutoStandby_AdvCheckBox"), QStringLiteral("autom. Standby"),
        QStringLiteral("Rechner wird bei erreichen des Zeitlimits\nauomatisch in Standby versetzt !"));
    AutoReboot_AdvCheckBox = makeCheckBox(
        device, QStringLiteral("AutoReboot_AdvCheckBox"), QStringLiteral("auto Reboot in -->"),
        QStringLiteral("Rechner wird nach den eingestellten Minuten \nnach Capturestart automatisch neu gebootet !\n"
                       "Sinnvoll wenn Programm lange läuft und sich\nauf Grund von Problemen manchmal aufhängt."));
    Reboot_advspinedit = new QSpinBox(device);
    Reboot_advspinedit->setObjectName(QStringLiteral("Reboot_advspinedit"));
    // The upper end gives 1450 * 60000 = 87,000,000 ms, which still fits the int that the timer
    // interval takes.
    Reboot_advspinedit->setRange(1, 1450);
    Reboot_advspinedit->setToolTip(QStringLiteral("Der autom. Reboot erfolgt\nnach ??? Minuten "));
    AutoRebootStart_AdvCheckBox = makeCheckBox(
        device, QStringLiteral("AutoRebootStart_AdvCheckBox"), QStringLiteral("auto Reboot nach Start"),
        QStringLiteral("Rechner wird nach dem starten automatisch\n1x rebootet.\n"
                       "Geht nur wenn der Rechner mit Standby beendet wurde."));
    AutoRebootStart_AdvCheckBox->setEnabled(false);
    grid->addWidget(AutoShutDown_AdvCheckBox, 3, 0);
    grid->addWidget(AutoStandby_AdvCheckBox, 3, 1);
    grid->addWidget(AutoReboot_AdvCheckBox, 4, 0);
    grid->addWidget(Reboot_advspinedit, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Min."), device), 4, 2);
    grid->addWidget(AutoRebootStart_AdvCheckBox, 5, 0, 1, 3);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OK_AdvGlassButton"));
    // OK only closes the window. The values are stored already, so closing it by the title bar
    // keeps them just the same.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(device);
    layout->addStretch();
    layout->addWidget(buttons);

    // A state set in code runs the same rules as a click, as the chained options rely on.
    connect(Limit_AdvCheckBox, &QCheckBox::toggled, this, &TTool_Form::Limit_AdvCheckBoxClick);
    // Each picker writes its own field alone; the two times are not compared with each other.
    connect(Von_TimePicker, &QTimeEdit::timeChanged, this, [this](QTime time) { settings_.schedule.from = time; });
    connect(Bis_TimePicker, &QTimeEdit::timeChanged, this, [this](QTime time) { settings_.schedule.to = time; });
    connect(AutoShutDown_AdvCheckBox, &QCheckBox::toggled, this, &TTool_Form::AutoShutDown_AdvCheckBoxClick);
    connect(AutoStandby_AdvCheckBox, &QCheckBox::toggled, this, &TTool_Form::AutoStandby_AdvCheckBoxClick);
    connect(AutoReboot_AdvCheckBox, &QCheckBox::toggled, this, &TTool_Form::AutoReboot_AdvCheckBoxClick);
    connect(Reboot_advspinedit, &QSpinBox::valueChanged, this, &TTool_Form::Reboot_advspineditChange);
    // Running the shutdown rule again with its present state repeats its store and, if shutdown is
    // ticked, clears standby. The chain ends because setChecked emits toggled only when the state
    // really changes.
    connect(AutoRebootStart_AdvCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
        settings_.schedule.autoRebootStart = checked;
        AutoShutDown_AdvCheckBoxClick(AutoShutDown_AdvCheckBox->isChecked());
    });
    loadFromSettings();
}

void TTool_Form::loadFromSettings()
{
    // The model is already right: only the controls follow it, without running the rules.
    const ScheduleSettings schedule = settings_.schedule;
    // Each blocker lasts until the function returns. Without them, ticking auto reboot here would
    // bring up its warning, and setting one box could clear another and write that back to the
    // settings.
    const QSignalBlocker b1(Limit_AdvCheckBox), b2(Von_TimePicker), b3(Bis_TimePicker), b4(AutoShutDown_AdvCheckBox),
        b5(AutoStandby_AdvCheckBox), b6(AutoReboot_AdvCheckBox), b7(Reboot_advspinedit), b8(AutoRebootStart_AdvCheckBox);
    Limit_AdvCheckBox->setChecked(settings_.interval.limit);
    Von_TimePicker->setTime(schedule.from);
    Bis_TimePicker->setTime(schedule.to);
    // The limit handler does not run while its signal is blocked, so the pickers are switched here
    // as well.
    Von_TimePicker->setEnabled(settings_.interval.limit);
    Bis_TimePicker->setEnabled(settings_.interval.limit);
    AutoShutDown_AdvCheckBox->setChecked(schedule.autoShutdown);
    AutoStandby_AdvCheckBox->setChecked(schedule.autoStandby);
    AutoReboot_AdvCheckBox->setChecked(schedule.autoReboot);
    Reboot_advspinedit->setValue(schedule.rebootMinutes);
    AutoRebootStart_AdvCheckBox->setChecked(schedule.autoRebootStart);
    // The spin box handler is blocked too, so the interval is set directly: 30 minutes become
    // 1,800,000 ms. This does not start a stopped timer.
    rebootTimer_.setInterval(schedule.rebootMinutes * 60000);
}

// The value is stored before the message appears, so the settings are already right while it is
// open. The text takes the minutes from the spin box at that moment; changing them later shows no
// new message. The timer is not started or stopped here.
void TTool_Form::AutoReboot_AdvCheckBoxClick(bool checked)
{
    settings_.schedule.autoReboot = checked;
    if (checked)
        showMessage_(QStringLiteral("Achtung, damit wird dieser Rechner nach Capture Start alle ")
                     + QString::number(Reboot_advspinedit->value()) + QStringLiteral(" Min. rebootet !!!"));
}

// With standby and reboot after start both ticked, ticking shutdown unticks standby, whose handler
// unticks reboot after start, and that calls back into here. Standby is off by then, so the second
// pass changes nothing and all three fields match their boxes.
void TTool_Form::AutoShutDown_AdvCheckBoxClick(bool checked)
{
    settings_.schedule.autoShutdown = checked;
    if (checked)
        AutoStandby_AdvCheckBox->setChecked(false);
}

// Reboot after start depends on standby: leaving standby clears it first and then greys it out, so
// it cannot stay ticked out of the user's reach.
void TTool_Form::AutoStandby_AdvCheckBoxClick(bool checked)
{
    settings_.schedule.autoStandby = checked;
    if (checked)
        AutoShutDown_AdvCheckBox->setChecked(false);
    else
        AutoRebootStart_AdvCheckBox->setChecked(false);
    AutoRebootStart_AdvCheckBox->setEnabled(AutoStandby_AdvCheckBox->isChecked());
}

// On a running QTimer a new interval also begins the countdown again, so each step of the spin box
// puts the restart off.
void TTool_Form::Reboot_advspineditChange(int minutes)
{
    settings_.schedule.rebootMinutes = minutes;
    rebootTimer_.setInterval(minutes * 60000);
}

// Switching the limit off only greys out the pickers; both times stay in the settings and are back
// in use when it is ticked again.
void TTool_Form::Limit_AdvCheckBoxClick(bool checked)
{
    settings_.interval.limit = checked;
    Von_TimePicker->setEnabled(checked);
    Bis_TimePicker->setEnabled(checked);
}

} // namespace vorlinex
