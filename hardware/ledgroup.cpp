/*
 * Holds one LED group's red, green and blue brightness in memory and moves it to and from the
 * group's driver registers at the address stored by init. Every bus call goes through the owning
 * Lighting, whose bus() yields null once the bus is gone, and failures are copied into the owner's
 * shared error record. init must run first so that m_address is set. setOnValue only changes
 * memory; the next switchOnOff(true) writes those values, and isSwitchedOn compares the registers
 * against them.
 */
#include <QDebug>

#include "common/ledcolors.h"
#include "hardware/hardwareerror.h"
#include "hardware/i2c_communication.h"
#include "hardware/lighting.h"

namespace Hardware {

// Group n starts at register 3n, so group 1 uses registers 2 to 4 and group 4 uses 11 to 13.
Lighting::LEDGroup::LEDGroup(int number, Lighting* owner)
    : m_baseRegister(static_cast<unsigned char>(3 * number))
    , m_owner(owner)
{
}

unsigned char Lighting::LEDGroup::greenRegister() const
{
    return static_cast<unsigned char>(m_baseRegister - 1);
}

unsigned char Lighting::LEDGroup::redRegister() const
{
    return m_baseRegister;
}

unsigned char Lighting::LEDGroup::blueRegister() const
{
    return static_cast<unsigned char>(m_baseRegister + 1);
}

I2C_Communication* Lighting::LEDGroup::bus() const
{
    return m_owner->bus();
}

void Lighting::LEDGroup::copyBusError()
{
    if (I2C_Communication* const current = bus())
        m_owner->setLastError(current->lastError());
}

bool Lighting::LEDGroup::init(I2C_Communication* bus, unsigned short address)
{
    m_address = address;
    if (!bus)
        return false;
    // Reads only prove that the driver answers; the values are not used.
    unsigned char value = 0;
    // Each read is made on its own line so that all three registers are tried even after one
    // fails.
    const bool green = bus->getValue(address, greenRegister(), value);
    const bool red = bus->getValue(address, redRegister(), value);
    const bool blue = bus->getValue(address, blueRegister(), value);
    return green && red && blue;
}

bool Lighting::LEDGroup::switchOnOff(bool on)
{
    I2C_Communication* const current = bus();
    if (!current) {
        qCritical() << __FILE__ << __LINE__ << "switchOnOff" << "Lighting is not initialized";
        return false;
    }
    // Switching off writes 0 to each register and leaves the on-values in memory, so switching on
    // again restores them.
    const bool green = current->setValue(m_address, greenRegister(), on ? m_green : 0);
    const bool red = current->setValue(m_address, redRegister(), on ? m_red : 0);
    const bool blue = current->setValue(m_address, blueRegister(), on ? m_blue : 0);
    if (green && red && blue)
        return true;
    copyBusError();
    return false;
}

bool Lighting::LEDGroup::reset()
{
    m_red = 0;
    m_green = 0;
    m_blue = 0;
    // Zeroed on-values make switching on write 0 to all three registers.
    return switchOnOff(true);
}

bool Lighting::LEDGroup::isSwitchedOn()
{
    I2C_Communication* const current = bus();
    if (!current)
        return false;
    unsigned char green = 0;
    unsigned char red = 0;
    unsigned char blue = 0;
    const bool readGreen = current->getValue(m_address, greenRegister(), green);
    const bool readRed = current->getValue(m_address, redRegister(), red);
    const bool readBlue = current->getValue(m_address, blueRegister(), blue);
    const bool readAll = readGreen && readRed && readBlue;
    const bool matches = green == m_green && red == m_red && blue == m_blue;

    // A mismatch sets LedWrongIntensity in the owner's record; a failed read below then overwrites
    // it with the bus error.
    if (!matches) {
        KT7ErrorInfo error;
        HardwareError().error(&error, HardwareError::LedWrongIntensity);
        m_owner->setLastError(error);
    }
    // A failed read explains a mismatch better than the mismatch itself.
    if (!readAll)
        copyBusError();
    return readAll && matches;
}

bool Lighting::LEDGroup::setOnValue(Global::Color color, int value)
{
    if (!isColor(color) || !isValueWithinItsLimit(value)) {
        copyBusError();
        return false;
    }
    const unsigned char onValue = static_cast<unsigned char>(value);
    switch (color) {
    case Global::Red:
        m_red = onValue;
        break;
    case Global::Green:
        m_green = onValue;
        break;
    // Any other colour that isColor accepts sets blue.
    default:
        m_blue = onValue;
        break;
    }
    return true;
}

int Lighting::LEDGroup::getOnValue(Global::Color color) const
{
    switch (color) {
    case Global::Red:
        return m_red;
    case Global::Green:
        return m_green;
    case Global::Blue:
        return m_blue;
    // -1 marks a colour that has no on-value here.
    default:
        return -1;
    }
}

bool Lighting::LEDGroup::isColor(int color)
{
    return Kt7Util::LedColors::contains(static_cast<Global::Color>(color));
}

bool Lighting::LEDGroup::isValueWithinItsLimit(int value)
{
    return value >= 0 && value <= 255;
}

int Lighting::LEDGroup::numberOfColor(Global::Color color)
{
    return Kt7Util::LedColors::indexOf(color);
}

} // namespace Hardware
