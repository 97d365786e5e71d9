#ifndef SERVICES_DEVICELAYERS_H
#define SERVICES_DEVICELAYERS_H

#include <memory>

namespace Hardware {
class I2cDevice;
class HidrawDevice;
class InputDevice;
}

namespace Simulation {
class DesktopInstrument;
}

namespace Services {

// The device layers under the service collection's I2C bus, USB temperature
// dongle and power button: the one place where the kernel's devices or
// stand-ins are chosen.
struct DeviceLayers
{
    std::shared_ptr<Hardware::I2cDevice> bus;
    std::shared_ptr<Hardware::HidrawDevice> dongle;
    std::shared_ptr<Hardware::InputDevice> button;
    // Least pause between two dongle readings of a series.
    unsigned long dongleMinimumWaitMs;
    // The simulated instrument the layers belong to, kept as long as they are.
    std::shared_ptr<Simulation::DesktopInstrument> instrument;

    // The kernel's devices.
    static DeviceLayers kernel();
    // The simulated instrument's devices on a desktop (KT7_PLATFORM), else the kernel's.
    static DeviceLayers forPlatform();
};

} // namespace Services

#endif // SERVICES_DEVICELAYERS_H
