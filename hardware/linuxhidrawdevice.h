#ifndef HARDWARE_LINUXHIDRAWDEVICE_H
#define HARDWARE_LINUXHIDRAWDEVICE_H

#include "hardware/hidrawdevice.h"

namespace Hardware {

// The hidraw calls as the kernel offers them; open() refuses a path that
// names no character device (DeviceNode::open).
class LinuxHidrawDevice : public HidrawDevice
{
public:
    int open(const QByteArray& path, int flags) override;
    int close(int descriptor) override;
    int rawInfo(int descriptor, hidraw_devinfo* info) override;
    int sendFeatureReport(int descriptor, const unsigned char* report, size_t length) override;
    int getFeatureReport(int descriptor, unsigned char* buffer, size_t length) override;
    ssize_t write(int descriptor, const unsigned char* report, size_t length) override;
    ssize_t read(int descriptor, unsigned char* buffer, size_t length) override;
};

} // namespace Hardware

#endif // HARDWARE_LINUXHIDRAWDEVICE_H
