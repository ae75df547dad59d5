/*
 * Decides online or offline in two stages. NetworkManager is asked over the system bus first, and
 * a true or false from it is final; only when it yields nothing does the kernel's IPv4 route
 * table, matched against the interfaces that are up, decide. Both stages block the calling thread,
 * the bus query for up to kBusTimeoutMs.
 */
#include "ftp/internet_online.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>

#include <ifaddrs.h>
#include <memory>
#include <net/if.h>

namespace vorlinex {

namespace {

constexpr uint kNmConnectivityFull = 4;
constexpr int kBusTimeoutMs = 1000;

} // namespace

std::optional<bool> networkManagerOnline(const QDBusConnection &systemBus)
{
    if (!systemBus.isConnected())
        return std::nullopt;
    const QString service = QStringLiteral("org.freedesktop.NetworkManager");
    QDBusMessage get =
        QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/NetworkManager"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << service << QStringLiteral("Connectivity");
    QDBusConnection bus = systemBus;
    const QDBusReply<QDBusVariant> reply = bus.call(get, QDBus::Block, kBusTimeoutMs);
    // No such service, a timeout or a reply of another type all end here, so the caller falls back
    // to the routes.
    if (!reply.isValid())
        return std::nullopt;
    bool isNumber = false;
    const uint connectivity = reply.value().variant().toUInt(&isNumber);
    return isNumber && connectivity == kNmConnectivityFull;
}

bool hasDefaultRoute(const QByteArray &routeTable, const QSet<QString> &upInterfaces)
{
    // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ...;
    // a default route has destination and mask 00000000 and the flag "up" (1).
    const QList<QByteArray> lines = routeTable.split('\n');
    // Starts at 1 because the first line holds the column headings.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Tabs and padding shrink to single spaces, so each split part is one column; the empty
        // text after the last newline gives one part and is skipped below.
        const QList<QByteArray> columns = lines[i].simplified().split(' ');
        if (columns.size() < 8)
            continue;
        bool flagsOk = false;
        // The flags are hexadecimal: "0003" reads as 3, whose lowest bit is set.
        const uint flags = columns[3].toUInt(&flagsOk, 16);
        if (columns[1] == "00000000" && columns[7] == "00000000" && flagsOk && (flags & 1u)
            && upInterfaces.contains(QString::fromLatin1(columns[0])))
            return true;
    }
    return false;
}

QSet<QString> upNonLoopbackInterfaces()
{
    QSet<QString> names;
    ifaddrs *raw = nullptr;
    // On failure the set stays empty, so no route can match.
    if (getifaddrs(&raw) != 0)
        return names;
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> list(raw, freeifaddrs);
    // The list has an entry per address, so one interface can come up several times; the set keeps
    // its name once.
    for (const ifaddrs *a = list.get(); a; a = a->ifa_next) {
        if ((a->ifa_flags & IFF_UP) && !(a->ifa_flags & IFF_LOOPBACK))
            names.insert(QString::fromLocal8Bit(a->ifa_name));
    }
    return names;
}

bool internetOnline()
{
    // Tests whether there is a verdict, not what it says: a contained false also returns here.
    if (const std::optional<bool> verdict = networkManagerOnline(QDBusConnection::systemBus()))
        return *verdict;
    QFile routes(QStringLiteral("/proc/net/route"));
    if (!routes.open(QIODevice::ReadOnly))
        return false;
    return hasDefaultRoute(routes.readAll(), upNonLoopbackInterfaces());
}

} // namespace vorlinex
