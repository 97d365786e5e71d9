/*
 * MediaDevice works only through a VideoDevice reference, so it reaches the kernel through this
 * class or through any other implementation of that interface.
 */
#ifndef CAMERA_LINUXVIDEODEVICE_H
#define CAMERA_LINUXVIDEODEVICE_H

#include "camera/videodevice.h"

namespace Camera {

// The device calls as the kernel offers them.
class LinuxVideoDevice : public VideoDevice
{
public:
    int open(const QByteArray& path, int flags) override;
    int close(int descriptor) override;
    int ioctl(int descriptor, unsigned long request, void* argument) override;
    void* mmap(size_t length, off_t offset, int descriptor) override;
    int munmap(void* address, size_t length) override;
    int waitReadable(int descriptor, int timeoutSeconds) override;
};

} // namespace Camera

#endif // CAMERA_LINUXVIDEODEVICE_H
