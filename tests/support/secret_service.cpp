/*
 * Starts a private bus, then gnome-keyring-daemon on it, and last points this process's session
 * bus address there. The keyring's environment leads its home, data and runtime folders into a
 * temporary folder, away from the user's own keyrings. start() returns true only once the secrets
 * name is registered on the bus.
 */
#include "support/secret_service.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QThread>

namespace vorlinex::test {

SecretService::~SecretService()
{
    // Runs before the members are destroyed, so the keyring has ended before its home folder is
    // removed and its bus stops.
    if (keyring_.state() != QProcess::NotRunning) {
        keyring_.kill();
        keyring_.waitForFinished(5000);
    }
}

bool SecretService::start()
{
    if (!bus_.start()) {
        error_ = bus_.errorString();
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
    environment.insert(QStringLiteral("HOME"), home_.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.path());
    keyring_.setProcessEnvironment(environment);
    keyring_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    keyring_.start(
        QStringLiteral("gnome-keyring-daemon"),
        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!keyring_.waitForStarted(5000)) {
        error_ = QStringLiteral("gnome-keyring-daemon does not start: ") + keyring_.errorString();
        return false;
    }
    // The keyring's own password, on standard input.
    keyring_.write("schluessel");
    keyring_.waitForBytesWritten(5000);
    // With --unlock the daemon reads the password up to the end of input, so the channel has to be
    // closed.
    keyring_.closeWriteChannel();

    QDBusConnection bus = bus_.connect();
    const QDeadlineTimer deadline(10000);
    while (!bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))) {
        if (deadline.hasExpired() || keyring_.state() == QProcess::NotRunning) {
            error_ = QStringLiteral("gnome-keyring-daemon took no name on the bus");
            return false;
        }
        QThread::msleep(20);
    }
    // Set last, so a failed start() leaves this process's own session bus address as it was.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().toUtf8());
    return true;
}

} // namespace vorlinex::test
