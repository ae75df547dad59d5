#pragma once

// The FTP client of the upload job, over libcurl (FTP, FTPS or SFTP). One
// easy handle is kept across jobs, so the control connection (the SSH session
// for SFTP) and the folder it changed into stay open until the client logs
// off, fails or is closed. Every network step runs
// on a worker thread while the calling thread keeps handling its events
// (timers, repaints, clicks); an event handler may abort a running step.

#include "ftp/host_key.h"
#include "ftp/server_certificate.h"
#include "settings/station_settings.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

namespace vorlinex {

struct FtpLogin {
    // "host" or "host:port"; without a port the default, 21 (22 for SFTP).
    QString server;
    QString user;
    QString password;
    bool passive = true;
    // FTPS: TLS on the control and every data connection, or no upload at all.
    FtpProtocol protocol = FtpProtocol::Ftp;
    // FTPS: the one server certificate trusted without the system's store.
    // SFTP: the one host key trusted; without it none is.
    QString fingerprint;
    // SFTP: the private key file to log in with (the password unlocks it
    // when it is locked); empty: log in with the password.
    QString keyFile;
};

// The reply time-out of every step: a server that stays silent this long
// ends the step with an error instead of holding the station.
inline constexpr int kFtpReplyTimeoutMs = 5000;

class FtpClient {
public:
    FtpClient();
    // Logs off when still connected.
    ~FtpClient();
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    // Used by the next connection; a kept connection keeps its own.
    void setLogin(const FtpLogin &login);
    const FtpLogin &login() const { return login_; }

    // The kept control connection is open and the server has not closed it.
    // A connection found closed by the server is dropped here.
    bool isConnected();
    // A data transfer (an upload) is running.
    bool isTransferring() const { return transferring_; }

    // Each step returns std::nullopt on success, else the reason.
    // Connects, logs in and changes into folder (binary type, passive or
    // active data connections as the login says).
    std::optional<QString> connectTo(const QString &folder);
    // Uploads a local file under remoteName into the folder.
    std::optional<QString> upload(const QString &localPath, const QString &remoteName);
    std::optional<QString> deleteFile(const QString &remoteName);
    std::optional<QString> rename(const QString &from, const QString &to);
    // Logs off ("QUIT") and closes the control connection.
    void quit();
    // Asks a running step to stop; it ends with an error and the connection closes.
    void abortTransfer() { abortRequested_ = true; }
    // Waits, handling events, until no step runs.
    void waitUntilIdle();
    // The certificate that made the last step fail: one the system's store
    // does not vouch for, or one other than the pinned.
    const std::optional<ServerCertificate> &refusedCertificate() const { return refusedCertificate_; }
    // The SFTP host key that made the last step fail: an unknown one, or one
    // other than the pinned.
    const std::optional<ServerHostKey> &refusedHostKey() const { return refusedHostKey_; }

private:
    struct Handle;
    enum class Request { Folder, Upload, Quote };

    std::optional<QString> perform(Request request, const QString &remoteName, const QStringList &quote,
                                   const QString &localPath = {});
    void closeConnection();
    QByteArray urlFor(const QString &remoteName) const;
    // The SFTP path of a file in the folder, as the server resolves it.
    QString sftpPath(const QString &remoteName) const;
    void setTlsOptions();
    bool setSshOptions();
    QString failureText(int result) const;

    FtpLogin login_;
    QString folder_;
    std::unique_ptr<Handle> handle_;
    CertificateCheck certificateCheck_;
    std::optional<ServerCertificate> refusedCertificate_;
    HostKeyCheck hostKeyCheck_;
    std::optional<ServerHostKey> refusedHostKey_;
    // The protocol of the kept connection.
    FtpProtocol connectedProtocol_ = FtpProtocol::Ftp;
    std::atomic<bool> abortRequested_{false};
    bool transferring_ = false;
    bool busy_ = false;
};

} // namespace vorlinex
