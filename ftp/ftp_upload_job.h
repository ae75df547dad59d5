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

class FtpUploadJob final : public QObject {
    Q_OBJECT
public:
    // programPath ends with a separator; the error log lives there.
    FtpUploadJob(FtpSettings &settings, FtpSessionLink &session, const QString &programPath, QObject *parent = nullptr);
    ~FtpUploadJob() override;

    // The upload request: runs the variant that "als Thread" chooses and
    // returns when the job is over. Failures are reported where they happen;
    // the result only tells the caller whether the job failed: false when it
    // was refused before connecting (no password, and for SFTP no key file
    // either), or a connection error or a failed copy or rename of file 1 was
    // reported.
    bool upload();
    // The foreground variant, whatever "als Thread" says.
    bool uploadInForeground();
    // Stops a running transfer (the "Abort Upload" button).
    void abortUpload() { client_.abortTransfer(); }
    bool jobRunning() const { return jobRunning_; }

    // The password the job logs in with: the field's, taken when the field
    // is left or the FTP window closes.
    void setPassword(const QString &password) { password_ = password; }
    const QString &password() const { return password_; }

    // The kept control connection is open (one the server closed is dropped).
    bool isConnected() { return client_.isConnected(); }
    bool isTransferring() const { return client_.isTransferring(); }
    // Aborts a running transfer, logs off and closes the connection.
    void closeConnection();
    // A full capture stop: when connected, disconnect and save the error list.
    void disconnectAndSaveErrors();

    // The readiness check: may an automatic upload start now? Never while
    // the FTP window is open. The check repeats on its own timer until it
    // first succeeds.
    bool checkReadiness();
    void setWindowOpen(bool open) { windowOpen_ = open; }
    // Asked while the FTP window is open, when the connection refused the
    // server's certificate: may it be trusted from now on? The pinned
    // fingerprint is the one the certificate differs from, empty when none
    // was pinned. On yes the certificate is pinned and the job connects
    // again; an unattended job never asks.
    using TrustQuestion = std::function<bool(const ServerCertificate &certificate, const QString &pinned)>;
    void setTrustQuestion(TrustQuestion question) { trustQuestion_ = std::move(question); }
    // The same question for an SFTP server's host key: an unknown one, or
    // one other than the pinned.
    using HostKeyQuestion = std::function<bool(const ServerHostKey &key, const QString &pinned)>;
    void setHostKeyQuestion(HostKeyQuestion question) { hostKeyQuestion_ = std::move(question); }
    void startReadinessCheck() { readinessTimer_.start(); }
    void stopReadinessCheck() { readinessTimer_.stop(); }
    const QTimer &readinessTimer() const { return readinessTimer_; }
    // "Check Internet" or "als Thread" clicked: a fresh check in 3 seconds.
    void restartReadinessCheck();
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

signals:
    void errorListChanged();
    // What the job shows around it: the main window's status panel 2 and
    // FTP lamp, a modal box with one OK button, the FTP window's upload
    // button, and the remote folder after the thread variant put a leading
    // "/" in front of it.
    void statusChanged(const QString &text);
    void lampChanged(LampColor color);
    void messageBoxRequested(const QString &text, const QString &caption);
    void uploadButtonChanged(const QString &caption, bool enabled);
    void remoteDirectoryChanged();

private:
    // Both run to their end before the caller goes on. The thread variant
    // sets the login anew for every job, puts a leading "/" in front of the
    // remote folder (not an SFTP one), leaves the session's tick alone and
    // reports a failed connection without the capture count.
    enum class Variant { Foreground, Thread };

    bool runJob(Variant variant);
    std::optional<QString> connectToServer();
    // Asks the open window's question about the identity that made the
    // connection fail; true when the person trusts it from now on, which
    // pins its fingerprint.
    bool trustRefusedIdentity();
    // False when file 1 did not arrive under its name.
    bool transferFiles();
    void logStepError(const QString &step, const QString &reason);
    void logConnectionError(Variant variant, const QString &reason);
    void addErrorLine(const QString &line);
    FtpLogin loginValues() const;

    FtpSettings &settings_;
    FtpSessionLink &session_;
    FtpClient client_;
    QString password_;
    QTimer readinessTimer_;
    bool windowOpen_ = false;
    QString errorLogPath_;
    QStringList errorList_;
    std::function<bool()> internetOnline_;
    TrustQuestion trustQuestion_;
    HostKeyQuestion hostKeyQuestion_;
    bool jobRunning_ = false;
};

} // namespace vorlinex
