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
    recording.setWebFrameGrabber([this] { return webSource_->GrabBrowserWindow(); });
    connect(&recording, &RecordingControl::changePercentShown, Edit1, &QLineEdit::setText);
    connect(&recording, &RecordingControl::clipElapsedShown, Edit2, &QLineEdit::setText);
    connect(&recording, &RecordingControl::recordSecondsLeftShown, Edit3, &QLineEdit::setText);

    connect(Video_AdvCheckBox, &QCheckBox::toggled, &recording, &RecordingControl::switchSourceVideo);
    // The switch and the threshold are one pair of settings; each control shows what the rules made of it.
    connect(Motion_CheckBox, &QCheckBox::toggled, this, &MainWindow::Motion_CheckBoxClick);
    connect(Motion_AdvSpinEdit, &QDoubleSpinBox::valueChanged, this, [this](double threshold) {
        setMotionThreshold(settings_.interval, threshold);
        // Not blocked: a switch the threshold turns shows or hides the region like a click.
        Motion_CheckBox->setChecked(settings_.interval.motion);
    });
}

void MainWindow::Motion_CheckBoxClick(bool on)
{
    setMotionSwitch(settings_.interval, on);
    {
        const QSignalBlocker block(Motion_AdvSpinEdit);
        Motion_AdvSpinEdit->setValue(settings_.interval.motionTolerance);
    }
    if (on)
        loadRegionInto(Cap_ImageEnView, QStringLiteral("VorlixMotion.sel"));
    // The measured region is shown, not edited: the motion selection tool is for editing.
    PictureView::RegionLook look;
    look.outline = Qt::blue;
    look.gripBorder = Qt::blue;
    look.readOnly = true;
    Cap_ImageEnView->setRegionLook(look);
    Cap_ImageEnView->setOutlineVisible(on);
}

void MainWindow::takeMotionRegion()
{
    session_->recording().setMotionRegion(Cap_ImageEnView->region(),
                                          Cap_ImageEnView->palette().color(QPalette::Base).rgb());
}

} // namespace vorlinex
