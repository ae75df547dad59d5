#pragma once

// What the capture session needs of the windows around it. The main window
// implements it; the session itself stays free of widgets so that its rules
// can be driven headless.

#include "base/lamp_colors.h"
#include "settings/station_settings.h"

#include <QImage>
#include <QString>

namespace vorlinex {

// Who asked for a start, tick, stop or picture: it decides the stop's mode
// and whether a picture is written.
enum class Sender {
    MainWindow,        // the window itself: quick stops, the first tick, the command-line start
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

class SessionHost {
public:
    virtual ~SessionHost() = default;

    virtual void setStatus(int panel, const QString &text) = 0;
    virtual void setLamp(Lamp lamp, LampColor color) = 0;
    // A modal message with one OK button (answered at once in tests).
    virtual void showMessage(const QString &text) = 0;

    virtual void setCaptureButtonDown(bool down) = 0;
    // Stop: release the Capture and Mask buttons, enable Save, end the views' mouse work.
    virtual void resetButtonsAfterStop() = 0;
    // Release the capture-region and motion-region tools, except the caller's own button.
    virtual void releaseRegionTools(Sender except) = 0;
    // The capture-region tool closed by a start: outline hidden, live view hidden for the web page.
    virtual void closeRegionTool() = 0;
    virtual void setSaveButtonEnabled(bool enabled) = 0;
    virtual void hidePreview() = 0;

    virtual void showMainWindow() = 0;
    // The program closes its main window itself (time window end with a power request, reboot).
    virtual void closeMainWindow() = 0;
    virtual void hideMainWindow() = 0;
    virtual void setStayOnTop(bool onTop) = 0;
    virtual void addTrayIcon(const QString &tooltip) = 0;
    virtual void removeTrayIcon() = 0;

    // Arrange the views and the source for a capture of this kind.
    virtual void prepareSourceForCapture(SourceKind source) = 0;
    // The motion region into the live view at capture start; the whole picture when there is none.
    virtual void loadMotionRegionIntoLiveView() = 0;
    // Views after a full stop: the live view hidden for the web page, shown otherwise.
    virtual void arrangeViewsAfterStop(SourceKind source) = 0;

    virtual bool httpServerRunning() const = 0;
    virtual void switchHttpServer(bool on) = 0;

    // The FTP readiness check and the upload job; the upload returns when it is over.
    virtual bool ftpReadyForUpload() = 0;
    virtual void runFtpUpload() = 0;
    virtual QString ftpFirstUploadName() const = 0;
    // Full stop: abort and disconnect FTP, save the error list.
    virtual void disconnectFtp() = 0;

    // Produce one picture (written only for the capture timer and the Save button).
    virtual void createPicture(Sender sender) = 0;

    // Picture production's view of the windows.
    virtual void setBusyCursor(bool busy) = 0;
    virtual void showLivePicture(const QImage &picture) = 0;
    virtual void showPreviewPicture(const QImage &picture) = 0;
    virtual bool maskToolDown() const = 0;
    // A failed request: shown without holding the session, and logged.
    virtual void reportError(const QString &text) = 0;
};

} // namespace vorlinex
