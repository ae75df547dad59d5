#pragma once

// A local SFTP server for one test: OpenSSH's sshd on 127.0.0.1 with a
// configuration, host key, authorized keys and upload folder of its own in a
// temporary folder. It logs in the user running the test (root in CI) with a
// key made for the test; no account or system configuration is changed, so
// a password login can only be refused. Each SFTP operation is logged by its
// server process into the work folder.

#include "support/helper_process.h"

#include <QStringList>
#include <QTemporaryDir>

namespace vorlinex::test {

// A key pair made with ssh-keygen in the server's work folder.
struct TestSshKey {
    QString privateKeyPath;
    // As ssh-keygen shows it (SHA-256 of the public key blob), in lower-case hex.
    QString fingerprint;
    // The blob's type name, e.g. "ssh-ed25519".
    QString type;
};

class SftpTestServer {
public:
    SftpTestServer();
    ~SftpTestServer();
    SftpTestServer(const SftpTestServer &) = delete;
    SftpTestServer &operator=(const SftpTestServer &) = delete;

    // The account the test runs as, which the server logs in.
    static QString user();

    // type as ssh-keygen's "-t" takes it; an empty key (and errorString) on failure.
    TestSshKey makeKey(const QString &name, const QString &type = QStringLiteral("ed25519"));
    // From now on the key logs in.
    bool authorize(const TestSshKey &key);
    // Starts on a free port with the host key and waits until it listens.
    bool start(const TestSshKey &hostKey);
    void stop();
    QString errorString() const { return error_; }

    // "127.0.0.1:port", as the server field takes it.
    QString address() const;
    // The absolute remote folder the uploads go to.
    QString uploadFolder() const;
    // The same folder relative to the one an SFTP session starts in (which
    // stands in for the user's home).
    static QString relativeUploadFolder();
    QString uploadedFile(const QString &name) const;
    // The SFTP operations so far, in order, with names relative to the
    // upload folder: "open NAME", "close NAME", "remove NAME", "rename OLD NEW".
    QStringList operations() const;
    // How many SFTP sessions were opened (one a login).
    int sessions() const;
    // Stops the SFTP server process of every open session where it is: the
    // SSH connection stays, but no SFTP request is answered any more.
    void freezeSftpServers();

private:
    bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr);
    // Sends the signal to every process sshd has started for its sessions,
    // or only to their SFTP servers; the processes it reached.
    QList<qint64> signalSessions(int signal, bool onlySftp) const;

    QTemporaryDir work_;
    HelperProcess process_;
    quint16 port_ = 0;
    QList<qint64> frozen_;
    QString error_;
};

} // namespace vorlinex::test
