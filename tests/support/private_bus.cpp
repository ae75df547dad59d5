/*
 * Runs a dbus-daemon and a fake logind script as child processes and hands out connections to that
 * bus. start() comes first: it writes the configuration, launches the daemon, keeps the address it
 * prints and opens a control connection. startFakeLogind() and stopFakeLogind() then change the
 * script's state and poll over that control connection until the logind name has appeared or gone.
 * The temporary folder holds the configuration, the socket and the call record that
 * recordedCalls() reads back. Steps that fail return false through fail(), which keeps the text
 * for errorString().
 */
#include "support/private_bus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace vorlinex::test {

namespace {

constexpr int kStartTimeoutMs = 10000;

// Everything is allowed: only this test's processes reach the socket.
constexpr char kConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

const QString kLogindName = QStringLiteral("org.freedesktop.login1");

// Kills without asking and then waits, so that the process is gone before the caller goes on. A
// process that was not started, or has already ended, returns at once, which lets the destructor
// run after a failed start().
void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(kStartTimeoutMs);
}

} // namespace

PrivateBus::~PrivateBus()
{
    // Qt keeps named connections in a table of the whole process, so they outlive this object
    // unless they are removed by name.
    for (const QString &name : std::as_const(connectionNames_))
        QDBusConnection::disconnectFromBus(name);
    stop(logind_);
    stop(daemon_);
}

bool PrivateBus::fail(const QString &error)
{
    error_ = error;
    return false;
}

bool PrivateBus::start()
{
    if (!dir_.isValid())
        return fail(QStringLiteral("no temporary folder: ") + dir_.errorString());
    const QString configPath = dir_.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    // The %1 in the configuration becomes the path of the socket "bus" in the temporary folder.
    if (!config.open(QIODevice::WriteOnly)
        || config.write(QString::fromLatin1(kConfig).arg(dir_.filePath(QStringLiteral("bus"))).toUtf8()) < 0)
        return fail(QStringLiteral("cannot write ") + configPath);
    // Closing writes out the buffered text, which has to be in the file before the daemon reads
    // it.
    config.close();

    daemon_.start(
        QStringLiteral("dbus-daemon"),
        {QStringLiteral("--config-file=") + configPath, QStringLiteral("--print-address"), QStringLiteral("--nofork")});
    if (!daemon_.waitForStarted(kStartTimeoutMs))
        return fail(QStringLiteral("dbus-daemon did not start: ") + daemon_.errorString());
    // The daemon prints its address once it listens.
    const QDeadlineTimer deadline(kStartTimeoutMs);
    // One read may bring only part of the line, so the loop goes on until a whole line is there.
    // All rounds share one deadline of 10 seconds.
    while (!daemon_.canReadLine()) {
        if (deadline.hasExpired() || !daemon_.waitForReadyRead(int(deadline.remainingTime())))
            return fail(QStringLiteral("dbus-daemon gave no address: ")
                        + QString::fromLocal8Bit(daemon_.readAllStandardError()));
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    // Only the name is kept; waitForLogindName() looks the open connection up again by it.
    control_ = connect().name();
    return true;
}

bool PrivateBus::startFakeLogind(const QStringList &options)
{
    logind_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    logind_.start(QStringLiteral("/usr/bin/python3"),
                  QStringList{QStringLiteral(VORLINEX_FAKE_LOGIND), QStringLiteral("--address"), address_,
                              QStringLiteral("--record"), dir_.filePath(QStringLiteral("calls.txt"))}
                      + options);
    if (!logind_.waitForStarted(kStartTimeoutMs))
        return fail(QStringLiteral("fake logind did not start: ") + logind_.errorString());

    return waitForLogindName(true);
}

bool PrivateBus::stopFakeLogind()
{
    stop(logind_);
    return waitForLogindName(false);
}

bool PrivateBus::waitForLogindName(bool owned)
{
    const QDBusConnection bus(control_);
    const QDeadlineTimer deadline(kStartTimeoutMs);
    // Comparing with the wanted state lets one loop serve both directions: with true it waits for
    // the name to appear, with false for it to go.
    while (bus.interface()->isServiceRegistered(kLogindName) != owned) {
        if (owned && logind_.state() == QProcess::NotRunning)
            return fail(QStringLiteral("fake logind ended with code %1").arg(logind_.exitCode()));
        if (deadline.hasExpired())
            return fail(owned ? QStringLiteral("fake logind took no name on the bus")
                              : QStringLiteral("fake logind's name stayed on the bus"));
        QThread::msleep(20);
    }
    return true;
}

QDBusConnection PrivateBus::connect()
{
    // Qt hands back the existing connection when a name is used twice. The object's address keeps
    // two buses apart, and the list's size, which only grows, numbers the connections: the control
    // connection ends in "-0", the next one in "-1".
    const QString name = QStringLiteral("vorlinex-private-bus-%1-%2").arg(quintptr(this)).arg(connectionNames_.size());
    connectionNames_ << name;
    return QDBusConnection::connectToBus(address_, name);
}

QString PrivateBus::busId(const QDBusConnection &connection)
{
    const QDBusMessage reply = connection.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")),
        QDBus::Block, kStartTimeoutMs);
    // value(0) tolerates a reply without arguments and then gives an empty string.
    return reply.arguments().value(0).toString();
}

QStringList PrivateBus::recordedCalls() const
{
    QFile record(dir_.filePath(QStringLiteral("calls.txt")));
    if (!record.open(QIODevice::ReadOnly))
        return {};
    // Skipping empty parts keeps the newline at the end from adding an entry: "a 1\nb 2\n" gives
    // two calls.
    return QString::fromUtf8(record.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace vorlinex::test
