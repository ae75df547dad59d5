#pragma once

// The upload job run after each picture (and by hand from the FTP window),
// its two variants, the disconnect routine, the readiness check and the FTP
// error list with its log file "FTP_Error.log".

#include "settings/station_settings.h"
#include "base/lamp_colors.h"
#include "ftp/ftp_client.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

namespace vorlinex {

// The main window's state that the job reads and writes.
struct FtpStationState {
    bool &FtpBusy;
    const std::int32_t &CaptureCount;
    // The file-name time stamp of the last picture, empty before the first.
    const QString &StampText;
    // Runs the readiness check; started and stopped by others too.
    QTimer &FtpOK_Timer;
};

// What the job shows around it: the FTP window's controls and the main
// window's status panel 2 and lamp LED3.
class FtpJobView {
public:
    virtual ~FtpJobView() = default;
    virtual void setStatusPanel2(const QString &text) = 0;
    virtual void setFtpLamp(LampColor color) = 0;
    // A modal box with one OK button.
    virtual void showMessageBox(const QString &text, const QString &caption) = 0;
    virtual void setUploadButton(const QString &caption, bool enabled) = 0;
    // The thread variant put a leading "/" in front of the remote folder.
    virtual void remoteDirectoryChanged() = 0;
};

class TMyOwnThread;

class FtpUploadJob final : public QObject {
    Q_OBJECT
public:
    // programPath ends with a separator; the error log lives there.
    FtpUploadJob(FtpSettings &settings, FtpStationState station, FtpJobView &view, const QString &programPath,
                 QObject *parent = nullptr);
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

    // The readiness check: may an automatic upload start now?
    bool FtpOK_TimerTimer(bool ftpWindowVisible);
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
    FtpStationState station_;
    FtpJobView &view_;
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
