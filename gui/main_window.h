#pragma once

// The station's main window: tool bars, views, status bar, lamps and tray
// icon around the capture session. It forwards events to the core and shows
// what the core reports; the rules live in the core.

#include "base/clock.h"
#include "capture/capture_session.h"
#include "capture/picture_producer.h"
#include "capture/session_ports.h"
#include "capture/station_lifecycle.h"
#include "schedule/power_actions.h"
#include "settings/station_settings.h"
#include "sources/desktop_source.h"
#include "sources/video_device_source.h"

#include <QMainWindow>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QSpinBox;
class QSystemTrayIcon;
class QToolBar;
class QToolButton;
class QMenu;
class QWebEngineView;

namespace vorlinex {

class ElidingLabel;
class FtpSettingsStore;
class FtpUploadJob;
class HttpServerControl;
class PictureView;
class StatusLamp;
class FtpWindow;
class HttpServerWindow;
class PictureBrowser;
class SettingsDialog;
class WebPageSource;

// What the main window is built around: the station's model and services,
// and its start-up and closing steps. The application owns them.
struct StationParts {
    QString programPath; // the station folder, with a trailing separator
    StationSettings &settings;
    FtpSettings &ftpSettings;
    PowerRequests &powerRequests;
    StationLifecycle &lifecycle;
    Uploads &uploads;
    HttpSwitch &http;
    FtpUploadJob &ftpJob;
    FtpSettingsStore &ftpStore;
    HttpServerControl &httpControl;
    const Clock &clock;
};

class MainWindow final : public QMainWindow,
                         public StatusDisplay,
                         public SessionWindow,
                         public RegionTools,
                         public SourceViews {
    Q_OBJECT
public:
    // The window's controls, for the tests that work them as a person would.
    struct Controls {
        // Capture tool bar
        QToolBar *captureToolbar = nullptr;
        QToolButton *captureButton = nullptr;
        QSpinBox *intervalSpin = nullptr;
        StatusLamp *captureLamp = nullptr;
        QToolButton *stopButton = nullptr;
        QToolButton *saveButton = nullptr;
        QToolButton *autofitButton = nullptr;
        QToolButton *previewButton = nullptr;
        QToolButton *selectionButton = nullptr;
        QToolButton *maskButton = nullptr;
        QToolButton *motionSelectionButton = nullptr;
        QCheckBox *motionCheck = nullptr;
        QDoubleSpinBox *motionThresholdSpin = nullptr;
        QLineEdit *changePercentField = nullptr;
        StatusLamp *videoLamp = nullptr;
        QCheckBox *videoCheck = nullptr;
        QLineEdit *clipSecondsField = nullptr;
        QLineEdit *recordSecondsLeftField = nullptr;
        QToolButton *settingsButton = nullptr;
        QToolButton *ftpButton = nullptr;
        StatusLamp *ftpLamp = nullptr;
        QToolButton *httpButton = nullptr;
        StatusLamp *httpLamp = nullptr;
        // Text tool bar
        QToolBar *textToolbar = nullptr;
        QLineEdit *stampTextEdit = nullptr;
        QFontComboBox *fontCombo = nullptr;
        QComboBox *fontSizeCombo = nullptr;
        QToolButton *boldButton = nullptr;
        QToolButton *italicButton = nullptr;
        QToolButton *underlineButton = nullptr;
        QToolButton *textColorButton = nullptr;
        QCheckBox *textAtBottomCheck = nullptr;
        QCheckBox *textOnCheck = nullptr;
        // Web tool bar
        QToolBar *webToolbar = nullptr;
        QLineEdit *cameraAddressEdit = nullptr;
        QToolButton *refreshButton = nullptr;
        QDoubleSpinBox *grabDelaySpin = nullptr;
        QToolButton *styleButton = nullptr;
        QToolButton *picturesButton = nullptr;
        // Views and status
        QWebEngineView *webView = nullptr;
        PictureView *liveView = nullptr;
        PictureView *previewView = nullptr;
        QLineEdit *frameRateField = nullptr;
        QLabel *loadingPanel = nullptr;
        std::array<ElidingLabel *, 3> statusPanels{};
    };

    explicit MainWindow(StationParts parts);
    ~MainWindow() override;

    const Controls &controls() const { return ui_; }

    // The other windows, created after the main window in the station's order.
    void createOtherWindows();
    // A close that no person asked for (a termination signal): what goes
    // wrong is logged, and no message box waits for an answer.
    void closeUnattended();

    // Tests answer message boxes instead of a person.
    using MessagePresenter = std::function<void(const QString &text)>;
    void setMessagePresenter(MessagePresenter presenter) { presentMessage_ = std::move(presenter); }

    StationSettings &settings() { return settings_; }
    CaptureSession &session() { return *session_; }
    PictureProducer &producer() { return *producer_; }
    VideoDeviceSource &videoSource() { return *videoSource_; }
    QString frameRateText() const;
    const PowerRequests &powerRequests() const { return parts_.powerRequests; }
    bool preparationDone() const { return preparationDone_; }
    QString statusText(int panel) const;
    LampColor lampColor(Lamp lamp) const;
    // The newest error shown in the error box, with its repeat count.
    QString errorBoxText() const;

    // Every frame of the video device: the live view, the frame count and the frame-rate display.
    void showDeviceFrame();

    // Handlers of the main window's controls.
    void savePictureNow(Sender sender);
    void togglePreview(Sender sender);
    void reloadPage(Sender sender);
    void applyToolbarStyle(int styleNumber);
    void onTrayStopCapture();
    // Esc: a quick stop.
    void onEscapePressed();
    // The text-stamp controls' handler: a visible preview is produced again.
    void refreshStampPreview();
    void onFontSizeEntered(const QString &size);
    void onTextColorChosen(const QColor &color);
    // The Settings dialog's picture name, filled into an empty first upload name.
    void onPictureNameEdited(const QString &name);
    // OK of the Settings dialog: the source is applied and the settings file written.
    void settingsDialogOk(bool sourceTouched);

    // The region tools.
    void onSelectionToolClicked();
    void onMaskToolClicked();
    void onMotionSelectionToolClicked();
    void onAutofitClicked();
    void onLiveRegionChanged();
    void onLiveViewDoubleClicked();
    void onMaskRegionsChanged();

    // StatusDisplay
    void setStatus(int panel, const QString &text) override;
    void setLamp(Lamp lamp, LampColor color) override;
    void showMessage(const QString &text) override;
    void reportError(const QString &text) override;
    // The same box under a caption of its own.
    void reportError(const QString &text, const QString &caption);
    void setBusyCursor(bool busy) override;
    // SessionWindow
    void setCaptureButtonDown(bool down) override;
    void resetButtonsAfterStop() override;
    void setSaveButtonEnabled(bool enabled) override;
    void hidePreview() override;
    void showMainWindow() override;
    void closeMainWindow() override;
    void hideMainWindow() override;
    void setStayOnTop(bool onTop) override;
    void addTrayIcon(const QString &tooltip) override;
    void removeTrayIcon() override;
    // RegionTools
    void releaseRegionTools(Sender except) override;
    void closeRegionTool() override;
    void loadMotionRegionIntoLiveView() override;
    bool maskToolDown() const override;
    // SourceViews
    void prepareSourceForCapture(SourceKind source) override;
    void arrangeViewsAfterStop(SourceKind source) override;
    void showLivePicture(const QImage &picture) override;
    void showPreviewPicture(const QImage &picture) override;
    void pauseLiveSource(bool paused) override;

signals:
    // The first activation has run to its end (or was cut short).
    void preparationFinished();
    // The source is prepared: the station is at work, a command-line start may still be waiting.
    void sourcePrepared();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildCaptureToolBar();
    void buildTextToolBar();
    void buildWebToolBar();
    void buildViews();
    void buildStatusBar();
    void buildTray();
    // The text colour button shows the stamp's colour.
    void showTextColor();

    void runFirstActivation();
    void prepareSource();
    void commandLineStart();
    void placeLoadingPanel();
    void loadToolbarLayoutFile();
    void saveToolbarLayoutFile();
    void applySettingsToControls();
    void showView(QWidget *view, bool visible);
    // One of the other windows, above the main window.
    void bringUp(QWidget *window);
    bool canHide() const;
    void connectRegionTools();
    // The recordings' read-outs, switches and web grabs.
    void connectRecording();
    // The live view's motion region, as the device frames are measured in it.
    void takeMotionRegion();
    void onMotionSwitched(bool on);
    QString stationFile(const QString &name) const;
    // Loads a selection file into a view with the fitting rule; false when there is none.
    bool loadRegionInto(PictureView *view, const QString &fileName);
    void saveRegionOf(PictureView *view, const QString &fileName);
    void showBrowserInLiveView();
    void writeSettingsOrShow();

    // The video device (source 1): built with the window, the lists filled at the first activation.
    void buildVideoSource();
    void fillVideoDeviceList();
    // The stored device chosen in the list, or the reasons it cannot be.
    void applyStoredVideoDevice();
    void prepareVideoSource();
    // Connect with the Settings dialog's device and instance; a failure is reported.
    bool connectDevice();
    // The Settings dialog's format entry on the device; a refusal is reported.
    void applySelectedFormat();
    // The live picture running: after a full stop, at a capture start, after the Settings dialog.
    void runDeviceInLiveView();
    // The device stopped; the live view keeps its last picture, drawn as a still.
    void disconnectDevice();

    StationParts parts_;
    StationSettings &settings_;
    const Clock &clock_;
    std::unique_ptr<CaptureSession> session_;
    std::unique_ptr<PictureProducer> producer_;
    std::unique_ptr<DesktopSource> desktopSource_;
    std::unique_ptr<VideoDeviceSource> videoSource_;
    MessagePresenter presentMessage_;

    bool firstActivation_ = true;
    bool preparationDone_ = false;
    bool closing_ = false;
    bool unattendedClose_ = false;
    int busyCursorDepth_ = 0;

    Controls ui_;
    QMenu *styleMenu_ = nullptr;
    QWidget *viewArea_ = nullptr;
    std::unique_ptr<WebPageSource> webSource_;
    QSystemTrayIcon *trayIcon_ = nullptr;
    QMenu *trayMenu_ = nullptr;
    QMessageBox *errorBox_ = nullptr;
    QString lastError_;
    int lastErrorRepeats_ = 0;

    // The other four windows
    SettingsDialog *settingsDialog_ = nullptr;
    FtpWindow *ftpWindow_ = nullptr;
    HttpServerWindow *httpServerWindow_ = nullptr;
    PictureBrowser *pictureBrowser_ = nullptr;
};

} // namespace vorlinex
