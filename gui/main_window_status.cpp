// The main window's status bar, lamps, message boxes, busy cursor and tray icon.

#include "gui/capture_toolbar.h"
#include "gui/eliding_label.h"
#include "gui/main_window.h"
#include "gui/station_icon.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QSystemTrayIcon>

namespace vorlinex {

// Turns what the station reports into something visible. followStatus routes the StationStatus
// signals to the panel labels, the lamps, the message boxes and the wait cursor, so the capture
// tool bar and the status bar have to be built before it. Messages and errors take different
// paths: presentMessage waits until its box is closed, while showError updates one box and returns
// at once. A presentMessage_ function, when set, takes the message texts and also keeps the error
// box off the screen.
void MainWindow::buildStatusBar()
{
    const std::array<int, 3> widths{400, 300, 50};
    for (std::size_t panel = 0; panel < ui_.statusPanels.size(); ++panel) {
        auto *label = new ElidingLabel(this);
        label->setMinimumWidth(widths[panel]);
        // Only panel 2 has a stretch factor, so it takes the spare width of the bar while the
        // first two stay near their minimum.
        statusBar()->addWidget(label, panel == 2 ? 1 : 0);
        ui_.statusPanels[panel] = label;
    }
}

void MainWindow::buildTray()
{
    trayMenu_ = new QMenu(this);
    connect(trayMenu_->addAction(tr("Capture beenden")), &QAction::triggered, this, &MainWindow::onTrayStopCapture);
    trayIcon_ = new QSystemTrayIcon(stationIcon(), this);
    trayIcon_->setContextMenu(trayMenu_);
    // A double click on the icon reports Trigger for its first click. The menu therefore waits one
    // double-click interval: if that is 400 ms and the second click comes after 250 ms, the timer
    // is stopped and the capture ends without the menu popping up.
    trayMenuDelay_ = new QTimer(this);
    trayMenuDelay_->setSingleShot(true);
    trayMenuDelay_->setInterval(QApplication::doubleClickInterval());
    connect(trayMenuDelay_, &QTimer::timeout, this, [this] { trayMenu_->popup(QCursor::pos()); });
    connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick) {
            trayMenuDelay_->stop();
            onTrayStopCapture();
        } else if (reason == QSystemTrayIcon::Trigger) {
            trayMenuDelay_->start();
        }
    });
}

void MainWindow::followStatus()
{
    connect(&status_, &StationStatus::textChanged, this, [this](StatusPanel panel, const QString &text) {
        // The panel's enum value is the index into the labels; at() throws on a value outside the
        // array instead of reaching past its end.
        ui_.statusPanels.at(static_cast<std::size_t>(panel))->setFullText(text);
    });
    connect(&status_, &StationStatus::lampChanged, ui_.captureToolbar, &CaptureToolbar::setLamp);
    connect(&status_, &StationStatus::messageShown, this, &MainWindow::presentMessage);
    connect(&status_, &StationStatus::errorReported, this, &MainWindow::showError);
    connect(&status_, &StationStatus::busyChanged, this, &MainWindow::showBusy);
}

QString MainWindow::statusText(StatusPanel panel) const
{
    return ui_.statusPanels.at(static_cast<std::size_t>(panel))->fullText();
}

LampColor MainWindow::lampColor(Lamp lamp) const
{
    return ui_.captureToolbar->lampColor(lamp);
}

void MainWindow::presentMessage(const QString &text)
{
    if (presentMessage_) {
        presentMessage_(text);
        return;
    }
    // A stay-on-top window could cover its own message box, so the flag is dropped while the box
    // is open and the remembered state is put back afterwards.
    const bool wasOnTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    setStayOnTop(false);
    // Everything of the station runs while the box waits; its callers have nothing half-done at this point.
    QMessageBox::information(this, windowTitle(), text);
    setStayOnTop(wasOnTop);
}

void MainWindow::showError(const QString &text, const QString &caption)
{
    // Only an unbroken run of the same text counts as repetition, and the caption plays no part.
    // A, A, A ends with a count of 2, since the first showing is not a repeat; A, B, A ends with
    // 0.
    if (text == lastError_) {
        ++lastErrorRepeats_;
    } else {
        lastError_ = text;
        lastErrorRepeats_ = 0;
    }
    // One box that always shows the newest error: a session that runs on
    // unattended must not pile up boxes or wait for someone to close them.
    if (!errorBox_) {
        errorBox_ = new QMessageBox(QMessageBox::Critical, windowTitle(), QString(), QMessageBox::Ok, this);
        errorBox_->setObjectName(QStringLiteral("errorBox"));
        errorBox_->setWindowIcon(stationIcon());
        errorBox_->setModal(false);
        errorBox_->setWindowModality(Qt::NonModal);
        // The box starts in the layer the main window is in now; from here on setStayOnTop moves
        // both together.
        errorBox_->setWindowFlag(Qt::WindowStaysOnTopHint, windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }
    errorBox_->setWindowTitle(caption.isEmpty() ? windowTitle() : caption);
    errorBox_->setText(errorBoxText());
    if (!presentMessage_) {
        // Each new text comes to the front: whatever came over the box since
        // (the stay-on-top main window, brought back after a dialog) covers
        // it no longer.
        errorBox_->show();
        errorBox_->raise();
        errorBox_->activateWindow();
    }
}

QString MainWindow::errorBoxText() const
{
    if (lastErrorRepeats_ == 0)
        return lastError_;
    return lastError_ + tr("\n\n(%1-mal wiederholt)").arg(lastErrorRepeats_);
}

void MainWindow::showBusy(bool busy)
{
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++busyCursorDepth_;
    } else {
        // One false undoes every true before it: after two calls with true the depth is 2, and
        // both cursors are popped here. Qt stacks override cursors, so popping just one would
        // leave the wait cursor showing.
        while (busyCursorDepth_ > 0) {
            QApplication::restoreOverrideCursor();
            --busyCursorDepth_;
        }
    }
}

void MainWindow::addTrayIcon(const QString &tooltip)
{
    trayIcon_->setToolTip(tooltip);
    trayIcon_->show();
}

void MainWindow::removeTrayIcon()
{
    trayIcon_->hide();
}

} // namespace vorlinex
