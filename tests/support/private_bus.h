#pragma once

// A private dbus-daemon owned by one test, on a socket in a temporary
// folder, and on it the stand-in logind of fake_logind.py, which records every
// call. Both processes end with the object.

#include "support/helper_process.h"

#include <QDBusConnection>
#include <QStringList>
#include <QTemporaryDir>

namespace vorlinex::test {

class PrivateBus {
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // Starts the daemon and waits until it listens; false with errorString() on failure.
    bool start();
    // Starts the stand-in logind with extra options (--can-suspend no,
    // --silent, ...) and waits until its name is owned on the bus.
    bool startFakeLogind(const QStringList &options = {});
    // Ends the stand-in and waits until its name has left the bus.
    bool stopFakeLogind();
    QString errorString() const { return error_; }

    QString address() const { return address_; }
    // A new connection of this process to the bus, closed with the object.
    QDBusConnection connect();
    // The bus's unique id, to tell one daemon from another.
    static QString busId(const QDBusConnection &connection);

    // The calls the stand-in logind received so far, one "Method argument" each.
    QStringList recordedCalls() const;

private:
    bool fail(const QString &error);
    bool waitForLogindName(bool owned);

    QTemporaryDir dir_;
    HelperProcess daemon_;
    HelperProcess logind_;
    QString address_;
    // Name of the connection that watches the stand-in's name.
    QString control_;
    QStringList connectionNames_;
    QString error_;
};

} // namespace vorlinex::test
