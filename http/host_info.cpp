/*
 * Reads the machine's name and its network addresses from the system as display text. Fetching the
 * interface list is kept apart from turning it into text, so the formatting also works on a list
 * from elsewhere and leaves its ownership with the caller.
 */
#include "http/host_info.h"

#include <QStringList>

#include <arpa/inet.h>
#include <array>
#include <ifaddrs.h>
#include <memory>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

namespace vorlinex {

namespace {

// Frees the whole chain, so it must be given the head of a list that getifaddrs made.
struct InterfaceListDeleter {
    void operator()(ifaddrs *list) const { freeifaddrs(list); }
};
using InterfaceList = std::unique_ptr<ifaddrs, InterfaceListDeleter>;

// The null test comes first because an interface without an address has a null ifa_addr.
bool isUsableIPv4(const ifaddrs &entry)
{
    return entry.ifa_addr != nullptr && entry.ifa_addr->sa_family == AF_INET && (entry.ifa_flags & IFF_UP) != 0
        && (entry.ifa_flags & IFF_LOOPBACK) == 0;
}

} // namespace

QString localComputerName()
{
    // One more than the longest name the system hands out, so the name always ends in a NUL.
    std::array<char, 256> name{};
    if (gethostname(name.data(), name.size() - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name.data());
}

QString localAddressListText()
{
    ifaddrs *raw = nullptr;
    if (getifaddrs(&raw) != 0)
        return {};
    const InterfaceList interfaces(raw);
    return addressListText(interfaces.get());
}

QString addressListText(const ifaddrs *interfaces)
{
    QStringList addresses;
    for (const ifaddrs *entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
        if (!isUsableIPv4(*entry))
            continue;
        // The cast is valid only because the filter above let through AF_INET entries alone.
        const auto *address = reinterpret_cast<const sockaddr_in *>(entry->ifa_addr);
        std::array<char, INET_ADDRSTRLEN> dotted{};
        if (inet_ntop(AF_INET, &address->sin_addr, dotted.data(), dotted.size()) != nullptr)
            addresses << QString::fromLatin1(dotted.data());
    }
    // The separator stands only between addresses, so a single one has no line end, and a null
    // list gives an empty text.
    return addresses.join(QStringLiteral("\r\n"));
}

} // namespace vorlinex
