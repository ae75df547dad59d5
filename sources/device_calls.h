#pragma once

// The few system calls the video device code makes, behind one interface, so
// that the same code drives a real driver or the simulated device. Each call
// returns what the system call returns and leaves the reason in errno.

#include <cstddef>
#include <sys/types.h>

namespace vorlinex {

class DeviceCalls {
public:
    virtual ~DeviceCalls() = default;
    virtual int open(const char *path, int flags) = 0;
    virtual int close(int fd) = 0;
    virtual int ioctl(int fd, unsigned long request, void *arg) = 0;
    virtual void *mmap(std::size_t length, int prot, int flags, int fd, off_t offset) = 0;
    virtual int munmap(void *address, std::size_t length) = 0;
    // One descriptor: the returned events, 0 on timeout, -1 on failure.
    virtual int poll(int fd, short events, short &returned, int timeoutMs) = 0;
};

// The kernel's own calls.
DeviceCalls &systemDeviceCalls();

// An ioctl repeated while a signal interrupts it.
int retryIoctl(DeviceCalls &calls, int fd, unsigned long request, void *arg);

} // namespace vorlinex
