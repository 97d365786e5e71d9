#ifndef HARDWARE_TEMPERATUESENSOR_H
#define HARDWARE_TEMPERATUESENSOR_H

#include <QMutex>

#include "common/kt7errorinfo.h"

namespace Hardware {

class I2C_Communication;

// The board temperature sensor: register 0 holds the temperature (whole
// degrees in two's complement, then the fraction in bits 7 to 4), register 1
// the configuration. Read from the measurement worker and the main thread:
// its error record is guarded and handed out as a copy.
class TemperatureSensor
{
public:
    TemperatureSensor();

    bool init(I2C_Communication* bus, unsigned short address);

    // -300.0 when the reading failed.
    double temperature(bool* ok);
    int configuration(bool* ok);
    bool setConfiguration(int value);

    KT7ErrorInfo lastError() const;

private:
    void setLastError(const KT7ErrorInfo& error);

    I2C_Communication* m_bus = nullptr;
    unsigned short m_address = 0;
    KT7ErrorInfo m_lastError;
    mutable QMutex m_errorMutex;
};

} // namespace Hardware

#endif // HARDWARE_TEMPERATUESENSOR_H
