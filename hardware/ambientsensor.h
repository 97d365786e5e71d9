#ifndef HARDWARE_AMBIENTSENSOR_H
#define HARDWARE_AMBIENTSENSOR_H

#include <QMutex>

#include "common/kt7errorinfo.h"

namespace Hardware {

class I2C_Communication;

// The ambient humidity and temperature sensor. It is read by command; every
// reply ends with a CRC-8 over its data bytes. The measurement worker and the
// main thread both read it: its error record is guarded and handed out as a copy.
class AmbientSensor
{
public:
    AmbientSensor();

    bool init(I2C_Communication* bus, unsigned short address);

    // -300.0 when the reading failed.
    double temperature(bool* ok);
    // -1.0 when the reading failed.
    double relativeHumidity(bool* ok);
    int userRegister(bool* ok);
    bool setUserRegister(int value);

    bool checkCrc(unsigned char* data, int length, unsigned char crc);

    KT7ErrorInfo lastError() const;

private:
    // One measurement command; the raw value with its two status bits cleared.
    bool measure(unsigned char command, unsigned short& value);
    void setLastError(const KT7ErrorInfo& error);

    I2C_Communication* m_bus = nullptr;
    unsigned short m_address = 0;
    KT7ErrorInfo m_lastError;
    mutable QMutex m_errorMutex;
};

} // namespace Hardware

#endif // HARDWARE_AMBIENTSENSOR_H
