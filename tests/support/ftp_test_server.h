#pragma once

// A local FTP server for one test, on 127.0.0.1 (ftp_server.py): a real
// server over a temporary root folder that records every command it gets,
// or a stand-in that stalls at a chosen command or never speaks.

#include "support/helper_process.h"

#include <QStringList>
#include <QTemporaryDir>

namespace vorlinex::test {

class FtpTestServer {
public:
    enum class Mode { Serve, Stall, Silent };
    static constexpr const char *kUser = "station";
    static constexpr const char *kPassword = "geheim";

    FtpTestServer() = default;
    ~FtpTestServer();
    FtpTestServer(const FtpTestServer &) = delete;
    FtpTestServer &operator=(const FtpTestServer &) = delete;

    // Starts the server (on port 0: a free one) and waits until it listens.
    bool start(Mode mode = Mode::Serve, quint16 port = 0, const QString &stallOn = QStringLiteral("STOR"));
    void stop();
    QString errorString() const { return error_; }

    quint16 port() const { return port_; }
    // "127.0.0.1:port", as the server field takes it.
    QString address() const;
    QString root() const { return root_.path(); }
    QString rootFile(const QString &name) const { return root_.filePath(name); }
    // Every command received so far, "VERB argument", PASS hidden.
    QStringList commands() const;
    QStringList commandsNamed(const QString &verb) const;

private:
    QTemporaryDir root_;
    QTemporaryDir work_;
    HelperProcess process_;
    quint16 port_ = 0;
    QString error_;
};

} // namespace vorlinex::test
