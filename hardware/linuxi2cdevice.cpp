/*
 * Maps each i2c-dev operation onto one system call on the descriptor and returns its result
 * unchanged; the device is always opened for reading and writing.
 */
#include "hardware/linuxi2cdevice.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <linux/i2c-dev.h>

namespace Hardware {

int LinuxI2cDevice::open(const QByteArray& path)
{
    return ::open(path.constData(), O_RDWR);
}

int LinuxI2cDevice::close(int descriptor)
{
    return ::close(descriptor);
}

int LinuxI2cDevice::functions(int descriptor, unsigned long* mask)
{
    // The kernel writes a full unsigned long here.
    return ::ioctl(descriptor, I2C_FUNCS, mask);
}

int LinuxI2cDevice::selectAddress(int descriptor, unsigned short address)
{
    // I2C_SLAVE binds later plain reads and writes on this descriptor to the address.
    return ::ioctl(descriptor, I2C_SLAVE, static_cast<unsigned long>(address));
}

int LinuxI2cDevice::transfer(int descriptor, i2c_msg* messages, unsigned int count)
{
    // I2C_RDWR runs all count messages as one combined transfer.
    i2c_rdwr_ioctl_data data;
    data.msgs = messages;
    data.nmsgs = count;
    return ::ioctl(descriptor, I2C_RDWR, &data);
}

ssize_t LinuxI2cDevice::write(int descriptor, const unsigned char* data, size_t length)
{
    return ::write(descriptor, data, length);
}

} // namespace Hardware
