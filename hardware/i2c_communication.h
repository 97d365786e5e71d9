#ifndef HARDWARE_I2C_COMMUNICATION_H
#define HARDWARE_I2C_COMMUNICATION_H

#include <memory>

#include <QMutex>
#include <QString>
#include <QTextStream>

#include "common/kt7errorinfo.h"
#include "hardware/hardwareerror.h"
#include "hardware/i2cdevice.h"

namespace Hardware {

// The program's one path to the instrument's I2C bus (an i2c-dev node).
// The LED driver and the two sensors share one object from the main thread
// and the measurement worker thread, so every bus operation runs under the
// object's mutex.
class I2C_Communication
{
public:
    I2C_Communication();
    // Runs on the given device layer instead of the kernel's.
    explicit I2C_Communication(std::shared_ptr<I2cDevice> device);
    ~I2C_Communication();
    I2C_Communication(const I2C_Communication&) = delete;
    I2C_Communication& operator=(const I2C_Communication&) = delete;

    // The instrument's bus, before resolution against the system root.
    static QString defaultDevicePath();

    bool openDevice(const QString& path);
    void closeDevice();
    bool checkCabability();
    bool info(QTextStream& stream);

    bool getValue(unsigned short address, unsigned char reg, unsigned char& value);
    bool getValueWord(unsigned short address, unsigned char reg, unsigned char& first,
                      unsigned char& second, bool inOrder);
    bool getValue3Byte(unsigned short address, unsigned char reg, unsigned char& first,
                       unsigned char& second, unsigned char& third, bool inOrder);
    bool setValue(unsigned short address, unsigned char reg, unsigned char value);

    // A copy taken under the mutex, so another thread's failure cannot tear it.
    KT7ErrorInfo lastError() const;

    // Expires when this object is destroyed, so that a device holding the bus
    // by pointer learns that it is gone instead of using freed memory.
    std::weak_ptr<const void> lifetime() const;

private:
    // The helpers below expect the mutex to be held.
    bool setI2cAddress(unsigned short address);
    bool queryFunctions(unsigned long& mask);
    // Register number written, then length bytes read with a repeated start.
    bool readRegister(const char* function, unsigned short address, unsigned char reg,
                      unsigned char* in, unsigned short length, bool traceRequest);

    QString m_devicePath;
    int m_descriptor = -1;
    HardwareError m_errorTable;
    KT7ErrorInfo m_lastError;
    mutable QMutex m_mutex;
    std::shared_ptr<I2cDevice> m_device;
    std::shared_ptr<const void> m_lifetime;
};

} // namespace Hardware

#endif // HARDWARE_I2C_COMMUNICATION_H
