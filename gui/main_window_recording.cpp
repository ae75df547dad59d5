// The main window's side of the recordings: the capture tool bar's video and
// motion controls, the three read-outs and the web page's grabs.

#include "capture/recording_control.h"
#include "gui/main_window.h"
#include "gui/picture_view.h"
#include "gui/web_page_source.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace vorlinex {

void MainWindow::connectRecording()
{
    RecordingControl &recording = session_->recording();
    recording.setWebFrameGrabber([this] { return webSource_->grabFromScreen(); });
    connect(&recording, &RecordingControl::changePercentShown, ui_.changePercentField, &QLineEdit::setText);
    connect(&recording, &RecordingControl::clipElapsedShown, ui_.clipSecondsField, &QLineEdit::setText);
    connect(&recording, &RecordingControl::recordSecondsLeftShown, ui_.recordSecondsLeftField, &QLineEdit::setText);

    connect(ui_.videoCheck, &QCheckBox::toggled, &recording, &RecordingControl::Video_AdvCheckBoxClick);
    // The switch and the threshold are one pair of settings; each control shows what the rules made of it.
    connect(ui_.motionCheck, &QCheckBox::toggled, this, &MainWindow::onMotionSwitched);
    connect(ui_.motionThresholdSpin, &QDoubleSpinBox::valueChanged, this, [this](double threshold) {
        setMotionThreshold(settings_.interval, threshold);
        // Not blocked: a switch the threshold turns shows or hides the region like a click.
        ui_.motionCheck->setChecked(settings_.interval.motion);
    });
}

void MainWindow::onMotionSwitched(bool on)
{
    setMotionSwitch(settings_.interval, on);
    {
        const QSignalBlocker block(ui_.motionThresholdSpin);
        ui_.motionThresholdSpin->setValue(settings_.interval.motionTolerance);
    }
    if (on)
        loadRegionInto(ui_.liveView, QStringLiteral("VorlixMotion.sel"));
    // The measured region is shown, not edited: the motion selection tool is for editing.
    PictureView::RegionLook look;
    look.outline = Qt::blue;
    look.gripBorder = Qt::blue;
    look.readOnly = true;
    ui_.liveView->setRegionLook(look);
    ui_.liveView->setOutlineVisible(on);
}

void MainWindow::takeMotionRegion()
{
    session_->recording().setMotionRegion(ui_.liveView->region(), ui_.liveView->palette().color(QPalette::Base).rgb());
}

} // namespace vorlinex
