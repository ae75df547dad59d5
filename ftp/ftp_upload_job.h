#pragma once

// The upload job run after each picture (and by hand from the FTP window),
// its two variants, the disconnect routine, the readiness check and the FTP
// error list with its log file "FTP_Error.log".

#include "base/lamp_colors.h"
#include "ftp/ftp_client.h"
#include "settings/station_settings.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

namespace vorlinex {

// What the job reads of the capture session for its error lines, and tells it.
class FtpSessionLink {
public:
    virtual ~FtpSessionLink() = default;
    virtual std::int32_t captureCount() const = 0;
    // The file-name time stamp of the last picture, empty before the first.
    virtual QString stampText() const = 0;
    // The foreground variant holds the capture tick while it runs.
    virtual void setUploadRunning(bool running) = 0;
};

class TMyOwnThread;

class FtpUploadJob final : public QObject {
    Q_OBJECT
public:
    // programPath ends with a separator; the error log lives there.
    FtpUploadJob(FtpSettings &settings, FtpSessionLink &session, const QString &programPath, QObject *parent = nullptr);
    ~FtpUploadJob() override;

    // The upload request: runs the variant that "als Thread" chooses and
    // returns when the job is over. Failures are reported, never returned.
    void Connect_ButtonClick();
    // The foreground variant.
    void FTP_Execute();
    // Stops a running transfer (the "Abort Upload" button).
    void abortUpload() { IdFTP1.abortTransfer(); }
    bool jobRunning() const { return jobRunning_; }

    // The disconnect routine: abort a running transfer, log off, close.
    void FTPServer_AdvEditExit();
    // A full capture stop: when connected, disconnect and save the error list.
    void disconnectAndSaveErrors();

    // The readiness check: may an automatic upload start now? Never while
    // the FTP window is open. The check repeats on its own timer until it
    // first succeeds.
    bool FtpOK_TimerTimer();
    void setWindowOpen(bool open) { windowOpen_ = open; }
    void startReadinessCheck() { FtpOK_Timer.start(); }
    void stopReadinessCheck() { FtpOK_Timer.stop(); }
    const QTimer &readinessTimer() const { return FtpOK_Timer; }
    // "Check Internet" or "als Thread" clicked: a fresh check in 3 seconds.
    void FTP_Ok_AdvCheckBoxClick();
    // How the readiness check learns whether the computer is online.
    void setInternetOnline(std::function<bool()> online) { internetOnline_ = std::move(online); }

    // Newest first.
    const QStringList &errorList() const { return errorList_; }
    void clearErrorList();
    // Loads "FTP_Error.log" into the list when it exists.
    void loadErrorList();
    // Writes the list to "FTP_Error.log": one line each, CR LF after every
    // line, Windows-1252. Failures go to the station's log.
    void saveErrorList();
    QString errorLogPath() const { return errorLogPath_; }

    FtpClient IdFTP1;
    QString FtpPassword;
    QString FtpStep;
    QString RemoteName1;
    bool FtpReady = false;

signals:
    void errorListChanged();
    // What the job shows around it: the main window's status panel 2 and
    // lamp LED3, a modal box with one OK button, the FTP window's upload
    // button, and the remote folder after the thread variant put a leading
    // "/" in front of it.
    void statusChanged(const QString &text);
    void lampChanged(LampColor color);
    void messageBoxRequested(const QString &text, const QString &caption);
    void uploadButtonChanged(const QString &caption, bool enabled);
    void remoteDirectoryChanged();

private:
    friend class TMyOwnThread;
    enum class Variant { Foreground, Thread };

    void runJob(Variant variant);
    void transferFiles();
    void logStepError(const QString &reason);
    void logConnectionError(Variant variant, const QString &reason);
    void addErrorLine(const QString &line);
    FtpLogin loginValues() const;

    FtpSettings &settings_;
    FtpSessionLink &session_;
    QTimer FtpOK_Timer;
    bool windowOpen_ = false;
    QString errorLogPath_;
    QStringList errorList_;
    std::function<bool()> internetOnline_;
    std::unique_ptr<TMyOwnThread> thread_;
    bool jobRunning_ = false;
};

// The holder of the thread variant. Its job runs like the foreground one,
// awaited by the caller; it differs in the points the variants table names.
class TMyOwnThread {
public:
    explicit TMyOwnThread(FtpUploadJob &job) : job_(job) {}
    void Execute() { job_.runJob(FtpUploadJob::Variant::Thread); }

private:
    FtpUploadJob &job_;
};

} // namespace vorlinex
