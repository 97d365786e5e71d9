#ifndef HARDWARE_FT260I2C_H
#define HARDWARE_FT260I2C_H

#include <memory>

#include <QString>

#include "common/kt7errorinfo.h"
#include "hardware/hardwareerror.h"
#include "hardware/hidrawdevice.h"
#include "hardware/stoppablewait.h"

namespace Hardware {

// The USB temperature dongle: an FT260 USB-to-I2C bridge (reached through
// hidraw) with an STS35 sensor at I2C address 0x4A behind it. Each of
// configure() and temperature() opens the node, does its work and closes it
// again. Used on the dongle worker's thread only.
class FT260I2C
{
public:
    FT260I2C();
    // Runs on the given device layer instead of the kernel's.
    explicit FT260I2C(std::shared_ptr<HidrawDevice> device);
    // The pauses of an exchange take exchangePauseMs each and end early at
    // the shutdown of wait, which then abandons the exchange.
    FT260I2C(std::shared_ptr<HidrawDevice> device, std::shared_ptr<StoppableWait> wait,
             unsigned long exchangePauseMs);
    ~FT260I2C();
    FT260I2C(const FT260I2C&) = delete;
    FT260I2C& operator=(const FT260I2C&) = delete;

    // Whether the node is the dongle and its bridge and sensor answer.
    bool configure(const QString& path, KT7ErrorInfo* info);
    // One reading; the unit is "°C" whatever the outcome.
    bool temperature(const QString& path, double& value, QString& unit, KT7ErrorInfo* info);

    bool openDevice(const QString& path, KT7ErrorInfo* info);
    void closeDevice();
    bool rawInfo(int descriptor, int& vendor, int& product, KT7ErrorInfo* info);

    bool setSystemClock(KT7ErrorInfo* info);
    bool systemState(KT7ErrorInfo* info);
    bool setI2CSpeed(KT7ErrorInfo* info);
    bool i2CState(KT7ErrorInfo* info);
    bool sts35State(KT7ErrorInfo* info);
    bool readTemperatur(double& value, QString& unit, KT7ErrorInfo* info);

    // STS35 CRC-8 (polynomial 0x31, start 0xFF).
    bool checkCrc(const unsigned char* data, int length, unsigned char crc, KT7ErrorInfo* info);
    static unsigned char crc8(const unsigned char* data, int length);

    // The bridge needs this long to pass a request on to the sensor and to
    // deliver its answer.
    static constexpr unsigned long DefaultExchangePauseMs = 100;
    static const int VendorId = 0x0403;
    static const int ProductId = 0x6030;

private:
    bool sendFeature(const unsigned char* report, size_t length, KT7ErrorInfo* info);
    bool receiveFeature(unsigned char reportId, const char* title, KT7ErrorInfo* info);
    // Command written, read request written, then the 5-byte reply read into
    // reply; false when the command could not be written.
    bool exchange(const unsigned char* command, const unsigned char* readRequest,
                  unsigned char* reply, bool& readOk, KT7ErrorInfo* info);
    void raiseSystemError(KT7ErrorInfo* info, HardwareError::MsgNo number, int error,
                          const QString& path) const;

    HardwareError m_errorTable;
    QString m_devicePath;
    int m_descriptor = -1;
    int m_vendorId = VendorId;
    int m_productId = ProductId;
    std::shared_ptr<HidrawDevice> m_device;
    std::shared_ptr<StoppableWait> m_wait;
    unsigned long m_exchangePauseMs;
};

} // namespace Hardware

#endif // HARDWARE_FT260I2C_H
