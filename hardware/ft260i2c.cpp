/*
 * Talks to the temperature dongle through a replaceable hidraw layer: configure() and
 * temperature() each open the node, check its vendor and product ids, do their work and close the
 * node again. Configuration sends the clock and speed feature reports, reads back the system and
 * I2C status reports, and then asks the sensor for its status. A reading writes a command and a
 * read request with a pause after each, reads five bytes and accepts them only when the CRC-8 over
 * bytes 2 and 3 matches byte 4. Failures are written into the caller's KT7ErrorInfo with the errno
 * text and the node path.
 */
#include "hardware/ft260i2c.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>

#include <QDebug>
#include <QFile>

#include "hardware/linuxhidrawdevice.h"

namespace Hardware {

namespace {

const unsigned char setClockReport[] = {0xA1, 0x01, 0x00};           // 12 MHz
const unsigned char setSpeedReport[] = {0xA1, 0x22, 0x0A, 0x00};     // 10 kHz, little-endian
const unsigned char systemStatusReport = 0xA1;
const unsigned char i2cStatusReport = 0xC0;
const unsigned char statusCommand[] = {0xD0, 0x4A, 0x02, 0x02, 0xF3, 0x2D};
const unsigned char statusReadRequest[] = {0xC2, 0x4A, 0x03, 0x03, 0x00};
const unsigned char measureCommand[] = {0xD0, 0x4A, 0x06, 0x02, 0x24, 0x00};
const unsigned char measureReadRequest[] = {0xC2, 0x4A, 0x06, 0x03, 0x00};
// Both lengths are taken from the status arrays, so each measure array must stay exactly as long
// as its status counterpart.
const size_t commandLength = sizeof(statusCommand);
const size_t readRequestLength = sizeof(statusReadRequest);
// Reply layout used below: bytes 2 and 3 hold the sensor's data, high byte first, and byte 4 their
// CRC.
const size_t replyLength = 5;
const size_t featureBufferLength = 256;

// Prints to stdout rather than the Qt log, one line per byte, and flushes so the dump appears at
// once even when stdout is buffered.
void dumpBytes(const char* title, const unsigned char* data, int count)
{
    std::printf("%s", title);
    for (int i = 0; i < count; ++i)
        std::printf("Byte %d,  0x%02hhx  \n", i, data[i]);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

FT260I2C::FT260I2C()
    : FT260I2C(std::make_shared<LinuxHidrawDevice>())
{
}

FT260I2C::FT260I2C(std::shared_ptr<HidrawDevice> device)
    : FT260I2C(std::move(device), nullptr, DefaultExchangePauseMs)
{
}

// A null device or wait is replaced by a default one, so no later call needs to check m_device or
// m_wait for null.
FT260I2C::FT260I2C(std::shared_ptr<HidrawDevice> device, std::shared_ptr<StoppableWait> wait,
                   unsigned long exchangePauseMs)
    : m_device(device ? std::move(device) : std::make_shared<LinuxHidrawDevice>())
    , m_wait(wait ? std::move(wait) : std::make_shared<StoppableWait>())
    , m_exchangePauseMs(exchangePauseMs)
{
}

FT260I2C::~FT260I2C()
{
    closeDevice();
}

// Stops at the first failing step, in the order clock, system status, speed and I2C status; the
// sensor is asked only once the bridge is set up. The node is closed on each return after a
// successful open.
bool FT260I2C::configure(const QString& path, KT7ErrorInfo* info)
{
    if (!openDevice(path, info))
        return false;
    if (!setSystemClock(info) || !systemState(info) || !setI2CSpeed(info) || !i2CState(info)) {
        closeDevice();
        return false;
    }
    const bool ok = sts35State(info);
    closeDevice();
    return ok;
}

bool FT260I2C::temperature(const QString& path, double& value, QString& unit, KT7ErrorInfo* info)
{
    bool ok = false;
    if (openDevice(path, info))
        ok = readTemperatur(value, unit, info);
    closeDevice();
    return ok;
}

// The descriptor is kept only when the node reports the dongle's ids. Otherwise it is closed and
// false is returned, and when only the ids differ, info receives no error.
bool FT260I2C::openDevice(const QString& path, KT7ErrorInfo* info)
{
    closeDevice();
    const int descriptor = m_device->open(QFile::encodeName(path), O_RDWR | O_NONBLOCK);
    if (descriptor < 0) {
        raiseSystemError(info, HardwareError::OpenDeviceFailed, errno, path);
        return false;
    }

    // The path names the node in the messages of the identification.
    m_devicePath = path;
    int vendor = 0;
    int product = 0;
    if (rawInfo(descriptor, vendor, product, info) && vendor == m_vendorId
        && product == m_productId) {
        m_descriptor = descriptor;
        qInfo() << "hidraw device open :" << vendor << product << path << descriptor;
        return true;
    }
    m_device->close(descriptor);
    m_devicePath.clear();
    qInfo() << "hidraw device closed :" << vendor << product << path << descriptor;
    return false;
}

void FT260I2C::closeDevice()
{
    if (m_descriptor >= 0) {
        m_device->close(m_descriptor);
        m_descriptor = -1;
    }
    m_devicePath.clear();
}

bool FT260I2C::rawInfo(int descriptor, int& vendor, int& product, KT7ErrorInfo* info)
{
    hidraw_devinfo deviceInfo;
    std::memset(&deviceInfo, 0, sizeof(deviceInfo));
    if (m_device->rawInfo(descriptor, &deviceInfo) < 0) {
        // errno is saved before perror, which may change it, so the recorded error is the one from
        // the ioctl.
        const int error = errno;
        std::perror("HIDIOCGRAWINFO");
        raiseSystemError(info, HardwareError::DongleReadFailed, error, m_devicePath);
        return false;
    }
    vendor = deviceInfo.vendor;
    product = deviceInfo.product;
    return true;
}

bool FT260I2C::sendFeature(const unsigned char* report, size_t length, KT7ErrorInfo* info)
{
    if (m_device->sendFeatureReport(m_descriptor, report, length) < 0) {
        raiseSystemError(info, HardwareError::OpenDeviceFailed, errno, m_devicePath);
        return false;
    }
    return true;
}

bool FT260I2C::receiveFeature(unsigned char reportId, const char* title, KT7ErrorInfo* info)
{
    unsigned char buffer[featureBufferLength];
    // The buffer is zeroed, so bytes the device did not fill show as zero in the dump.
    std::memset(buffer, 0, sizeof(buffer));
    buffer[0] = reportId;
    const int result = m_device->getFeatureReport(m_descriptor, buffer, sizeof(buffer));
    if (result < 0) {
        raiseSystemError(info, HardwareError::OpenDeviceFailed, errno, m_devicePath);
        return false;
    }
    std::printf("ioctl HIDIOCGFEATURE returned: %d\n", result);
    dumpBytes(title, buffer, qMin(result, int(sizeof(buffer))));
    return true;
}

bool FT260I2C::setSystemClock(KT7ErrorInfo* info)
{
    if (!sendFeature(setClockReport, sizeof(setClockReport), info))
        return false;
    qInfo() << "system clock set to 12 Mhz";
    return true;
}

bool FT260I2C::systemState(KT7ErrorInfo* info)
{
    return receiveFeature(systemStatusReport,
                          "Temp dongle system status report data (containing the report number):\n\t",
                          info);
}

bool FT260I2C::setI2CSpeed(KT7ErrorInfo* info)
{
    if (!sendFeature(setSpeedReport, sizeof(setSpeedReport), info))
        return false;
    qInfo() << "i2c speed set to 10 kbps";
    return true;
}

bool FT260I2C::i2CState(KT7ErrorInfo* info)
{
    return receiveFeature(i2cStatusReport,
                          "Temp dongle I2C status report data (containing the report number):\n",
                          info);
}

bool FT260I2C::exchange(const unsigned char* command, const unsigned char* readRequest,
                        unsigned char* reply, bool& readOk, KT7ErrorInfo* info)
{
    // A failed command write is only remembered: the read request and the read still go ahead, so
    // the caller gets readOk either way. The reply is zeroed before the first pause, so an
    // abandoned exchange leaves five zero bytes.
    bool ok = true;
    if (m_device->write(m_descriptor, command, commandLength) < 0) {
        raiseSystemError(info, HardwareError::DongleWriteFailed, errno, m_devicePath);
        ok = false;
    }
    std::memset(reply, 0, replyLength);
    readOk = false;
    // A shutdown leaves the exchange, so that the thread can end at once.
    if (m_wait->pause(m_exchangePauseMs))
        return false;
    if (m_device->write(m_descriptor, readRequest, readRequestLength) < 0)
        raiseSystemError(info, HardwareError::DongleWriteFailed, errno, m_devicePath);
    if (m_wait->pause(m_exchangePauseMs))
        return false;

    readOk = m_device->read(m_descriptor, reply, replyLength) >= 0;
    if (!readOk)
        raiseSystemError(info, HardwareError::DongleReadFailed, errno, m_devicePath);
    return ok;
}

// Without a reply there is no dump. Otherwise the reply is dumped whatever the CRC gave, and the
// call succeeds only when both the command write and the CRC succeeded.
bool FT260I2C::sts35State(KT7ErrorInfo* info)
{
    unsigned char reply[replyLength];
    bool readOk = false;
    const bool written = exchange(statusCommand, statusReadRequest, reply, readOk, info);
    if (!readOk)
        return false;
    const bool crcOk = checkCrc(reply + 2, 2, reply[4], info);
    dumpBytes("Temp dongle I2C temp chip status report data (containing the report number):\n\t",
              reply, int(replyLength));
    return written && crcOk;
}

bool FT260I2C::readTemperatur(double& value, QString& unit, KT7ErrorInfo* info)
{
    unsigned char reply[replyLength];
    bool readOk = false;
    const bool written = exchange(measureCommand, measureReadRequest, reply, readOk, info);
    // A reply that never came is all zeros, which fails the CRC as well.
    const bool ok = checkCrc(reply + 2, 2, reply[4], info) && written;
    if (ok) {
        // Maps the 16-bit value linearly onto -45 to 130: bytes 0x66 0x66 give 26214, and 26214 ×
        // 175 / 65535 − 45 = 25.0.
        const unsigned int raw = reply[2] * 256u + reply[3];
        value = raw * 175.0 / 65535.0 - 45.0;
    } else {
        // -300.0 lies below the formula's minimum of -45, so a failed reading cannot pass for a
        // measured one.
        value = -300.0;
    }
    unit = QStringLiteral("°C");
    qInfo() << __FILE__ << __LINE__ << "readTemperatur" << value << unit << unsigned(reply[2])
            << unsigned(reply[3]) << (ok ? "true" : "false");
    return ok;
}

// MSB-first: each byte is XORed into the register, then come eight shifts, with 0x31 XORed in
// whenever the top bit is shifted out. Worked: {0xBE, 0xEF} gives 0x92, and a length of 0 returns
// the start value 0xFF.
unsigned char FT260I2C::crc8(const unsigned char* data, int length)
{
    unsigned char crc = 0xFF;
    for (int i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? static_cast<unsigned char>((crc << 1) ^ 0x31)
                               : static_cast<unsigned char>(crc << 1);
    }
    return crc;
}

bool FT260I2C::checkCrc(const unsigned char* data, int length, unsigned char crc, KT7ErrorInfo* info)
{
    if (crc8(data, length) == crc)
        return true;
    // A mismatch is recorded only when info is given, with an empty first argument and the node
    // path as the second.
    if (info)
        m_errorTable.error(info, HardwareError::DongleChecksumError, QString(), m_devicePath);
    return false;
}

void FT260I2C::raiseSystemError(KT7ErrorInfo* info, HardwareError::MsgNo number, int error,
                                const QString& path) const
{
    m_errorTable.error(info, number, error, std::strerror(error), path);
}

} // namespace Hardware
