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

void TForm1::setCaptureButtonDown(bool down)
{
    const QSignalBlocker block(Capture_AdvGlowButton);
    Capture_AdvGlowButton->setChecked(down);
}

void TForm1::resetButtonsAfterStop()
{
    setCaptureButtonDown(false);
    const QSignalBlocker block(Mask_AdvGlowButton);
    Mask_AdvGlowButton->setChecked(false);
    Save_AdvGlowButton->setEnabled(true);
}

void TForm1::setSaveButtonEnabled(bool enabled)
{
    Save_AdvGlowButton->setEnabled(enabled);
}

void TForm1::hidePreview()
{
    showView(Preview_ImageEnView, false);
    const QSignalBlocker block(Preview_AdvGlowButton);
    Preview_AdvGlowButton->setChecked(false);
}

void TForm1::showView(QWidget *view, bool visible)
{
    view->setVisible(visible);
    if (visible)
        view->raise();
    if (Preview_ImageEnView->isVisible())
        Preview_ImageEnView->raise();
    if (Panel1->isVisible())
        Panel1->raise();
}

bool TForm1::canHide() const
{
    // Mended: with no system tray nothing could bring a hidden window back.
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TForm1::showMainWindow()
{
    webSource_->setParked(false);
    show();
    raise();
}

void TForm1::hideMainWindow()
{
    if (!canHide())
        return;
    webSource_->setParked(true);
    hide();
}

void TForm1::closeMainWindow()
{
    close();
}

void TForm1::bringUp(QWidget *window)
{
    // Shown, or raised when it is open already: the stay-on-top main window must never cover it.
    window->show();
    window->raise();
    window->activateWindow();
}

void TForm1::setStayOnTop(bool onTop)
{
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // Changing a window flag hides the window; bring it back as it was.
    if (visible)
        show();
}

void TForm1::prepareSourceForCapture(SourceKind source)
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
        videoSource_->rate.AvgFrameRate = 12.0;
        break;
    case SourceKind::Desktop:
        webSource_->stopLoading();
        showView(Cap_ImageEnView, true);
        break;
    }
}

void TForm1::arrangeViewsAfterStop(SourceKind source)
{
    disconnectDevice();
    showView(Cap_ImageEnView, source != SourceKind::WebPage);
    // The live picture keeps running while no capture is active.
    if (source == SourceKind::VideoDevice)
        runDeviceInLiveView();
}

void TForm1::showLivePicture(const QImage &picture)
{
    Cap_ImageEnView->setPicture(picture);
}

void TForm1::showPreviewPicture(const QImage &picture)
{
    Preview_ImageEnView->setPicture(picture);
}

} // namespace vorlinex
