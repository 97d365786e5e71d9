/*
 * Reads the ambient humidity and temperature sensor over the I2C bus. Each measurement command
 * returns two data bytes and a CRC byte. The CRC is checked, the status bits are masked off, and
 * the raw value is scaled by its Quantity entry. Failures go into a mutex-guarded error record
 * that lastError hands out as a copy, and the readers return fixed failure values instead. init
 * must run first to give the bus and address; without a bus every read fails.
 */
#include "hardware/ambientsensor.h"

#include <QDebug>

#include "hardware/hardwareerror.h"
#include "hardware/i2c_communication.h"

namespace Hardware {

namespace {
const unsigned char readUserRegister = 0xE7;
const unsigned char writeUserRegister = 0xE6;

// A measured quantity: its command, the conversion of the raw value
// (offset + scale * raw / 65536) and the value that stands for a failed reading.
struct Quantity
{
    unsigned char command;
    double offset;
    double scale;
    double failed;
};

const Quantity temperatureQuantity = {0xE3, -46.85, 175.72, -300.0};
const Quantity humidityQuantity = {0xE5, -6.0, 125.0, -1.0};

// Example for temperature: raw 32768 gives -46.85 + 175.72 * 32768 / 65536 = 41.01. When the
// reading failed, the quantity's failed value is returned instead and ok is set false.
double converted(const Quantity& quantity, bool measured, unsigned short raw, bool* ok)
{
    if (ok)
        *ok = measured;
    return measured ? quantity.offset + quantity.scale * raw / 65536.0 : quantity.failed;
}
} // namespace

AmbientSensor::AmbientSensor() = default;

bool AmbientSensor::init(I2C_Communication* bus, unsigned short address)
{
    m_bus = bus;
    m_address = address;
    // Both readings share the flag; the user register decides.
    bool ok = false;
    const double value = temperature(&ok);
    const int reg = userRegister(&ok);
    qInfo() << __FILE__ << "temperature" << value << "user register" << reg
            << (ok ? "true" : "false");
    return ok;
}

bool AmbientSensor::measure(unsigned char command, unsigned short& value)
{
    if (!m_bus)
        return false;
    unsigned char data[2] = {0, 0};
    unsigned char crc = 0;
    // A bus failure takes over the bus's own error record. A CRC failure records its own error
    // inside checkCrc.
    if (!m_bus->getValue3Byte(m_address, command, data[0], data[1], crc, true)) {
        setLastError(m_bus->lastError());
        return false;
    }
    if (!checkCrc(data, 2, crc))
        return false;
    // The two low bits are status bits.
    value = static_cast<unsigned short>(((data[0] << 8) | data[1]) & 0xFFFC);
    return true;
}

double AmbientSensor::temperature(bool* ok)
{
    unsigned short raw = 0;
    const bool measured = measure(temperatureQuantity.command, raw);
    return converted(temperatureQuantity, measured, raw, ok);
}

double AmbientSensor::relativeHumidity(bool* ok)
{
    unsigned short raw = 0;
    const bool measured = measure(humidityQuantity.command, raw);
    return converted(humidityQuantity, measured, raw, ok);
}

int AmbientSensor::userRegister(bool* ok)
{
    unsigned char value = 0;
    unsigned char crc = 0;
    bool valid = false;
    // Without a bus, value stays 0 and ok becomes false, but no error is recorded.
    if (m_bus && m_bus->getValueWord(m_address, readUserRegister, value, crc, true))
        // The value goes back even when its CRC is wrong; the flag tells.
        valid = checkCrc(&value, 1, crc);
    else if (m_bus)
        setLastError(m_bus->lastError());
    if (ok)
        *ok = valid;
    // Returned as int, so the result lies in 0 to 255.
    return value;
}

bool AmbientSensor::setUserRegister(int value)
{
    if (!m_bus)
        return false;
    // The cast keeps only the low eight bits of value: 0x1FF is written as 0xFF.
    return m_bus->setValue(m_address, writeUserRegister, static_cast<unsigned char>(value));
}

bool AmbientSensor::checkCrc(unsigned char* data, int length, unsigned char crc)
{
    // CRC-8, polynomial x^8 + x^5 + x^4 + 1, initial value 0, most significant bit first.
    unsigned char calculated = 0;
    // Each byte is XORed into the running value and then shifted out bit by bit. Whenever the top
    // bit falls off, the polynomial's low byte 0x31 is XORed in.
    for (int i = 0; i < length; ++i) {
        calculated ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            const bool top = calculated & 0x80;
            calculated = static_cast<unsigned char>(calculated << 1);
            if (top)
                calculated ^= 0x31;
        }
    }
    if (calculated == crc)
        return true;
    // The recorded error carries the sensor's address and the number of bytes that were checked.
    KT7ErrorInfo error;
    HardwareError().error(&error, HardwareError::AmbientChecksumError, static_cast<int>(m_address), length);
    setLastError(error);
    return false;
}

void AmbientSensor::setLastError(const KT7ErrorInfo& error)
{
    QMutexLocker locker(&m_errorMutex);
    m_lastError = error;
}

KT7ErrorInfo AmbientSensor::lastError() const
{
    QMutexLocker locker(&m_errorMutex);
    return m_lastError;
}

} // namespace Hardware
