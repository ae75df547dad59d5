/*
 * Runs ftp_server.py as a child process, learns its port from the first line it prints, and reads
 * the commands it got from a log file in the work folder. Each query reads that log afresh, so the
 * commands can still be asked for after stop(), until the object ends.
 */
#include "support/ftp_test_server.h"

#include <QFile>

namespace vorlinex::test {

FtpTestServer::~FtpTestServer()
{
    stop();
}

bool FtpTestServer::start(Mode mode, quint16 port, const QString &stallOn)
{
    const char *modeName = mode == Mode::Serve ? "serve" : mode == Mode::Stall ? "stall" : "silent";
    // Only the error output is passed on to the test's own; the standard output stays here,
    // because the port is read from it.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(VORLINEX_FTP_SERVER), QStringLiteral("--mode"), QString::fromLatin1(modeName),
                    QStringLiteral("--port"), QString::number(port), QStringLiteral("--root"), root_.path(),
                    QStringLiteral("--user"), QString::fromLatin1(kUser), QStringLiteral("--password"),
                    QString::fromLatin1(kPassword), QStringLiteral("--log"),
                    work_.filePath(QStringLiteral("commands.log")), QStringLiteral("--stall-on"), stallOn});
    if (!process_.waitForStarted(5000)) {
        error_ = QStringLiteral("ftp_server.py does not start: ") + process_.errorString();
        return false;
    }
    // A read may bring part of a line, so the wait goes on until a whole one is there.
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(10000)) {
            error_ = QStringLiteral("ftp_server.py printed no port");
            stop();
            return false;
        }
    }
    // Text that is no number becomes 0, which counts as a failed start.
    port_ = static_cast<quint16>(process_.readLine().trimmed().toUInt());
    return port_ != 0;
}

void FtpTestServer::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.kill();
    process_.waitForFinished(5000);
}

QString FtpTestServer::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

QStringList FtpTestServer::commands() const
{
    QFile log(work_.filePath(QStringLiteral("commands.log")));
    // No log file yet means no commands.
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList FtpTestServer::commandsNamed(const QString &verb) const
{
    QStringList named;
    for (const QString &command : commands()) {
        if (command.section(u' ', 0, 0) == verb)
            named << command;
    }
    return named;
}

} // namespace vorlinex::test
