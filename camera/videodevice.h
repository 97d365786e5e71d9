#ifndef CAMERA_VIDEODEVICE_H
#define CAMERA_VIDEODEVICE_H

#include <sys/types.h>

#include <cstddef>

#include <QByteArray>

namespace Camera {

// The kernel calls the V4L2 and media-controller layer makes. Kept behind an
// interface so that a recording or simulated device can stand in where there
// is no media controller, capture node or sensor. Each call returns what the
// system call returns; on failure errno tells why.
class VideoDevice
{
public:
    virtual ~VideoDevice() = default;

    // open() with the given flags; the descriptor or -1.
    virtual int open(const QByteArray& path, int flags) = 0;
    virtual int close(int descriptor) = 0;
    // One ioctl, not repeated on EINTR (the caller decides).
    virtual int ioctl(int descriptor, unsigned long request, void* argument) = 0;
    // A shared read-write mapping of a capture buffer; MAP_FAILED on failure.
    virtual void* mmap(size_t length, off_t offset, int descriptor) = 0;
    virtual int munmap(void* address, size_t length) = 0;
    // Waits until the descriptor is readable: 1 readable, 0 the limit passed,
    // -1 failed. A negative limit waits without limit, 0 only looks.
    virtual int waitReadable(int descriptor, int timeoutSeconds) = 0;
};

} // namespace Camera

#endif // CAMERA_VIDEODEVICE_H
