/*
 * Sends a single ICMP echo request and blocks the calling thread until a datagram arrives or the
 * time-out passes. Failed system calls become exceptions that carry the system's error text, while
 * silence is an ordinary result with its own address text.
 */
#include "http/echo_request.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vorlinex {

namespace {

// Must directly follow the failed call, as a later one may overwrite errno.
[[noreturn]] void fail(const char *what)
{
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

struct SocketCloser {
    int fd;
    ~SocketCloser() { ::close(fd); }
};

} // namespace

QString sendEchoRequest(const QString &host, std::chrono::milliseconds timeout)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    // Accepts numeric addresses only; a host name is not looked up and ends in the exception.
    if (::inet_pton(AF_INET, host.trimmed().toLatin1().constData(), &target.sin_addr) != 1)
        throw std::runtime_error("not an IPv4 address: " + host.toStdString());

    // A datagram socket needs no privileges where net.ipv4.ping_group_range
    // admits the user; the kernel fills in the identifier and checksum.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0)
        fail("ICMP socket");
    // Created only once fd is valid; from here on each return and each throw closes the socket.
    const SocketCloser closer{fd};

    icmphdr request{};
    request.type = ICMP_ECHO;
    request.un.echo.sequence = htons(1);
    if (::sendto(fd, &request, sizeof request, 0, reinterpret_cast<const sockaddr *>(&target), sizeof target) < 0)
        fail("echo request");

    pollfd p{fd, POLLIN, 0};
    // A negative time-out would make poll wait without limit.
    const int ready = ::poll(&p, 1, int(timeout.count()));
    if (ready < 0)
        fail("echo reply");
    if (ready == 0)
        return QStringLiteral("0.0.0.0");
    char buffer[256];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    // The datagram's content is not examined; the result comes from the sender's address alone.
    const ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
    if (n < 0)
        fail("echo reply");
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    return QString::fromLatin1(text);
}

} // namespace vorlinex
