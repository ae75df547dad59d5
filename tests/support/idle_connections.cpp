/*
 * Forks a child that opens the connections and talks to the parent over two pipes, one int at a
 * time. The child first reports how many it opened, which the constructor waits for; after that it
 * answers each int it receives with the number still open. Closing the parent's ends stops the
 * child.
 */
#include "support/idle_connections.h"

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vorlinex::test {

namespace {

// At the end of the pipe read gives 0 bytes, so a peer that has gone shows as false.
bool readInt(int fd, int &value)
{
    return ::read(fd, &value, sizeof value) == ssize_t(sizeof value);
}

bool writeInt(int fd, int value)
{
    return ::write(fd, &value, sizeof value) == ssize_t(sizeof value);
}

// The child: plain system calls only (it was forked from a process with threads).
[[noreturn]] void holdConnections(quint16 port, int perAddress, std::vector<pollfd> &fds, int commands, int replies)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // 10,000 sockets are more than the usual soft limit of 1024 descriptors.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // A process may raise its soft limit up to the hard one without special rights.
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    // The empty line that ends the headers is missing, so the server keeps waiting for the rest.
    static const char start[] = "GET / HTTP/1.1\r\nHost: x\r\n";
    int opened = 0;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl((127U << 24) | (1U << 16) | unsigned(i / std::size_t(perAddress) + 1));
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
            || ::connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof server) != 0
            || ::send(fd, start, sizeof start - 1, MSG_NOSIGNAL) != ssize_t(sizeof start - 1)) {
            ::close(fd);
            // The first failure ends the opening; the connections made so far are kept and
            // reported.
            break;
        }
        fds[std::size_t(opened++)] = pollfd{fd, POLLIN, 0};
    }
    if (!writeInt(replies, opened))
        ::_exit(1);
    int command = 0;
    // The value received does not matter. The loop ends when the parent closes its end.
    while (readInt(commands, command)) {
        int open = 0;
        // A poll result of 0 means nothing has happened on the socket. A reply, a close or an
        // error makes it readable or failed, and it is not counted.
        for (int i = 0; i < opened; ++i)
            if (::poll(&fds[std::size_t(i)], 1, 0) == 0)
                ++open;
        if (!writeInt(replies, open))
            break;
    }
    ::_exit(0);
}

} // namespace

IdleConnections::IdleConnections(quint16 port, int count, int perAddress)
{
    int commands[2], replies[2];
    if (::pipe2(commands, O_CLOEXEC) != 0)
        return;
    if (::pipe2(replies, O_CLOEXEC) != 0) {
        ::close(commands[0]);
        ::close(commands[1]);
        return;
    }
    std::vector<pollfd> fds(static_cast<std::size_t>(count)); // allocated before the fork
    child_ = ::fork();
    if (child_ == 0) {
        // Only its own ends of the pipes: the parent's other descriptors (the
        // server's sockets) stay with the parent, and a closed pipe ends the child.
        const int in = ::fcntl(commands[0], F_DUPFD, 1000);
        // Numbers from 1000 up leave one range to close below and one above: with 1000 and 1001,
        // these are 3 to 999 and 1002 onwards.
        const int out = ::fcntl(replies[1], F_DUPFD, 1000);
        ::close_range(3, unsigned(std::min(in, out)) - 1, 0);
        ::close_range(unsigned(std::max(in, out)) + 1, ~0U, 0);
        holdConnections(port, perAddress, fds, in, out);
    }
    ::close(commands[0]);
    ::close(replies[1]);
    toChild_ = commands[1];
    fromChild_ = replies[0];
    // The parent has closed its copy of the child's writing end, so a child that dies early ends
    // this read instead of blocking it.
    if (child_ < 0 || !readInt(fromChild_, opened_))
        opened_ = 0;
}

IdleConnections::~IdleConnections()
{
    if (toChild_ >= 0)
        ::close(toChild_);
    if (fromChild_ >= 0)
        ::close(fromChild_);
    // Must follow the closing of the pipes: the child leaves its loop only then, and this would
    // wait forever.
    if (child_ > 0)
        ::waitpid(child_, nullptr, 0);
}

int IdleConnections::stillOpen()
{
    int open = -1;
    // If the pipes were never made, the descriptor is -1, the write fails and the answer is -1.
    if (!writeInt(toChild_, 1) || !readInt(fromChild_, open))
        return -1;
    return open;
}

} // namespace vorlinex::test
