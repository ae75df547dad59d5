/*
 * Passes each device call straight to the kernel through one stateless object shared by the whole
 * process. Results and errno reach the caller unchanged, which retryIoctl() relies on when it
 * looks for EINTR.
 */
#include "sources/device_calls.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace vorlinex {

namespace {

class SystemDeviceCalls final : public DeviceCalls {
public:
    // O_CLOEXEC keeps the descriptor from leaking into programs the process starts.
    int open(const char *path, int flags) override { return ::open(path, flags | O_CLOEXEC); }
    int close(int fd) override { return ::close(fd); }
    int ioctl(int fd, unsigned long request, void *arg) override { return ::ioctl(fd, request, arg); }
    void *mmap(std::size_t length, int prot, int flags, int fd, off_t offset) override
    {
        return ::mmap(nullptr, length, prot, flags, fd, offset);
    }
    int munmap(void *address, std::size_t length) override { return ::munmap(address, length); }
    int poll(int fd, short events, short &returned, int timeoutMs) override
    {
        pollfd entry{fd, events, 0};
        const int result = ::poll(&entry, 1, timeoutMs);
        // After a timeout or an error the caller gets 0 here instead of stale events.
        returned = result > 0 ? entry.revents : 0;
        return result;
    }
};

} // namespace

DeviceCalls &systemDeviceCalls()
{
    static SystemDeviceCalls calls;
    return calls;
}

// Only EINTR is retried; other errors, EAGAIN among them, return at once with errno intact.
int retryIoctl(DeviceCalls &calls, int fd, unsigned long request, void *arg)
{
    int result;
    do
        result = calls.ioctl(fd, request, arg);
    while (result == -1 && errno == EINTR);
    return result;
}

} // namespace vorlinex
