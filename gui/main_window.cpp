// The main window: its making, the first activation that prepares the
// station, and the close. The other parts of the window live beside this
// file, one feature each.

#include "gui/main_window.h"

#include "base/event_pump.h"
#include "base/station_log.h"
#include "base/translated_text.h"
#include "capture/live_source_feed.h"
#include "ftp/ftp_settings_store.h"
#include "gui/capture_toolbar.h"
#include "gui/ftp_window.h"
#include "gui/http_server_window.h"
#include "gui/picture_browser.h"
#include "gui/picture_view.h"
#include "gui/region_tool_set.h"
#include "gui/settings_dialog.h"
#include "gui/station_icon.h"
#include "gui/text_toolbar.h"
#include "gui/web_page_source.h"
#include "gui/web_toolbar.h"
#include "http/http_server_control.h"
#include "sources/desktop_source.h"
#include "video/compressor_options.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSpinBox>
#include <QStackedLayout>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineView>
#include <QWidget>

namespace vorlinex {

namespace {

// QT_TRANSLATE_NOOP only marks the text for the translation tools, under the class's context. The
// lookup happens at each tr(kSelectRectangleStatus), when a translator may be installed; a tr()
// here would run during static initialisation, before that.
const char *const kSelectRectangleStatus =
    QT_TRANSLATE_NOOP("vorlinex::MainWindow", "Start Capture mit click auf die Kamera!");
// Side of the square loading panel in pixels. placeLoadingPanel() subtracts half of it, written
// there as 30, so the two numbers change together.
constexpr int kLoadingPanelSize = 60;

} // namespace

// Apart from programPath, the members of StationParts are references, so the copy in parts_ and
// the shortcuts settings_, clock_, status_, session_, producer_ and videoSource_ all reach the
// caller's own objects. These must outlive the window.
MainWindow::MainWindow(StationParts parts)
    : parts_(parts), settings_(parts.settings), clock_(parts.clock), status_(parts.status), session_(&parts.session),
      producer_(&parts.producer), videoSource_(&parts.videoSource)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Vorlinex ") + QStringLiteral(VORLINEX_VERSION));
    setWindowIcon(stationIcon());
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The order matters: buildRegionTools() dereferences the capture toolbar, both picture views
    // and the web source, so it needs buildToolbars() and buildViews() before it.
    buildToolbars();
    buildViews();
    buildStatusBar();
    buildTray();
    buildRegionTools();
    connectCaptureToolbar();
    connectTextToolbar();
    connectWebToolbar();
    buildVideoSource();
    connectRecording();
    followStatus();
    followSession();

    // Key preview: the window sees every key before its controls do.
    qApp->installEventFilter(this);

