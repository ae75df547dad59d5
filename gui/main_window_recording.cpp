// The main window's side of the recordings: the capture tool bar's video and
// motion controls, the three read-outs and the web page's grabs.

#include "capture/recording_control.h"
#include "gui/capture_toolbar.h"
#include "gui/main_window.h"
#include "gui/picture_view.h"
#include "gui/region_tool_set.h"
#include "gui/web_page_source.h"

namespace vorlinex {

void MainWindow::connectRecording()
{
    RecordingControl &recording = session_->recording();
    CaptureToolbar *bar = ui_.captureToolbar;
    recording.setWebFrameGrabber([this] { return webSource_->grabFromScreen(); });
    connect(&recording, &RecordingControl::changePercentShown, bar, &CaptureToolbar::showChangePercent);
    connect(&recording, &RecordingControl::clipElapsedShown, bar, &CaptureToolbar::showClipSeconds);
    connect(&recording, &RecordingControl::recordSecondsLeftShown, bar, &CaptureToolbar::showRecordSecondsLeft);

    connect(bar, &CaptureToolbar::videoSwitched, &recording, &RecordingControl::switchSourceVideo);
    // The switch and the threshold are one pair of settings; each control shows what the rules made of it.
    connect(bar, &CaptureToolbar::motionSwitched, this, &MainWindow::onMotionSwitched);
    connect(bar, &CaptureToolbar::motionThresholdChanged, this, &MainWindow::onMotionThresholdChanged);
}

void MainWindow::onMotionSwitched(bool on)
{
    setMotionSwitch(settings_.interval, on);
    ui_.captureToolbar->setMotionThreshold(settings_.interval.motionTolerance);
    if (on)
        regionTools_->loadMotionRegion();
    // The measured region is shown, not edited: the motion selection tool is for editing.
    PictureView::RegionLook look;
    look.outline = Qt::blue;
    look.gripBorder = Qt::blue;
    look.readOnly = true;
    ui_.liveView->setRegionLook(look);
    ui_.liveView->setOutlineVisible(on);
}

void MainWindow::onMotionThresholdChanged(double threshold)
{
    setMotionThreshold(settings_.interval, threshold);
    // A switch the threshold turns shows or hides the region like a click.
    if (ui_.captureToolbar->motionOn() != settings_.interval.motion) {
        ui_.captureToolbar->setMotionOn(settings_.interval.motion);
        onMotionSwitched(settings_.interval.motion);
    }
}

void MainWindow::takeMotionRegion()
{
    session_->recording().setMotionRegion(ui_.liveView->region(), ui_.liveView->palette().color(QPalette::Base).rgb());
}

} // namespace vorlinex
