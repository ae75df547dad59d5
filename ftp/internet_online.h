#pragma once

// Whether the computer is online, for the readiness check of automatic
// uploads. A computer online through its local network alone counts as
// online: the system's own connectivity verdict where NetworkManager runs,
// else a default route over an interface that is up and not the loopback.

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

class QDBusConnection;

namespace vorlinex {

bool internetOnline();

// NetworkManager's verdict on the given bus: true for full connectivity,
// false for any other state, nothing when NetworkManager is not there.
std::optional<bool> networkManagerOnline(const QDBusConnection &systemBus);

// True when the routing table (the text of /proc/net/route) holds a default
// route over one of the interfaces that are up and not the loopback.
bool hasDefaultRoute(const QByteArray &routeTable, const QSet<QString> &upInterfaces);
// The names of the interfaces that are up and not the loopback.
QSet<QString> upNonLoopbackInterfaces();

} // namespace vorlinex
