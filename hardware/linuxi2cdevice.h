/*
 * Declares the Linux implementation of I2cDevice, whose methods each forward to one i2c-dev system
 * call on a descriptor and return its result, so callers test for a negative value.
 */
#ifndef HARDWARE_LINUXI2CDEVICE_H
#define HARDWARE_LINUXI2CDEVICE_H

#include "hardware/i2cdevice.h"

namespace Hardware {

// The i2c-dev calls as the kernel offers them.
class LinuxI2cDevice : public I2cDevice
{
public:
    int open(const QByteArray& path) override;
    int close(int descriptor) override;
    int functions(int descriptor, unsigned long* mask) override;
    int selectAddress(int descriptor, unsigned short address) override;
    int transfer(int descriptor, i2c_msg* messages, unsigned int count) override;
    ssize_t write(int descriptor, const unsigned char* data, size_t length) override;
};

} // namespace Hardware

#endif // HARDWARE_LINUXI2CDEVICE_H
