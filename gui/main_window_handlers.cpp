// The main window's own buttons and fields: what each click or edit does.

#include "base/event_pump.h"
#include "gui/ftp_window.h"
#include "gui/main_window.h"
#include "gui/picture_browser.h"
#include "gui/picture_view.h"
#include "gui/web_page_source.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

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
    if (watched == ui_.cameraAddressEdit && event->type() == QEvent::FocusOut) {
        // Leaving the field for another control, not the window losing the focus.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            ui_.cameraAddressEdit->repaint();
            reloadPage(Sender::RefreshButton);
        }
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
    {
        const QSignalBlocker block(ui_.maskButton);
        ui_.maskButton->setChecked(false);
    }
    if (pictureBrowser_ && pictureBrowser_->isVisible()) {
        pictureBrowser_->raise();
        pictureBrowser_->activateWindow();
    }
}

void MainWindow::togglePreview(Sender sender)
{
    setBusyCursor(true);
    if (sender == Sender::PreviewButton) {
        const QSignalBlocker block(ui_.maskButton);
        ui_.maskButton->setChecked(false);
    }
    {
        const QSignalBlocker block(ui_.selectionButton);
        ui_.selectionButton->setChecked(false);
    }
    if (ui_.previewView->isVisible()) {
        showView(ui_.previewView, false);
        const QSignalBlocker block(ui_.previewButton);
        ui_.previewButton->setChecked(false);
        session_->Stop_AdvGlowButtonClick(sender);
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
    setStatus(0, QStringLiteral("Anzeige Ein/Aus !"));
    // The status is painted before the busy cursor goes; the capture timer is off.
    processPendingMessages();
    setBusyCursor(false);
}

void MainWindow::reloadPage(Sender sender)
{
    webSource_->stopLoading();
    session_->Stop_AdvGlowButtonClick(sender);
    webSource_->navigate(ui_.cameraAddressEdit->text());
    showView(ui_.previewView, false);
    if (settings_.source == SourceKind::WebPage)
        showView(ui_.liveView, false);
}

void MainWindow::refreshStampPreview()
{
    // The model already holds every text control's state; a visible preview shows it at once.
    if (!ui_.previewView->isVisible())
        return;
    session_->Stop_AdvGlowButtonClick(Sender::MainWindow);
    showView(ui_.previewView, false);
    togglePreview(Sender::MainWindow);
    const QSignalBlocker block(ui_.previewButton);
    ui_.previewButton->setChecked(true);
}

void MainWindow::onFontSizeEntered(const QString &size)
{
    if (size.isEmpty()) {
        ui_.fontSizeCombo->setCurrentText(QStringLiteral("10"));
        return;
    }
    bool whole = false;
    size.toInt(&whole);
    if (!whole) {
        // The font keeps its size; the typed text stays for the user to mend.
        reportError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(size));
        return;
    }
    settings_.text.size = size;
    refreshStampPreview();
}

void MainWindow::onTextColorChosen(const QColor &color)
{
    settings_.text.color = rgbToStoredColor(color.rgb());
    showTextColor();
    refreshStampPreview();
}

void MainWindow::onPictureNameEdited(const QString &name)
{
    ftpWindow_->fillFirstUploadName(name);
}

void MainWindow::settingsDialogOk(bool sourceTouched)
{
    switch (settings_.source) {
    case SourceKind::VideoDevice:
        webSource_->stopLoading();
        setStatus(2, QStringLiteral("Video-Cam Capture!"));
        ui_.cameraAddressEdit->setEnabled(false);
        runDeviceInLiveView();
        applySelectedFormat();
        ui_.liveView->selectWholePicture();
        break;
    case SourceKind::WebPage:
        if (sourceTouched) {
            setStatus(2, QStringLiteral("IP/WEB-Cam Capture!"));
            ui_.cameraAddressEdit->setEnabled(true);
            disconnectDevice();
            webSource_->navigate(ui_.cameraAddressEdit->text());
            showView(ui_.previewView, false);
            showView(ui_.liveView, false);
        }
        break;
    case SourceKind::Desktop:
        // Also after a switch to the desktop, so that the window never keeps the previous source's view.
        setStatus(2, QStringLiteral("Desktop Capture!"));
        savePictureNow(Sender::SettingsDialog);
        showView(ui_.liveView, true);
        break;
    }
    session_->applyClipLength();
    setBusyCursor(false);
    // The changed views are painted before the file is written; the session was stopped when the dialog opened.
    processPendingMessages();
    writeSettingsOrShow();
}

void MainWindow::onEscapePressed()
{
    session_->Stop_AdvGlowButtonClick(Sender::MainWindow);
}

void MainWindow::onTrayStopCapture()
{
    showMainWindow();
    session_->Stop_AdvGlowButtonClick(Sender::MainWindow);
}

} // namespace vorlinex
