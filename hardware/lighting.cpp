/*
 * Owns the four LED groups and the bus they share, programs the driver, and passes each switch,
 * reset and check on to all groups. The bus is held as a raw pointer plus a weak reference to its
 * lifetime, so a bus destroyed elsewhere reads as none. Every group call is made even after an
 * earlier one failed, and the combined result is true only when all succeed. The owner's error
 * record holds the last failure any of them reported.
 */
#include "hardware/lighting.h"

#include <QDebug>

#include "hardware/i2c_communication.h"

namespace Hardware {

namespace {
// Driver set-up: register 0 = 1, registers 20 to 22 = 255.
const unsigned char modeRegister = 0;
const unsigned char modeValue = 1;
const unsigned char setupRegisters[] = {20, 21, 22};
const unsigned char setupValue = 255;
} // namespace

// The groups get base registers 3, 6, 9 and 12.
Lighting::Lighting()
    : m_group1(1, this)
    , m_group2(2, this)
    , m_group3(3, this)
    , m_group4(4, this)
{
}

Lighting::~Lighting() = default;

void Lighting::useBus(I2C_Communication* bus)
{
    m_bus = bus;
    // With no bus the weak reference is empty and counts as expired, so bus() returns null.
    m_busLifetime = bus ? bus->lifetime() : std::weak_ptr<const void>();
}

I2C_Communication* Lighting::bus() const
{
    return m_busLifetime.expired() ? nullptr : m_bus;
}

bool Lighting::init(I2C_Communication* bus, unsigned short address)
{
    m_address = address;
    useBus(bus);
    if (!bus) {
        qCritical() << __FILE__ << __LINE__ << "init" << "Lighting is not initialized";
        return false;
    }
    return programDriver(bus, address);
}

bool Lighting::init()
{
    if (!bus()) {
        // The bus made here lives as long as this lighting and is reused by later calls.
        m_ownBus.reset(new I2C_Communication());
        useBus(m_ownBus.get());
    }
    I2C_Communication* const instrumentBus = bus();
    if (!instrumentBus->openDevice(I2C_Communication::defaultDevicePath()) || !instrumentBus->checkCabability()) {
        m_lastError = instrumentBus->lastError();
        return false;
    }
    return programDriver(instrumentBus, DriverAddress);
}

bool Lighting::programDriver(I2C_Communication* bus, unsigned short address)
{
    // Register 0 does not count towards the result.
    bus->setValue(address, modeRegister, modeValue);

    bool ok = true;
    for (unsigned char reg : setupRegisters)
        ok = bus->setValue(address, reg, setupValue) && ok;
    for (LEDGroup* group : {&m_group1, &m_group2, &m_group3, &m_group4})
        ok = group->init(bus, address) && ok;

    // The owner reports our failure from this record.
    if (!ok)
        m_lastError = bus->lastError();
    return ok;
}

bool Lighting::switchOnOff(bool on)
{
    bool ok = true;
    for (LEDGroup* group : {&m_group1, &m_group2, &m_group3, &m_group4})
        ok = group->switchOnOff(on) && ok;
    return ok;
}

bool Lighting::reset()
{
    bool ok = true;
    for (LEDGroup* group : {&m_group1, &m_group2, &m_group3, &m_group4})
        ok = group->reset() && ok;
    return ok;
}

bool Lighting::isSwitchedOn()
{
    bool on = true;
    for (LEDGroup* group : {&m_group1, &m_group2, &m_group3, &m_group4})
        on = group->isSwitchedOn() && on;
    return on;
}

Lighting::LEDGroup* Lighting::getGroup(Group group)
{
    switch (group) {
    case Group2:
        return &m_group2;
    case Group3:
        return &m_group3;
    case Group4:
        return &m_group4;
    case Group1:
    // Values outside the enum fall back to the first group.
    default:
        return &m_group1;
    }
}

int Lighting::numberOfGroup(Group group)
{
    // A valid group's number is its enum value, 1 to 4.
    if (isGroup(group))
        return group;
    qCritical() << __FILE__ << __LINE__ << "numberOfGroup" << "group number does not exists";
    return -1;
}

bool Lighting::isGroup(int group)
{
    return group >= Group1 && group <= Group4;
}

const KT7ErrorInfo& Lighting::getLastError() const
{
    return m_lastError;
}

void Lighting::setLastError(const KT7ErrorInfo& error)
{
    m_lastError = error;
}

} // namespace Hardware
