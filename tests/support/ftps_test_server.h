#pragma once

// A local FTPS server for one test: vsftpd on 127.0.0.1 with a configuration,
// a certificate and a folder of its own, requiring TLS on the control and
// every data connection. It logs in the anonymous user with a password from
// its own list, so that the test neither adds nor changes an account of the
// machine and a wrong password is still refused. The uploads go into the
// folder "pub" (vsftpd keeps the anonymous root itself unwritable). Starting
// it needs root, as vsftpd's chroot does.

#include "support/helper_process.h"

#include <QStringList>
#include <QTemporaryDir>

namespace vorlinex::test {

// A server certificate for 127.0.0.1 signed by a certificate authority made
// for it alone, which no system store knows; made with the openssl tool.
struct TestCertificate {
    QString certificatePath;
    QString keyPath;
    // As the openssl tool computes it: SHA-256 over the DER bytes, lower-case hex.
    QString fingerprint;
};

class FtpsTestServer {
public:
    static constexpr const char *kUser = "anonymous";
    static constexpr const char *kPassword = "geheim";
    static constexpr const char *kFolder = "pub";

    FtpsTestServer();
    ~FtpsTestServer();
    FtpsTestServer(const FtpsTestServer &) = delete;
    FtpsTestServer &operator=(const FtpsTestServer &) = delete;

    // A new certificate in the server's work folder, or an error string.
    TestCertificate makeCertificate(const QString &name);
    // Starts on a free port with the certificate and waits until it listens.
    bool start(const TestCertificate &certificate);
    void stop();
    QString errorString() const { return error_; }

    // "127.0.0.1:port", as the server field takes it.
    QString address() const;
    QString uploadedFile(const QString &name) const;
    // Every command received so far, "VERB argument", in order.
    QStringList commands() const;
    QStringList commandsNamed(const QString &verb) const;

private:
    bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr);

    QTemporaryDir work_;
    HelperProcess process_;
    quint16 port_ = 0;
    QString error_;
};

} // namespace vorlinex::test
