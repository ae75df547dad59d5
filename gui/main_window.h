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
#include "sources/video_device_source.h"

#include <QMainWindow>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QMessageBox;
class QSystemTrayIcon;
class QToolBar;
class QWebEngineView;

namespace vorlinex {

class CaptureToolbar;
class ElidingLabel;
class FtpSettingsStore;
class FtpUploadJob;
class FtpWindow;
class HttpServerControl;
class HttpServerWindow;
class LiveFrameEncoder;
class LiveSourceFeed;
class PictureBrowser;
class PictureView;
class RegionToolSet;
class SettingsDialog;
class TextToolbar;
class WebPageSource;
class WebToolbar;

// What the main window shows and steers: the station's model, session and
// services, and its start-up and closing steps. The application makes and
// owns them, and wires them to each other.
struct StationParts {
    QString programPath; // the station folder, with a trailing separator
    StationSettings &settings;
    FtpSettings &ftpSettings;
    PowerRequests &powerRequests;
    StationLifecycle &lifecycle;
    StationStatus &status;
    CaptureSession &session;
    PictureProducer &producer;
    VideoDeviceSource &videoSource;
    FtpUploadJob &ftpJob;
    FtpSettingsStore &ftpStore;
    HttpServerControl &httpControl;
    LiveFrameEncoder &liveFrames;
    const Clock &clock;
};

class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    // The window's controls, for the tests that work them as a person would.
    struct Controls {
        CaptureToolbar *captureToolbar = nullptr;
        TextToolbar *textToolbar = nullptr;
        WebToolbar *webToolbar = nullptr;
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
    // The web page source lives in the window: its view is one of the window's views.
    WebPageSource &webSource() { return *webSource_; }
    QString frameRateText() const;
    const PowerRequests &powerRequests() const { return parts_.powerRequests; }
    bool preparationDone() const { return preparationDone_; }
    QString statusText(StatusPanel panel) const;
    LampColor lampColor(Lamp lamp) const;
    // The newest error shown in the error box, with its repeat count.
    QString errorBoxText() const;

    // A picture now, as the Save button takes it.
    void savePictureNow(Sender sender);

    // A desktop grab hides the window and its parked browser view, and
    // brings the window back after it unless capturing keeps it hidden.
    void hideForDesktopGrab();
    void showAfterDesktopGrab();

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
    // The window follows the station's status and the session's state.
    void followStatus();
    void followSession();
    void presentMessage(const QString &text);
    void showError(const QString &text, const QString &caption);
    void showBusy(bool busy);
    void setCaptureButtonDown(bool down);
    void resetButtonsAfterStop();
    void setSaveButtonEnabled(bool enabled);
    void hidePreview();
    void showMainWindow();
    void closeMainWindow();
    void hideMainWindow();
    void setStayOnTop(bool onTop);
    void addTrayIcon(const QString &tooltip);
    void removeTrayIcon();
    void releaseRegionTools(Sender except);
    void closeRegionTool();
    void loadMotionRegionIntoLiveView();
    void prepareSourceForCapture(SourceKind source);
    void arrangeViewsAfterStop(SourceKind source);
    void showLivePicture(const QImage &picture);
    void showPreviewPicture(const QImage &picture);
    void pauseLiveSource(bool paused);

    void buildToolbars();
    QList<QToolBar *> toolbars() const;
    void connectCaptureToolbar();
    void connectTextToolbar();
    void connectWebToolbar();
    void buildViews();
    void buildStatusBar();
    void buildTray();
    void buildRegionTools();

    void runFirstActivation();
    void prepareSource();
    void commandLineStart();
    void placeLoadingPanel();
    void loadToolbarLayoutFile();
    void saveToolbarLayoutFile();
    void applySettingsToControls();
    void applyToolbarStyle(int styleNumber);
    void showView(QWidget *view, bool visible);
    // One of the other windows, above the main window.
    void bringUp(QWidget *window);
    bool canHide() const;
    // The recordings' read-outs, switches and web grabs.
    void connectRecording();
    // The live view's motion region, as the device frames are measured in it.
    void takeMotionRegion();

    // What the controls ask for.
    void openSettingsDialog();
    void openFtpWindow();
    void togglePreview(Sender sender);
    void reloadPage(Sender sender);
    void onMotionSwitched(bool on);
    void onMotionThresholdChanged(double threshold);
    // A stamp control changed the model: a visible preview is produced again.
    void refreshStampPreview();
    void onFontSizeEntered(const QString &size);
    void onTextColorChosen(const QColor &color);
    void onTrayStopCapture();
    // Esc: a quick stop.
    void onEscapePressed();
    // The Settings dialog's picture name, filled into an empty first upload name.
    void onPictureNameEdited(const QString &name);
    // OK of the Settings dialog: the source is applied and the settings file written.
    void onSettingsDialogOk(bool sourceTouched);
    void writeSettingsOrShow();

    // The video device (source 1): built with the window, the lists filled at the first activation.
    void buildVideoSource();
    // Every frame of the video device: the live view, the frame count and the frame-rate display.
    void showDeviceFrame();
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
    StationStatus &status_;
    CaptureSession *session_;
    PictureProducer *producer_;
    VideoDeviceSource *videoSource_;
    MessagePresenter presentMessage_;

    bool firstActivation_ = true;
    bool preparationDone_ = false;
    bool closing_ = false;
    bool unattendedClose_ = false;
    int busyCursorDepth_ = 0;

    Controls ui_;
    RegionToolSet *regionTools_ = nullptr;
    QWidget *viewArea_ = nullptr;
    std::unique_ptr<WebPageSource> webSource_;
    // The live stream's frames from the chosen source.
    LiveSourceFeed *liveFeed_ = nullptr;
    QSystemTrayIcon *trayIcon_ = nullptr;
    QMenu *trayMenu_ = nullptr;
    // A press on the tray icon opens its menu only once it is clear that no
    // double click follows: an open menu would take the second click.
    QTimer *trayMenuDelay_ = nullptr;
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
