#pragma once

// The station around a capture session, reduced to what tests look at:
// status texts, lamps, messages, errors and the calls a session makes are
// recorded; the upload and HTTP ports answer as the test sets them.

#include "capture/session_ports.h"

#include <QStringList>

#include <functional>
#include <map>

namespace vorlinex::test {

class RecordingPorts final : public StatusDisplay,
                             public SessionWindow,
                             public RegionTools,
                             public SourceViews,
                             public Uploads,
                             public HttpSwitch {
public:
    SessionPorts ports() { return {*this, *this, *this, *this, *this, *this}; }

    std::map<int, QString> status;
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
    // Runs while a message box would wait for a person.
    std::function<void()> duringMessage;

    void setStatus(int panel, const QString &text) override { status[panel] = text; }
    void setLamp(Lamp lamp, LampColor color) override { lamps[lamp] = color; }
    void showMessage(const QString &text) override
    {
        messages << text;
        if (duringMessage)
            duringMessage();
    }
    void reportError(const QString &text) override { errors << text; }
    void setBusyCursor(bool) override {}

    void setCaptureButtonDown(bool down) override { captureButtonDown = down; }
    void resetButtonsAfterStop() override { captureButtonDown = false; }
    void setSaveButtonEnabled(bool) override {}
    void hidePreview() override {}
    void showMainWindow() override { calls << QStringLiteral("show"); }
    void closeMainWindow() override { calls << QStringLiteral("close"); }
    void hideMainWindow() override { calls << QStringLiteral("hide"); }
    void setStayOnTop(bool) override {}
    void addTrayIcon(const QString &tooltip) override
    {
        trayIcon = true;
        trayTip = tooltip;
    }
    void removeTrayIcon() override { trayIcon = false; }

    void releaseRegionTools(Sender) override { calls << QStringLiteral("releaseRegionTools"); }
    void closeRegionTool() override {}
    void loadMotionRegionIntoLiveView() override {}
    bool maskToolDown() const override { return false; }

    void prepareSourceForCapture(SourceKind) override {}
    void arrangeViewsAfterStop(SourceKind) override {}
    void showLivePicture(const QImage &) override {}
    void pauseLiveSource(bool paused) override { calls << (paused ? QStringLiteral("pause") : QStringLiteral("run")); }
    void showPreviewPicture(const QImage &) override {}

    bool readyForUpload() override { return ftpReady; }
    void upload() override { ++uploadCount; }
    QString firstUploadName() const override { return QStringLiteral("/srv/cam/Vorlix.jpg"); }
    void disconnect() override { calls << QStringLiteral("disconnectFtp"); }
    void stopReadinessCheck() override {}

    bool httpServerRunning() const override { return httpRunning; }
    void switchHttpServer(bool on) override { httpRunning = on; }
};

} // namespace vorlinex::test
