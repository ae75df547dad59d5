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
            FormKeyPress();
    }
    if (watched == Addr_Edit && event->type() == QEvent::FocusOut) {
        // Leaving the field for another control, not the window losing the focus.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            Addr_Edit->repaint();
            Refresh_AdvGlowButtonClick(Sender::RefreshButton);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::Save_AdvGlowButtonClick(Sender sender)
{
    if (sender != Sender::PreviewButton)
        showView(Preview_ImageEnView, false);
    if (settings_.source == SourceKind::WebPage)
        showView(Cap_ImageEnView, false);
    session_->requestPictureNow(sender);
    {
        const QSignalBlocker block(Mask_AdvGlowButton);
        Mask_AdvGlowButton->setChecked(false);
    }
    if (Picture_Form && Picture_Form->isVisible()) {
        Picture_Form->raise();
        Picture_Form->activateWindow();
    }
}

void MainWindow::Preview_AdvGlowButtonClick(Sender sender)
{
    setBusyCursor(true);
    if (sender == Sender::PreviewButton) {
        const QSignalBlocker block(Mask_AdvGlowButton);
        Mask_AdvGlowButton->setChecked(false);
    }
    {
        const QSignalBlocker block(Selection_AdvGlowButton);
        Selection_AdvGlowButton->setChecked(false);
    }
    if (Preview_ImageEnView->isVisible()) {
        showView(Preview_ImageEnView, false);
        const QSignalBlocker block(Preview_AdvGlowButton);
        Preview_AdvGlowButton->setChecked(false);
        session_->stop(sender);
        // The session is stopped: repaints and clicks only.
        processPendingMessages();
    } else {
        Save_AdvGlowButtonClick(sender);
        // The preview is painted; requestPicture below makes nothing when a stop was clicked meanwhile.
        processPendingMessages();
        session_->requestPicture(sender);
        showView(Preview_ImageEnView, true);
    }
    showView(Cap_ImageEnView, false);
    setStatus(0, QStringLiteral("Anzeige Ein/Aus !"));
    // The status is painted before the busy cursor goes; the capture timer is off.
    processPendingMessages();
    setBusyCursor(false);
}

void MainWindow::Refresh_AdvGlowButtonClick(Sender sender)
{
    webSource_->stopLoading();
    session_->stop(sender);
    webSource_->navigate(Addr_Edit->text());
    showView(Preview_ImageEnView, false);
    if (settings_.source == SourceKind::WebPage)
        showView(Cap_ImageEnView, false);
}

void MainWindow::Bold_AdvGlowButtonClick()
{
    // The model already holds every text control's state; a visible preview shows it at once.
    if (!Preview_ImageEnView->isVisible())
        return;
    session_->stop(Sender::MainWindow);
    showView(Preview_ImageEnView, false);
    Preview_AdvGlowButtonClick(Sender::MainWindow);
    const QSignalBlocker block(Preview_AdvGlowButton);
    Preview_AdvGlowButton->setChecked(true);
}

void MainWindow::AdvOfficeFontSizeSelectorChange(const QString &size)
{
    if (size.isEmpty()) {
        AdvOfficeFontSizeSelector->setCurrentText(QStringLiteral("10"));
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
    Bold_AdvGlowButtonClick();
}

void MainWindow::Font_ColorSelectorSelect(const QColor &color)
{
    settings_.text.color = rgbToStoredColor(color.rgb());
    showTextColor();
    Bold_AdvGlowButtonClick();
}

void MainWindow::AdvFileNameEdit1Change(const QString &name)
{
    Ftp_Form->fillFirstUploadName(name);
}

void MainWindow::settingsDialogOk(bool sourceTouched)
{
    switch (settings_.source) {
    case SourceKind::VideoDevice:
        webSource_->stopLoading();
        setStatus(2, QStringLiteral("Video-Cam Capture!"));
        Addr_Edit->setEnabled(false);
        runDeviceInLiveView();
        applySelectedFormat();
        Cap_ImageEnView->selectWholePicture();
        break;
    case SourceKind::WebPage:
        if (sourceTouched) {
            setStatus(2, QStringLiteral("IP/WEB-Cam Capture!"));
            Addr_Edit->setEnabled(true);
            disconnectDevice();
            webSource_->navigate(Addr_Edit->text());
            showView(Preview_ImageEnView, false);
            showView(Cap_ImageEnView, false);
        }
        break;
    case SourceKind::Desktop:
        // Also after a switch to the desktop, so that the window never keeps the previous source's view.
        setStatus(2, QStringLiteral("Desktop Capture!"));
        Save_AdvGlowButtonClick(Sender::SettingsDialog);
        showView(Cap_ImageEnView, true);
        break;
    }
    session_->applyClipLength();
    setBusyCursor(false);
    // The changed views are painted before the file is written; the session was stopped when the dialog opened.
    processPendingMessages();
    writeSettingsOrShow();
}

void MainWindow::FormKeyPress()
{
    session_->stop(Sender::MainWindow);
}

void MainWindow::Capturebeenden1Click()
{
    showMainWindow();
    session_->stop(Sender::MainWindow);
}

} // namespace vorlinex
