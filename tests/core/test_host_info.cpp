/*
 * Checks the text made from a machine's IPv4 addresses, first on interface lists built by hand and
 * then on the machine the test runs on. The builder chains its entries through ifa_next and hands
 * out the first one, which the tests pass to addressListText. The tests on the live system cannot
 * know the addresses, so they check only the form of the text, and they compare the computer name
 * with the one Qt reports.
 */
#include "http/host_info.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSysInfo>

#include <arpa/inet.h>
#include <deque>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace vorlinex {
namespace {

// A hand-made interface list, linked like the one getifaddrs returns.
class InterfaceListBuilder {
public:
    InterfaceListBuilder &ipv4(const char *name, const char *address, unsigned flags)
    {
        sockaddr_in &in = ipv4Addresses_.emplace_back();
        in.sin_family = AF_INET;
        inet_pton(AF_INET, address, &in.sin_addr);
        return add(name, reinterpret_cast<sockaddr *>(&in), flags);
    }

    InterfaceListBuilder &ipv6(const char *name, const char *address, unsigned flags)
    {
        sockaddr_in6 &in6 = ipv6Addresses_.emplace_back();
        in6.sin6_family = AF_INET6;
        inet_pton(AF_INET6, address, &in6.sin6_addr);
        return add(name, reinterpret_cast<sockaddr *>(&in6), flags);
    }

    InterfaceListBuilder &withoutAddress(const char *name, unsigned flags) { return add(name, nullptr, flags); }

    const ifaddrs *first() const { return entries_.empty() ? nullptr : &entries_.front(); }

private:
    InterfaceListBuilder &add(const char *name, sockaddr *address, unsigned flags)
    {
        // A new entry starts zeroed, so its ifa_next is null until a later add links it to a
        // successor. The last entry added therefore ends the list.
        ifaddrs &entry = entries_.emplace_back();
        // The name is pointed to, not copied, so the caller's string has to outlive the list.
        // String literals do.
        entry.ifa_name = const_cast<char *>(name);
        entry.ifa_flags = flags;
        entry.ifa_addr = address;
        if (entries_.size() > 1)
            entries_[entries_.size() - 2].ifa_next = &entry;
        return *this;
    }

    // Deques keep their elements in place as they grow.
    std::deque<ifaddrs> entries_;
    // Entries point into these two deques, so the builder itself has to stay alive while its list
    // is read.
    std::deque<sockaddr_in> ipv4Addresses_;
    std::deque<sockaddr_in6> ipv6Addresses_;
};

constexpr unsigned kUp = IFF_UP | IFF_RUNNING;

TEST(AddressListTextTest, KeepsIPv4OfUpNonLoopbackInterfacesInOrder)
{
    InterfaceListBuilder list;
    // Four entries drop out, each for its own reason: lo is the loopback, tun0 has a null address,
    // the second eth0 entry is IPv6, and eth1 lacks IFF_UP.
    list.ipv4("lo", "127.0.0.1", kUp | IFF_LOOPBACK)
        .withoutAddress("tun0", kUp)
        .ipv4("eth0", "192.168.0.10", kUp)
        .ipv6("eth0", "fe80::1", kUp)
        .ipv4("eth1", "10.0.0.5", 0)
        .ipv4("wlan0", "172.16.1.2", kUp);

    EXPECT_EQ(addressListText(list.first()), QStringLiteral("192.168.0.10\r\n172.16.1.2"));
}

TEST(AddressListTextTest, OneAddressHasNoSeparator)
{
    InterfaceListBuilder list;
    list.ipv4("eth0", "255.255.255.255", kUp);
    EXPECT_EQ(addressListText(list.first()), QStringLiteral("255.255.255.255"));
}

TEST(AddressListTextTest, EmptyWithoutUsableAddress)
{
    InterfaceListBuilder onlyLoopback;
    onlyLoopback.ipv4("lo", "127.0.0.1", kUp | IFF_LOOPBACK).ipv6("eth0", "2001:db8::1", kUp);
    EXPECT_TRUE(addressListText(onlyLoopback.first()).isEmpty());
    EXPECT_TRUE(addressListText(nullptr).isEmpty());
}

TEST(HostInfoTest, LocalAddressListIsEmptyOrDottedQuadsJoinedByCrLf)
{
    const QString list = localAddressListText();
    static const QRegularExpression quads(
        QStringLiteral(R"(^(\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3})(\r\n\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3})*$)"));
    EXPECT_TRUE(list.isEmpty() || quads.match(list).hasMatch()) << qPrintable(list);
    // The loopback interface is always there and always left out.
    EXPECT_FALSE(list.split(QStringLiteral("\r\n")).contains(QStringLiteral("127.0.0.1")));
}

TEST(HostInfoTest, LocalComputerNameIsTheHostName)
{
    EXPECT_FALSE(localComputerName().isEmpty());
    EXPECT_EQ(localComputerName(), QSysInfo::machineHostName());
}

} // namespace
} // namespace vorlinex
