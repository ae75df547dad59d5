#pragma once

// What the capture session and picture production need of the station around
// them, as a few narrow ports. The main window implements the display, window,
// region and view ports; the application wires the upload and HTTP ports to the
// real FTP job and server. A test implements only the ports its case touches.

#include "base/lamp_colors.h"
#include "settings/station_settings.h"

#include <QImage>
#include <QString>

namespace vorlinex {

// Who asked for a start, tick, stop or picture: it decides the stop's mode
// and whether a picture is written.
enum class Sender {
    MainWindow, // the window itself: quick stops, the first tick, the command-line start
    CaptureTimer,
    CaptureButton,
    StopButton,
    SaveButton,
    PreviewButton,
    SelectionButton,
    MaskButton,
    MotionSelectionButton,
    AutofitButton,
    RefreshButton,
    RebootTimer,
    SettingsDialog,
    TextStampControl,
};

// Status bar, lamps and messages.
class StatusDisplay {
public:
    virtual ~StatusDisplay() = default;
    virtual void setStatus(int panel, const QString &text) = 0;
    virtual void setLamp(Lamp lamp, LampColor color) = 0;
    // A modal message with one OK button (answered at once in tests).
    virtual void showMessage(const QString &text) = 0;
    // A failed request: shown without holding the session, and logged.
    virtual void reportError(const QString &text) = 0;
    virtual void setBusyCursor(bool busy) = 0;
};

// The main window's own state as a session changes it.
class SessionWindow {
public:
    virtual ~SessionWindow() = default;
    virtual void setCaptureButtonDown(bool down) = 0;
    // Stop: release the Capture and Mask buttons, enable Save, end the views' mouse work.
    virtual void resetButtonsAfterStop() = 0;
    virtual void setSaveButtonEnabled(bool enabled) = 0;
    virtual void hidePreview() = 0;
    virtual void showMainWindow() = 0;
    // The program closes its main window itself (time window end with a power request, reboot).
    virtual void closeMainWindow() = 0;
    virtual void hideMainWindow() = 0;
    virtual void setStayOnTop(bool onTop) = 0;
    virtual void addTrayIcon(const QString &tooltip) = 0;
    virtual void removeTrayIcon() = 0;
};

// The three region tools of the live and preview views.
class RegionTools {
public:
    virtual ~RegionTools() = default;
    // Release the capture-region and motion-region tools, except the caller's own button.
    virtual void releaseRegionTools(Sender except) = 0;
    // The capture-region tool closed by a start: outline hidden, live view hidden for the web page.
    virtual void closeRegionTool() = 0;
    // The motion region into the live view at capture start; the whole picture when there is none.
    virtual void loadMotionRegionIntoLiveView() = 0;
    virtual bool maskToolDown() const = 0;
};

// The views the active source and the finished picture are shown in.
class SourceViews {
public:
    virtual ~SourceViews() = default;
    // Arrange the views and the source for a capture of this kind.
    virtual void prepareSourceForCapture(SourceKind source) = 0;
    // Views after a full stop: the live view hidden for the web page, shown otherwise.
    virtual void arrangeViewsAfterStop(SourceKind source) = 0;
    virtual void showLivePicture(const QImage &picture) = 0;
    // The video device's stream held still while a tick makes its picture, and run again after it.
    virtual void pauseLiveSource(bool paused) = 0;
    virtual void showPreviewPicture(const QImage &picture) = 0;
};

// The upload after each picture.
class Uploads {
public:
    virtual ~Uploads() = default;
    // The readiness check: may an automatic upload start now?
    virtual bool readyForUpload() = 0;
    // Runs the upload job; returns when it is over.
    virtual void upload() = 0;
    virtual QString firstUploadName() const = 0;
    // Full stop: abort and disconnect, save the error list.
    virtual void disconnect() = 0;
    virtual void stopReadinessCheck() = 0;
};

// The built-in HTTP server.
class HttpSwitch {
public:
    virtual ~HttpSwitch() = default;
    virtual bool httpServerRunning() const = 0;
    virtual void switchHttpServer(bool on) = 0;
};

// Everything a session is wired to.
struct SessionPorts {
    StatusDisplay &status;
    SessionWindow &window;
    RegionTools &regions;
    SourceViews &views;
    Uploads &uploads;
    HttpSwitch &http;
};

} // namespace vorlinex
