#pragma once

// What the capture session and picture production need of the station around
// them besides the windows: the published status, and the upload and HTTP
// ports that the application wires to the real FTP job and server. The
// windows follow the session through its signals instead.

#include "base/station_status.h"
#include "settings/station_settings.h"

#include <QString>

namespace vorlinex {

// Who asked for a start, tick, stop or picture: it decides whether a picture
// is written, and which tools a full stop leaves alone.
enum class Sender {
    MainWindow, // the window itself: the first tick, the command-line start, the time window's start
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

// A quick stop switches the session off and leaves the windows as they are
// (the Capture button released, Esc, the tray); a full stop also ends the
// upload connection, the server switched on by the start, the region tools
// and the tray icon.
enum class StopMode { Quick, Full };

// The upload after each picture.
class Uploads {
public:
    virtual ~Uploads() = default;
    // The readiness check: may an automatic upload start now?
    virtual bool readyForUpload() = 0;
    // Runs the upload job; returns when it is over, false when it failed
    // (the job has reported why).
    virtual bool upload() = 0;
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

// Everything a session is wired to besides its signals.
struct SessionPorts {
    StationStatus &status;
    Uploads &uploads;
    HttpSwitch &http;
};

} // namespace vorlinex
