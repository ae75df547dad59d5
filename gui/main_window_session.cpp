// The main window as the capture session steers it: its buttons, its place
// on the screen, and the views the active source is shown in.

#include "gui/main_window.h"
#include "gui/picture_view.h"
#include "gui/web_page_source.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QToolButton>

namespace vorlinex {

void MainWindow::setCaptureButtonDown(bool down)
{
    const QSignalBlocker block(Capture_AdvGlowButton);
    Capture_AdvGlowButton->setChecked(down);
}

void MainWindow::resetButtonsAfterStop()
{
    setCaptureButtonDown(false);
    const QSignalBlocker block(Mask_AdvGlowButton);
    Mask_AdvGlowButton->setChecked(false);
    Save_AdvGlowButton->setEnabled(true);
}

void MainWindow::setSaveButtonEnabled(bool enabled)
{
    Save_AdvGlowButton->setEnabled(enabled);
}

void MainWindow::hidePreview()
{
    showView(Preview_ImageEnView, false);
    const QSignalBlocker block(Preview_AdvGlowButton);
    Preview_AdvGlowButton->setChecked(false);
}

void MainWindow::showView(QWidget *view, bool visible)
{
    view->setVisible(visible);
    if (visible)
        view->raise();
    if (Preview_ImageEnView->isVisible())
        Preview_ImageEnView->raise();
    if (Panel1->isVisible())
        Panel1->raise();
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
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // Changing a window flag hides the window; bring it back as it was.
    if (visible)
        show();
}

void MainWindow::prepareSourceForCapture(SourceKind source)
{
    switch (source) {
    case SourceKind::WebPage:
        Addr_Edit->setEnabled(true);
        showView(Preview_ImageEnView, false);
        showView(Cap_ImageEnView, false);
        break;
    case SourceKind::VideoDevice:
        webSource_->stopLoading();
        showView(Cap_ImageEnView, true);
        connectDevice();
        applySelectedFormat();
        videoSource_->run();
        session_->recording().resetFrameCounter();
        videoSource_->rate.averageRate = 12.0;
        break;
    case SourceKind::Desktop:
        webSource_->stopLoading();
        showView(Cap_ImageEnView, true);
        break;
    }
}

void MainWindow::arrangeViewsAfterStop(SourceKind source)
{
    disconnectDevice();
    showView(Cap_ImageEnView, source != SourceKind::WebPage);
    // The live picture keeps running while no capture is active.
    if (source == SourceKind::VideoDevice)
        runDeviceInLiveView();
}

void MainWindow::showLivePicture(const QImage &picture)
{
    Cap_ImageEnView->setPicture(picture);
}

void MainWindow::showPreviewPicture(const QImage &picture)
{
    Preview_ImageEnView->setPicture(picture);
}

} // namespace vorlinex
