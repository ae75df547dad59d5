// The main window's three tool bars as the window wires them, their styles
// and their layout file.

#include "base/event_pump.h"
#include "base/station_files.h"
#include "base/station_log.h"
#include "gui/capture_toolbar.h"
#include "gui/ftp_window.h"
#include "gui/http_server_window.h"
#include "gui/main_window.h"
#include "gui/picture_browser.h"
#include "gui/picture_view.h"
#include "gui/region_tool_set.h"
#include "gui/settings_dialog.h"
#include "gui/text_toolbar.h"
#include "gui/toolbar_styles.h"
#include "gui/web_page_source.h"
#include "gui/web_toolbar.h"
#include "settings/taskbar_layout.h"

#include <QApplication>
#include <QColor>
#include <QWebEngineView>

namespace vorlinex {

// Creates the bars and turns their signals into changes of settings_ and calls on the session, the
// web source and the other windows. buildToolbars has to run first, because the connecting,
// styling and layout methods all work on the bars it creates. A text-stamp edit is stored in
// settings_.text before refreshStampPreview runs, so a visible preview is made with the new value.
// Saving the layout writes the bars in their order on the screen, and loading relies on that order
// when it adds them again.
void MainWindow::buildToolbars()
{
    // Three rows, one tool bar each.
    ui_.captureToolbar = new CaptureToolbar(this);
    addToolBar(ui_.captureToolbar);
    addToolBarBreak();
    ui_.textToolbar = new TextToolbar(this);
    addToolBar(ui_.textToolbar);
    addToolBarBreak();
    ui_.webToolbar = new WebToolbar(this);
    addToolBar(ui_.webToolbar);
}

QList<QToolBar *> MainWindow::toolbars() const
{
    // Styling and saving both go through this list; a bar missing here would keep its old colours
    // and get no entry in the layout file.
    return {ui_.captureToolbar, ui_.textToolbar, ui_.webToolbar};
}

void MainWindow::connectCaptureToolbar()
{
    CaptureToolbar *bar = ui_.captureToolbar;
    // The lambdas read session_ and the window pointers when a click arrives, not when the
    // connection is made, so those objects need to exist only by then.
    connect(bar, &CaptureToolbar::captureClicked, this,
            [this](bool down) { session_->captureButtonToggled(Sender::CaptureButton, down); });
    connect(bar, &CaptureToolbar::intervalChanged, this, [this](int value) {
        settings_.interval.value = value;
        // The Settings dialog's interval rule runs for both interval fields.
        settingsDialog_->applyIntervalUnit();
    });
    connect(bar, &CaptureToolbar::stopClicked, this, [this] { session_->stop(StopMode::Full, Sender::StopButton); });
    connect(bar, &CaptureToolbar::saveClicked, this, [this] { savePictureNow(Sender::SaveButton); });
    connect(bar, &CaptureToolbar::previewClicked, this, [this] { togglePreview(Sender::PreviewButton); });
    // This only records the choice in the settings; connectRecording ties the same signal to
    // RecordingControl, which does the switching.
    connect(bar, &CaptureToolbar::videoSwitched, this, [this](bool on) { settings_.video.recordSourceVideo = on; });
    connect(bar, &CaptureToolbar::settingsClicked, this, &MainWindow::openSettingsDialog);
    connect(bar, &CaptureToolbar::ftpClicked, this, &MainWindow::openFtpWindow);
    connect(bar, &CaptureToolbar::httpClicked, this, [this] { bringUp(httpServerWindow_); });
}

void MainWindow::openSettingsDialog()
{
    session_->stop(StopMode::Quick);
    setStayOnTop(false);
    // The window leaves the top before the dialog comes up; the session is stopped, so no tick runs.
    processPendingMessages();
    // The dialog edits the settings model directly; its activation pauses the capture timer.
    settingsDialog_->exec();
    // The dialog's result is not looked at, so the region and the drawing mode are set up again
    // however it was closed. Rectangles can be drawn in the live view only while motion detection
    // is on.
    regionTools_->loadMotionRegionOrWholePicture();
    ui_.liveView->setInteraction(ui_.captureToolbar->motionOn() ? PictureView::Interaction::DrawRectangles
                                                                : PictureView::Interaction::None);
    status_.setBusy(false);
}

void MainWindow::openFtpWindow()
{
    setStayOnTop(false);
    // Ticks go on while the window is open; the readiness check lets no upload start meanwhile.
    ftpWindow_->exec();
    setStayOnTop(true);
    QApplication::restoreOverrideCursor();
}

void MainWindow::connectTextToolbar()
{
    TextToolbar *bar = ui_.textToolbar;
    // Every text-stamp switch records its state and shows it in a visible preview.
    const auto restyle = [this](bool &field) {
        // The handler refers to the setting itself, not to restyle's parameter, so it stays valid
        // after restyle returns, for as long as settings_ lives.
        return [this, &field](bool on) {
            field = on;
            refreshStampPreview();
        };
    };
    connect(bar, &TextToolbar::stampTextChanged, this, [this](const QString &text) {
        settings_.text.text = text;
        refreshStampPreview();
    });
    connect(bar, &TextToolbar::fontChosen, this, [this](const QString &family) {
        settings_.text.font = family;
        refreshStampPreview();
    });
    // Size and colour have slots of their own because their values are not stored as they come: a
    // size must be a whole number, and a colour is converted to its stored form.
    connect(bar, &TextToolbar::fontSizeEntered, this, &MainWindow::onFontSizeEntered);
    connect(bar, &TextToolbar::boldSwitched, this, restyle(settings_.text.bold));
    connect(bar, &TextToolbar::italicSwitched, this, restyle(settings_.text.italic));
    connect(bar, &TextToolbar::underlineSwitched, this, restyle(settings_.text.underline));
    connect(bar, &TextToolbar::colorChosen, this, &MainWindow::onTextColorChosen);
    connect(bar, &TextToolbar::atBottomSwitched, this, restyle(settings_.text.atBottom));
    connect(bar, &TextToolbar::stampSwitched, this, restyle(settings_.text.on));
}

void MainWindow::connectWebToolbar()
{
    WebToolbar *bar = ui_.webToolbar;
    connect(bar, &WebToolbar::addressChanged, this,
            [this](const QString &address) { settings_.cameraAddress = address; });
    connect(bar, &WebToolbar::reloadRequested, this, [this] { reloadPage(Sender::RefreshButton); });
    connect(bar, &WebToolbar::grabDelayChanged, this, [this](double seconds) {
        webSource_->setWaitSeconds(seconds);
        ui_.webView->update();
    });
    connect(bar, &WebToolbar::styleChosen, this, &MainWindow::applyToolbarStyle);
    connect(bar, &WebToolbar::picturesClicked, this, [this] { bringUp(pictureBrowser_); });
}

void MainWindow::applyToolbarStyle(int styleNumber)
{
    // A number without a style changes nothing: the stored setting, the menu and the colours all
    // stay as they were.
    const ToolbarStyle *style = toolbarStyle(styleNumber);
    if (!style)
        return;
    settings_.toolbarStyle = styleNumber;
    // Also when the settings file chose the style, not the menu.
    ui_.webToolbar->showStyle(styleNumber);
    setPalette(style->palette);
    for (QToolBar *bar : toolbars()) {
        // Without this a bar need not paint its own background, and the palette's window colour
        // might not show behind the buttons.
        bar->setAutoFillBackground(true);
        bar->setPalette(style->palette);
    }
}

void MainWindow::loadToolbarLayoutFile()
{
    const auto layout = loadToolbarLayout(parts_.programPath + stationFileName(StationFile::ToolbarLayout));
    // With no layout to apply, the bars stay in the three rows buildToolbars gave them.
    if (!layout)
        return;
    for (const ToolbarPlacement &placement : layout->bars) {
        if (auto *bar = findChild<QToolBar *>(placement.name))
            bar->setVisible(placement.visible);
    }
    // Rows: a bar whose row differs from the bar before it starts a new row.
    int row = -1;
    for (const ToolbarPlacement &placement : layout->bars) {
        auto *bar = findChild<QToolBar *>(placement.name);
        // An unknown name is skipped without touching row, so the next bar is compared with the
        // last one really placed.
        if (!bar)
            continue;
        removeToolBar(bar);
        // Rows 0, 0, 1 put the first two bars side by side and the third below them; the -1 at the
        // start keeps a break from being added before the first bar.
        if (row != -1 && placement.row != row)
            addToolBarBreak();
        addToolBar(bar);
        // removeToolBar hides the bar, and adding it again does not show it, so the visibility has
        // to be set once more.
        bar->setVisible(placement.visible);
        row = placement.row;
    }
}

void MainWindow::saveToolbarLayoutFile()
{
    ToolbarLayout layout;
    QList<QToolBar *> bars = toolbars();
    // Sorts from top to bottom, and from left to right within a row, because the pair compares y
    // before x.
    std::sort(bars.begin(), bars.end(), [](const QToolBar *a, const QToolBar *b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    int row = -1;
    int lastTop = -1;
    for (const QToolBar *bar : bars) {
        // Bars with the same top edge share a row. Tops of 0, 0 and 30 give rows 0, 0 and 1 and a
        // rowCount of 2; lastTop starts at -1 so that a first bar at 0 still opens row 0. This
        // needs the sorted order, or one row could be counted twice.
        if (bar->y() != lastTop) {
            ++row;
            lastTop = bar->y();
        }
        // isVisibleTo asks whether the bar would show if the window did. isVisible would report
        // every bar as hidden while the main window is in the tray, and the next load would then
        // hide them all.
        layout.bars.push_back(
            {bar->objectName(), row, bar->x(), bar->y(), bar->width(), bar->height(), bar->isVisibleTo(this)});
    }
    layout.rowCount = row + 1;
    // A failed write goes to the log only; the layout is not worth interrupting the user for.
    if (auto failed = saveToolbarLayout(layout, parts_.programPath + stationFileName(StationFile::ToolbarLayout)))
        stationLog().warning(*failed);
}

} // namespace vorlinex
