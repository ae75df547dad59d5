#pragma once

// The station around a capture session, reduced to what tests look at:
// status texts, lamps, messages and errors are recorded from the station's
// status, the session's requests to its windows from its signals; the
// upload and HTTP ports answer as the test sets them.

#include "capture/capture_session.h"
#include "capture/session_ports.h"

#include <QStringList>

#include <functional>
#include <map>

namespace vorlinex::test {

class RecordingPorts final : public Uploads, public HttpSwitch {
public:
    RecordingPorts()
    {
        QObject::connect(&stationStatus, &StationStatus::textChanged,
                         [this](StatusPanel panel, const QString &text) { status[panel] = text; });
        QObject::connect(&stationStatus, &StationStatus::lampChanged,
                         [this](Lamp lamp, LampColor color) { lamps[lamp] = color; });
        QObject::connect(&stationStatus, &StationStatus::messageShown, [this](const QString &text) {
            messages << text;
            if (duringMessage)
                duringMessage();
        });
        QObject::connect(&stationStatus, &StationStatus::errorReported,
                         [this](const QString &text, const QString &) { errors << text; });
    }

    SessionPorts ports() { return {stationStatus, *this, *this}; }

    // Records what the session asks of its windows.
    void watch(CaptureSession &session)
    {
        QObject::connect(&session, &CaptureSession::captureButtonDownChanged,
                         [this](bool down) { captureButtonDown = down; });
        QObject::connect(&session, &CaptureSession::buttonsReleased, [this] { captureButtonDown = false; });
        QObject::connect(&session, &CaptureSession::mainWindowHideRequested,
                         [this] { calls << QStringLiteral("hide"); });
        QObject::connect(&session, &CaptureSession::mainWindowCloseRequested,
                         [this] { calls << QStringLiteral("close"); });
        QObject::connect(&session, &CaptureSession::trayIconShown, [this](const QString &toolTip) {
            trayIcon = true;
            trayTip = toolTip;
        });
        QObject::connect(&session, &CaptureSession::trayIconHidden, [this] { trayIcon = false; });
        QObject::connect(&session, &CaptureSession::regionToolsReleased,
                         [this](Sender) { calls << QStringLiteral("releaseRegionTools"); });
        QObject::connect(&session, &CaptureSession::liveSourcePaused,
                         [this](bool paused) { calls << (paused ? QStringLiteral("pause") : QStringLiteral("run")); });
    }

    StationStatus stationStatus;
    std::map<StatusPanel, QString> status;
    std::map<Lamp, LampColor> lamps;
    QStringList messages;
    QStringList errors;
    QStringList calls;
    bool captureButtonDown = false;
    bool trayIcon = false;
    QString trayTip;
    bool httpRunning = false;
    bool ftpReady = true;
    int uploadCount = 0;
    bool uploadSucceeds = true;
    // Runs while a message box would wait for a person.
    std::function<void()> duringMessage;

    bool readyForUpload() override { return ftpReady; }
    bool upload() override
    {
        ++uploadCount;
        return uploadSucceeds;
    }
    QString firstUploadName() const override { return QStringLiteral("/srv/cam/Vorlix.jpg"); }
    void disconnect() override { calls << QStringLiteral("disconnectFtp"); }
    void stopReadinessCheck() override {}

    bool httpServerRunning() const override { return httpRunning; }
    void switchHttpServer(bool on) override { httpRunning = on; }
};

} // namespace vorlinex::test
