#ifndef HARDWARE_LIGHTING_H
#define HARDWARE_LIGHTING_H

#include <memory>

#include "common/global.h"
#include "common/kt7errorinfo.h"

namespace Hardware {

class I2C_Communication;

// The cassette lighting: four groups of a red, a green and a blue LED on a
// 12-channel PWM driver. Each group keeps its brightness per colour in
// memory (its on-values) and writes them to the driver when switched on.
// No lock of its own: the measurement worker and the main thread both drive
// it, so callers hold Kt7Util::CameraLock (common/cameralock.h) for a whole
// step. Each lighting uses the bus it was given; when that bus is destroyed
// first, the lighting reports itself uninitialised instead of touching it.
class Lighting
{
public:
    enum Group { Group1 = 1, Group2 = 2, Group3 = 3, Group4 = 4 };

    class LEDGroup
    {
    public:
        LEDGroup(int number, Lighting* owner);

        bool init(I2C_Communication* bus, unsigned short address);
        bool switchOnOff(bool on);
        bool reset();
        bool isSwitchedOn();
        bool setOnValue(Global::Color color, int value);
        int getOnValue(Global::Color color) const;

        static bool isColor(int color);
        static bool isValueWithinItsLimit(int value);
        static int numberOfColor(Global::Color color);

    private:
        friend class Lighting;

        // Registers of the group: green b-1, red b, blue b+1.
        unsigned char greenRegister() const;
        unsigned char redRegister() const;
        unsigned char blueRegister() const;
        void copyBusError();
        I2C_Communication* bus() const;

        unsigned char m_red = 0;
        unsigned char m_blue = 0;
        unsigned char m_green = 0;
        unsigned char m_baseRegister;
        unsigned short m_address = 0;
        Lighting* m_owner;
    };

    Lighting();
    ~Lighting();
    Lighting(const Lighting&) = delete;
    Lighting& operator=(const Lighting&) = delete;

    bool init(I2C_Communication* bus, unsigned short address);
    // Opens the instrument's bus itself and programs the driver at 0x69.
    bool init();

    bool switchOnOff(bool on);
    bool reset();
    bool isSwitchedOn();

    LEDGroup* getGroup(Group group);
    static int numberOfGroup(Group group);
    static bool isGroup(int group);

    const KT7ErrorInfo& getLastError() const;
    void setLastError(const KT7ErrorInfo& error);

    static constexpr unsigned short DriverAddress = 0x69;

private:
    // Register 0 and the three driver set-up registers, then the groups.
    bool programDriver(I2C_Communication* bus, unsigned short address);
    void useBus(I2C_Communication* bus);
    // The bus in use, or null when none was given or it is gone.
    I2C_Communication* bus() const;

    KT7ErrorInfo m_lastError;
    LEDGroup m_group1;
    LEDGroup m_group2;
    LEDGroup m_group3;
    LEDGroup m_group4;
    unsigned short m_address = 0;
    // The bus that init() made for itself.
    std::unique_ptr<I2C_Communication> m_ownBus;
    I2C_Communication* m_bus = nullptr;
    std::weak_ptr<const void> m_busLifetime;
};

} // namespace Hardware

#endif // HARDWARE_LIGHTING_H
