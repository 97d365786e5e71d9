/*
 * Builds the device layers the service collection runs on. kernel() pairs the Linux I2C, hidraw
 * and input devices with the temperature worker's default dongle wait. forPlatform() uses a
 * selected desktop instrument's simulated bus, dongle and button instead, and keeps the instrument
 * in the struct so that its layers stay alive as long as the struct does.
 */
#include "servicecollection/devicelayers.h"

#include <QDebug>

#include "hardware/externaltemperatuesensorworker.h"
#include "hardware/linuxhidrawdevice.h"
#include "hardware/linuxi2cdevice.h"
#include "hardware/linuxinputdevice.h"
#include "simulation/desktopinstrument.h"

namespace Services {

DeviceLayers DeviceLayers::kernel()
{
    return DeviceLayers{std::make_shared<Hardware::LinuxI2cDevice>(),
                        std::make_shared<Hardware::LinuxHidrawDevice>(),
                        std::make_shared<Hardware::LinuxInputDevice>(),
                        Hardware::ExternalTemperatureSensorWorker::DefaultMinimumWaitMs, nullptr};
}

DeviceLayers DeviceLayers::forPlatform()
{
    // createIfSelected() gives null when no desktop instrument is selected, and the kernel's
    // devices are used then.
    std::shared_ptr<Simulation::DesktopInstrument> instrument = Simulation::DesktopInstrument::createIfSelected();
    if (!instrument)
        return kernel();
    // Without its nodes the dongle and the button are reported missing; a PC's
    // own devices are never driven instead.
    if (!instrument->install())
        qCritical() << "Desktop instrument not installed: KT7_SYSROOT is needed for its device nodes";
    // The instrument's layers are returned even when install() failed.
    return DeviceLayers{instrument->bus(), instrument->dongle(), instrument->button(),
                        Hardware::ExternalTemperatureSensorWorker::DefaultMinimumWaitMs, instrument};
}

} // namespace Services
