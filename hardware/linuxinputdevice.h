#ifndef HARDWARE_LINUXINPUTDEVICE_H
#define HARDWARE_LINUXINPUTDEVICE_H

#include "hardware/inputdevice.h"

namespace Hardware {

// The evdev calls as the kernel offers them; open() refuses a path that
// names no character device (DeviceNode::open).
class LinuxInputDevice : public InputDevice
{
public:
    int open(const QByteArray& path, int flags) override;
    int close(int descriptor) override;
    int deviceId(int descriptor, input_id* id) override;
    int name(int descriptor, char* buffer, size_t length) override;
    int physicalPath(int descriptor, char* buffer, size_t length) override;
};

} // namespace Hardware

#endif // HARDWARE_LINUXINPUTDEVICE_H
