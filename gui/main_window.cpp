// The main window: its making, the first activation that prepares the
// station, and the close. The other parts of the window live beside this
// file, one feature each.

#include "gui/main_window.h"

#include "base/event_pump.h"
#include "base/station_log.h"
#include "ftp/ftp_settings_store.h"
#include "gui/ftp_window.h"
#include "gui/http_server_window.h"
#include "gui/picture_browser.h"
#include "gui/picture_view.h"
#include "gui/settings_dialog.h"
#include "gui/station_icon.h"
#include "gui/toolbar_styles.h"
#include "gui/web_page_source.h"
#include "http/http_server_control.h"
#include "settings/taskbar_layout.h"
#include "video/compressor_options.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFont>
#include <QFontComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedLayout>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineView>
#include <QWidget>

namespace vorlinex {

namespace {

const QString kSelectRectangleStatus = QStringLiteral("Start Capture mit click auf die Kamera!");
constexpr int kLoadingPanelSize = 60;

} // namespace

MainWindow::MainWindow(StationParts parts) : parts_(parts), settings_(parts.settings), clock_(parts.clock)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vorlinex ") + QStringLiteral(VORLINEX_VERSION));
    setWindowIcon(stationIcon());
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const SessionPorts ports{*this, *this, *this, *this, parts_.uploads, parts_.http};
    session_ =
        std::make_unique<CaptureSession>(settings_, parts_.ftpSettings, parts_.powerRequests, ports, clock_, this);
    producer_ = std::make_unique<PictureProducer>(settings_, *session_, ports, clock_, parts_.programPath);
    desktopSource_ = std::make_unique<DesktopSource>(
        [this] {
            webSource_->setParked(true);
            QMainWindow::hide();
        },
        [this] {
            if (!settings_.interval.hideWhileCapturing || !canHide())
                showMainWindow();
        });
    producer_->setSource(SourceKind::Desktop, desktopSource_.get());

    buildCaptureToolBar();
    buildTextToolBar();
    buildWebToolBar();
    buildViews();
    buildStatusBar();
    buildTray();
    connectRegionTools();
    producer_->setSource(SourceKind::WebPage, webSource_.get());
    buildVideoSource();
    connectRecording();

    // Key preview: the window sees every key before its controls do.
    qApp->installEventFilter(this);

