#pragma once

// The station without its windows: the settings model, the FTP job and the
// HTTP server, the start-up and closing steps the main window asks for, and
// the ports through which a capture session reaches uploads and the server.

#include "base/clock.h"
#include "capture/live_frame_encoder.h"
#include "capture/session_ports.h"
#include "capture/station_lifecycle.h"
#include "ftp/ftp_settings_store.h"
#include "ftp/ftp_upload_job.h"
#include "http/http_server_control.h"
#include "schedule/power_actions.h"
#include "settings/station_settings.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vorlinex {

class CaptureSession;
class LiveFeed;

class Station final : public StationLifecycle {
public:
    // programPath is the station folder with a trailing separator; arguments
    // are "START" and its delay as the command line gave them. The FTP
    // section is read here, as the station's windows are about to be made.
    Station(QString programPath, QStringList arguments, PowerActions &power, const Clock &clock);
    ~Station() override;
    Station(const Station &) = delete;
    Station &operator=(const Station &) = delete;

    const QString &programPath() const { return programPath_; }
    QString settingsFile() const;
    StationSettings &settings() { return settings_; }
    FtpSettings &ftpSettings() { return ftpSettings_; }
    PowerRequests &powerRequests() { return powerRequests_; }
    FtpSettingsStore &ftpStore() { return ftpStore_; }
    FtpUploadJob &ftpJob() { return *ftpJob_; }
    HttpServerControl &httpControl() { return httpControl_; }
    // The live frames, encoded once for every viewer of the server's live stream.
    LiveFrameEncoder &liveFrames();
    Uploads &uploads();
    HttpSwitch &httpSwitch();
    // An error text when the FTP section could not be read.
    const std::optional<TranslatedText> &ftpReadError() const { return ftpReadError_; }

    // The session the main window made: the FTP job's error lines name its
    // count and stamp, and its foreground upload holds the session's tick.
    void attachSession(CaptureSession &session);

    std::optional<TranslatedText> readSettings() override;
    bool takeRebootOncePending() override;
    std::optional<int> commandLineStartDelay() const override;
    std::optional<TranslatedText> writeSettings() override;
    std::optional<TranslatedText> close() override;

private:
    class SessionLink;
    class FtpUploads;
    class HttpServerSwitch;

    QString programPath_;
    QStringList arguments_;
    PowerActions &power_;
    StationSettings settings_;
    FtpSettings ftpSettings_;
    PowerRequests powerRequests_;
    FtpSettingsStore ftpStore_;
    std::optional<TranslatedText> ftpReadError_;
    std::unique_ptr<SessionLink> sessionLink_;
    std::unique_ptr<FtpUploadJob> ftpJob_;
    HttpServerControl httpControl_;
    std::unique_ptr<FtpUploads> uploads_;
    std::unique_ptr<HttpServerSwitch> httpSwitch_;
    // After the server's control: it leaves the stream before the stream goes.
    std::unique_ptr<LiveFeed> liveFeed_;
};

} // namespace vorlinex
