// What the main window's controls ask for: what each click or edit does.

#include "base/event_pump.h"
#include "base/translated_text.h"
#include "capture/live_source_feed.h"
#include "gui/capture_toolbar.h"
#include "gui/ftp_window.h"
#include "gui/main_window.h"
#include "gui/picture_browser.h"
#include "gui/picture_view.h"
#include "gui/region_tool_set.h"
#include "gui/web_page_source.h"
#include "gui/web_toolbar.h"

#include <QApplication>
#include <QColor>
#include <QKeyEvent>

namespace vorlinex {

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // A key travels from the focus control up to its parents; act only on its first stop.
        auto *widget = qobject_cast<QWidget *>(watched);
        QWidget *first = QApplication::focusWidget() ? QApplication::focusWidget() : widget;
        if (widget && widget == first && widget->window() == this)
            onEscapePressed();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::savePictureNow(Sender sender)
{
    if (sender != Sender::PreviewButton)
        showView(ui_.previewView, false);
    if (settings_.source == SourceKind::WebPage)
        showView(ui_.liveView, false);
    session_->requestPictureNow(sender);
    regionTools_->releaseMaskTool();
    if (pictureBrowser_ && pictureBrowser_->isVisible()) {
        pictureBrowser_->raise();
        pictureBrowser_->activateWindow();
    }
}

void MainWindow::togglePreview(Sender sender)
{
    status_.setBusy(true);
    if (sender == Sender::PreviewButton)
        regionTools_->releaseMaskTool();
    regionTools_->releaseSelectionTool();
    if (ui_.previewView->isVisible()) {
        showView(ui_.previewView, false);
        ui_.captureToolbar->setPreviewShown(false);
        session_->stop(CaptureSession::stopModeOf(sender), sender);
        // The session is stopped: repaints and clicks only.
        processPendingMessages();
    } else {
        savePictureNow(sender);
        // The preview is painted; requestPicture below makes nothing when a stop was clicked meanwhile.
        processPendingMessages();
        session_->requestPicture(sender);
        showView(ui_.previewView, true);
    }
    showView(ui_.liveView, false);
    status_.setText(StatusPanel::Activity, tr("Anzeige Ein/Aus !"));
    // The status is painted before the busy cursor goes; the capture timer is off.
    processPendingMessages();
    status_.setBusy(false);
}

void MainWindow::reloadPage(Sender sender)
{
    webSource_->stopLoading();
    session_->stop(CaptureSession::stopModeOf(sender), sender);
    webSource_->navigate(ui_.webToolbar->address());
    showView(ui_.previewView, false);
    if (settings_.source == SourceKind::WebPage)
        showView(ui_.liveView, false);
}

void MainWindow::refreshStampPreview()
{
    // The model already holds every text control's state; a visible preview shows it at once.
    if (!ui_.previewView->isVisible())
        return;
    session_->stop(StopMode::Quick);
    showView(ui_.previewView, false);
    togglePreview(Sender::MainWindow);
    ui_.captureToolbar->setPreviewShown(true);
}

void MainWindow::onFontSizeEntered(const QString &size)
{
    bool whole = false;
    size.toInt(&whole);
    if (!whole) {
        // The font keeps its size; the typed text stays for the user to mend.
        status_.reportError(translatedText(tr, QT_TR_NOOP("'%1' ist kein gültiger Integerwert"), size));
        return;
    }
    settings_.text.size = size;
    refreshStampPreview();
}

void MainWindow::onTextColorChosen(const QColor &color)
{
    settings_.text.color = rgbToStoredColor(color.rgb());
    refreshStampPreview();
}

void MainWindow::onPictureNameEdited(const QString &name)
{
    ftpWindow_->fillFirstUploadName(name);
}

void MainWindow::onSettingsDialogOk(bool sourceTouched)
{
    liveFeed_->followSource();
    switch (settings_.source) {
    case SourceKind::VideoDevice:
        webSource_->stopLoading();
        status_.setText(StatusPanel::Source, tr("Video-Cam Capture!"));
        ui_.webToolbar->setAddressEnabled(false);
        runDeviceInLiveView();
        applySelectedFormat();
        ui_.liveView->selectWholePicture();
        break;
    case SourceKind::WebPage:
        if (sourceTouched) {
            status_.setText(StatusPanel::Source, tr("IP/WEB-Cam Capture!"));
            ui_.webToolbar->setAddressEnabled(true);
            disconnectDevice();
            webSource_->navigate(ui_.webToolbar->address());
            showView(ui_.previewView, false);
            showView(ui_.liveView, false);
        }
        break;
    case SourceKind::Desktop:
        // Also after a switch to the desktop, so that the window never keeps the previous source's view.
        status_.setText(StatusPanel::Source, tr("Desktop Capture!"));
        savePictureNow(Sender::SettingsDialog);
        showView(ui_.liveView, true);
        break;
    }
    session_->applyClipLength();
    status_.setBusy(false);
    // The changed views are painted before the file is written; the session was stopped when the dialog opened.
    processPendingMessages();
    writeSettingsOrShow();
}

void MainWindow::onEscapePressed()
{
    session_->stopAtUsersRequest();
}

void MainWindow::onTrayStopCapture()
{
    showMainWindow();
    session_->stopAtUsersRequest();
}

} // namespace vorlinex
