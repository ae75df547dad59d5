// The main window as it follows the capture session: its buttons, its place
// on the screen, and the views the active source is shown in.

#include "gui/capture_toolbar.h"
#include "gui/main_window.h"
#include "gui/picture_view.h"
#include "gui/region_tool_set.h"
#include "gui/web_page_source.h"
#include "gui/web_toolbar.h"

#include <QLabel>
#include <QMessageBox>
#include <QSystemTrayIcon>

namespace vorlinex {

void MainWindow::followSession()
{
    CaptureSession *session = session_;
    connect(session, &CaptureSession::captureButtonDownChanged, this, &MainWindow::setCaptureButtonDown);
    connect(session, &CaptureSession::buttonsReleased, this, &MainWindow::resetButtonsAfterStop);
    connect(session, &CaptureSession::saveAllowedChanged, this, &MainWindow::setSaveButtonEnabled);
    connect(session, &CaptureSession::previewHidden, this, &MainWindow::hidePreview);
    connect(session, &CaptureSession::mainWindowHideRequested, this, &MainWindow::hideMainWindow);
    connect(session, &CaptureSession::mainWindowCloseRequested, this, &MainWindow::closeMainWindow);
    connect(session, &CaptureSession::stayOnTopChanged, this, &MainWindow::setStayOnTop);
    connect(session, &CaptureSession::trayIconShown, this, &MainWindow::addTrayIcon);
    connect(session, &CaptureSession::trayIconHidden, this, &MainWindow::removeTrayIcon);
    connect(session, &CaptureSession::regionToolsReleased, this, &MainWindow::releaseRegionTools);
    connect(session, &CaptureSession::regionToolClosed, this, &MainWindow::closeRegionTool);
    connect(session, &CaptureSession::motionRegionWanted, this, &MainWindow::loadMotionRegionIntoLiveView);
    connect(session, &CaptureSession::sourcePreparationWanted, this, &MainWindow::prepareSourceForCapture);
    connect(session, &CaptureSession::viewsArrangedAfterStop, this, &MainWindow::arrangeViewsAfterStop);
    connect(session, &CaptureSession::liveSourcePaused, this, &MainWindow::pauseLiveSource);
    connect(producer_, &PictureProducer::previewPictureReady, this, &MainWindow::showPreviewPicture);
    connect(producer_, &PictureProducer::livePictureReady, this, &MainWindow::showLivePicture);
    producer_->setMaskEditingCheck([this] { return regionTools_->maskToolDown(); });
}

void MainWindow::setCaptureButtonDown(bool down)
{
    ui_.captureToolbar->setCaptureRunning(down);
}

void MainWindow::resetButtonsAfterStop()
{
    setCaptureButtonDown(false);
    regionTools_->releaseMaskTool();
    ui_.captureToolbar->setSaveEnabled(true);
}

void MainWindow::setSaveButtonEnabled(bool enabled)
{
    ui_.captureToolbar->setSaveEnabled(enabled);
}

void MainWindow::hidePreview()
{
    showView(ui_.previewView, false);
    ui_.captureToolbar->setPreviewShown(false);
}

void MainWindow::showView(QWidget *view, bool visible)
{
    view->setVisible(visible);
    if (visible)
        view->raise();
    if (ui_.previewView->isVisible())
        ui_.previewView->raise();
    if (ui_.loadingPanel->isVisible())
        ui_.loadingPanel->raise();
}

bool MainWindow::canHide() const
{
    // Mended: with no system tray nothing could bring a hidden window back.
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void MainWindow::showMainWindow()
{
    webSource_->setParked(false);
    show();
    raise();
}

void MainWindow::hideMainWindow()
{
    if (!canHide())
        return;
    webSource_->setParked(true);
    hide();
}

void MainWindow::closeMainWindow()
{
    close();
}

void MainWindow::bringUp(QWidget *window)
{
    // Shown, or raised when it is open already: the stay-on-top main window must never cover it.
    window->show();
    window->raise();
    window->activateWindow();
}

void MainWindow::setStayOnTop(bool onTop)
{
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // The error box keeps to the main window's layer: a window manager would
    // otherwise keep it under the stay-on-top window whatever raises it, and
    // it goes down too when a dialog needs the top.
    for (QWidget *window : {static_cast<QWidget *>(this), static_cast<QWidget *>(errorBox_)}) {
        if (!window)
            continue;
        const bool visible = window->isVisible();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        // Changing a window flag hides the window; bring it back as it was.
        if (visible)
            window->show();
    }
}

void MainWindow::prepareSourceForCapture(SourceKind source)
{
    switch (source) {
    case SourceKind::WebPage:
        ui_.webToolbar->setAddressEnabled(true);
        showView(ui_.previewView, false);
        showView(ui_.liveView, false);
        break;
    case SourceKind::VideoDevice:
        webSource_->stopLoading();
        showView(ui_.liveView, true);
        connectDevice();
        applySelectedFormat();
        videoSource_->run();
        session_->recording().resetFrameCounter();
        videoSource_->rate.averageRate = 12.0;
        break;
    case SourceKind::Desktop:
        webSource_->stopLoading();
        showView(ui_.liveView, true);
        break;
    }
}

void MainWindow::arrangeViewsAfterStop(SourceKind source)
{
    disconnectDevice();
    showView(ui_.liveView, source != SourceKind::WebPage);
    // The live picture keeps running while no capture is active.
    if (source == SourceKind::VideoDevice)
        runDeviceInLiveView();
}

void MainWindow::showLivePicture(const QImage &picture)
{
    ui_.liveView->setPicture(picture);
}

void MainWindow::showPreviewPicture(const QImage &picture)
{
    ui_.previewView->setPicture(picture);
}

void MainWindow::releaseRegionTools(Sender except)
{
    regionTools_->releaseTools(except);
}

void MainWindow::closeRegionTool()
{
    regionTools_->closeSelectionTool();
}

void MainWindow::loadMotionRegionIntoLiveView()
{
    regionTools_->loadMotionRegionOrWholePicture();
    takeMotionRegion();
}

void MainWindow::hideForDesktopGrab()
{
    // The browser view goes with the window: it is not the source of a
    // desktop picture, and it must not be in one.
    QMainWindow::hide();
}

void MainWindow::showAfterDesktopGrab()
{
    // Mended: left hidden while no tray icon is shown (no capture runs), the
    // window could never be called back.
    if (!settings_.interval.hideWhileCapturing || !trayIcon_->isVisible())
        showMainWindow();
}

} // namespace vorlinex