    resize(875, 600);
    // Puts the window's centre on the centre of the usable screen area. With 1920 x 1040 usable
    // from 0,0 the centres are (959, 519) and, for 875 x 600, (437, 299), so the window moves to
    // (522, 220). Without a screen the position is left to Qt.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

MainWindow::~MainWindow()
{
    // A short beep as the last sign of the program.
    QApplication::beep();
}

// Has to run before the first activation, which uses settingsDialog_ and httpServerWindow_ without
// a null test. Each window gets this one as its parent.
void MainWindow::createOtherWindows()
{
    settingsDialog_ = new SettingsDialog(
        settings_, [this] { session_->applyRebootMinutes(); },
        [this](const TranslatedText &text) {
            // The main window gives up its place on top while the message is shown, so that it
            // does not cover it. The earlier state is put back rather than a fixed true, as the
            // window may not have been on top.
            const bool wasOnTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            setStayOnTop(false);
            status_.showMessage(text);
            setStayOnTop(wasOnTop);
        },
        this);
    settingsDialog_->setVideoSource(videoSource_, [this](const TranslatedText &text) { status_.reportError(text); });
    settingsDialog_->setCompressorOptionsFile(parts_.programPath + kCompressorOptionsFileName);
    connect(settingsDialog_, &SettingsDialog::activated, this, [this] { session_->pauseCaptureTimer(); });
    connect(settingsDialog_, &SettingsDialog::intervalChanged, this, [this](const QString &hint) {
        session_->applyCaptureInterval();
        ui_.captureToolbar->setInterval(settings_.interval.value);
        ui_.captureToolbar->setIntervalHint(hint);
    });
    connect(settingsDialog_, &SettingsDialog::videoSwitched, this, [this](bool on) {
        ui_.captureToolbar->setVideoOn(on);
        status_.setLamp(Lamp::Video, on ? LampColor::Green : LampColor::Grey);
    });
    connect(settingsDialog_, &SettingsDialog::motionChanged, this, [this] {
        ui_.captureToolbar->setMotionOn(settings_.interval.motion);
        ui_.captureToolbar->setMotionThreshold(settings_.interval.motionTolerance);
    });
    connect(settingsDialog_, &SettingsDialog::pictureNameEdited, this, &MainWindow::onPictureNameEdited);
    connect(settingsDialog_, &SettingsDialog::okPressed, this, &MainWindow::onSettingsDialogOk);
    // The dialog closed: the station's windows go back on top.
    connect(settingsDialog_, &QDialog::finished, this, [this] { setStayOnTop(true); });

    ftpWindow_ = new FtpWindow(parts_.ftpSettings, parts_.ftpStore, parts_.ftpJob, this);
    connect(ftpWindow_, &FtpWindow::settingsWriteFailed, &status_,
            qOverload<const TranslatedText &>(&StationStatus::showMessage));
    connect(ftpWindow_, &FtpWindow::unattendedMessage, this,
            [this](const QString &text, const QString &caption) { status_.reportError(text, caption); });
    // The job belongs to the application, not to this window. Passing this as the context object
    // makes Qt drop the connection when the window is destroyed, so the lambda never runs on a
    // dead window.
    connect(&parts_.ftpJob, &FtpUploadJob::statusChanged, this,
            [this](const QString &text) { status_.setText(StatusPanel::Source, text); });
    connect(&parts_.ftpJob, &FtpUploadJob::lampChanged, this,
            [this](LampColor color) { status_.setLamp(Lamp::Ftp, color); });

    httpServerWindow_ = new HttpServerWindow(settings_.http, parts_.httpControl, parts_.programPath, status_, this);
    connect(httpServerWindow_, &HttpServerWindow::settingsOkPressed, this, &MainWindow::writeSettingsOrShow);
    connect(&parts_.httpControl, &HttpServerControl::lampChanged, this,
            [this](LampColor color) { status_.setLamp(Lamp::Http, color); });

    pictureBrowser_ = new PictureBrowser(settings_.picture.browserDirectory, this);
}

void MainWindow::writeSettingsOrShow()
{
    // A value returned here is the failure's text; an empty result means there is nothing to show.
    if (auto failed = parts_.lifecycle.writeSettings())
        status_.showMessage(*failed);
}

void MainWindow::buildViews()
{
    viewArea_ = new QWidget(this);
    viewArea_->setObjectName(QStringLiteral("viewArea"));
    auto *stack = new QStackedLayout(viewArea_);
    // StackAll lays the views over the same area and leaves their visibility to show() and hide();
    // the default mode would show just the current one.
    stack->setStackingMode(QStackedLayout::StackAll);
    setCentralWidget(viewArea_);

    webSource_ = std::make_unique<WebPageSource>(viewArea_);
    ui_.webView = webSource_->view();
    stack->addWidget(ui_.webView);
    ui_.liveView = new PictureView(QStringLiteral("liveView"), viewArea_);
    stack->addWidget(ui_.liveView);
    ui_.previewView = new PictureView(QStringLiteral("previewView"), viewArea_);
    stack->addWidget(ui_.previewView);
    ui_.previewView->hide();

    // Enabling the toolbar does double duty: it lets the user capture again, and it is the
    // condition that ends the wait in prepareSource(). The panel used here is made further down,
    // before a page can be loaded.
    connect(webSource_.get(), &WebPageSource::downloadComplete, this, [this] {
        ui_.loadingPanel->hide();
        ui_.captureToolbar->setEnabled(true);
        status_.setBusy(false);
    });
    connect(webSource_.get(), &WebPageSource::documentComplete, this, [this] {
        // The optional is tested, not its number, so a command-line start with a delay of 0 also
        // suppresses the prompt to click the camera. Such a start needs no click.
        if (!parts_.lifecycle.commandLineStartDelay())
            status_.setText(StatusPanel::Activity, tr(kSelectRectangleStatus));
    });
    connect(webSource_.get(), &WebPageSource::statusTextChanged, this,
            [this](const QString &text) { status_.setText(StatusPanel::Count, text); });

    // A child of the view area but not of the stack, which would stretch it over the whole area.
    // Its position is therefore set by hand in placeLoadingPanel().
    ui_.loadingPanel = new QLabel(QStringLiteral("loading."), viewArea_);
    ui_.loadingPanel->setObjectName(QStringLiteral("loadingPanel"));
    ui_.loadingPanel->setAlignment(Qt::AlignCenter);
    ui_.loadingPanel->setFixedSize(kLoadingPanelSize, kLoadingPanelSize);
    ui_.loadingPanel->setStyleSheet(QStringLiteral("background: white; color: black; border: 1px solid gray;"));
    ui_.loadingPanel->hide();
}

void MainWindow::buildRegionTools()
{
    const CaptureToolbar::Controls &bar = ui_.captureToolbar->controls();
    // The mask feather is fetched through a lambda at the time of use, because settingsDialog_ is
    // still null while the constructor runs.
    regionTools_ = new RegionToolSet(
        {ui_.liveView, ui_.previewView},
        {bar.selectionButton, bar.maskButton, bar.motionSelectionButton, bar.autofitButton}, settings_, *webSource_,
        *producer_, parts_.programPath, [this] { return settingsDialog_->controls().maskFeatherSpin->value(); }, this);
    connect(regionTools_, &RegionToolSet::stopRequested, this,
            [this](Sender sender) { session_->stop(CaptureSession::stopModeOf(sender), sender); });
    connect(regionTools_, &RegionToolSet::captureTimerPauseRequested, this, [this] { session_->pauseCaptureTimer(); });
    connect(regionTools_, &RegionToolSet::viewVisibilityRequested, this, &MainWindow::showView);
    connect(regionTools_, &RegionToolSet::previewHideRequested, this, &MainWindow::hidePreview);
    connect(regionTools_, &RegionToolSet::pictureRequested, this, &MainWindow::savePictureNow);
    connect(regionTools_, &RegionToolSet::previewRequested, this, &MainWindow::togglePreview);
    connect(regionTools_, &RegionToolSet::liveStreamHoldRequested, this, &MainWindow::disconnectDevice);
    connect(regionTools_, &RegionToolSet::statusChanged, &status_, &StationStatus::setText);
    connect(regionTools_, &RegionToolSet::errorOccurred, this,
            [this](const TranslatedText &text) { status_.reportError(text); });
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Runs after the window is on the screen; later activations do nothing.
    if (firstActivation_)
        QMetaObject::invokeMethod(this, &MainWindow::runFirstActivation, Qt::QueuedConnection);
}

// Takes the station from a shown window to a ready one: settings are read, then copied into the
// controls, then the window gets its size, and only then are the source and a command-line start
// prepared. Some steps let events run, so a close can arrive in the middle; closing_ is tested
// after the two that may wait long.
void MainWindow::runFirstActivation()
{
    // showEvent() tests the flag when it queues the call, so two shows before the event loop runs
    // queue two calls. The second one ends here.
    if (!firstActivation_)
        return;
    firstActivation_ = false;
    loadToolbarLayoutFile();

    session_->pauseCaptureTimer();
    session_->disarmRecording();
    status_.setBusy(true);
    // Only repaints: nothing is running yet, and firstActivation_ is already false, so this does not re-enter.
    processPendingMessages();
    setStayOnTop(false);
    placeLoadingPanel();
    fillVideoDeviceList();

    // A malformed value has taken its default and every other key was read, so the start goes on;
    // a box that waited for a click would hold an unattended start.
    if (auto warning = parts_.lifecycle.readSettings())
        status_.reportError(*warning);
    // The controls hold copies of the settings, so this and the two load calls below must follow
    // readSettings(); earlier they would show values from before the file was read.
    applySettingsToControls();
    settingsDialog_->loadFromSettings();
    httpServerWindow_->loadSettings();

    // A pending one-time reboot cuts the start short before a source is prepared. The busy state
    // is released and preparationFinished() sent first, then close() goes through the same
    // closeEvent() as an ordinary close.
    if (parts_.lifecycle.takeRebootOncePending()) {
        status_.setBusy(false);
        emit preparationFinished();
        close();
        return;
    }

    if (settings_.windowNormal)
        showNormal();
    else
        showMaximized();
    // The window takes its size before the views are placed in it; the capture toolbar is still disabled.
    processPendingMessages();

    session_->applyClipLength();
    // Chooses from the list that fillVideoDeviceList() filled above and needs the stored device
    // from the settings, so it comes after both.
    applyStoredVideoDevice();

    settingsDialog_->applyIntervalUnit();
    // path() gives the folder without the file name: "/data/pics/cam.jpg" becomes "/data/pics",
    // and a bare "cam.jpg" becomes ".".
    settingsDialog_->setPictureFolders(QFileInfo(settings_.picture.pictureName).path(),
                                       QFileInfo(settings_.picture.stampedCopyName).path());

    setStayOnTop(false);
    applyToolbarStyle(settings_.toolbarStyle);
    ui_.liveView->setInteraction(PictureView::Interaction::None);
    regionTools_->loadMaskRegionsIntoLiveView();
    // An empty uncompressed file, as the station has always left at start-up.
    RecordingControl::createStartupFile(QDir::current().filePath(QStringLiteral("cap.avi")));

    // For a web page this waits with events running. If a close came meanwhile, closeEvent() has
    // already stopped the session and run the closing steps, so the rest of the start must not
    // follow.
    prepareSource();
    if (closing_)
        return;
    // At work from here on, also while a start from the command line waits its minutes.
    emit sourcePrepared();
    commandLineStart();
    if (closing_)
        return;

    status_.setText(StatusPanel::Count, QStringLiteral("OK"));
    status_.setBusy(false);
    parts_.ftpJob.startReadinessCheck();
    // The ready window is painted; a capture started by now has its own checks.
    processPendingMessages();
    preparationDone_ = true;
    stationLog().info(QStringLiteral("Station bereit, Stationsordner %1").arg(parts_.programPath));
    emit preparationFinished();
}

void MainWindow::prepareSource()
{
    liveFeed_->followSource();
    switch (settings_.source) {
    case SourceKind::VideoDevice: prepareVideoSource(); break;
    case SourceKind::WebPage:
        placeLoadingPanel();
        ui_.loadingPanel->show();
        ui_.loadingPanel->raise();
        status_.setText(StatusPanel::Activity, tr("Moment IP/WEB Addr. wird geladen !"));
        status_.setText(StatusPanel::Source, tr("IP/WEB-Cam Capture!"));
        ui_.webToolbar->setAddressEnabled(true);
        webSource_->navigate(ui_.webToolbar->address());
        showView(ui_.previewView, false);
        showView(ui_.liveView, false);
        // The page loads while the capture toolbar stays disabled, so no capture can start; a close ends the wait.
        waitWhile([this] { return !ui_.captureToolbar->isEnabled() && !closing_; });
        // After a close during the wait the session has already had its quick stop from
        // closeEvent().
        if (!closing_)
            session_->stop(StopMode::Quick);
        break;
    case SourceKind::Desktop:
        showView(ui_.liveView, true);
        // Said at once, not first at the capture: an unattended station's log shows why no picture comes.
        if (const std::optional<TranslatedText> missing = DesktopSource::missingDisplay()) {
            // The text comes in two forms: the panel gets the one for the interface language, the
            // log the German one, whatever language is chosen.
            status_.setText(StatusPanel::Activity, missing->shown);
            stationLog().error(missing->german);
        } else {
            status_.setText(StatusPanel::Activity, tr(kSelectRectangleStatus));
        }
        status_.setText(StatusPanel::Source, tr("Desktop Capture!"));
        ui_.liveView->selectWholePicture();
        // The desktop has no page to load, so the toolbar is enabled directly instead of through
        // downloadComplete.
        ui_.captureToolbar->setEnabled(true);
        session_->stop(StopMode::Quick);
        break;
    }
}

void MainWindow::commandLineStart()
{
    // Empty means no start was asked for on the command line; 0 means start at once.
    const std::optional<int> minutes = parts_.lifecycle.commandLineStartDelay();
    if (!minutes)
        return;
    // The web page and desktop branches of prepareSource() end with this quick stop themselves;
    // for the video device it is made here.
    if (settings_.source == SourceKind::VideoDevice)
        session_->stop(StopMode::Quick);
    // With 5 minutes, until is fixed once at now plus 5 * 60 = 300 seconds, so a start at 12:00:00
    // waits to 12:05:00. 60LL makes the product 64 bits wide, so a large minute count does not
    // overflow an int.
    if (*minutes > 0) {
        status_.setText(StatusPanel::Activity, tr("Capture startet in %1 Min.").arg(*minutes));
        // Everything of the idle station runs meanwhile; a close ends the wait and the start.
        waitWhile([this, until = clock_.now().addSecs(*minutes * 60LL)] { return !closing_ && clock_.now() < until; });
        if (closing_)
            return;
    }
    // The start takes the capture button's own route into the session, with the main window as
    // sender; the button is put down first so that it matches.
    setCaptureButtonDown(true);
    session_->captureButtonToggled(Sender::MainWindow, true);
}

// Copies from the model into the tool bars only. The Settings dialog and the HTTP server window
// fill themselves through their own load calls.
void MainWindow::applySettingsToControls()
{
    CaptureToolbar *capture = ui_.captureToolbar;
    capture->setInterval(settings_.interval.value);
    capture->setMotionOn(settings_.interval.motion);
    capture->setMotionThreshold(settings_.interval.motionTolerance);
    capture->setVideoOn(settings_.video.recordSourceVideo);
    ui_.textToolbar->showStamp(settings_.text);
    ui_.webToolbar->setAddress(settings_.cameraAddress);
}

void MainWindow::placeLoadingPanel()
{
    const QWidget *browser = viewArea_;
    // The panel is placed by its top left corner, so half its side is taken off: a view area 800
    // wide gives x = 400 - 30 = 370.
    ui_.loadingPanel->move(browser->width() / 2 - 30, (browser->y() + browser->height()) / 2 - 30);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The pointer is null until buildViews() has made the panel, and a resize may come before
    // that.
    if (ui_.loadingPanel)
        placeLoadingPanel();
}

void MainWindow::closeUnattended()
{
    // Set before close(), because closeEvent() runs inside that call and reads the flag to choose
    // between log and message box.
    unattendedClose_ = true;
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A second close event while the first is still at work, or after it, is accepted without
    // repeating the steps below.
    if (closing_) {
        event->accept();
        return;
    }
    // Set before the closing steps, since it also ends the waits in prepareSource() and
    // commandLineStart() and turns away a nested close.
    closing_ = true;
    // Capturing stops first, while the device and the web page it may draw on are still there;
    // these are shut down after it.
    session_->stop(StopMode::Quick);
    saveToolbarLayoutFile();
    disconnectDevice();
    webSource_->stopLoading();
    // A minimised window leaves the stored value as it was, since that state does not tell how the
    // window should open next time. One both maximised and minimised counts as maximised, because
    // that test comes first.
    if (windowState() & Qt::WindowMaximized)
        settings_.windowNormal = false;
    else if (!(windowState() & Qt::WindowMinimized))
        settings_.windowNormal = true;

    // A value means that closing failed. An unattended close only logs it, as a message box would
    // wait for an answer nobody gives. Either way the window still closes.
    if (auto failed = parts_.lifecycle.close()) {
        if (unattendedClose_)
            stationLog().error(failed->german);
        else
            status_.showMessage(*failed);
        // Flushed here because the program is about to end.
        stationLog().flush();
    }
    event->accept();
    // Ends the event loop outright. Qt's own rule of quitting with the last visible window could
    // be held up by another window that is still open.
    QCoreApplication::quit();
}

} // namespace vorlinex
