// Whether the computer counts as online: NetworkManager's verdict where it
// runs, else a default route over an up, non-loopback interface.

#include "ftp/internet_online.h"
#include "support/private_bus.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QThread>

using namespace vorlinex;

namespace {

// NetworkManager's connectivity property, served on its own thread so that
// the blocking call of the code under test finds it answering.
class FakeNetworkManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
    Q_PROPERTY(uint Connectivity READ connectivity)
public:
    // The value is fixed before the object changes threads, so the service thread can read it
    // without a lock.
    explicit FakeNetworkManager(uint connectivity) : connectivity_(connectivity) {}
    uint connectivity() const { return connectivity_; }

private:
    uint connectivity_;
};

TEST(InternetOnlineTest, NetworkManagerCountsOnlyFullConnectivity)
{
    vorlinex::test::PrivateBus bus;
    ASSERT_TRUE(bus.start()) << bus.errorString().toStdString();
    QDBusConnection client = bus.connect();
    // An absent service gives an empty optional, not false: "no verdict" must stay distinct from
    // "offline" so that a caller can turn to the routes instead.
    EXPECT_EQ(networkManagerOnline(client), std::nullopt) << "no NetworkManager on the bus";

    // 1 none, 2 portal, 3 limited, 4 full.
    for (const uint connectivity : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(connectivity);
        QThread serviceThread;
        FakeNetworkManager manager(connectivity);
        // Calls to the object are delivered in the thread it lives in. This thread blocks in
        // networkManagerOnline below, so the answer has to come from the event loop of the other
        // one.
        manager.moveToThread(&serviceThread);
        serviceThread.start();
        QDBusConnection service = bus.connect();
        ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/NetworkManager"), &manager,
                                           QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.NetworkManager")));

        // A verdict is present for all four values, but it is true for 4 alone; a portal or
        // limited access counts as offline.
        EXPECT_EQ(networkManagerOnline(client), std::optional<bool>(connectivity == 4));

        // Name and path are given back while the service thread still runs, so the next round can
        // register them again for a new object.
        service.unregisterService(QStringLiteral("org.freedesktop.NetworkManager"));
        service.unregisterObject(QStringLiteral("/org/freedesktop/NetworkManager"));
        // The thread must have ended before the end of the scope: a QThread may not be destroyed
        // while it is running.
        serviceThread.quit();
        serviceThread.wait();
    }
}

TEST(InternetOnlineTest, DefaultRouteMustRunOverAnUpInterface)
{
    const QByteArray header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    const QByteArray defaultVia = "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
    // This route is marked up but has a destination other than zero, so it is no default route.
    const QByteArray localNet = "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
    // Differs from defaultVia only in the flags: the lowest bit, which marks a route as up, is set
    // in 0003 and clear in 0002.
    const QByteArray defaultDown = "eth0\t00000000\t0102A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n";
    struct Case {
        const char *name;
        QByteArray table;
        QSet<QString> up;
        bool online;
    };
    // Route and interface must both qualify. In the third row the default route runs over eth0 but
    // only lo is in the set, so the answer is false. The last row has lines with too few or empty
    // fields, which must count as no route.
    const Case cases[] = {
        {"default route over an up interface", header + localNet + defaultVia, {"eth0"}, true},
        {"local network only, no default route", header + localNet, {"eth0"}, false},
        {"interface down or loopback", header + defaultVia, {"lo"}, false},
        {"route not marked up", header + defaultDown, {"eth0"}, false},
        {"garbage", "nonsense\n\t\t\n", {"eth0"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hasDefaultRoute(c.table, c.up), c.online);
    }
}

} // namespace

#include "test_internet_online.moc"
