/*
 * Stands in for the windows of a capture session, so that code written against SessionHost runs
 * without a user interface. The session calls the overrides; four of them store their arguments in
 * public members, which a test reads afterwards. The queries give fixed answers: no HTTP server,
 * no FTP upload ready, no mask tool down.
 */
#pragma once

// The windows around the capture session, reduced to what tests look at:
// status texts, lamps, messages and errors are recorded, everything else
// does nothing. A test overrides what it needs beyond that.

#include "capture/session_host.h"

#include <QStringList>
#include <map>

namespace vorlinex::test {

class RecordingHost : public SessionHost {
public:
    // Holds the latest text for each panel; earlier ones are overwritten. Reading with [] adds an
    // empty entry, so use find() or count() to learn whether a panel was set at all.
    std::map<int, QString> status;
    std::map<Lamp, LampColor> lamps;
    // Unlike the maps, the two lists keep repeated texts, in the order of the calls.
    QStringList messages;
    QStringList errors;

    void setStatus(int panel, const QString &text) override { status[panel] = text; }
    void setLamp(Lamp lamp, LampColor color) override { lamps[lamp] = color; }
    void showMessage(const QString &text) override { messages << text; }
    void reportError(const QString &text) override { errors << text; }

    void setCaptureButtonDown(bool) override {}
    void resetButtonsAfterStop() override {}
    void releaseRegionTools(Sender) override {}
    void closeRegionTool() override {}
    void setSaveButtonEnabled(bool) override {}
    void hidePreview() override {}
    void showMainWindow() override {}
    void closeMainWindow() override {}
    void hideMainWindow() override {}
    void setStayOnTop(bool) override {}
    void addTrayIcon(const QString &) override {}
    void removeTrayIcon() override {}
    void prepareSourceForCapture(SourceKind) override {}
    void loadMotionRegionIntoLiveView() override {}
    void arrangeViewsAfterStop(SourceKind) override {}
    // Stays false even after switchHttpServer(true), which does nothing here.
    bool httpServerRunning() const override { return false; }
    void switchHttpServer(bool) override {}
    bool ftpReadyForUpload() override { return false; }
    void runFtpUpload() override {}
    QString ftpFirstUploadName() const override { return {}; }
    void disconnectFtp() override {}
    void createPicture(Sender) override {}
    void setBusyCursor(bool) override {}
    void showLivePicture(const QImage &) override {}
    void showPreviewPicture(const QImage &) override {}
    bool maskToolDown() const override { return false; }
};

} // namespace vorlinex::test