    resize(875, 600);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

MainWindow::~MainWindow()
{
    // FormDestroy: a short beep as the last sign of the program.
    QApplication::beep();
}

void MainWindow::createOtherWindows()
{
    Tool_Form = new SettingsDialog(
        settings_, [this] { session_->applyRebootMinutes(); },
        [this](const QString &text) {
            const bool wasOnTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            setStayOnTop(false);
            showMessage(text);
            setStayOnTop(wasOnTop);
        },
        this);
    Tool_Form->setVideoSource(videoSource_.get(), [this](const QString &text) { reportError(text); });
    Tool_Form->setCompressorOptionsFile(parts_.programPath + kCompressorOptionsFileName);
    connect(Tool_Form, &SettingsDialog::activated, this, [this] { session_->pauseCaptureTimer(); });
    connect(Tool_Form, &SettingsDialog::intervalChanged, this, [this](const QString &hint) {
        session_->applyCaptureInterval();
        const QSignalBlocker block(CapIntervall_AdvSpinEdit);
        CapIntervall_AdvSpinEdit->setValue(settings_.interval.value);
        CapIntervall_AdvSpinEdit->setToolTip(hint);
    });
    connect(Tool_Form, &SettingsDialog::videoSwitched, this, [this](bool on) {
        const QSignalBlocker block(Video_AdvCheckBox);
        Video_AdvCheckBox->setChecked(on);
        setLamp(Lamp::Video, on ? LampColor::Green : LampColor::Grey);
    });
    connect(Tool_Form, &SettingsDialog::motionChanged, this, [this] {
        const QSignalBlocker blockSwitch(Motion_CheckBox);
        Motion_CheckBox->setChecked(settings_.interval.motion);
        const QSignalBlocker blockThreshold(Motion_AdvSpinEdit);
        Motion_AdvSpinEdit->setValue(settings_.interval.motionTolerance);
    });
    connect(Tool_Form, &SettingsDialog::pictureNameEdited, this, &MainWindow::AdvFileNameEdit1Change);
    connect(Tool_Form, &SettingsDialog::okPressed, this, &MainWindow::settingsDialogOk);
    // FormClose of the dialog: the station's windows go back on top.
    connect(Tool_Form, &QDialog::finished, this, [this] { setStayOnTop(true); });

    Ftp_Form = new FtpWindow(parts_.ftpSettings, parts_.ftpStore, parts_.ftpJob, this);
    connect(Ftp_Form, &FtpWindow::settingsWriteFailed, this, &MainWindow::showMessage);
    connect(Ftp_Form, &FtpWindow::unattendedMessage, this,
            [this](const QString &text, const QString &caption) { reportError(text, caption); });
    connect(&parts_.ftpJob, &FtpUploadJob::statusChanged, this, [this](const QString &text) { setStatus(2, text); });
    connect(&parts_.ftpJob, &FtpUploadJob::lampChanged, this, [this](LampColor color) { setLamp(Lamp::Ftp, color); });

    HTTPServer_Form = new HttpServerWindow(settings_.http, parts_.httpControl, parts_.programPath, *this, this);
    connect(HTTPServer_Form, &HttpServerWindow::settingsOkPressed, this, &MainWindow::writeSettingsOrShow);
    connect(&parts_.httpControl, &HttpServerControl::lampChanged, this,
            [this](LampColor color) { setLamp(Lamp::Http, color); });

    Picture_Form = new PictureBrowser(settings_.picture.browserDirectory, this);
}

void MainWindow::writeSettingsOrShow()
{
    if (auto failed = parts_.lifecycle.writeSettings())
        showMessage(*failed);
}

void MainWindow::buildViews()
{
    viewArea_ = new QWidget(this);
    viewArea_->setObjectName(QStringLiteral("viewArea"));
    auto *stack = new QStackedLayout(viewArea_);
    stack->setStackingMode(QStackedLayout::StackAll);
    setCentralWidget(viewArea_);

    webSource_ = std::make_unique<WebPageSource>(viewArea_);
    stack->addWidget(webSource_->WebBrowser1());
    Cap_ImageEnView = new PictureView(QStringLiteral("Cap_ImageEnView"), viewArea_);
    stack->addWidget(Cap_ImageEnView);
    Preview_ImageEnView = new PictureView(QStringLiteral("Preview_ImageEnView"), viewArea_);
    stack->addWidget(Preview_ImageEnView);
    Preview_ImageEnView->hide();

    connect(webSource_.get(), &WebPageSource::downloadComplete, this, [this] {
        Panel1->hide();
        Capture_AdvToolBar->setEnabled(true);
        setBusyCursor(false);
    });
    connect(webSource_.get(), &WebPageSource::documentComplete, this, [this] {
        if (!parts_.lifecycle.commandLineStartDelay())
            setStatus(0, kSelectRectangleStatus);
    });
    connect(webSource_.get(), &WebPageSource::statusTextChanged, this,
            [this](const QString &text) { setStatus(1, text); });
    connect(AdvSpinEdit1, &QDoubleSpinBox::valueChanged, this, [this](double seconds) {
        webSource_->setWaitSeconds(seconds);
        webSource_->WebBrowser1()->update();
    });

    Panel1 = new QLabel(QStringLiteral("loading."), viewArea_);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setFixedSize(kLoadingPanelSize, kLoadingPanelSize);
    Panel1->setStyleSheet(QStringLiteral("background: white; color: black; border: 1px solid gray;"));
    Panel1->hide();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Runs after the window is on the screen; later activations do nothing.
    if (FirstActivation)
        QMetaObject::invokeMethod(this, &MainWindow::FormActivate, Qt::QueuedConnection);
}

void MainWindow::FormActivate()
{
    if (!FirstActivation)
        return;
    FirstActivation = false;
    loadToolbarLayoutFile();

    session_->pauseCaptureTimer();
    session_->disarmRecording();
    setBusyCursor(true);
    // Only repaints: nothing is running yet, and FirstActivation is already false, so this does not re-enter.
    processPendingMessages();
    setStayOnTop(false);
    placeLoadingPanel();
    fillVideoDeviceList();

    // A malformed value has taken its default and every other key was read, so the start goes on;
    // a box that waited for a click would hold an unattended start.
    if (auto warning = parts_.lifecycle.readSettings())
        reportError(*warning);
    applySettingsToControls();
    Tool_Form->loadFromSettings();
    HTTPServer_Form->loadSettings();

    if (parts_.lifecycle.takeRebootOncePending()) {
        setBusyCursor(false);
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
    applyStoredVideoDevice();

    Tool_Form->applyIntervalUnit();
    Tool_Form->setPictureFolders(QFileInfo(settings_.picture.pictureName).path(),
                                 QFileInfo(settings_.picture.stampedCopyName).path());

    setStayOnTop(false);
    file1Click(settings_.toolbarStyle);
    Cap_ImageEnView->setInteraction(PictureView::Interaction::None);
    loadRegionInto(Cap_ImageEnView, QStringLiteral("CaptureMask.sel"));
    // An empty uncompressed file, as the station has always left at start-up.
    RecordingControl::createStartupFile(QDir::current().filePath(QStringLiteral("cap.avi")));

    prepareSource();
    if (closing_)
        return;
    // At work from here on, also while a start from the command line waits its minutes.
    emit sourcePrepared();
    commandLineStart();
    if (closing_)
        return;

    setStatus(1, QStringLiteral("OK"));
    setBusyCursor(false);
    parts_.ftpJob.startReadinessCheck();
    // The ready window is painted; a capture started by now has its own checks.
    processPendingMessages();
    preparationDone_ = true;
    stationLog().info(QStringLiteral("Station bereit, Stationsordner %1").arg(parts_.programPath));
    emit preparationFinished();
}

void MainWindow::prepareSource()
{
    switch (settings_.source) {
    case SourceKind::VideoDevice: prepareVideoSource(); break;
    case SourceKind::WebPage:
        placeLoadingPanel();
        Panel1->show();
        Panel1->raise();
        setStatus(0, QStringLiteral("Moment IP/WEB Addr. wird geladen !"));
        setStatus(2, QStringLiteral("IP/WEB-Cam Capture!"));
        Addr_Edit->setEnabled(true);
        webSource_->navigate(Addr_Edit->text());
        showView(Preview_ImageEnView, false);
        showView(Cap_ImageEnView, false);
        // The page loads while the capture toolbar stays disabled, so no capture can start; a close ends the wait.
        waitWhile([this] { return !Capture_AdvToolBar->isEnabled() && !closing_; });
        if (!closing_)
            session_->stop(Sender::MainWindow);
        break;
    case SourceKind::Desktop:
        showView(Cap_ImageEnView, true);
        // Said at once, not first at the capture: an unattended station's log shows why no picture comes.
        if (const auto missing = desktopMissing()) {
            setStatus(0, *missing);
            stationLog().error(*missing);
        } else {
            setStatus(0, kSelectRectangleStatus);
        }
        setStatus(2, QStringLiteral("Desktop Capture!"));
        Cap_ImageEnView->selectWholePicture();
        Capture_AdvToolBar->setEnabled(true);
        session_->stop(Sender::MainWindow);
        break;
    }
}

void MainWindow::commandLineStart()
{
    const std::optional<int> minutes = parts_.lifecycle.commandLineStartDelay();
    if (!minutes)
        return;
    if (settings_.source == SourceKind::VideoDevice)
        session_->stop(Sender::MainWindow);
    if (*minutes > 0) {
        setStatus(0, QStringLiteral("Capture startet in %1 Min.").arg(*minutes));
        // Everything of the idle station runs meanwhile; a close ends the wait and the start.
        waitWhile([this, until = clock_.now().addSecs(*minutes * 60LL)] { return !closing_ && clock_.now() < until; });
        if (closing_)
            return;
    }
    setCaptureButtonDown(true);
    session_->captureButtonToggled(Sender::MainWindow, true);
}

void MainWindow::applySettingsToControls()
{
    const QSignalBlocker blockInterval(CapIntervall_AdvSpinEdit);
    CapIntervall_AdvSpinEdit->setValue(settings_.interval.value);
    const QSignalBlocker blockMotion(Motion_CheckBox);
    Motion_CheckBox->setChecked(settings_.interval.motion);
    const QSignalBlocker blockThreshold(Motion_AdvSpinEdit);
    Motion_AdvSpinEdit->setValue(settings_.interval.motionTolerance);
    const QSignalBlocker blockVideo(Video_AdvCheckBox);
    Video_AdvCheckBox->setChecked(settings_.video.recordSourceVideo);

    const QSignalBlocker blockText(Zusatztext_AdvEdit);
    Zusatztext_AdvEdit->setText(settings_.text.text);
    const QSignalBlocker blockFont(AdvOfficeFontSelector);
    AdvOfficeFontSelector->setCurrentFont(QFont(settings_.text.font));
    const QSignalBlocker blockSize(AdvOfficeFontSizeSelector);
    AdvOfficeFontSizeSelector->setCurrentText(settings_.text.size);
    const QSignalBlocker blockBold(Bold_AdvGlowButton);
    Bold_AdvGlowButton->setChecked(settings_.text.bold);
    const QSignalBlocker blockItalic(Italic_AdvGlowButton);
    Italic_AdvGlowButton->setChecked(settings_.text.italic);
    const QSignalBlocker blockUnderline(Underline_AdvGlowButton);
    Underline_AdvGlowButton->setChecked(settings_.text.underline);
    showTextColor();
    const QSignalBlocker blockTopDown(TopDown_AdvOfficeCheckBox);
    TopDown_AdvOfficeCheckBox->setChecked(settings_.text.atBottom);
    const QSignalBlocker blockDate(Date_AdvOfficeCheckBox);
    Date_AdvOfficeCheckBox->setChecked(settings_.text.on);

    const QSignalBlocker blockAddress(Addr_Edit);
    Addr_Edit->setText(settings_.cameraAddress);
}

void MainWindow::placeLoadingPanel()
{
    const QWidget *browser = viewArea_;
    Panel1->move(browser->width() / 2 - 30, (browser->y() + browser->height()) / 2 - 30);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (Panel1)
        placeLoadingPanel();
}

void MainWindow::closeUnattended()
{
    unattendedClose_ = true;
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (closing_) {
        event->accept();
        return;
    }
    closing_ = true;
    session_->stop(Sender::MainWindow);
    saveToolbarLayoutFile();
    disconnectDevice();
    webSource_->stopLoading();
    if (windowState() & Qt::WindowMaximized)
        settings_.windowNormal = false;
    else if (!(windowState() & Qt::WindowMinimized))
        settings_.windowNormal = true;

    if (auto failed = parts_.lifecycle.close()) {
        if (unattendedClose_)
            stationLog().error(*failed);
        else
            showMessage(*failed);
        stationLog().flush();
    }
    event->accept();
    QCoreApplication::quit();
}

} // namespace vorlinex
