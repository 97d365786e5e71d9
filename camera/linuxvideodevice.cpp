/*
 * Forwards the VideoDevice calls to the system calls of the same name, passing their results and
 * errno on unchanged. waitReadable waits through select().
 */
#include "camera/linuxvideodevice.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>

namespace Camera {

int LinuxVideoDevice::open(const QByteArray& path, int flags)
{
    return ::open(path.constData(), flags);
}

int LinuxVideoDevice::close(int descriptor)
{
    return ::close(descriptor);
}

int LinuxVideoDevice::ioctl(int descriptor, unsigned long request, void* argument)
{
    return ::ioctl(descriptor, request, argument);
}

void* LinuxVideoDevice::mmap(size_t length, off_t offset, int descriptor)
{
    // Read-write and shared at an address the kernel picks, so writes reach the device buffer;
    // failure is MAP_FAILED, not null.
    return ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, offset);
}

int LinuxVideoDevice::munmap(void* address, size_t length)
{
    return ::munmap(address, length);
}

int LinuxVideoDevice::waitReadable(int descriptor, int timeoutSeconds)
{
    // select() cannot watch descriptors at or above FD_SETSIZE.
    if (descriptor < 0 || descriptor >= FD_SETSIZE) {
        errno = EBADF;
        return -1;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(descriptor, &readable);
    timeval limit{static_cast<time_t>(timeoutSeconds), 0};
    // A negative timeout passes no limit, so select() waits without end, and 0 polls once. The
    // result is 1 when readable, 0 on timeout, and -1 with errno set.
    return ::select(descriptor + 1, &readable, nullptr, nullptr, timeoutSeconds >= 0 ? &limit : nullptr);
}

} // namespace Camera
