// The main window with the video device as its source: the live view of the
// device's stream, the frame-rate display, and the device's part in start-up,
// capture start, ticks and stops.

#include "base/station_log.h"
#include "base/translated_text.h"
#include "capture/live_source_feed.h"
#include "gui/capture_toolbar.h"
#include "gui/main_window.h"
#include "gui/picture_view.h"
#include "gui/region_tool_set.h"
#include "gui/settings_dialog.h"
#include "gui/web_page_source.h"
#include "gui/web_toolbar.h"
#include "image/text_stamp.h"
#include "sources/desktop_source.h"
#include "sources/simulated_video.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

namespace vorlinex {

void MainWindow::buildVideoSource()
{
    connect(videoSource_, &VideoDeviceSource::newFrame, this, &MainWindow::showDeviceFrame);
    connect(videoSource_, &VideoDeviceSource::deviceLost, this, [this](const TranslatedText &message) {
        status_.setText(StatusPanel::Activity, message.shown);
        stationLog().error(message.german);
        liveFeed_->deviceStopped();
    });
    connect(videoSource_, &VideoDeviceSource::deviceBack, this, [this] {
        const TranslatedText text =
            translatedText(tr, QT_TR_NOOP("Das Video-Gerät \"%1\" ist wieder da, die Bilder laufen weiter."),
                           videoSource_->stream().entry().card);
        status_.setText(StatusPanel::Activity, text.shown);
        stationLog().info(text.german);
    });

    ui_.frameRateField = new QLineEdit(QStringLiteral("0"), ui_.liveView);
    ui_.frameRateField->setObjectName(QStringLiteral("frameRateField"));
    ui_.frameRateField->setReadOnly(true);
    ui_.frameRateField->setGeometry(0, 0, 30, 17);
    ui_.frameRateField->setToolTip(tr("Durchschnitt Framerate\nFrames/sec"));
    ui_.frameRateField->setFocusPolicy(Qt::NoFocus);

    liveFeed_ = new LiveSourceFeed(parts_.liveFrames, settings_, this);
    liveFeed_->setGrab(SourceKind::WebPage, [this] { return webSource_->liveFrame(); });
    // Without a display there is no desktop to show.
    if (!DesktopSource::missingDisplay())
        liveFeed_->setGrab(SourceKind::Desktop, [] {
            TranslatedText ignored;
            return DesktopSource::grabMonitorPicture(ignored);
        });
}

QString MainWindow::frameRateText() const
{
    return ui_.frameRateField->text();
}

void MainWindow::showDeviceFrame()
{
    QImage frame = videoSource_->sample();
    // The Settings dialog connects a device for a moment also while another source is chosen;
    // its frames must not land in that source's live view.
    if (frame.isNull() || settings_.source != SourceKind::VideoDevice)
        return;
    if (auto shown = videoSource_->countFrame(stampDateTimeText(clock_.now(), QLocale::system())))
        ui_.frameRateField->setText(*shown);
    // Motion is measured and the frame recorded before it is shown: the text a
    // recording draws into the frame appears in the live view too.
    const bool textDrawn = session_->recording().deviceFrameArrived(frame);
    liveFeed_->offerDeviceFrame(frame, textDrawn ? LiveStamp{} : session_->recording().deviceTextStamp(frame.height()));
    ui_.liveView->setLive(true);
    ui_.liveView->setPicture(frame);
}

void MainWindow::fillVideoDeviceList()
{
    settingsDialog_->fillDeviceList();
}

void MainWindow::applyStoredVideoDevice()
{
    const auto count = int(videoSource_->devices().size());
    if (count == 0) {
        // The desktop needs no device and stays chosen.
        if (settings_.source == SourceKind::VideoDevice)
            settings_.source = SourceKind::WebPage;
        return;
    }
    // Only the source that uses them makes stored indexes worth a word.
    const bool used = settings_.source == SourceKind::VideoDevice;
    if (used && (settings_.savedVideoDevice < 0 || settings_.savedVideoDevice >= count)) {
        status_.reportError(translatedText(
            tr, QT_TR_NOOP("Das gespeicherte Video-Gerät Nr. %1 ist nicht vorhanden (%2 Geräte gefunden)."),
            settings_.savedVideoDevice, count));
    }
    const int formats = settingsDialog_->controls().formatList->count();
    if (used && formats > 0 && settings_.video.format >= formats) {
        status_.reportError(
            translatedText(tr, QT_TR_NOOP("Das gespeicherte Video-Format Nr. %1 ist nicht vorhanden (%2 Formate)."),
                           settings_.video.format, formats));
    }
    videoSource_->selectDevice(settings_.savedVideoDevice, settingsDialog_->deviceInstance());
}

void MainWindow::prepareVideoSource()
{
    ui_.webToolbar->setAddressEnabled(false);
    status_.setText(StatusPanel::Activity, tr("Start Capture mit click auf die Kamera!"));
    status_.setText(StatusPanel::Source, tr("Video-Cam Capture!"));
    connectDevice();
    if (settingsDialog_->controls().formatList->count() > 0
        && settingsDialog_->controls().formatList->currentRow() < 0) {
        // Entry 0 runs the device now; the stored index stays for the device it was meant for.
        const QSignalBlocker block(settingsDialog_->controls().formatList);
        settingsDialog_->controls().formatList->setCurrentRow(0);
    }
    applySelectedFormat();
    session_->recording().resetFrameCounter();
    ui_.captureToolbar->setEnabled(true);
    regionTools_->loadMotionRegion();
    session_->stop(StopMode::Full, Sender::StopButton);
    showView(ui_.liveView, true);
}

bool MainWindow::connectDevice()
{
    videoSource_->selectDevice(settings_.savedVideoDevice, settingsDialog_->deviceInstance());
    TranslatedText error;
    if (videoSource_->connectDevice(error))
        return true;
    status_.reportError(error);
    return videoSource_->isConnected();
}

void MainWindow::applySelectedFormat()
{
    const int row = settingsDialog_->controls().formatList->currentRow();
    // A device without formats runs as it is.
    if (row < 0)
        return;
    TranslatedText error;
    if (!videoSource_->applyFormat(row, error))
        status_.reportError(error);
}

void MainWindow::runDeviceInLiveView()
{
    showView(ui_.liveView, true);
    if (connectDevice())
        videoSource_->run();
}

void MainWindow::disconnectDevice()
{
    videoSource_->disconnectDevice();
    ui_.liveView->setLive(false);
    liveFeed_->deviceStopped();
}

void MainWindow::pauseLiveSource(bool paused)
{
    if (paused)
        videoSource_->pause();
    else
        videoSource_->run();
}

} // namespace vorlinex
