/*
 * Builds the FTP job and the HTTP server around one shared settings model and puts small adapters
 * before them, through which a capture session reaches both. The constructor reads the FTP
 * section; the other settings wait for readSettings(). The session is made later and linked by
 * attachSession(). At the end close() saves the settings before it carries out a requested power
 * action.
 */
#include "app/station.h"

#include "app/live_feed.h"
#include "base/station_log.h"
#include "capture/capture_session.h"
#include "capture/picture_producer.h"
#include "settings/settings_file.h"

#include <QFile>

#include <algorithm>

namespace vorlinex {

// The FTP job's view of the session. The job exists before the main window
// makes the session; until then there is no picture to count or stamp.
class Station::SessionLink final : public FtpSessionLink {
public:
    void attach(CaptureSession &session) { session_ = &session; }
    std::int32_t captureCount() const override { return session_ ? session_->captureCount() : 0; }
    QString stampText() const override { return session_ ? session_->timeTexts().stampText : QString(); }
    void setUploadRunning(bool running) override
    {
        // Without a session there is no tick to hold, so the call is dropped.
        if (session_)
            session_->setUploadRunning(running);
    }

private:
    CaptureSession *session_ = nullptr;
};

// Passes the session's upload calls on to the job. The settings are held by reference, so a
// changed file name shows at the next call.
class Station::FtpUploads final : public Uploads {
public:
    FtpUploads(FtpUploadJob &job, const FtpSettings &settings) : job_(job), settings_(settings) {}
    bool readyForUpload() override { return job_.checkReadiness(); }
    bool upload() override { return job_.upload(); }
    QString firstUploadName() const override { return settings_.fileName1; }
    void disconnect() override { job_.disconnectAndSaveErrors(); }
    void stopReadinessCheck() override { job_.stopReadinessCheck(); }

private:
    FtpUploadJob &job_;
    const FtpSettings &settings_;
};

class Station::HttpServerSwitch final : public HttpSwitch {
public:
    explicit HttpServerSwitch(HttpServerControl &control) : control_(control) {}
    bool httpServerRunning() const override { return control_.isActive(); }
    // Switching on may fail (the request log tells why); isActive() says how it ended.
    void switchHttpServer(bool on) override
    {
        // The control offers a toggle, so the wanted state is compared first; otherwise asking for
        // "on" twice would switch the server off.
        if (on != control_.isActive())
            control_.toggleActive();
    }

private:
    HttpServerControl &control_;
};

// Members are initialised in the order of their declaration: settingsFile() needs programPath_,
// which therefore has to stay declared before ftpStore_.
Station::Station(QString programPath, QStringList arguments, PowerActions &power, const Clock &clock)
    : programPath_(std::move(programPath)), arguments_(std::move(arguments)), power_(power),
      ftpStore_(ftpSettings_, settingsFile()), sessionLink_(std::make_unique<SessionLink>()),
      httpControl_(settings_.http, programPath_, clock)
{
    settings_.http.root = programPath_;
    // Read before the job is made, since the password and the choice to load the error list come
    // from this section. An error is kept for later, as no window exists yet to show it.
    ftpReadError_ = ftpStore_.read();
    ftpJob_ = std::make_unique<FtpUploadJob>(ftpSettings_, *sessionLink_, programPath_);
    ftpJob_->setPassword(ftpSettings_.password);
    if (ftpSettings_.errorLoad)
        ftpJob_->loadErrorList();
    uploads_ = std::make_unique<FtpUploads>(*ftpJob_, ftpSettings_);
    httpSwitch_ = std::make_unique<HttpServerSwitch>(httpControl_);
    liveFeed_ = std::make_unique<LiveFeed>(httpControl_.liveStream());
}

// Defined here because the unique_ptr members need the complete types to delete them.
Station::~Station() = default;

QString Station::settingsFile() const
{
    return settingsFilePath(programPath_);
}

Uploads &Station::uploads()
{
    return *uploads_;
}

HttpSwitch &Station::httpSwitch()
{
    return *httpSwitch_;
}

LiveFrameEncoder &Station::liveFrames()
{
    return liveFeed_->encoder();
}

void Station::attachSession(CaptureSession &session)
{
    sessionLink_->attach(session);
}

std::optional<TranslatedText> Station::readSettings()
{
    return readSettingsFile(settings_, settingsFile(), programPath_);
}

// Consumes the request: the flag is cleared in memory and becomes a reboot at closing. The cleared
// flag reaches the file with the next writeSettings().
bool Station::takeRebootOncePending()
{
    if (!settings_.rebootOncePending)
        return false;
    settings_.rebootOncePending = false;
    powerRequests_.rebootOnClose = true;
    return true;
}

// Nothing means no START was given. "START" alone gives 0, "start 5" gives 5, and "START -4" is
// raised to 0. An unreadable delay as in "START abc" gives 2 minutes for the desktop source and 1
// for the others, so the settings should be read before this is asked.
std::optional<int> Station::commandLineStartDelay() const
{
    if (arguments_.isEmpty() || arguments_.first().toUpper() != QLatin1String("START"))
        return std::nullopt;
    if (arguments_.size() < 2)
        return 0;
    bool whole = false;
    int minutes = arguments_.at(1).toInt(&whole);
    if (!whole)
        minutes = settings_.source == SourceKind::Desktop ? 2 : 1;
    return std::max(minutes, 0);
}

std::optional<TranslatedText> Station::writeSettings()
{
    return writeSettingsFile(settings_, settingsFile());
}

std::optional<TranslatedText> Station::close()
{
    // Nothing after a failed write: a restart requested now would come back
    // to the same request at every start.
    if (auto failed = writeSettings())
        return failed;
    QFile::remove(desktopTempFile(programPath_));
    stationLog().info(QStringLiteral("Station beendet"));
    // Flushed before the power requests, because a reboot may leave no later chance to write the
    // log.
    stationLog().flush();
    carryOutPowerRequests(powerRequests_, power_);
    return std::nullopt;
}

} // namespace vorlinex
