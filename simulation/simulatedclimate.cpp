#include "simulation/simulatedclimate.h"

#include <algorithm>
#include <cmath>

#include <QByteArray>

#include "simulation/simulatedi2cbus.h"

namespace Simulation {

namespace {

// The ambient sensor's commands.
const unsigned char measureTemperature = 0xE3;
const unsigned char measureHumidity = 0xE5;
const unsigned char readUserRegister = 0xE7;
const unsigned char userRegisterDefault = 0x02;

// CRC-8 with x^8 + x^5 + x^4 + 1, as the ambient sensor appends it.
char crc(const QByteArray& data)
{
    unsigned char value = 0;
    for (char byte : data) {
        value ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit)
            value = static_cast<unsigned char>((value & 0x80) ? (value << 1) ^ 0x31 : value << 1);
    }
    return static_cast<char>(value);
}

// A measurement as the ambient sensor sends it: raw = (value - offset) / span * 65536.
QByteArray measurement(double value, double offset, double span)
{
    const int raw = std::clamp(static_cast<int>(std::lround((value - offset) / span * 65536.0)), 0, 0xFFFF) & 0xFFFC;
    QByteArray data;
    data.append(static_cast<char>(raw >> 8));
    data.append(static_cast<char>(raw & 0xFF));
    data.append(crc(data));
    return data;
}

} // namespace

void SimulatedClimate::install(SimulatedI2cBus& bus, double ambientCelsius, double relativeHumidity,
                               double boardCelsius)
{
    bus.setReply(ambientAddress, measureTemperature, measurement(ambientCelsius, -46.85, 175.72));
    bus.setReply(ambientAddress, measureHumidity, measurement(relativeHumidity, -6.0, 125.0));
    const QByteArray user(1, static_cast<char>(userRegisterDefault));
    bus.setReply(ambientAddress, readUserRegister, user + crc(user));
    // Register 0: twelve bits in sixteenths of a degree, whole degrees first.
    const int sixteenths = static_cast<int>(std::lround(boardCelsius * 16.0));
    const int raw = (sixteenths << 4) & 0xFFFF;
    QByteArray temperature;
    temperature.append(static_cast<char>(raw >> 8));
    temperature.append(static_cast<char>(raw & 0xF0));
    bus.setReply(boardAddress, 0, temperature);
}

} // namespace Simulation
