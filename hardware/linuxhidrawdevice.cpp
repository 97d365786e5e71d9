/*
 * Forwards each hidraw operation to the matching POSIX call or ioctl on an already open descriptor
 * and returns its result unchanged, so failures surface as the negative return and errno that the
 * caller inspects.
 */
#include "hardware/linuxhidrawdevice.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "hardware/devicenode.h"

namespace Hardware {

int LinuxHidrawDevice::open(const QByteArray& path, int flags)
{
    return DeviceNode::open(path, flags);
}

int LinuxHidrawDevice::close(int descriptor)
{
    return ::close(descriptor);
}

int LinuxHidrawDevice::rawInfo(int descriptor, hidraw_devinfo* info)
{
    return ::ioctl(descriptor, HIDIOCGRAWINFO, info);
}

int LinuxHidrawDevice::sendFeatureReport(int descriptor, const unsigned char* report, size_t length)
{
    // The kernel only reads the report; the request macro wants a plain pointer.
    return ::ioctl(descriptor, HIDIOCSFEATURE(length), const_cast<unsigned char*>(report));
}

int LinuxHidrawDevice::getFeatureReport(int descriptor, unsigned char* buffer, size_t length)
{
    // As with sending, the length is encoded in the request, so it must not exceed the buffer.
    return ::ioctl(descriptor, HIDIOCGFEATURE(length), buffer);
}

ssize_t LinuxHidrawDevice::write(int descriptor, const unsigned char* report, size_t length)
{
    return ::write(descriptor, report, length);
}

ssize_t LinuxHidrawDevice::read(int descriptor, unsigned char* buffer, size_t length)
{
    return ::read(descriptor, buffer, length);
}

} // namespace Hardware
