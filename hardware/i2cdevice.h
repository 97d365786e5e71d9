#ifndef HARDWARE_I2CDEVICE_H
#define HARDWARE_I2CDEVICE_H

#include <sys/types.h>

#include <linux/i2c.h>

#include <QByteArray>

namespace Hardware {

// The kernel calls the I2C bus object makes on an i2c-dev node. Kept behind
// an interface so that a simulated bus can stand in where there is no I2C
// adapter. Each call returns what the system call returns; on failure the
// result is negative and errno tells why.
class I2cDevice
{
public:
    virtual ~I2cDevice() = default;

    // open() with O_RDWR; the descriptor or -1.
    virtual int open(const QByteArray& path) = 0;
    virtual int close(int descriptor) = 0;
    // I2C_FUNCS: the adapter's capability mask.
    virtual int functions(int descriptor, unsigned long* mask) = 0;
    // I2C_SLAVE: the address of the following plain writes.
    virtual int selectAddress(int descriptor, unsigned short address) = 0;
    // I2C_RDWR: one combined transfer, each message with its own address.
    virtual int transfer(int descriptor, i2c_msg* messages, unsigned int count) = 0;
    // Plain write to the selected address.
    virtual ssize_t write(int descriptor, const unsigned char* data, size_t length) = 0;
};

} // namespace Hardware

#endif // HARDWARE_I2CDEVICE_H
