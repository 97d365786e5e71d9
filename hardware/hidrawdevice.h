#ifndef HARDWARE_HIDRAWDEVICE_H
#define HARDWARE_HIDRAWDEVICE_H

#include <sys/types.h>

#include <linux/hidraw.h>

#include <QByteArray>

namespace Hardware {

// The kernel calls the dongle's bridge makes on a hidraw node, behind an
// interface so that a scripted device can stand in where no dongle exists.
// Each call returns what the system call returns; on failure the result is
// negative and errno tells why.
class HidrawDevice
{
public:
    virtual ~HidrawDevice() = default;

    // open() with the given flags; the descriptor or -1.
    virtual int open(const QByteArray& path, int flags) = 0;
    virtual int close(int descriptor) = 0;
    // HIDIOCGRAWINFO: bus type, vendor and product of the node.
    virtual int rawInfo(int descriptor, hidraw_devinfo* info) = 0;
    // HIDIOCSFEATURE: a feature report, its id in byte 0.
    virtual int sendFeatureReport(int descriptor, const unsigned char* report, size_t length) = 0;
    // HIDIOCGFEATURE: the report named by byte 0 of the buffer; the report length.
    virtual int getFeatureReport(int descriptor, unsigned char* buffer, size_t length) = 0;
    // Output and input reports.
    virtual ssize_t write(int descriptor, const unsigned char* report, size_t length) = 0;
    virtual ssize_t read(int descriptor, unsigned char* buffer, size_t length) = 0;
};

} // namespace Hardware

#endif // HARDWARE_HIDRAWDEVICE_H
