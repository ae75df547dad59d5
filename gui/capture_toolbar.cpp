/*
 * Builds the bar's widgets once, in the constructor, and afterwards only passes signals out and
 * state in. A person's action goes from a widget's own signal straight to a signal of the bar,
 * with no decision taken here. The owner answers through the setters, which block the widget's
 * signals where a change of state would otherwise come back as a new request. The widgets
 * themselves hold the state, so there is no second copy to keep in step.
 */
#include "gui/capture_toolbar.h"

#include "capture/recording_control.h"
#include "gui/setting_binder.h"
#include "gui/status_lamp.h"
#include "gui/tool_button.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>

namespace vorlinex {

// The order of the add calls is the order on the bar, so moving a block moves its widgets. Each
// widget has the bar as its parent and is deleted with it; the pointers in ui_ own nothing.
CaptureToolbar::CaptureToolbar(QWidget *parent) : QToolBar(tr("Capture"), parent)
{
    // The name is the bar's key in the tool bar layout file.
    setObjectName(QStringLiteral("Capture_AdvToolBar"));
    // The whole bar starts disabled and nothing in this class enables it; the owner does that once
    // it is ready. Until then a button enabled on its own still takes no clicks.
    setEnabled(false);
    setIconSize(QSize(20, 20));

    ui_.captureButton = addToolButton(this, tr("Capture"), tr("Capture starten / beenden"),
                                      {QStringLiteral("media-record"), QStringLiteral("capture")}, true);
    // A click turns the button's checked state at once, before the owner has acted on it;
    // setCaptureRunning then puts it to what really holds. The clicked signal comes from a click
    // and not from setChecked.
    connect(ui_.captureButton, &QToolButton::clicked, this, &CaptureToolbar::captureClicked);

    ui_.intervalSpin = new QSpinBox(this);
    // A spin box clamps each value to its range, which is 0 to 99 at first, so the range has to be
    // in place before setInterval is used.
    setRangeFrom(ui_.intervalSpin, stationKeys::intervalValue);
    ui_.intervalSpin->setFixedWidth(58);
    addWidget(ui_.intervalSpin);
    connect(ui_.intervalSpin, &QSpinBox::valueChanged, this, &CaptureToolbar::intervalChanged);

    ui_.captureLamp =
        addLamp(tr("rot = Bild wird gespeichert,\ngrün = Pause,\ngelb = warten auf Zeitlimit,\ngrau = kein Capture."));

    ui_.stopButton = addToolButton(this, tr("Stop"), tr("Capture beenden"),
                                   {QStringLiteral("media-playback-stop"), QStringLiteral("stop")});
    connect(ui_.stopButton, &QToolButton::clicked, this, &CaptureToolbar::stopClicked);
    ui_.saveButton = addToolButton(this, tr("Speichern"), tr("Bild jetzt mit Zeitstempel speichern"),
                                   {QStringLiteral("document-save"), QStringLiteral("save")});
    connect(ui_.saveButton, &QToolButton::clicked, this, &CaptureToolbar::saveClicked);
    // This button and the three region buttons below are not connected here; whoever handles them
    // reaches them through controls().
    ui_.autofitButton = addToolButton(this, tr("Einpassen"), tr("Bild an das Fenster anpassen"),
                                      {QStringLiteral("zoom-fit-best"), QStringLiteral("autofit")}, true);
    ui_.previewButton = addToolButton(this, tr("Vorschau"), tr("Bearbeitetes Bild anzeigen Ein/Aus"),
                                      {QStringLiteral("view-preview"), QStringLiteral("preview")}, true);
    connect(ui_.previewButton, &QToolButton::clicked, this, &CaptureToolbar::previewClicked);
    ui_.selectionButton = addToolButton(this, tr("Bereich"), tr("Bereich für das Bild selektieren"),
                                        {QStringLiteral("edit-select"), QStringLiteral("selection")}, true);
    ui_.maskButton = addToolButton(this, tr("Maske"), tr("Bereiche maskieren, die verdeckt werden sollen"),
                                   {QStringLiteral("image-x-generic"), QStringLiteral("mask")}, true);
    ui_.motionSelectionButton =
        addToolButton(this, tr("Bewegung"), tr("Bereich für die Bewegungssteuerung selektieren"),
                      {QStringLiteral("camera-web"), QStringLiteral("motion")}, true);

    ui_.motionCheck = new QCheckBox(tr("Motion on"), this);
    ui_.motionCheck->setToolTip(tr("Bewegungssteuerung ein/aus"));
    addWidget(ui_.motionCheck);
    // Unlike clicked, toggled also fires when code changes the box, which is why setMotionOn has
    // to block it.
    connect(ui_.motionCheck, &QCheckBox::toggled, this, &CaptureToolbar::motionSwitched);
    ui_.motionThresholdSpin = new QDoubleSpinBox(this);
    setRangeFrom(ui_.motionThresholdSpin, stationKeys::motionTolerance);
    ui_.motionThresholdSpin->setSingleStep(0.5);
    ui_.motionThresholdSpin->setFixedWidth(58);
    ui_.motionThresholdSpin->setToolTip(tr("Schwelle der Bildänderung in Prozent"));
    addWidget(ui_.motionThresholdSpin);
    connect(ui_.motionThresholdSpin, &QDoubleSpinBox::valueChanged, this, &CaptureToolbar::motionThresholdChanged);
    // The 100 percent text only sets the width; the field itself stays empty until
    // showChangePercent is called.
    ui_.changePercentField =
        addReadOut(tr("akt. Bildänderungen in %\nim Motionsections Bereich"), changePercentText(100.0));

    ui_.videoLamp =
        addLamp(tr("rot = Video wird aufgenommen,\ngelb= Motion check,\ngrün= Pause,\ngrau= keine Video Aufnahme"));
    ui_.videoCheck = new QCheckBox(tr("Video on"), this);
    ui_.videoCheck->setToolTip(tr("AVI-Video zusätzlich aufnehmen"));
    addWidget(ui_.videoCheck);
    connect(ui_.videoCheck, &QCheckBox::toggled, this, &CaptureToolbar::videoSwitched);
    // A clip of the longest length counts up to its seconds; the time left after motion counts down from its longest.
    ui_.clipSecondsField = addReadOut(tr("akt. Videolänge in sec."),
                                      QString::number(stationKeys::clipMinutes.kind.maximum * 60) + QLatin1Char('s'));
    ui_.recordSecondsLeftField = addReadOut(tr("noch Videoaufnahmezeit nach\npositiven Motioncheck in sec."),
                                            QString::number(stationKeys::minSecondsAfterMotion.kind.maximum));

    ui_.settingsButton =
        addToolButton(this, tr("Einstellungen"), tr("Einstellungen öffnen\nAchtung Capture wird beendet !!!"),
                      {QStringLiteral("preferences-system"), QStringLiteral("settings")});
    // The button only raises the signal; ending the capture, as its hint warns, is left to the
    // receiver.
    connect(ui_.settingsButton, &QToolButton::clicked, this, &CaptureToolbar::settingsClicked);
    ui_.ftpButton = addToolButton(this, tr("FTP"), tr("FTP-Einstellungen"),
                                  {QStringLiteral("folder-remote"), QStringLiteral("ftp")});
    connect(ui_.ftpButton, &QToolButton::clicked, this, &CaptureToolbar::ftpClicked);
    ui_.ftpLamp = addLamp(tr("rot    = FTP-Transfer läuft,\ngrün = FTP-Transfer möglich,\ngelb = Internet "
                             "Verbindung nicht geprüft\ngrau = kein FTP-Transfer möglich."));
    ui_.httpButton =
        addToolButton(this, tr("HTTP"), tr("HTTP-Server"), {QStringLiteral("network-server"), QStringLiteral("http")});
    connect(ui_.httpButton, &QToolButton::clicked, this, &CaptureToolbar::httpClicked);
    ui_.httpLamp = addLamp(tr("rot = HTTP-Server Zugriff\ngrün = HTTP-Server an\ngrau = kein HTTP-Server aus"));
}

StatusLamp *CaptureToolbar::addLamp(const QString &hint)
{
    auto *lamp = new StatusLamp(this);
    lamp->setToolTip(hint);
    addWidget(lamp);
    return lamp;
}

// Makes a field that is written by code alone. The widest text is measured and not shown, so a
// caller passes the longest value it expects to display.
QLineEdit *CaptureToolbar::addReadOut(const QString &hint, const QString &widestText)
{
    auto *field = new QLineEdit(this);
    field->setReadOnly(true);
    // Wide enough for the widest value, so that it is never scrolled out of sight: the frame and the
    // line edit's own margin of 2 pixels on each side, and the cursor's place after the text.
    const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
    // With a text 40 pixels wide and a frame of 1 this gives 40 + 2 * (1 + 2) + 2 = 48. The sum
    // uses the font and style in force at this moment.
    field->setFixedWidth(field->fontMetrics().horizontalAdvance(widestText) + 2 * (frame + 2) + 2);
    field->setToolTip(hint);
    addWidget(field);
    return field;
}

void CaptureToolbar::setCaptureRunning(bool running)
{
    // Keeps the toggled signal from anyone who has connected to the button through controls(); the
    // block ends with the function.
    const QSignalBlocker block(ui_.captureButton);
    ui_.captureButton->setChecked(running);
}

void CaptureToolbar::setSaveEnabled(bool enabled)
{
    ui_.saveButton->setEnabled(enabled);
}

void CaptureToolbar::setPreviewShown(bool shown)
{
    const QSignalBlocker block(ui_.previewButton);
    ui_.previewButton->setChecked(shown);
}

void CaptureToolbar::setInterval(int value)
{
    // Without the block, valueChanged would leave the bar as intervalChanged, as if a person had
    // typed the value. The display still updates. A value outside the range is clamped without
    // notice, so the box may show another number than the one passed.
    const QSignalBlocker block(ui_.intervalSpin);
    ui_.intervalSpin->setValue(value);
}

void CaptureToolbar::setIntervalHint(const QString &hint)
{
    ui_.intervalSpin->setToolTip(hint);
}

// Reads the check box itself, so it is right after a click and after setMotionOn alike.
bool CaptureToolbar::motionOn() const
{
    return ui_.motionCheck->isChecked();
}

void CaptureToolbar::setMotionOn(bool on)
{
    const QSignalBlocker block(ui_.motionCheck);
    ui_.motionCheck->setChecked(on);
}

void CaptureToolbar::setMotionThreshold(double percent)
{
    // Blocks motionThresholdChanged as in setInterval; the box also rounds the value to its number
    // of decimals.
    const QSignalBlocker block(ui_.motionThresholdSpin);
    ui_.motionThresholdSpin->setValue(percent);
}

void CaptureToolbar::setVideoOn(bool on)
{
    // Without the block, restoring the state would raise videoSwitched and look like a person's
    // request.
    const QSignalBlocker block(ui_.videoCheck);
    ui_.videoCheck->setChecked(on);
}

// The colour is read back from the lamp, so it is the one last set there.
LampColor CaptureToolbar::lampColor(Lamp lamp) const
{
    switch (lamp) {
    case Lamp::Capture: return ui_.captureLamp->color();
    case Lamp::Video: return ui_.videoLamp->color();
    case Lamp::Ftp: return ui_.ftpLamp->color();
    case Lamp::Http: return ui_.httpLamp->color();
    }
    // Reached only by a value that is none of the four lamps. With no default in the switch, a
    // compiler can warn when a new lamp lacks its case.
    return LampColor::Grey;
}

void CaptureToolbar::setLamp(Lamp lamp, LampColor color)
{
    switch (lamp) {
    case Lamp::Capture: ui_.captureLamp->setColor(color); break;
    case Lamp::Video: ui_.videoLamp->setColor(color); break;
    case Lamp::Ftp: ui_.ftpLamp->setColor(color); break;
    case Lamp::Http: ui_.httpLamp->setColor(color); break;
    }
}

void CaptureToolbar::showChangePercent(const QString &text)
{
    // The text is shown as given; one wider than the constructor's sample would not fit the fixed
    // width.
    ui_.changePercentField->setText(text);
}

void CaptureToolbar::showClipSeconds(const QString &text)
{
    ui_.clipSecondsField->setText(text);
}

void CaptureToolbar::showRecordSecondsLeft(const QString &text)
{
    ui_.recordSecondsLeftField->setText(text);
}

} // namespace vorlinex
