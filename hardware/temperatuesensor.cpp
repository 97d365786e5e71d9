/*
 * Reads the board sensor's registers over a shared bus at the address given to init, which stores
 * both and proves the sensor answers with one reading. Failed reads return a fallback value,
 * report through the optional ok flag and copy the bus error into the guarded error record.
 */
#include "hardware/temperatuesensor.h"

#include <cstdint>

#include <QDebug>

#include "hardware/i2c_communication.h"

namespace Hardware {

namespace {
const unsigned char temperatureRegister = 0;
const unsigned char configurationRegister = 1;
const double failedTemperature = -300.0;
} // namespace

TemperatureSensor::TemperatureSensor() = default;

bool TemperatureSensor::init(I2C_Communication* bus, unsigned short address)
{
    m_bus = bus;
    m_address = address;
    bool ok = false;
    const double value = temperature(&ok);
    qInfo() << __FILE__ << "temperature" << value << (ok ? "true" : "false");
    return ok;
}

double TemperatureSensor::temperature(bool* ok)
{
    unsigned char whole = 0;
    unsigned char fraction = 0;
    const bool read = m_bus && m_bus->getValueWord(m_address, temperatureRegister, whole, fraction, true);
    if (ok)
        *ok = read;
    if (!read) {
        if (m_bus)
            setLastError(m_bus->lastError());
        return failedTemperature;
    }
    // A 12-bit two's complement value in 1/16 degree: the whole degrees carry
    // the sign, bits 7 to 4 of the second byte are 1/2 to 1/16 degree.
    const auto raw = static_cast<std::int16_t>((whole << 8) | (fraction & 0xF0));
    // Example: bytes 0x19 and 0x80 give 0x1980 = 6528, and 6528 / 256 = 25.5 degrees; bytes 0xFF
    // and 0x00 give -256, so -1.0 degrees.
    return raw / 256.0;
}

int TemperatureSensor::configuration(bool* ok)
{
    unsigned char value = 0;
    const bool read = m_bus && m_bus->getValue(m_address, configurationRegister, value);
    if (ok)
        *ok = read;
    if (!read) {
        if (m_bus)
            setLastError(m_bus->lastError());
        return 0;
    }
    return value;
}

bool TemperatureSensor::setConfiguration(int value)
{
    if (!m_bus)
        return false;
    // Only the low byte of value is written, and a failure leaves the error record unchanged.
    return m_bus->setValue(m_address, configurationRegister, static_cast<unsigned char>(value));
}

void TemperatureSensor::setLastError(const KT7ErrorInfo& error)
{
    QMutexLocker locker(&m_errorMutex);
    m_lastError = error;
}

KT7ErrorInfo TemperatureSensor::lastError() const
{
    QMutexLocker locker(&m_errorMutex);
    return m_lastError;
}

} // namespace Hardware
