/*
 * Forwards each evdev query to one system call or ioctl on an open descriptor and returns its
 * result unchanged; name and physicalPath write into the caller's buffer, whose length is encoded
 * in the request.
 */
#include "hardware/linuxinputdevice.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "hardware/devicenode.h"

namespace Hardware {

int LinuxInputDevice::open(const QByteArray& path, int flags)
{
    return DeviceNode::open(path, flags);
}

int LinuxInputDevice::close(int descriptor)
{
    return ::close(descriptor);
}

int LinuxInputDevice::deviceId(int descriptor, input_id* id)
{
    return ::ioctl(descriptor, EVIOCGID, id);
}

int LinuxInputDevice::name(int descriptor, char* buffer, size_t length)
{
    return ::ioctl(descriptor, EVIOCGNAME(length), buffer);
}

int LinuxInputDevice::physicalPath(int descriptor, char* buffer, size_t length)
{
    return ::ioctl(descriptor, EVIOCGPHYS(length), buffer);
}

} // namespace Hardware
